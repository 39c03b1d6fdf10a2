/*
 * Runs the support request window on the UI thread, with its state kept in file-level variables
 * that the message handlers share. WM_CREATE builds the controls from a table scaled to the
 * window's DPI and starts a device scan. The scan's result fills the device list. Every later pick
 * or edit calls updateRequestPreview, which composes the request again, shows it, and decides
 * whether Send is enabled. Send and Copy report each start a worker thread, and each result comes
 * back as a WM_APP message whose heap object is taken with takeWorkerResult. WM_DESTROY frees any
 * results still queued and resets all state, so a later open starts fresh.
 */
#include "support/request_window.h"

#include "drivers/toolkit.h"
#include "i18n/translate.h"
#include "resources/resource_ids.h"
#include "support/device_candidates.h"
#include "support/request_sending.h"
#include "support/request_window_text.h"
#include "support/worker_results.h"
#include "ui/gdi_objects.h"

#include <commctrl.h>
#include <shellscalingapi.h>

#include <memory>
#include <utility>
#include <vector>

// Set in WM_CREATE rather than after CreateWindowExW returns, because control() and
// scaleForRequestDpi already need it while the children are being created.
HWND requestWindow = nullptr;

namespace {

// Null when the system metrics query fails. WM_SETFONT with null leaves the controls in the system
// font.
UniqueFont requestFont;
// In the same order as the device combo's rows: row i is candidate i. The final "not in this list"
// row has no candidate.
std::vector<DeviceCandidate> requestCandidates;
// False while the combo shows only the scanning placeholder. Until it is true, the combo's
// selection must not be read as a candidate.
bool requestListReceived = false;
// True while a send worker runs. canSend then keeps Send disabled.
bool requestSending = false;
// Set on each open. When the window has no owner, closing it posts WM_QUIT.
bool requestStandalone = false;
// Set only after a successful registration, so a failed one is tried again on the next open.
bool requestClassRegistered = false;

constexpr int kBaseDpi = 96;
constexpr int kClientWidth = 460;
constexpr int kClientHeight = 576;
constexpr DWORD kRequestWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Shared by every label. They are never looked up by id.
constexpr int kNoId = -1;

// One child control's creation parameters, in 96-DPI units.
struct ControlRow {
    const wchar_t* className;
    int id;
    const wchar_t* text;  // translated; null: the intro text
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
};

// The window's controls in creation (and tab) order, at 96 DPI.
constexpr ControlRow kControls[] = {
    {L"STATIC", kNoId, nullptr, 0, 0, 16, 12, 428, 56},
    {L"STATIC", kNoId, L"Device", 0, 0, 16, 74, 428, 18},
    {L"ComboBox", IDC_REQUEST_DEVICE, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 16, 92, 428, 300},
    {L"STATIC", kNoId, L"Device name (as it's sold)", 0, 0, 16, 124, 428, 18},
    {L"Edit", IDC_REQUEST_MODEL, L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 16, 142, 428, 24},
    {L"STATIC", kNoId, L"Type", 0, 0, 16, 174, 428, 18},
    {L"ComboBox", IDC_REQUEST_TYPE, L"", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 16, 192, 200, 200},
    {L"STATIC", kNoId, L"Your name (optional, kept private and never shown)", 0, 0, 16, 224, 428, 18},
    {L"Edit", IDC_REQUEST_YOUR_NAME, L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 16, 242, 428, 24},
    {L"STATIC", kNoId, L"Anything else we should know? (optional)", 0, 0, 16, 274, 428, 18},
    {L"Edit", IDC_REQUEST_NOTES, L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
     WS_EX_CLIENTEDGE, 16, 292, 428, 54},
    {L"STATIC", kNoId, L"This is exactly what will be sent:", 0, 0, 16, 354, 428, 18},
    {L"Edit", IDC_REQUEST_PREVIEW, L"", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 16,
     372, 428, 110},
    {L"STATIC", IDC_REQUEST_STATUS, L"Scanning your devices...", 0, 0, 16, 490, 428, 36},
    {L"Button", IDC_REQUEST_COPY_REPORT, L"Copy full report", WS_TABSTOP, 0, 16, 532, 226, 28},
    {L"Button", IDC_REQUEST_SEND, L"Send", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 258, 532, 90, 28},
    {L"Button", IDCANCEL, L"Close", WS_TABSTOP, 0, 354, 532, 90, 28},
};

// Pairs of edit control id and the character limit set with EM_SETLIMITTEXT.
constexpr WPARAM kEditLimits[][2] = {{IDC_REQUEST_MODEL, 80}, {IDC_REQUEST_YOUR_NAME, 40}, {IDC_REQUEST_NOTES, 200}};

// Null when no window is open, because GetDlgItem then gets a null parent.
HWND control(int id) { return GetDlgItem(requestWindow, id); }

LRESULT sendTo(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(control(id), message, wParam, lParam);
}

void createRequestControl(const ControlRow& row) {
    // A row with a null text gets the intro text; every other row's text goes through translate.
    const std::wstring text = row.text ? translate(row.text) : requestIntroText();
    // Every row is created as a visible child, and its id is passed through the HMENU argument. At
    // 144 DPI, x 16 becomes 24 and width 428 becomes 642.
    HWND child = CreateWindowExW(row.exStyle, row.className, text.c_str(), WS_CHILD | WS_VISIBLE | row.style,
                                 scaleForRequestDpi(row.x), scaleForRequestDpi(row.y), scaleForRequestDpi(row.width),
                                 scaleForRequestDpi(row.height), requestWindow,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr, nullptr);
    if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(requestFont.get()), FALSE);
}

