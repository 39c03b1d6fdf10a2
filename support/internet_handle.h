#pragma once
// A WinHTTP handle (session, connection or request) closed when it goes out
// of scope, so every path of an exchange closes all three.
#include "devices/late_imports.h"

#include <memory>

struct InternetCloser {
    void operator()(HINTERNET handle) const { late::WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;
