/*
 * Runs the hidden main window, turning system and program messages into calls of the display, the
 * device map and the polling thread. Device arrivals and resume never scan here; they restart the
 * one-shot refresh timer, and its expiry sets refreshEvent. WM_DESTROY stops the display, then the
 * thread, then the icons, before ending the loop.
 */
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/device_map.h"
#include "app/display_seams.h"
#include "app/poll_results.h"
#include "devices/win32_api.h"

namespace {

// GUID_DEVINTERFACE_HID.
constexpr GUID kHidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The timer is one-shot by its handler; setting it again restarts its period,
// so a burst of triggers gives one refresh after the last.
void startRefreshTimer(UINT delayMs) { win32().SetTimer(mainWindow, TIMER_REFRESH, delayMs, nullptr); }

// The display timer is killed first so no later tick reaches a stopped display; quitEvent stays
// set, so a thread that is scanning still sees it at its next wait.
void onDestroy() {
    win32().KillTimer(mainWindow, TIMER_DISPLAY_MODE);
    stopDisplay();
    SetEvent(quitEvent);
    // A scan may outlast this wait; the program then ends without the thread.
    if (pollThread) win32().WaitForSingleObject(pollThread, kPollThreadStopWaitMs);
    // The wait pumps no messages, so only the entries already in deviceMap lose their icons here.
    for (auto& [key, entry] : deviceMap) removeEntryIcon(entry);
    PostQuitMessage(0);
}

void onTimer(WPARAM id) {
    if (id == TIMER_REFRESH) {
        win32().KillTimer(mainWindow, TIMER_REFRESH);
        SetEvent(refreshEvent);
    } else if (id == TIMER_DISPLAY_MODE) {
        updateDisplayMode();
    }
}

void onDeviceChange(WPARAM event) {
    // Arrival (0x8000) and removal complete (0x8004) differ only in bit 2.
    if ((event & ~WPARAM{4}) == DBT_DEVICEARRIVAL) startRefreshTimer(kDeviceChangeRefreshDelayMs);
}

}  // namespace

bool isTrayMenuRequest(LPARAM lParam) {
    const UINT event = LOWORD(lParam);
    return event == WM_CONTEXTMENU || event == NIN_SELECT || event == NIN_KEYSELECT;
}

bool isColorSetChange(LPARAM lParam) {
    return lParam && lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A registered message number exists only at run time and cannot be a case label; the 0 test
    // keeps WM_NULL from matching it.
    if (WM_TASKBAR_CREATED != 0 && message == WM_TASKBAR_CREATED) {
        recreateDisplay();
        return 0;
    }
    switch (message) {
        case WM_DESTROY:
            onDestroy();
            return 0;
        case WM_ENDSESSION:
            // A nonzero wParam means the session really ends; DestroyWindow then runs the same
            // orderly stop as onDestroy.
            if (wParam) DestroyWindow(window);
            return 0;
        case WM_SETTINGCHANGE:
            if (isColorSetChange(lParam)) onThemeSettingChanged();
            return 0;
        case WM_TIMER:
            onTimer(wParam);
            return 0;
        case WM_POWERBROADCAST:
            // Only the automatic resume starts a refresh, five seconds on; every power event is
            // acknowledged with TRUE.
            if (wParam == PBT_APMRESUMEAUTOMATIC) startRefreshTimer(kResumeRefreshDelayMs);
            return TRUE;
        case WM_DEVICECHANGE:
            onDeviceChange(wParam);
            return TRUE;
        case WM_TRAY_CALLBACK:
            if (isTrayMenuRequest(lParam)) openTrayMenu();
            return 0;
        case WM_POLL_RESULTS:
            // A forged or already taken lParam yields null and is dropped.
            if (auto readings = takePollResults(lParam)) mergePollResults(std::move(readings));
            return 0;
        case WM_WIDGET_CLICK:
            openTrayMenu();
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kMainWindowClass;
    RegisterClassExW(&wc);
}

HWND createMainWindow(HINSTANCE instance) {
    registerMainWindowClass(instance);
    return CreateWindowExW(WS_EX_TOOLWINDOW, kMainWindowClass, kMainWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, instance, nullptr);
}

HDEVNOTIFY registerHidNotification(HWND window) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kHidInterfaceClass;
    return RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}
