#include "support/https_get.h"

#include "devices/late_imports.h"
#include "support/https_exchange.h"

#include <utility>

namespace {

constexpr HttpsTimeouts kTimeouts{15000, 15000, 30000, 60000};

// The whole GET ends by two minutes plus the time its largest allowed body
// takes on a slow line of 256 kbit/s: 2 minutes for the feed, 36 for the
// 64 MiB installer. A host that drips holds the update thread no longer.
constexpr ULONGLONG kGetDeadlineBaseMs = 120000;
constexpr ULONGLONG kSlowLineBytesPerSecond = 32768;

ULONGLONG getDeadlineMs(size_t cap) {
    return kGetDeadlineBaseMs + cap / kSlowLineBytesPerSecond * 1000;
}

// The worker's side of the GET: the body counts only once it has ended
// within the cap. A body that fails part way, grows past the cap or outlasts
// the deadline is dropped.
void getBody(const std::wstring& host, INTERNET_PORT port, const std::wstring& userAgent, const std::wstring& path,
             size_t cap, const HttpsDeadline& deadline, HttpsReplySink& sink) {
    const HttpsRequestHandles handles = openHttpsRequest(host, port, userAgent.c_str(), kTimeouts, true, L"GET",
                                                         path.c_str(), WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH);
    const HINTERNET request = handles.request.get();
    if (!request || !deadline.arm(request) ||
        !late::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !deadline.arm(request) || !late::WinHttpReceiveResponse(request, nullptr) || queryHttpStatus(request) != 200)
        return;
    std::string chunk;
    for (size_t held = 0;;) {
        DWORD available = 0;
        if (!deadline.arm(request) || !late::WinHttpQueryDataAvailable(request, &available)) return;
        if (available == 0) break;
        if (!fitsCap(held, available, cap)) return;
        chunk.resize(available);
        DWORD read = 0;
        if (!deadline.arm(request) || !late::WinHttpReadData(request, chunk.data(), available, &read)) return;
        sink.append(chunk.data(), read);
        held += read;
    }
    sink.complete();
}

}  // namespace

bool fitsCap(size_t held, size_t available, size_t cap) {
    return held <= cap && available <= cap - held;
}

bool httpsGet(const HttpsEndpoint& endpoint, const std::wstring& userAgent, const std::wstring& path, std::string& out,
              size_t cap) {
    out.clear();
    const HttpsDeadline deadline(endpoint.deadlineMs.value_or(getDeadlineMs(cap)), kTimeouts);
    HttpsReply reply = runBeforeDeadline(
        deadline, [host = endpoint.host, port = endpoint.port, userAgent, path, cap](const HttpsDeadline& deadline,
                                                                                    HttpsReplySink& sink) {
            getBody(host, port, userAgent, path, cap, deadline, sink);
        });
    if (!reply.complete) return false;
    out = std::move(reply.body);
    return true;
}