// The effective DPI of a monitor, for sizing the window before it exists. shcore.dll is loaded at
// run time. The result falls back to 96 if the library, the function or the call fails.
UINT monitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) return kBaseDpi;
    UINT dpiX = kBaseDpi, dpiY = kBaseDpi;
    const auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    // Only the horizontal value is used, and it is reset in case a failed call wrote to it.
    if (!getDpi || FAILED(getDpi(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) dpiX = kBaseDpi;
    FreeLibrary(shcore);
    return dpiX;
}

std::wstring vidPidText(const DeviceCandidate& c) { return formatHex4(c.vid) + L":" + formatHex4(c.pid); }

void startCandidateScan(HWND window);

// Creates and fills the controls, then starts the scan last, once every control that the scan's
// result will touch exists.
void onCreate(HWND window) {
    requestWindow = window;
    // Drops any font left over before a new one is made for this window.
    requestFont.reset();
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, GetDpiForWindow(window)))
        requestFont.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    for (const ControlRow& row : kControls) createRequestControl(row);
    for (const auto& [id, limit] : kEditLimits) sendTo(static_cast<int>(id), EM_SETLIMITTEXT, limit);

    // A placeholder row in a disabled combo, so no device can be picked before the list arrives.
    sendTo(IDC_REQUEST_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(translate(L"Scanning devices...").c_str()));
    sendTo(IDC_REQUEST_DEVICE, CB_SETCURSEL, 0);
    EnableWindow(control(IDC_REQUEST_DEVICE), FALSE);
    for (const wchar_t* word : kRequestDeviceTypeWords)
        sendTo(IDC_REQUEST_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(translate(word).c_str()));
    sendTo(IDC_REQUEST_TYPE, CB_SETCURSEL, static_cast<WPARAM>(RequestDeviceType::Other));
    // Disabled until updateRequestPreview decides otherwise.
    EnableWindow(control(IDC_REQUEST_SEND), FALSE);
    startCandidateScan(window);
}

