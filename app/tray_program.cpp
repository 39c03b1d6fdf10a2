/*
 * Picks the start mode from the command line, closes a running instance found by its window class,
 * and runs the tray program. runTrayProgram claims the single-instance mutex, sets the theme and
 * main window, reads the settings, starts the display timer, the poll thread and the update
 * thread, then stays in runMessageLoop until WM_QUIT and afterwards drains the poll results and
 * frees its handles.
 */
#include "app/tray_program.h"

#include "app/app_state.h"
#include "app/device_map.h"
#include "app/display_seams.h"
#include "app/main_window.h"
#include "app/poll_results.h"
#include "app/poll_thread.h"
#include "devices/win32_api.h"
#include "i18n/languages.h"
#include "support/request_window.h"
#include "support/updater.h"
#include "ui/theme.h"

#include <cwchar>

StartChoice chooseStartMode(const wchar_t* commandLine) {
    StartChoice choice;
    if (!commandLine) return choice;
    const auto has = [&](const wchar_t* option) { return std::wcsstr(commandLine, option) != nullptr; };
    // Because of the else-if chain, --demo is looked for only when no other switch is present:
    // "--demo --list" gives List with demo left false.
    if (has(L"--list"))
        choice.mode = StartMode::List;
    else if (has(L"--dump"))
        choice.mode = StartMode::Dump;
    else if (has(L"--report"))
        choice.mode = StartMode::Report;
    else if (has(L"--quit"))
        choice.mode = StartMode::Quit;
    else
        choice.demo = has(L"--demo");
    return choice;
}

int quitRunningInstance() {
    HWND running = FindWindowW(kMainWindowClass, nullptr);
    if (!running) return 0;
    PostMessageW(running, WM_CLOSE, 0, 0);
    for (int i = 0; i < kQuitLookups && FindWindowW(kMainWindowClass, nullptr); ++i)
        win32().Sleep(kQuitLookupPauseMs);
    return 0;
}

void runMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Messages the request window claims are consumed here and never translated or dispatched.
        if (filterRequestWindowMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void readSettingsAndStartDisplay() {
    appSettings = readAppSettings();
    loadLanguages();
    widgetMonitor = readWidgetMonitorChoice();
    readDeviceLists();
    startDisplay();
}

int runTrayProgram(HINSTANCE instance, bool demo) {
    appInstance = instance;
    demoMode = demo;
    // Owned for the whole run and never closed: the process ends holding it.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
    // A second instance finds the mutex already there and returns 0 before any window exists.
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;

    lightTheme = readSystemLightTheme();
    applyMenuTheme(lightTheme);
    WM_TASKBAR_CREATED = RegisterWindowMessageW(L"TaskbarCreated");
    mainWindow = createMainWindow(instance);
    if (!mainWindow) return 1;
    HDEVNOTIFY notification = registerHidNotification(mainWindow);
    // refreshEvent resets itself after one wait, quitEvent stays signalled once set; both exist
    // before the poll thread starts.
    refreshEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    quitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    readSettingsAndStartDisplay();

    win32().SetTimer(mainWindow, TIMER_DISPLAY_MODE, kDisplayModePeriodMs, nullptr);
    // The poll thread starts only after the settings are read; at exit its handle is closed
    // without waiting for it.
    pollThread = CreateThread(nullptr, 0, runPollThread, nullptr, 0, nullptr);
    startUpdateThread();
    runMessageLoop();

    drainPollResults();
    if (notification) UnregisterDeviceNotification(notification);
    if (pollThread) CloseHandle(pollThread);
    ReleaseMutex(mutex);
    return 0;
}
