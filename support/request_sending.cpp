#include "support/request_sending.h"

#include "devices/late_imports.h"
#include "devices/win32_api.h"
#include "support/device_report.h"
#include "support/https_deadline.h"
#include "support/internet_handle.h"
#include "support/worker_results.h"

#include <memory>
#include <utility>

namespace {

// Each call's own time-outs, and the whole exchange's: a user waits a minute
// at most on "Sending...", however slowly the service answers.
constexpr HttpsTimeouts kTimeouts{10000, 10000, 15000, 15000};
constexpr ULONGLONG kSupportDeadlineMs = 60000;

// False when the deadline ended the reply; a reply cut short otherwise is
// kept, and so is a whole one, however close to the deadline it ended.
bool readReply(HINTERNET request, const HttpsDeadline& deadline, std::string& reply) {
    while (reply.size() <= kSupportReplyCap) {
        DWORD available = 0;
        if (!deadline.arm(request) || !late::WinHttpQueryDataAvailable(request, &available))
            return !deadline.passed();
        if (available == 0) break;
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!deadline.arm(request) || !late::WinHttpReadData(request, chunk.data(), available, &read))
            return !deadline.passed();
        if (read == 0) break;
        reply.append(chunk.data(), read);
    }
    return true;
}

}  // namespace

const HttpsEndpoint& supportEndpoint() {
    static const HttpsEndpoint endpoint{ZV_MAKER_HOST, INTERNET_DEFAULT_HTTPS_PORT};
    return endpoint;
}

int postSupportRequest(const HttpsEndpoint& endpoint, const std::string& body, std::string& reply) {
    const HttpsDeadline deadline(endpoint.deadlineMs.value_or(kSupportDeadlineMs), kTimeouts);
    InternetHandle session(late::WinHttpOpen(kSupportUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return 0;
    late::WinHttpSetTimeouts(session.get(), kTimeouts.resolveMs, kTimeouts.connectMs, kTimeouts.sendMs,
                             kTimeouts.receiveMs);
    InternetHandle connection(late::WinHttpConnect(session.get(), endpoint.host.c_str(), endpoint.port, 0));
    if (!connection) return 0;
    InternetHandle request(late::WinHttpOpenRequest(connection.get(), L"POST", kSupportRequestPath, nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request) return 0;
    const auto length = static_cast<DWORD>(body.size());
    if (!deadline.arm(request.get()) ||
        !late::WinHttpSendRequest(request.get(), L"Content-Type: application/json\r\n", static_cast<DWORD>(-1),
                                  const_cast<char*>(body.data()), length, length, 0) ||
        !deadline.arm(request.get()) || !late::WinHttpReceiveResponse(request.get(), nullptr))
        return 0;
    DWORD status = 0, size = sizeof status;
    if (!late::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    if (!readReply(request.get(), deadline, reply)) {
        reply.clear();
        return 0;
    }
    return static_cast<int>(status);
}

RequestSendResult sendSupportRequest(const SupportRequest& request, const RequestPoster& post) {
    SupportRequest sent = request;
    std::string reply;
    int status = post(buildRequestJson(sent), reply);
    if (shouldRetryWithAppUser(status, sent.name, reply)) {
        sent.name = kAppUserName;
        reply.clear();
        status = post(buildRequestJson(sent), reply);
    }
    RequestSendResult result;
    result.httpStatus = status;
    result.alreadySent = isAlreadySent(reply);
    result.reason = extractErrorMessage(reply);
    return result;
}

DWORD WINAPI runSendRequestThread(void* parameter) {
    std::unique_ptr<RequestSendJob> job(static_cast<RequestSendJob*>(parameter));
    auto result = std::make_unique<RequestSendResult>(
        sendSupportRequest(job->request, [&](const std::string& body, std::string& reply) {
            return postSupportRequest(job->endpoint, body, reply);
        }));
    postWorkerResult(job->window, WM_REQUEST_SENT, std::move(result));
    return 0;
}

DWORD WINAPI runReportThread(void* parameter) {
    std::unique_ptr<RequestReportJob> job(static_cast<RequestReportJob*>(parameter));
    auto text = std::make_unique<std::wstring>(job->header + buildFullDeviceReport());
    postWorkerResult(job->window, WM_REQUEST_REPORT, std::move(text));
    return 0;
}

bool startDetachedThread(LPTHREAD_START_ROUTINE procedure, void* parameter) {
    HANDLE thread = win32().CreateThread(nullptr, 0, procedure, parameter, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}
