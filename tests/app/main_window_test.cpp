// The main window's message cases, on a message-only window of the real
// class with its timers and waits recorded; then the real polling thread
// feeding the real window.
#include "app/main_window.h"
#include "app/poll_results.h"
#include "app/poll_thread.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"
#include "tests/sim/sim_shell.h"
#include "tests/state/registry_values.h"
#include "ui/tray_icons.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TimerCall = RecordingApi::TimerCall;

// Calls the real WaitForSingleObject, not the seam, so RecordingApi's scripted answers do not
// apply; on an auto-reset event it also consumes the signal.
bool isSignalled(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// The window, its events and the state around it, torn down in the order the
// program tears them down.
class MainWindowBase : public ::testing::Test {
protected:
    AppStateScope state;
    HWND window = nullptr;

    // The class is registered before the window is made, and the message-only parent keeps the
    // window unseen. refreshEvent is auto-reset, so each signal allows one scan; quitEvent is
    // manual-reset, so it stays signalled after a destroy.
    MainWindowBase() {
        registerMainWindowClass(GetModuleHandleW(nullptr));
        window = CreateWindowExW(0, kMainWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        mainWindow = window;
        refreshEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        quitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    // The window goes first, then drainQueue frees any posted poll results, then the events close,
    // since destroy handling signals quitEvent.
    ~MainWindowBase() override {
        if (IsWindow(window)) DestroyWindow(window);
        drainQueue();
        CloseHandle(refreshEvent);
        CloseHandle(quitEvent);
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(window, message, wParam, lParam);
    }
    // A program started afresh, with no device known.
    void remakeWindow() {
        if (IsWindow(window)) DestroyWindow(window);
        drainQueue();
        deviceMap.clear();
        hiddenDevices.clear();
        window = CreateWindowExW(0, kMainWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        mainWindow = window;
        // quitEvent is manual-reset, so the previous destroy left it signalled.
        ResetEvent(quitEvent);
    }
};

class MainWindowTest : public MainWindowBase {
protected:
    // The bus is built first and the recorder installs over its table; in reverse order, the
    // recorder is removed before the bus.
    SimBus bus;
    RecordingApi api;
};

TEST_F(MainWindowTest, DeviceChangesAndResumeStartTheRefreshTimer) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        UINT delayMs;  // 0: no timer
    };
    // Only the first two device-change codes start the 2500 ms refresh, and only automatic resume
    // starts one at 5000 ms; every case returns TRUE and none signals the event itself.
    const Case cases[] = {
        {"arrival", WM_DEVICECHANGE, 0x8000, 2500},
        {"remove complete", WM_DEVICECHANGE, 0x8004, 2500},
        {"devnodes changed", WM_DEVICECHANGE, 0x0007, 0},
        {"query remove", WM_DEVICECHANGE, 0x8001, 0},
        {"custom event", WM_DEVICECHANGE, 0x8006, 0},
        {"remove pending", WM_DEVICECHANGE, 0x8003, 0},
        {"resume automatic", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 5000},
        {"power status", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0},
        {"resume suspend", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so each comparison sees only that case's timer calls.
        api.timers.clear();
        EXPECT_EQ(send(c.message, c.wParam), TRUE) << c.what;
        std::vector<TimerCall> expected;
        if (c.delayMs) expected.push_back({true, window, TIMER_REFRESH, c.delayMs});
        EXPECT_EQ(api.timers, expected) << c.what;
        EXPECT_FALSE(isSignalled(refreshEvent)) << c.what;
    }
}

// Every trigger restarts the one timer; only its expiry wakes the poll thread.
TEST_F(MainWindowTest, ABurstOfDeviceChangesGivesOneRefreshWhenTheTimerFires) {
    // Each trigger calls SetTimer again with the same id, which replaces the pending timer; ten
    // triggers still lead to one expiry.
    for (int i = 0; i < 10; ++i) send(WM_DEVICECHANGE, 0x8000);
    EXPECT_EQ(api.timers, std::vector<TimerCall>(10, TimerCall{true, window, TIMER_REFRESH, 2500}));
    EXPECT_FALSE(isSignalled(refreshEvent));

    api.timers.clear();
    // A different timer's expiry neither touches the refresh timer nor wakes the poll thread.
    EXPECT_EQ(send(WM_TIMER, TIMER_DISPLAY_MODE), 0);
    EXPECT_TRUE(api.timers.empty());
    EXPECT_FALSE(isSignalled(refreshEvent));

    EXPECT_EQ(send(WM_TIMER, TIMER_REFRESH), 0);
    // The refresh expiry kills its own timer and signals the poll thread once.
    EXPECT_EQ(api.timers, (std::vector<TimerCall>{{false, window, TIMER_REFRESH, 0}}));
    EXPECT_TRUE(isSignalled(refreshEvent));
    EXPECT_FALSE(isSignalled(refreshEvent));  // auto-reset: one scan
}

TEST_F(MainWindowTest, OnlyContextMenuAndSelectionOpenTheTrayMenu) {
    struct Case {
        LPARAM lParam;
        bool opens;
    };
    const Case cases[] = {
        {WM_CONTEXTMENU, true},      {NIN_SELECT, true},           {NIN_KEYSELECT, true},
        {MAKELPARAM(0x7B, 9), true},  // the high word carries the icon id
        {WM_MOUSEMOVE, false},       {WM_LBUTTONUP, false},        {WM_RBUTTONUP, false},
        {NIN_BALLOONSHOW, false},    {NIN_BALLOONUSERCLICK, false},
    };
    // The popup is counted, not shown.
    ScratchRegistry registry;
    // Static, so the captureless lambda below can count and still convert to the TrackPopupMenu
    // function pointer.
    static int opened;
    opened = 0;
    const Win32Api* previous = &win32();
    Win32Api counting = *previous;
    // Returns FALSE, as though the menu were dismissed, so no command follows.
    counting.TrackPopupMenu = [](HMENU, UINT, int, int, int, HWND, const RECT*) -> BOOL {
        ++opened;
        return FALSE;
    };
    installWin32Api(&counting);
    int expected = 0;
    for (const auto& c : cases) {
        // The notification is read from lParam's low word; MAKELPARAM(0x7B, 9) has WM_CONTEXTMENU
        // there, with the icon id above it, and must still open.
        EXPECT_EQ(isTrayMenuRequest(c.lParam), c.opens) << std::hex << c.lParam;
        EXPECT_EQ(send(WM_TRAY_CALLBACK, 0, c.lParam), 0);
        if (c.opens) ++expected;
        EXPECT_EQ(opened, expected) << std::hex << c.lParam;
    }
    // A widget click opens the same menu once more.
    EXPECT_EQ(send(WM_WIDGET_CLICK), 0);
    EXPECT_EQ(opened, expected + 1);
    installWin32Api(previous);
}

TEST_F(MainWindowTest, OnlyTheColourSetChangeIsATheme) {
    // Matching is exact and case-sensitive over the whole string, and a null lParam is never a
    // change.
    EXPECT_TRUE(isColorSetChange(reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
    EXPECT_FALSE(isColorSetChange(reinterpret_cast<LPARAM>(L"immersivecolorset")));
    EXPECT_FALSE(isColorSetChange(reinterpret_cast<LPARAM>(L"ImmersiveColorSetX")));
    EXPECT_FALSE(isColorSetChange(reinterpret_cast<LPARAM>(L"Policy")));
    EXPECT_FALSE(isColorSetChange(0));
    // The message returns 0 whether or not it names the colour set.
    EXPECT_EQ(send(WM_SETTINGCHANGE, 0, 0), 0);
    EXPECT_EQ(send(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet")), 0);
}

TEST_F(MainWindowTest, PostedPollResultsAreMergedAndOwnedByTheWindow) {
    // The count is taken before the readings are made, so every block allocated from here on must
    // be freed by the merge and the map clear.
    const int64_t before = liveAllocations();
    auto readings = std::make_unique<ReadingVector>();
    makeDemoReadings(*readings);
    ASSERT_TRUE(postPollResults(window, std::move(readings)));
    // A zero lParam must be skipped, with nothing merged and nothing freed.
    PostMessageW(window, WM_POLL_RESULTS, 0, 0);  // nothing to merge
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

    // The sixteen demo entries are merged, and steam:demo arrives charging at 50%.
    ASSERT_EQ(deviceMap.size(), 16u);
    EXPECT_TRUE(deviceMap.at(L"steam:demo").reading.charging);
    EXPECT_EQ(deviceMap.at(L"steam:demo").reading.percent, 50);
    deviceMap.clear();
    EXPECT_EQ(liveAllocations(), before);
}

// Any program can post WM_POLL_RESULTS to the window: made-up values, a
// pointer to memory the window does not own, or a replay of a real post.
// None is taken; the real poll still merges, once.
TEST_F(MainWindowTest, ForgedPollResultsAreIgnored) {
    // A local vector the window never received; posting its address checks that the window neither
    // takes nor frees it.
    ReadingVector notHandedOver;
    notHandedOver.push_back(makeDemoReading(L"forged", L"Forged", DeviceKind::Mouse, 1, 0, false));
    const int64_t before = liveAllocations();
    // Made-up values 0x10 and -1, then the address of the local vector, each posted with the real
    // message.
    for (LPARAM forged : {LPARAM{0x10}, LPARAM{-1}, reinterpret_cast<LPARAM>(&notHandedOver)})
        ASSERT_TRUE(PostMessageW(window, WM_POLL_RESULTS, 0, forged));
    auto readings = std::make_unique<ReadingVector>();
    makeDemoReadings(*readings);
    const auto real = reinterpret_cast<LPARAM>(readings.get());
    ASSERT_TRUE(postPollResults(window, std::move(readings)));
    // The replay carries a pointer that was really posted; the first dispatch claims it, so the
    // replay finds no record and is dropped.
    ASSERT_TRUE(PostMessageW(window, WM_POLL_RESULTS, 0, real));  // the replay
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

    EXPECT_EQ(deviceMap.size(), 16u);
    EXPECT_EQ(deviceMap.count(L"forged"), 0u);
    // The local vector is intact, so it was neither freed nor moved from.
    ASSERT_EQ(notHandedOver.size(), 1u);
    EXPECT_EQ(notHandedOver[0].key, L"forged");
    deviceMap.clear();
    EXPECT_EQ(liveAllocations(), before);
}

TEST_F(MainWindowTest, ANewTaskbarGetsEveryIconAgain) {
    SimShell shell;
    // Registers the message and stores its value in the global that the window procedure compares
    // against.
    WM_TASKBAR_CREATED = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(WM_TASKBAR_CREATED, 0u);
    auto readings = std::make_unique<ReadingVector>();
    makeDemoReadings(*readings);
    // hidden:1 goes on the user's hidden list and off:1 is marked disconnected; neither may be
    // added again.
    readings->push_back(makeDemoReading(L"hidden:1", L"Hidden", DeviceKind::Mouse, 40, 0, false));
    readings->push_back(makeDemoReading(L"off:1", L"Off", DeviceKind::Mouse, 40, 0, false));
    readings->back().connected = false;
    hiddenDevices.insert(L"hidden:1");
    mergePollResults(std::move(readings));
    shell.icons.clear();  // Explorer restarted with an empty notification area

    // The broadcast must re-add exactly the icons the program would show.
    EXPECT_EQ(send(WM_TASKBAR_CREATED), 0);
    for (auto& [key, entry] : deviceMap)
        EXPECT_EQ(shell.shows(entry.iconId), entry.reading.connected && !entry.isHidden()) << key;
    // 18 entries but 16 icons: the demo set without the two extras, and no placeholder while
    // devices are shown.
    EXPECT_EQ(deviceMap.size(), 18u);
    EXPECT_EQ(shell.icons.size(), 16u);
    EXPECT_FALSE(shell.shows(deviceMap.at(L"hidden:1").iconId));
    EXPECT_FALSE(shell.shows(deviceMap.at(L"off:1").iconId));
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));
}

// Whatever the shell answered before, an icon it holds stays the program's:
// updated, removed when its device goes or is hidden, never beside the
// placeholder, and gone after Exit.
//  - "kept": a TaskbarCreated after a display change; Explorer keeps every
//    icon, so each add is refused.
//  - "kept with the placeholder": the same, while the shell also holds a
//    placeholder the program sent beside device icons it did not count.
//  - "busy": adds taken but reported as failed, as at log-on.
//  - "gone": no Explorer at all, then one with an empty notification area.
TEST_F(MainWindowTest, IconsTheShellHoldsStayLiveWhateverItAnswered) {
    enum class Shell { Kept, KeptWithPlaceholder, Busy, Gone };
    const std::pair<const char*, Shell> cases[] = {{"kept", Shell::Kept},
                                                   {"kept with the placeholder", Shell::KeptWithPlaceholder},
                                                   {"busy", Shell::Busy},
                                                   {"gone", Shell::Gone}};
    WM_TASKBAR_CREATED = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(WM_TASKBAR_CREATED, 0u);
    for (const auto& [what, kind] : cases) {
        SCOPED_TRACE(what);
        SimShell shell;
        const auto poll = [](std::initializer_list<std::pair<const wchar_t*, int>> devices) {
            auto readings = std::make_unique<ReadingVector>();
            for (auto [key, percent] : devices)
                readings->push_back(makeDemoReading(key, key, DeviceKind::Mouse, percent, 0, false));
            mergePollResults(std::move(readings));
        };
        const auto idOf = [](const wchar_t* key) { return deviceMap.at(key).iconId; };
        // The simulated shell's state during the first poll; only Kept takes and reports adds
        // normally.
        shell.busy = kind == Shell::Busy || kind == Shell::KeptWithPlaceholder;
        shell.running = kind != Shell::Gone;
        // The placeholder is offered before any device, so in the placeholder case the shell ends
        // up holding it beside device icons.
        updatePlaceholderIcon();
        poll({{L"a", 50}, {L"b", 60}, {L"c", 70}});
        const UINT b = idOf(L"b");
        // iconShown records what the program counted, which is true only where the shell reported
        // success.
        for (auto& [key, entry] : deviceMap) EXPECT_EQ(entry.iconShown, kind == Shell::Kept) << "counted before";
        shell.busy = false;
        shell.running = true;
        // A TaskbarCreated with the icons kept: every re-add is refused, yet each entry must end
        // counted as shown and the placeholder must go.
        if (kind == Shell::Kept || kind == Shell::KeptWithPlaceholder) {
            EXPECT_EQ(send(WM_TASKBAR_CREATED), 0);
            for (auto& [key, entry] : deviceMap) EXPECT_TRUE(entry.iconShown) << "after TaskbarCreated";
            EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER)) << "after TaskbarCreated";
        }

        // b goes; a's level changes and reaches its tooltip.
        poll({{L"a", 49}, {L"c", 70}});
        EXPECT_FALSE(shell.shows(b));
        // Takes the newest call for a's icon that the shell accepted, add or modify, and checks
        // that its tip reads name then level.
        const std::vector<ShellCall> toA = shell.sentFor(idOf(L"a"));
        const auto taken = std::find_if(toA.rbegin(), toA.rend(), [](const ShellCall& c) {
            return c.result && (c.message == NIM_ADD || c.message == NIM_MODIFY);
        });
        ASSERT_NE(taken, toA.rend());
        EXPECT_STREQ(taken->data.szTip, L"a\n49%");
        EXPECT_TRUE(shell.shows(idOf(L"a")) && shell.shows(idOf(L"c")));
        EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));

        // Hiding c removes its icon and leaves only a's.
        hiddenDevices.insert(L"c");
        poll({{L"a", 48}, {L"c", 70}});
        EXPECT_FALSE(shell.shows(idOf(L"c")));
        EXPECT_EQ(shell.icons.size(), 1u);

        // Destroying the window stands for Exit and must take back every icon the shell holds.
        DestroyWindow(window);
        EXPECT_TRUE(shell.icons.empty()) << "after Exit";
        // A fresh window and an empty map for the next case.
        remakeWindow();
    }
}

// An add the shell took while reporting a time-out, and no update before
// the device goes or the program ends: the icon goes all the same.
TEST_F(MainWindowTest, AnAddReportedAsFailedIsStillTakenBack) {
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "Exit" : "the device goes");
        SimShell shell;
        // The shell takes the add but reports failure, so the entry stays uncounted while its icon
        // is really shown.
        shell.busy = true;
        auto readings = std::make_unique<ReadingVector>();
        readings->push_back(makeDemoReading(L"a", L"A", DeviceKind::Mouse, 50, 0, false));
        mergePollResults(std::move(readings));
        const UINT a = trayIconIdForKey(L"a");
        ASSERT_TRUE(shell.shows(a));
        ASSERT_FALSE(deviceMap.at(L"a").iconShown);
        shell.busy = false;
        if (exit) {
            DestroyWindow(window);
            EXPECT_TRUE(shell.icons.empty());
        } else {
            // An empty poll drops a: its icon must go even though it was never counted, and the
            // placeholder returns.
            mergePollResults(std::make_unique<ReadingVector>());
            EXPECT_FALSE(shell.shows(a));
            EXPECT_TRUE(placeholderShown && shell.shows(TRAY_ID_PLACEHOLDER));
        }
        remakeWindow();
    }
}

