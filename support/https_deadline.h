#pragma once
// A deadline over one whole HTTPS exchange, from the session's open to the
// last byte of the body. WinHTTP's own time-outs bound each wait for a byte,
// so a host that sends one byte just inside them could hold a request for
// days. Before each blocking call the request's time-outs shrink to the time
// left, which ends a silent host's exchange in time; one that trickles bytes
// still holds its call, which is why the caller waits for the exchange on a
// worker only until the deadline (support/https_exchange.h).
#include <windows.h>
#include <winhttp.h>

struct HttpsTimeouts {
    int resolveMs, connectMs, sendMs, receiveMs;
};

class HttpsDeadline {
public:
    // Starts now. Network time is real time: the clock is the system's, not
    // the platform seam's.
    HttpsDeadline(ULONGLONG ms, const HttpsTimeouts& timeouts);

    // False once the deadline has passed; else sets the request's time-outs
    // to the smaller of their own and the time left, so the next blocking
    // call (send, receive, query data, read) waits no longer than that for
    // any one byte.
    bool arm(HINTERNET request) const;
    // Milliseconds until the deadline; 0 once it has passed.
    ULONGLONG msLeft() const;

private:
    ULONGLONG end_;
    HttpsTimeouts timeouts_;
};
