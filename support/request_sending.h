#pragma once
// Sending a support request to the maker's service over HTTPS, and the two
// worker threads of the request window: the send and the full report. Each
// worker owns its job and hands one heap result back to the window.
#include "support/https_endpoint.h"
#include "support/support_request.h"

#include <windows.h>
#include <winhttp.h>

#include <functional>
#include <string>

// Messages the request window's workers post; lParam is a heap object the
// window takes with takeWorkerResult (support/worker_results.h).
inline constexpr UINT WM_REQUEST_CANDIDATES = WM_APP + 20;  // std::vector<DeviceCandidate>
inline constexpr UINT WM_REQUEST_SENT = WM_APP + 21;        // RequestSendResult
inline constexpr UINT WM_REQUEST_REPORT = WM_APP + 22;      // std::wstring: the report with its header

// Where a request goes: the product always uses supportEndpoint(), the
// maker's host (the build setting ZV_MAKER_HOST) on port 443; tests point the
// same code at their own server.
const HttpsEndpoint& supportEndpoint();

inline constexpr wchar_t kSupportRequestPath[] = L"/tools/api/requests";
inline constexpr wchar_t kSupportUserAgent[] = L"Zorvane";
inline constexpr size_t kSupportReplyCap = 16383;

// POSTs the JSON body; the reply body (read up to about 16 KiB) lands in
// reply. Returns the HTTP status, 0 when none was read. Certificates are
// always checked.
int postSupportRequest(const HttpsEndpoint& endpoint, const std::string& body, std::string& reply);

struct RequestSendResult {
    int httpStatus = 0;  // of the last POST; 0: no answer
    bool alreadySent = false;
    std::wstring reason;  // the reply's "error" text
};

// One POST and its reply: (body, reply) -> status.
using RequestPoster = std::function<int(const std::string& body, std::string& reply)>;
// The request, once more as "App user" when the service asks for a name the
// user left empty, and what the last reply says.
RequestSendResult sendSupportRequest(const SupportRequest& request, const RequestPoster& post);

struct RequestSendJob {
    HWND window = nullptr;
    SupportRequest request;
    HttpsEndpoint endpoint = supportEndpoint();
};

struct RequestReportJob {
    HWND window = nullptr;
    std::wstring header;  // title, Windows build, the picked device, a blank line
};

// Thread procedures; the parameter is a heap job the thread owns and frees.
DWORD WINAPI runSendRequestThread(void* job);
DWORD WINAPI runReportThread(void* job);

// Starts the thread and lets it go; false when it could not be started (the
// parameter then still belongs to the caller).
bool startDetachedThread(LPTHREAD_START_ROUTINE procedure, void* parameter);
