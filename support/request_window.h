#pragma once
// The support request window: the user picks a device the program does not
// show, names it, and sends the description to the maker's service, or
// copies the full device report to the clipboard. One window at a time, on
// the UI thread; scanning, sending and the report run on worker threads.
#include "support/support_request.h"

#include <windows.h>

#include <optional>
#include <string>

inline constexpr wchar_t kRequestWindowClass[] = L"ZorvaneReport";

// Control ids.
inline constexpr int IDC_REQUEST_DEVICE = 101;
inline constexpr int IDC_REQUEST_MODEL = 102;
inline constexpr int IDC_REQUEST_TYPE = 103;
inline constexpr int IDC_REQUEST_YOUR_NAME = 104;
inline constexpr int IDC_REQUEST_NOTES = 105;
inline constexpr int IDC_REQUEST_PREVIEW = 106;
inline constexpr int IDC_REQUEST_COPY_REPORT = 107;
inline constexpr int IDC_REQUEST_SEND = 108;
inline constexpr int IDC_REQUEST_STATUS = 109;

// The open window, null when none.
extern HWND requestWindow;

// Opens the window, or brings the open one to the front. The window never
// has an owner; owner null (the --report mode) makes closing it end the
// thread's message loop.
void openRequestWindow(HINSTANCE instance, HWND owner);

// For every message loop: the dialog keys (Tab, Enter, Escape) of the
// request window. True when the message was handled and must not be
// translated or dispatched.
bool filterRequestWindowMessage(MSG& message);

LRESULT CALLBACK requestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window's view of its fields; UI thread only.
std::optional<DeviceCandidate> getSelectedCandidate();
std::wstring getControlText(int id);
SupportRequest composeSupportRequest();
void updateRequestPreview();
void setRequestStatus(const std::wstring& text);
// MulDiv(value, DPI of the window, 96); 96 DPI when there is no window.
int scaleForRequestDpi(int value);

// The candidate scan's thread procedure; its parameter is the window handle.
DWORD WINAPI runCandidateScanThread(void* window);