// A colour-set broadcast whose theme is the one in use: no redraw, no shell
// call, the same icon handles.
TEST_F(MainWindowTest, AnUnchangedThemeLeavesTheIconsAlone) {
    ScratchRegistry registry;
    SimShell shell;
    for (bool light : {false, true}) {
        // The stored theme matches lightTheme, so the broadcast finds nothing changed.
        putDword(kSystemUsesLightTheme, light ? 1 : 0, kPersonalizeKey);
        lightTheme = light;
        auto readings = std::make_unique<ReadingVector>();
        makeDemoReadings(*readings);
        mergePollResults(std::move(readings));
        std::map<std::wstring, HICON> icons;
        for (auto& [key, entry] : deviceMap) icons[key] = entry.icon.get();
        // The shell call count before the broadcast; it must not grow.
        const size_t calls = shell.calls.size();

        EXPECT_EQ(send(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet")), 0);
        EXPECT_EQ(lightTheme, light);
        EXPECT_EQ(shell.calls.size(), calls);
        for (auto& [key, entry] : deviceMap) EXPECT_EQ(entry.icon.get(), icons.at(key)) << key;
    }
}

TEST_F(MainWindowTest, DestroyStopsTheTimerAndThePollThreadAndReleasesIcons) {
    // Runs once with no poll thread and once with a handle. The wait goes through the recording
    // seam, which answers at once, so waiting on the current-thread pseudo-handle returns
    // immediately.
    for (HANDLE thread : {HANDLE{nullptr}, GetCurrentThread()}) {
        DestroyWindow(window);
        drainQueue();
        pollThread = thread;
        api.timers.clear();
        api.waitTimeouts.clear();
        ResetEvent(quitEvent);
        auto readings = std::make_unique<ReadingVector>();
        readings->push_back(makeDemoReading(L"k", L"K", DeviceKind::Mouse, 5, 0, false));
        mergePollResults(std::move(readings));
        const BYTE andMask[4] = {0xFF, 0xFF, 0xFF, 0xFF}, xorMask[4] = {};
        HICON icon = CreateIcon(nullptr, 1, 1, 1, 1, andMask, xorMask);
        // A real icon handle, to check that destroy releases it.
        deviceMap.at(L"k").icon.reset(icon);

        window = CreateWindowExW(0, kMainWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        mainWindow = window;
        ASSERT_TRUE(DestroyWindow(window));

        // Destroy must kill the display-mode timer, signal quitEvent, and wait 5000 ms only when a
        // thread is set. It must also release every icon and post WM_QUIT with code 0.
        EXPECT_EQ(api.timers, (std::vector<TimerCall>{{false, window, TIMER_DISPLAY_MODE, 0}}));
        EXPECT_TRUE(isSignalled(quitEvent));
        EXPECT_EQ(api.waitTimeouts, thread ? std::vector<DWORD>{5000} : std::vector<DWORD>{});
        EXPECT_FALSE(deviceMap.at(L"k").icon);
        EXPECT_FALSE(DestroyIcon(icon));
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(msg.wParam, 0u);
    }
    pollThread = nullptr;
}

TEST_F(MainWindowTest, EndOfSessionAndCloseDestroyTheWindow) {
    // FALSE means the session is not ending, so the window stays; TRUE destroys it and signals
    // quit.
    EXPECT_EQ(send(WM_ENDSESSION, FALSE), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(isSignalled(quitEvent));
    EXPECT_EQ(send(WM_ENDSESSION, TRUE), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(isSignalled(quitEvent));

    ResetEvent(quitEvent);
    window = CreateWindowExW(0, kMainWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    mainWindow = window;
    // WM_CLOSE leads to the same destroy and quit signal.
    send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(isSignalled(quitEvent));
}

// The real thread, real events and real waits: the first poll comes at once,
// and destroying the window ends the thread.
using MainWindowWithPollThreadTest = MainWindowBase;

// There is no SimBus or RecordingApi here, so the thread runs on the real seam, real events and
// real waits.
TEST_F(MainWindowWithPollThreadTest, DemoPollsReachTheMapAndDestroyEndsTheThread) {
    demoMode = true;
    pollThread = CreateThread(nullptr, 0, runPollThread, nullptr, 0, nullptr);
    ASSERT_NE(pollThread, nullptr);
    // Pumps posted messages for up to 10 s, waking every 50 ms or on a post, until all 16 demo
    // devices are merged.
    const ULONGLONG deadline = GetTickCount64() + 10'000;
    while (deviceMap.size() < 16 && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_EQ(deviceMap.size(), 16u);

    DestroyWindow(window);
    // A zero-timeout check: destroying the window must already have waited for the thread to end.
    EXPECT_EQ(::WaitForSingleObject(pollThread, 0), WAIT_OBJECT_0);
    // Preset to 1, so a failed GetExitCodeThread cannot pass as exit code 0.
    DWORD code = 1;
    GetExitCodeThread(pollThread, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pollThread);
}

}  // namespace
