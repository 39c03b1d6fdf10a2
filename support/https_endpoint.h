#pragma once
// Where an HTTPS request goes: one of the build's hosts on port 443 in the
// product; tests point the same code at their own local server.
#include <windows.h>
#include <winhttp.h>

#include <optional>
#include <string>

struct HttpsEndpoint {
    std::wstring host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
    // Each request's whole exchange must end by a deadline; none here means
    // the product's own for that request. Tests set a short one.
    std::optional<ULONGLONG> deadlineMs;
};
