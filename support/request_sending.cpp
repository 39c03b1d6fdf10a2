/*
 * Posts a support request as JSON over HTTPS through WinHTTP, bounded by a whole-exchange
 * deadline, and keeps the status and a capped part of the reply. sendSupportRequest works with any
 * poster: it posts once, posts again under the app-user name if shouldRetryWithAppUser says so,
 * and reads the result from the last reply. The two thread procedures each take ownership of a
 * heap job, do the slow work, and hand one heap result to the window with postWorkerResult.
 * startDetachedThread starts them and closes the thread handle at once, so no one waits for them.
 */
#include "support/request_sending.h"

#include "devices/late_imports.h"
#include "devices/win32_api.h"
#include "support/device_report.h"
#include "support/https_exchange.h"
#include "support/worker_results.h"

#include <memory>
#include <utility>

namespace {

// Each call's own time-outs, and the whole exchange's: a user waits a minute
// at most on "Sending...", however slowly the service answers.
constexpr HttpsTimeouts kTimeouts{10000, 10000, 15000, 15000};
// Used only when the endpoint sets no deadlineMs of its own.
constexpr ULONGLONG kSupportDeadlineMs = 60000;

// A failed or empty read ends the body, as the deadline does: the status
// read stands, with whatever part of the reply arrived.
void readReply(HINTERNET request, const HttpsDeadline& deadline, HttpsReplySink& sink) {
    std::string chunk;
    // The cap is checked before each chunk, not against it. With 16000 bytes held and 2000
    // available, the chunk is still appended (18000 held), and then the loop stops.
    for (size_t held = 0; held <= kSupportReplyCap;) {
        DWORD available = 0;
        // arm is called before every blocking WinHTTP call. A false return ends the body just as a
        // failed call does.
        if (!deadline.arm(request) || !late::WinHttpQueryDataAvailable(request, &available) || available == 0) return;
        // The buffer is sized to what WinHTTP reports as ready, so one read can take all of it.
        chunk.resize(available);
        DWORD read = 0;
        if (!deadline.arm(request) || !late::WinHttpReadData(request, chunk.data(), available, &read) || read == 0)
            return;
        // Only the bytes actually read are appended; there may be fewer than were reported
        // available.
        sink.append(chunk.data(), read);
        held += read;
    }
}

// The worker's side of the POST.
void sendAndRead(const std::wstring& host, INTERNET_PORT port, const std::string& body, const HttpsDeadline& deadline,
                 HttpsReplySink& sink) {
    // The handles close themselves on every return below. WINHTTP_FLAG_SECURE makes the request
    // HTTPS.
    const HttpsRequestHandles handles = openHttpsRequest(host, port, kSupportUserAgent, kTimeouts, false, L"POST",
                                                         kSupportRequestPath, WINHTTP_FLAG_SECURE);
    const HINTERNET request = handles.request.get();
    const auto length = static_cast<DWORD>(body.size());
    // A header length of -1 tells WinHTTP the header string is null-terminated. The whole body
    // goes in this one call as both the optional data and the total length.
    if (!request || !deadline.arm(request) ||
        !late::WinHttpSendRequest(request, L"Content-Type: application/json\r\n", static_cast<DWORD>(-1),
                                  const_cast<char*>(body.data()), length, length, 0) ||
        !deadline.arm(request) || !late::WinHttpReceiveResponse(request, nullptr))
        return;
    const int status = queryHttpStatus(request);
    // With no status, the sink gets neither a status nor a body.
    if (status == 0) return;
    // The status is set before the body is read, so a reply cut off by the deadline still reports
    // it.
    sink.setStatus(status);
    readReply(request, deadline, sink);
}

}  // namespace

const HttpsEndpoint& supportEndpoint() {
    static const HttpsEndpoint endpoint{ZV_MAKER_HOST, INTERNET_DEFAULT_HTTPS_PORT};
    return endpoint;
}

int postSupportRequest(const HttpsEndpoint& endpoint, const std::string& body, std::string& reply) {
    const HttpsDeadline deadline(endpoint.deadlineMs.value_or(kSupportDeadlineMs), kTimeouts);
    // The work gets its own copies of host, port and body rather than references to the caller's.
    HttpsReply got = runBeforeDeadline(deadline, [host = endpoint.host, port = endpoint.port, body](
                                                     const HttpsDeadline& deadline, HttpsReplySink& sink) {
        sendAndRead(host, port, body, deadline, sink);
    });
    reply = std::move(got.body);
    return got.status;
}

RequestSendResult sendSupportRequest(const SupportRequest& request, const RequestPoster& post) {
    // A copy, so the name can be replaced for the retry while the caller's request stays
    // untouched.
    SupportRequest sent = request;
    std::string reply;
    int status = post(buildRequestJson(sent), reply);
    // There is at most one retry. The reply is cleared so that the result describes only the
    // second answer.
    if (shouldRetryWithAppUser(status, sent.name, reply)) {
        sent.name = kAppUserName;
        reply.clear();
        status = post(buildRequestJson(sent), reply);
    }
    RequestSendResult result;
    result.httpStatus = status;
    // Both flags come from the last reply only.
    result.alreadySent = isAlreadySent(reply);
    result.reason = extractErrorMessage(reply);
    return result;
}

DWORD WINAPI runSendRequestThread(void* parameter) {
    // The thread owns the job from here, and it is freed when the procedure returns.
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
    // The full report is collected here, off the UI thread, and prefixed with the header the
    // window built.
    auto text = std::make_unique<std::wstring>(job->header + buildFullDeviceReport());
    postWorkerResult(job->window, WM_REQUEST_REPORT, std::move(text));
    return 0;
}

bool startDetachedThread(LPTHREAD_START_ROUTINE procedure, void* parameter) {
    // The thread handle is closed at once, and the thread runs on. The parameter belongs to the
    // thread only when this returns true.
    HANDLE thread = win32().CreateThread(nullptr, 0, procedure, parameter, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}
