#pragma once
// One HTTPS GET through WinHTTP, with the certificate checks the system makes
// and a byte cap on the body. Used for the update feed and the installer.
#include "support/https_endpoint.h"

#include <cstddef>
#include <string>

// Whether a body that already holds `held` bytes may take `available` more
// without passing `cap` (a body of exactly the cap fits).
bool fitsCap(size_t held, size_t available, size_t cap);

// GETs `path` with the given user agent; true only for status 200 with a body
// of at most `cap` bytes, which is then in `out`. On failure `out` is empty.
bool httpsGet(const HttpsEndpoint& endpoint, const std::wstring& userAgent, const std::wstring& path, std::string& out,
              size_t cap);
