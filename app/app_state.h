#pragma once
// The main window's vocabulary and the process-wide state of the UI thread.
#include <windows.h>

// Messages to the main window.
inline constexpr UINT WM_TRAY_CALLBACK = WM_APP + 1;  // from every tray icon; lParam's low word is the event
inline constexpr UINT WM_POLL_RESULTS = WM_APP + 2;   // lParam: a heap ReadingVector, owned by the window once posted
inline constexpr UINT WM_WIDGET_CLICK = WM_APP + 3;   // from the taskbar widget

// Timers of the main window.
inline constexpr UINT_PTR TIMER_REFRESH = 1;       // one-shot: setting it again restarts it, so bursts collapse
inline constexpr UINT_PTR TIMER_DISPLAY_MODE = 2;  // every second
inline constexpr UINT kDisplayModePeriodMs = 1000;
inline constexpr UINT kDeviceChangeRefreshDelayMs = 2500;
inline constexpr UINT kResumeRefreshDelayMs = 5000;

inline constexpr wchar_t kMainWindowClass[] = L"ZorvaneWnd";
inline constexpr wchar_t kMainWindowTitle[] = L"Zorvane";
inline constexpr wchar_t kSingleInstanceMutex[] = L"Local\\ZorvaneTray";

extern HINSTANCE appInstance;
extern bool demoMode;            // set before the polling thread starts, never changed
extern bool lightTheme;
extern UINT WM_TASKBAR_CREATED;  // the registered "TaskbarCreated"; 0 never matches
extern HWND mainWindow;          // set before the polling thread starts
extern HANDLE refreshEvent;      // auto-reset: one set, one scan
extern HANDLE quitEvent;         // manual-reset: stays set once the program ends
extern HANDLE pollThread;        // null when it could not be started