// With 3 candidates, rows 0 to 2 are the devices and row 3 is "not in this list". Picking row 3
// gives no candidate, but since the row is 0 or more, Send can still be enabled once a model is
// typed.
void onCandidates(std::unique_ptr<std::vector<DeviceCandidate>> candidates) {
    requestCandidates = std::move(*candidates);
    requestListReceived = true;
    sendTo(IDC_REQUEST_DEVICE, CB_RESETCONTENT);
    for (const DeviceCandidate& c : requestCandidates) {
        const std::wstring row = c.name + L"  (" + vidPidText(c) + L")";
        sendTo(IDC_REQUEST_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    sendTo(IDC_REQUEST_DEVICE, CB_ADDSTRING, 0,
           reinterpret_cast<LPARAM>(translate(L"My device is not in this list").c_str()));
    // No row is selected, so canSend keeps Send disabled until the user picks one.
    sendTo(IDC_REQUEST_DEVICE, CB_SETCURSEL, static_cast<WPARAM>(-1));
    EnableWindow(control(IDC_REQUEST_DEVICE), TRUE);
    setRequestStatus(translate(
        L"Pick the device that isn't shown. Devices with a vendor-specific interface are listed first."));
    updateRequestPreview();
}

// A scan that cannot start is a scan that found nothing: the list still
// offers its last row, so a request can go out.
void startCandidateScan(HWND window) {
    if (!startDetachedThread(runCandidateScanThread, window))
        onCandidates(std::make_unique<std::vector<DeviceCandidate>>());
}

void onDevicePicked() {
    // Ignores selection changes while only the placeholder row is shown.
    if (!requestListReceived) return;
    const std::optional<DeviceCandidate> candidate = getSelectedCandidate();
    // Fills in the model with the candidate's name, or clears it for the final row.
    SetWindowTextW(control(IDC_REQUEST_MODEL), candidate ? candidate->name.c_str() : L"");
    sendTo(IDC_REQUEST_TYPE, CB_SETCURSEL, static_cast<WPARAM>(suggestedTypeFor(candidate)));
    updateRequestPreview();
}

// Reads every field on the UI thread, then hands a finished request to a worker.
void onSend() {
    // Enter arrives as IDOK through IsDialogMessageW even while Send is disabled. This check stops
    // that path.
    if (!IsWindowEnabled(control(IDC_REQUEST_SEND))) return;
    requestSending = true;
    EnableWindow(control(IDC_REQUEST_SEND), FALSE);
    setRequestStatus(translate(L"Sending..."));
    auto job = std::make_unique<RequestSendJob>();
    job->window = requestWindow;
    job->request = composeSupportRequest();
    // Ownership passes to the thread only on success. Otherwise the unique_ptr frees the job, and
    // the flag, status and button are restored below.
    if (startDetachedThread(runSendRequestThread, job.get())) {
        job.release();
        return;
    }
    requestSending = false;
    setRequestStatus(connectionErrorText());
    updateRequestPreview();
}

// The button stays disabled until onReport (or a failed start) enables it again, so only one
// report runs at a time.
void onCopyReport() {
    EnableWindow(control(IDC_REQUEST_COPY_REPORT), FALSE);
    setRequestStatus(translate(L"Collecting the full report (this takes about 10 seconds)..."));
    // Layout: a title line, the Windows build, an optional device line, and a blank line before
    // the report.
    std::wstring header = L"Zorvane device report\nWindows build " + readWindowsBuild() + L"\n";
    if (const auto candidate = getSelectedCandidate())
        header += L"Selected device: " + getControlText(IDC_REQUEST_MODEL) + L" (" + vidPidText(*candidate) + L")\n";
    header += L"\n";
    auto job = std::make_unique<RequestReportJob>();
    job->window = requestWindow;
    job->header = std::move(header);
    if (startDetachedThread(runReportThread, job.get())) {
        job.release();
        return;
    }
    EnableWindow(control(IDC_REQUEST_COPY_REPORT), TRUE);
    setRequestStatus(translate(L"Couldn't copy the report. Please try again."));
}

// Clearing the flag before updateRequestPreview lets canSend enable Send again.
void onSent(std::unique_ptr<RequestSendResult> result) {
    requestSending = false;
    setRequestStatus(statusTextFor(*result));
    updateRequestPreview();
}

// Puts the text on the clipboard as CF_UNICODETEXT with CR LF line ends. Returns false if any step
// fails.
bool copyToClipboard(const std::wstring& text) {
    const std::wstring crlf = toCrlf(text);
    if (!OpenClipboard(requestWindow)) return false;
    bool copied = false;
    if (EmptyClipboard()) {
        // Includes the terminating null: a 10-character text takes 22 bytes.
        const size_t bytes = (crlf.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* data = GlobalLock(block)) {
                memcpy(data, crlf.c_str(), bytes);
                GlobalUnlock(block);
                copied = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
            }
            // The clipboard owns the block only after a successful SetClipboardData.
            if (!copied) GlobalFree(block);
        }
    }
    // Reached on every path once the clipboard is open.
    CloseClipboard();
    return copied;
}

// Re-enables the button whether or not the copy worked.
void onReport(std::unique_ptr<std::wstring> report) {
    const bool copied = copyToClipboard(*report);
    EnableWindow(control(IDC_REQUEST_COPY_REPORT), TRUE);
    setRequestStatus(
        copied ? translate(L"The full report is copied. Paste it into a GitHub issue if we ask for more details.")
               : translate(L"Couldn't copy the report. Please try again."));
}

// Results still queued for the window would be lost with it; free them now.
void dropQueuedResults(HWND window) {
    MSG msg;
    // The message range is WM_APP+20 to WM_APP+22, so only the three worker messages are removed.
    // Each taken object is freed at the end of its statement.
    while (PeekMessageW(&msg, window, WM_REQUEST_CANDIDATES, WM_REQUEST_REPORT, PM_REMOVE)) {
        if (msg.message == WM_REQUEST_CANDIDATES)
            takeWorkerResult<std::vector<DeviceCandidate>>(msg.message, msg.lParam);
        if (msg.message == WM_REQUEST_SENT) takeWorkerResult<RequestSendResult>(msg.message, msg.lParam);
        if (msg.message == WM_REQUEST_REPORT) takeWorkerResult<std::wstring>(msg.message, msg.lParam);
    }
}

// Resets every shared flag so that the next open starts from scratch. Only a window opened without
// an owner ends the message loop.
void onDestroy(HWND window) {
    dropQueuedResults(window);
    requestWindow = nullptr;
    requestCandidates.clear();
    requestSending = false;
    requestListReceived = false;
    requestFont.reset();
    if (requestStandalone) PostQuitMessage(0);
}

// Returns false only for ids it does not know, which then go to DefWindowProcW. IDCANCEL comes
// from Close or from Escape; IDOK comes from Enter.
bool onCommand(WPARAM wParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
        case IDCANCEL:
            DestroyWindow(requestWindow);
            return true;
        case IDOK:
        case IDC_REQUEST_SEND:
            onSend();
            return true;
        case IDC_REQUEST_COPY_REPORT:
            onCopyReport();
            return true;
        case IDC_REQUEST_DEVICE:
            if (code == CBN_SELCHANGE) onDevicePicked();
            return true;
        case IDC_REQUEST_TYPE:
            if (code == CBN_SELCHANGE) updateRequestPreview();
            return true;
        case IDC_REQUEST_MODEL:
        case IDC_REQUEST_YOUR_NAME:
        case IDC_REQUEST_NOTES:
            if (code == EN_CHANGE) updateRequestPreview();
            return true;
    }
    return false;
}

