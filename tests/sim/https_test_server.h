#pragma once
// The tests' local HTTPS server (tests/sim/https/https_server.py), as a test
// sees it: ctest starts it, with a certificate for "localhost" from a test CA
// that is in the Wine prefix's root store, and a second port whose
// certificate nothing trusts. The environment variable ZV_TEST_HTTPS names its
// folder. A test scripts replies by writing files below the served root and
// reads back the requests the server logged.
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

class HttpsTestServer {
public:
    HttpsTestServer();  // forgets earlier requests and served files

    // False when ctest did not start the server (a test executable run by hand).
    bool available() const { return trustedPort_ != 0; }
    INTERNET_PORT trustedPort() const { return trustedPort_; }
    INTERNET_PORT untrustedPort() const { return untrustedPort_; }

    // Serves the bytes at the URL path ("/a/b"); remove() stops serving them.
    void serve(const std::string& urlPath, const std::string& bytes) const;
    void remove(const std::string& urlPath) const;

    // One logged request: method, path, the User-Agent header, the body.
    struct Request {
        std::string method, path, userAgent;
    };
    std::vector<Request> requests() const;
    int count(const std::string& urlPath) const;

private:
    std::wstring root_;
    INTERNET_PORT trustedPort_ = 0;
    INTERNET_PORT untrustedPort_ = 0;
    std::wstring local(const std::string& urlPath) const;
};
