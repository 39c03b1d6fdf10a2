// The start mode from the command line, and the tray program as a process:
// one instance per log-on, and --quit closing it.
#include "app/app_state.h"
#include "app/display_seams.h"
#include "app/main_window.h"
#include "app/tray_program.h"
#include "i18n/languages.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_shell.h"
#include "tests/state/registry_values.h"
#include "ui/tray_icons.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StartModeTest, TheFirstSwitchFoundInTheFixedOrderDecides) {
    struct Case {
        const wchar_t* commandLine;
        StartMode mode;
        bool demo;
    };
    using M = StartMode;
    const Case cases[] = {
        {nullptr, M::Tray, false},
        {L"", M::Tray, false},
        {L"--list", M::List, false},
        {L"--dump", M::Dump, false},
        {L"--report", M::Report, false},
        {L"--quit", M::Quit, false},
        {L"--demo", M::Tray, true},
        {L"--demo --list", M::List, false},
        {L"--list --demo", M::List, false},
        {L"--dump --list", M::List, false},  // order of testing, not of writing
        {L"--report --quit", M::Report, false},
        {L"--quit --demo", M::Quit, false},
        {L"--listing", M::List, false},  // a substring anywhere
        {L"x--demoy", M::Tray, true},
        {L"--Quit", M::Tray, false},  // case-sensitive
        {L"-- list", M::Tray, false},
    };
    for (const auto& c : cases) {
        const std::wstring text = c.commandLine ? c.commandLine : L"(null)";
        StartChoice choice = chooseStartMode(c.commandLine);
        EXPECT_EQ(choice.mode, c.mode) << std::string(text.begin(), text.end());
        EXPECT_EQ(choice.demo, c.demo) << std::string(text.begin(), text.end());
    }
}

TEST(QuitTest, WithoutARunningInstanceQuitEndsAtOnce) {
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr);
    RecordingApi api;
    EXPECT_EQ(quitRunningInstance(), 0);
    EXPECT_TRUE(api.sleeps.empty());
}

// Every start-up read lands where the display and the menu look for it, and
// the display starts: a scratch registry with a value of each kind.
TEST(StartUpTest, SettingsListsAndLanguageAreReadThenTheDisplayStarts) {
    ScratchRegistry registry;
    AppStateScope state;
    SimShell shell;
    MessageWindow window;
    mainWindow = window.get();
    putDword(kTaskbarWidget.name, 0);
    putDword(kBrandColors.name, 1);
    putDword(kStackedLayout.name, 1);
    putText(kWidgetMonitor, L"main");
    putText(kLanguage, L"de");
    putText(kHiddenDevices, std::wstring(L"logi:1\0razer:2\0logi:1", 21), REG_MULTI_SZ);
    putText(kDeviceOrder, std::wstring(L"razer:2\0logi:1\0razer:2", 23), REG_MULTI_SZ);

    readSettingsAndStartDisplay();

    EXPECT_FALSE(appSettings.taskbarWidget);
    EXPECT_TRUE(appSettings.brandColors);
    EXPECT_TRUE(appSettings.stackedLayout);
    EXPECT_FALSE(appSettings.widgetBackground);
    EXPECT_EQ(currentLanguage(), L"de");
    EXPECT_EQ(widgetMonitor, L"main");
    EXPECT_EQ(hiddenDevices, (std::set<std::wstring>{L"logi:1", L"razer:2"}));
    EXPECT_EQ(deviceOrder, (std::vector<std::wstring>{L"razer:2", L"logi:1", L"razer:2"}));
    // No device yet: the placeholder keeps the program reachable.
    EXPECT_TRUE(shell.shows(TRAY_ID_PLACEHOLDER));

    stopDisplay();
    placeholderIcon.reset();
    setLanguage(L"");
}

// "--quit" against a window that never closes: 50 lookups 100 ms apart, then
// it gives up with 0. The window stays; nothing here pumps its messages.
TEST(QuitTest, AWindowThatIgnoresCloseIsGivenUpOn) {
    registerMainWindowClass(GetModuleHandleW(nullptr));
    HWND stubborn = CreateWindowExW(WS_EX_TOOLWINDOW, kMainWindowClass, kMainWindowTitle, WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stubborn, nullptr);
    SetWindowLongPtrW(stubborn, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    {
        RecordingApi api;
        EXPECT_EQ(quitRunningInstance(), 0);
        EXPECT_EQ(api.sleeps, std::vector<DWORD>(50, 100));
    }
    EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), stubborn);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, stubborn, WM_CLOSE, WM_CLOSE, PM_REMOVE));  // sent once, never answered
    EXPECT_FALSE(PeekMessageW(&msg, stubborn, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    DestroyWindow(stubborn);
}

// A started copy of the program, ended at the end of the test if it still runs.
class Program {
public:
    explicit Program(const std::wstring& arguments) {
        const std::wstring exe = testExecutableFolder() + L"\\..\\Zorvane.exe";
        std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                  &pi_);
    }
    ~Program() {
        if (!started_) return;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    // The exit code once the program ended within timeoutMs, else -1.
    long exitCodeWithin(DWORD timeoutMs) const {
        if (::WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

HWND waitForMainWindow(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    HWND found = nullptr;
    while (!(found = FindWindowW(kMainWindowClass, nullptr)) && GetTickCount64() < deadline) Sleep(20);
    return found;
}

TEST(TrayProcessTest, ASecondInstanceEndsAtOnceAndQuitEndsTheFirst) {
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "a Zorvane already runs in this Wine prefix";
    Program first(L"--demo");
    ASSERT_TRUE(first.started());
    HWND window = waitForMainWindow(10'000);
    ASSERT_NE(window, nullptr);
    wchar_t title[32] = {};
    GetWindowTextW(window, title, 32);
    EXPECT_STREQ(title, L"Zorvane");
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    Program second(L"");
    EXPECT_EQ(second.exitCodeWithin(10'000), 0);
    EXPECT_EQ(first.exitCodeWithin(0), -1);
    EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), window);

    // Another process posts poll results of its own: the program takes no
    // pointer it did not post, and goes on running.
    for (LPARAM forged : {LPARAM{0x10}, LPARAM{0x12345678}, LPARAM{-1}})
        ASSERT_TRUE(PostMessageW(window, WM_POLL_RESULTS, 0, forged));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5'000, &answer));  // still answers
    EXPECT_EQ(first.exitCodeWithin(0), -1);

    Program quit(L"--quit");
    EXPECT_EQ(quit.exitCodeWithin(10'000), 0);
    EXPECT_EQ(first.exitCodeWithin(6'000), 0);
    EXPECT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr);
}

}  // namespace
