#pragma once
// The local HTTPS server of tests/sim/tls as a test sees it: its ports, the
// replies it is to give, and the requests it received. It runs only under
// ctest, which starts it and trusts its CA before the test process starts.
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

struct RecordedRequest {
    std::string requestLine;  // "POST /path HTTP/1.1"
    std::string headers;      // as received, CR LF line ends
    std::string body;
    // The value of a header (name in any case), "" when absent.
    std::string header(const std::string& name) const;
};

// One scripted reply. With msPerByte the server waits that long before the
// headers and before each byte of the body, as a host that drips its reply.
struct ScriptedReply {
    int status = 200;
    std::string body;
    int msPerByte = 0;
};

class TestHttpsServer {
public:
    // Whether ctest told this process where the server is.
    static bool available();

    // Reads the ports and forgets earlier requests, replies and served files.
    TestHttpsServer();

    INTERNET_PORT trustedPort = 0;    // certificate for localhost from the trusted test CA
    INTERNET_PORT untrustedPort = 0;  // certificate from a CA nobody trusts
    INTERNET_PORT refusedPort = 0;    // nothing listens
    bool ready() const { return trustedPort && untrustedPort && refusedPort; }

    // The next replies, in order; once they are used up the server answers 201 {}.
    void script(const std::vector<ScriptedReply>& replies) const;
    // From now on a GET of the URL path ("/a/b") is answered 200 with these
    // bytes, whatever they hold, and takes no scripted reply.
    void serve(const std::string& urlPath, const std::string& bytes) const;
    // What arrived since the object was made, in order.
    std::vector<RecordedRequest> requests() const;

private:
    std::wstring folder_;
};
