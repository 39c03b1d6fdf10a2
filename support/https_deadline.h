#pragma once
// A deadline over one whole HTTPS exchange, from the session's open to the
// last byte of the body. WinHTTP's own time-outs bound each call, so a host
// that sends one byte just inside them could hold a request for days; before
// each blocking call the request's time-outs shrink to the time left.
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
    // call (send, receive, query data, read) ends by the deadline.
    bool arm(HINTERNET request) const;
    bool passed() const;

private:
    ULONGLONG end_;
    HttpsTimeouts timeouts_;
};
