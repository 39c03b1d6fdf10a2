/*
 * Runs an HTTPS exchange on a thread of its own and lets the caller return at the deadline even
 * while that thread is still blocked. SharedExchange holds the exchange, a copy of the deadline
 * and the reply. The worker writes status, body and completion into it through the sink methods
 * under one mutex. The caller waits on the condition variable until run marks the end or the time
 * left runs out. Caller and thread each hold a shared_ptr, so the state outlives whichever
 * finishes first.
 */
#include "support/https_exchange.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Everything the worker touches; the caller and the worker each hold a
// reference, and the one that lets go last frees it.
class SharedExchange final : public HttpsReplySink {
public:
    SharedExchange(const HttpsDeadline& deadline, HttpsExchange exchange)
        : deadline_(deadline), exchange_(std::move(exchange)) {}

    void run() {
        // The exchange runs outside the lock because its sink calls take that same lock.
        exchange_(deadline_, *this);
        // ended_ is set under the lock so the waiter's predicate cannot miss the change.
        std::lock_guard hold(lock_);
        ended_ = true;
        endedChanged_.notify_all();
    }

    // What arrived by the end of the exchange or by the deadline.
    HttpsReply waitAndTake() {
        std::unique_lock hold(lock_);
        // The timeout is taken once from msLeft; at 0 the predicate is checked once and the wait
        // returns at once. The predicate form also absorbs spurious wake-ups.
        endedChanged_.wait_for(hold, std::chrono::milliseconds(deadline_.msLeft()), [this] { return ended_; });
        // The reply is moved out under the lock; sink calls from a worker still running afterwards
        // write into state the caller no longer reads.
        return std::move(reply_);
    }

    void setStatus(int status) override {
        std::lock_guard hold(lock_);
        reply_.status = status;
    }
    void append(const char* data, size_t size) override {
        std::lock_guard hold(lock_);
        reply_.body.append(data, size);
    }
    void complete() override {
        std::lock_guard hold(lock_);
        reply_.complete = true;
    }

private:
    const HttpsDeadline deadline_;
    const HttpsExchange exchange_;
    std::mutex lock_;
    std::condition_variable endedChanged_;
    bool ended_ = false;
    HttpsReply reply_;
};

DWORD WINAPI runExchangeThread(void* parameter) {
    // The thread takes ownership of the heap copy of the shared_ptr and frees it on return,
    // dropping its reference.
    const std::unique_ptr<std::shared_ptr<SharedExchange>> held(static_cast<std::shared_ptr<SharedExchange>*>(parameter));
    (*held)->run();
    return 0;
}

}  // namespace

HttpsReply runBeforeDeadline(const HttpsDeadline& deadline, HttpsExchange exchange) {
    auto shared = std::make_shared<SharedExchange>(deadline, std::move(exchange));
    auto parameter = std::make_unique<std::shared_ptr<SharedExchange>>(shared);
    // Real time on a real thread: the network is not behind the platform seam.
    HANDLE thread = CreateThread(nullptr, 0, runExchangeThread, parameter.get(), 0, nullptr);
    // When the thread cannot be created, parameter still owns the pointer and frees it, and the
    // empty reply has status 0 and complete false.
    if (!thread) return {};
    // Ownership passes to the thread only once it exists.
    parameter.release();
    // Closing the handle does not stop the thread; it only means nothing here waits on it.
    CloseHandle(thread);
    return shared->waitAndTake();
}

HttpsRequestHandles openHttpsRequest(const std::wstring& host, INTERNET_PORT port, const wchar_t* userAgent,
                                     const HttpsTimeouts& timeouts, bool defaultProxyFallback, const wchar_t* verb,
                                     const wchar_t* path, DWORD flags) {
    HttpsRequestHandles handles;
    const auto openSession = [userAgent](DWORD accessType) {
        return late::WinHttpOpen(userAgent, accessType, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    };
    handles.session.reset(openSession(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY));
    if (!handles.session && defaultProxyFallback) handles.session.reset(openSession(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY));
    // Each early return leaves the later handles null, so a null request stands for any failure
    // along the way.
    if (!handles.session) return handles;
    // The return value is ignored; the session keeps the system defaults if this fails.
    late::WinHttpSetTimeouts(handles.session.get(), timeouts.resolveMs, timeouts.connectMs, timeouts.sendMs,
                             timeouts.receiveMs);
    handles.connection.reset(late::WinHttpConnect(handles.session.get(), host.c_str(), port, 0));
    if (!handles.connection) return handles;
    handles.request.reset(late::WinHttpOpenRequest(handles.connection.get(), verb, path, nullptr, WINHTTP_NO_REFERER,
                                                   WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    return handles;
}

int queryHttpStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!late::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return static_cast<int>(status);
}
