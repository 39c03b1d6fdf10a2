#pragma once
// Where an HTTPS request goes: one of the build's hosts on port 443 in the
// product; tests point the same code at their own local server.
#include <windows.h>
#include <winhttp.h>

#include <string>

struct HttpsEndpoint {
    std::wstring host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
};
