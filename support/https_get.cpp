#include "support/https_get.h"

#include "devices/late_imports.h"
#include "support/https_deadline.h"
#include "support/internet_handle.h"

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

}  // namespace

bool fitsCap(size_t held, size_t available, size_t cap) {
    return held <= cap && available <= cap - held;
}

bool httpsGet(const HttpsEndpoint& endpoint, const std::wstring& userAgent, const std::wstring& path, std::string& out,
              size_t cap) {
    out.clear();
    const HttpsDeadline deadline(endpoint.deadlineMs.value_or(getDeadlineMs(cap)), kTimeouts);
    InternetHandle session(late::WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    // Windows before 8.1 lacks the automatic proxy type.
    if (!session)
        session.reset(late::WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return false;
    late::WinHttpSetTimeouts(session.get(), kTimeouts.resolveMs, kTimeouts.connectMs, kTimeouts.sendMs,
                             kTimeouts.receiveMs);
    InternetHandle connection(late::WinHttpConnect(session.get(), endpoint.host.c_str(), endpoint.port, 0));
    if (!connection) return false;
    InternetHandle request(late::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
    if (!request) return false;
    if (!deadline.arm(request.get()) ||
        !late::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return false;
    if (!deadline.arm(request.get()) || !late::WinHttpReceiveResponse(request.get(), nullptr)) return false;

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!late::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) ||
        status != 200)
        return false;

    // A body that fails part way, grows past the cap or outlasts the
    // deadline is dropped.
    const auto drop = [&out] {
        out.clear();
        return false;
    };
    for (;;) {
        DWORD available = 0;
        if (!deadline.arm(request.get()) || !late::WinHttpQueryDataAvailable(request.get(), &available))
            return drop();
        if (available == 0) return true;
        if (!fitsCap(out.size(), available, cap)) return drop();
        const size_t held = out.size();
        out.resize(held + available);
        DWORD read = 0;
        if (!deadline.arm(request.get()) || !late::WinHttpReadData(request.get(), out.data() + held, available, &read))
            return drop();
        out.resize(held + read);
    }
}