bool registerRequestClass(HINSTANCE instance) {
    if (requestClassRegistered) return true;
    // Makes the standard control classes available before any child control is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = requestWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_ZORVANE));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kRequestWindowClass;
    requestClassRegistered = RegisterClassExW(&wc) != 0;
    return requestClassRegistered;
}

}  // namespace

// Falls back to 96 when there is no window or GetDpiForWindow returns 0. At 144 DPI, 428 becomes
// 642.
int scaleForRequestDpi(int value) {
    const UINT dpi = requestWindow ? GetDpiForWindow(requestWindow) : kBaseDpi;
    return MulDiv(value, dpi ? static_cast<int>(dpi) : kBaseDpi, kBaseDpi);
}

// Returns the trimmed text, or an empty one for a missing or empty control.
std::wstring getControlText(int id) {
    HWND child = control(id);
    const int length = child ? GetWindowTextLengthW(child) : 0;
    if (length <= 0) return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The buffer has room for the null. It is then cut to the count actually copied, which can be
    // less than the length first reported.
    text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), length + 1)));
    return trimText(text);
}

// Maps the combo row straight to requestCandidates. No selection (-1) and the final "not in this
// list" row both give nullopt.
std::optional<DeviceCandidate> getSelectedCandidate() {
    if (!requestWindow || !requestListReceived) return std::nullopt;
    const auto row = static_cast<int>(sendTo(IDC_REQUEST_DEVICE, CB_GETCURSEL));
    if (row < 0 || static_cast<size_t>(row) >= requestCandidates.size()) return std::nullopt;
    return requestCandidates[static_cast<size_t>(row)];
}

