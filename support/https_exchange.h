#pragma once
// One HTTPS exchange on a worker thread that the caller leaves at the
// deadline. Each blocking WinHTTP call waits for as long as bytes keep coming,
// however few, and closing its handle from another thread does not end it
// everywhere (Wine's WinHTTP goes on); so the caller stops waiting instead.
// The worker owns its handles and its copies of everything it reads, keeps
// what arrives in state it shares only with the caller, and ends on its own
// when its call returns: nothing it touches later belongs to the caller, a
// window or any object that is destroyed at exit.
#include "support/https_deadline.h"
#include "support/internet_handle.h"

#include <cstddef>
#include <functional>
#include <string>

// What an exchange had read when it ended or the deadline passed.
struct HttpsReply {
    int status = 0;  // 0: no status was read
    std::string body;
    bool complete = false;  // the worker finished the exchange as it meant to
};

// The worker's side of an HttpsReply: written as the bytes arrive, so the
// caller finds the status and the part of the body that came by the deadline.
class HttpsReplySink {
public:
    virtual void setStatus(int status) = 0;
    virtual void append(const char* data, size_t size) = 0;
    virtual void complete() = 0;

protected:
    ~HttpsReplySink() = default;
};

using HttpsExchange = std::function<void(const HttpsDeadline& deadline, HttpsReplySink& sink)>;

// Runs the exchange on a thread of its own and returns what it has read once
// it ends or the deadline passes, whichever comes first. The exchange must
// hold copies, not references, of what it uses. No thread: nothing read.
HttpsReply runBeforeDeadline(const HttpsDeadline& deadline, HttpsExchange exchange);

// The three handles of one request, closed request first.
struct HttpsRequestHandles {
    InternetHandle session, connection, request;
};

// Opens a session with the given agent and per-call time-outs, connects to
// host:port and opens a secure request; the request is null on any failure.
// A session that cannot have the automatic proxy type (Windows before 8.1)
// tries the default one when defaultProxyFallback says so.
HttpsRequestHandles openHttpsRequest(const std::wstring& host, INTERNET_PORT port, const wchar_t* userAgent,
                                     const HttpsTimeouts& timeouts, bool defaultProxyFallback, const wchar_t* verb,
                                     const wchar_t* path, DWORD flags);

// The response's status as a number; 0 when it cannot be read.
int queryHttpStatus(HINTERNET request);
