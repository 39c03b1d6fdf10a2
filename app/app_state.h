#pragma once
// The main window's vocabulary and the process-wide state of the UI thread.
// What the display reads (mainWindow, the theme, the flags, the devices) and
// the messages it sends are in state/display_state.h.
#include "state/display_state.h"

#include <windows.h>

// Messages to the main window besides the display's.
inline constexpr UINT WM_POLL_RESULTS = WM_APP + 2;  // lParam: a heap ReadingVector, owned by the window once posted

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
extern UINT WM_TASKBAR_CREATED;  // the registered "TaskbarCreated"; 0 never matches
extern HANDLE refreshEvent;      // auto-reset: one set, one scan
extern HANDLE quitEvent;         // manual-reset: stays set once the program ends
extern HANDLE pollThread;        // null when it could not be started