SupportRequest composeSupportRequest() {
    SupportRequestFields fields;
    fields.name = getControlText(IDC_REQUEST_YOUR_NAME);
    fields.model = getControlText(IDC_REQUEST_MODEL);
    // The type is passed on as the combo's row index.
    fields.typeRow = static_cast<int>(sendTo(IDC_REQUEST_TYPE, CB_GETCURSEL));
    fields.notes = getControlText(IDC_REQUEST_NOTES);
    return composeSupportRequestFrom(fields, getSelectedCandidate(), readWindowsBuild());
}

// Called after every pick or edit. It shows the request exactly as it would be composed now, and
// decides whether Send is enabled.
void updateRequestPreview() {
    const SupportRequest request = composeSupportRequest();
    SetWindowTextW(control(IDC_REQUEST_PREVIEW), buildPreviewText(request).c_str());
    const auto row = static_cast<int>(sendTo(IDC_REQUEST_DEVICE, CB_GETCURSEL));
    EnableWindow(control(IDC_REQUEST_SEND), canSend(requestSending, row, request.model));
}

void setRequestStatus(const std::wstring& text) { SetWindowTextW(control(IDC_REQUEST_STATUS), text.c_str()); }

// Runs the scan off the UI thread and posts the vector to the window passed as the parameter.
DWORD WINAPI runCandidateScanThread(void* window) {
    auto candidates = std::make_unique<std::vector<DeviceCandidate>>(scanDeviceCandidates());
    postWorkerResult(static_cast<HWND>(window), WM_REQUEST_CANDIDATES, std::move(candidates));
    return 0;
}

LRESULT CALLBACK requestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            onCreate(window);
            return 0;
        case WM_COMMAND:
            if (onCommand(wParam)) return 0;
            break;
        case WM_REQUEST_CANDIDATES:
            // If takeWorkerResult returns null, the message is ignored.
            if (auto candidates = takeWorkerResult<std::vector<DeviceCandidate>>(message, lParam))
                onCandidates(std::move(candidates));
            return 0;
        case WM_REQUEST_SENT:
            if (auto result = takeWorkerResult<RequestSendResult>(message, lParam)) onSent(std::move(result));
            return 0;
        case WM_REQUEST_REPORT:
            if (auto report = takeWorkerResult<std::wstring>(message, lParam)) onReport(std::move(report));
            return 0;
        // Labels draw on the class's window-color background. Read-only edits such as the preview
        // also send this message, so they get the same color.
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_DESTROY:
            onDestroy(window);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives this plain window dialog keys: Tab moves between controls, Enter sends IDOK and Escape
// sends IDCANCEL.
bool filterRequestWindowMessage(MSG& message) {
    return requestWindow && IsDialogMessageW(requestWindow, &message);
}

void openRequestWindow(HINSTANCE instance, HWND owner) {
    // Only one window exists at a time. A second open restores and raises the first.
    if (requestWindow) {
        ShowWindow(requestWindow, SW_RESTORE);
        SetForegroundWindow(requestWindow);
        return;
    }
    if (!registerRequestClass(instance)) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    // Opens on the monitor under the cursor, or on the primary monitor if the cursor is on none.
    HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    const UINT dpi = monitorDpi(monitor);
    // The client area is scaled to that monitor's DPI, then the frame is added. At 144 DPI, 460 by
    // 576 becomes 690 by 864 before the frame.
    RECT frame{0, 0, MulDiv(kClientWidth, static_cast<int>(dpi), kBaseDpi),
               MulDiv(kClientHeight, static_cast<int>(dpi), kBaseDpi)};
    AdjustWindowRectExForDpi(&frame, kRequestWindowStyle, FALSE, 0, dpi);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const RECT& work = info.rcWork;
    // Centered in the work area, which leaves out the taskbar.
    const int left = work.left + (work.right - work.left - width) / 2;
    const int top = work.top + (work.bottom - work.top - height) / 2;
    const std::wstring title = L"Zorvane: " + translate(L"request support for a device");
    // onDestroy reads this flag, so it must be set before the window can exist.
    requestStandalone = owner == nullptr;
    // No owner even when one is given: the window stays on the taskbar and
    // outlives nothing it could be tied to.
    HWND window = CreateWindowExW(isRightToLeft() ? WS_EX_LAYOUTRTL : 0, kRequestWindowClass, title.c_str(),
                                  kRequestWindowStyle, left, top, width, height, nullptr, nullptr, instance, nullptr);
    if (!window) return;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
}
