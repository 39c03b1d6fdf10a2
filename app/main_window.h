#pragma once
// The hidden main window: it owns the tray icons, the timers, the device
// notification and every poll result, and turns system events into calls of
// the rest of the program.
#include <windows.h>
#include <dbt.h>
#include <shellapi.h>

inline constexpr DWORD kPollThreadStopWaitMs = 5000;

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class "ZorvaneWnd"; its result is not needed (a second registration
// in one process fails harmlessly).
void registerMainWindowClass(HINSTANCE instance);
// Registers the class and creates the never-shown window; null on failure.
HWND createMainWindow(HINSTANCE instance);
// HID interfaces arriving and leaving reach the window as WM_DEVICECHANGE.
HDEVNOTIFY registerHidNotification(HWND window);

// The tray icon events (lParam's low word) that open the menu: a context-menu
// request or a selection by mouse or keyboard.
bool isTrayMenuRequest(LPARAM lParam);
// WM_SETTINGCHANGE telling that the system's colour set changed.
bool isColorSetChange(LPARAM lParam);
