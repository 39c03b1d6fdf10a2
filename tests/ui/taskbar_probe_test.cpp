// The taskbar probe's pass and publishing, with an inspector standing in for
// UI Automation and stand-in secondary taskbars.
#include "ui/taskbar_probe.h"

#include "tests/sim/sim_taskbar.h"
#include "ui/taskbar_automation.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace {

class FakeInspector : public TaskbarInspector {
public:
    RECT button{};
    bool buttonReadable = true;
    std::vector<XRange> icons, buttons;
    bool readable = true;
    std::vector<HWND> asked;
    bool widgetsButton(HWND, RECT& out) override {
        out = button;
        return buttonReadable;
    }
    bool trayAndTaskButtons(HWND taskbar, std::vector<XRange>& i, std::vector<XRange>& b) override {
        asked.push_back(taskbar);
        i = icons;
        b = buttons;
        return readable;
    }
};

void setTarget(HWND target) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probeTarget = target;
    probedTaskbar = nullptr;
    widgetsButtonRect = {};
    hasTaskButtonExtent = false;
    taskbarLayouts.clear();
    ReleaseSRWLockExclusive(&taskbarProbeLock);
}

TEST(TaskbarProbe, LayoutsOnlyForBridgeTaskbarsAndOnlyWhenMeasuring) {
    SimTaskbar taskbar;
    SimSecondaryShape a;
    a.compositionBridge = true;
    SimSecondaryShape b;
    b.monitor = {3840, 0, 5760, 1080};
    const HWND bridged = taskbar.addSecondary(a);
    taskbar.addSecondary(b);
    FakeInspector inspector;
    inspector.icons = {{3400, 3424}, {3430, 3454}, {5000, 5024}, {3300, 3300}};
    inspector.buttons = {{2400, 2500}, {2900, 3000}, {3310, 3410}};
    ProbeResults r = probePass(taskbar.taskbar, true, inspector);
    ASSERT_EQ(r.layouts.size(), 1u);
    EXPECT_EQ(r.layouts[0].taskbar, bridged);
    EXPECT_TRUE(r.layouts[0].valid);
    EXPECT_TRUE(r.layouts[0].hasTrayLeft);
    EXPECT_EQ(r.layouts[0].trayLeft, 3400);
    EXPECT_EQ(r.layouts[0].taskListRight, 3000);
    EXPECT_TRUE(probePass(taskbar.taskbar, false, inspector).layouts.empty());
    EXPECT_TRUE(probePass(nullptr, true, inspector).layouts.empty());
}

TEST(TaskbarProbe, TheMainTaskButtonsAreMeasuredOnlyWhereABridgeLaysThemOut) {
    FakeInspector inspector;
    inspector.icons = {{1710, 1734}};
    inspector.buttons = {{700, 748}, {1172, 1220}, {1750, 1790}};
    for (const bool bridge : {false, true}) {
        SimTaskbarShape shape;
        shape.compositionBridge = bridge;
        SimTaskbar taskbar(shape);
        inspector.asked.clear();
        // Measured whether or not secondary taskbars are.
        const ProbeResults r = probePass(taskbar.taskbar, false, inspector);
        EXPECT_EQ(r.hasTaskButtons, bridge);
        EXPECT_EQ(inspector.asked, bridge ? std::vector<HWND>{taskbar.taskbar} : std::vector<HWND>{});
        if (bridge) {
            EXPECT_EQ(r.taskButtons.left, 700);
            EXPECT_EQ(r.taskButtons.right, 1220);
        }
    }
}

TEST(TaskbarProbe, OnlyAPassThatReadTheTaskButtonsReplacesTheirExtent) {
    FakeInspector inspector;
    inspector.icons = {{1710, 1734}};
    inspector.buttons = {{700, 748}, {1172, 1220}};
    SimTaskbarShape shape;
    shape.compositionBridge = true;
    SimTaskbar taskbar(shape), other(shape);
    setTarget(taskbar.taskbar);
    const auto pass = [&](HWND target) { publishProbeResults(target, probePass(target, false, inspector)); };
    const auto extentRight = [] {
        XRange extent;
        return currentTaskButtonExtent(extent) ? extent.right : -1L;
    };
    pass(taskbar.taskbar);
    EXPECT_EQ(extentRight(), 1220);
    // The tree could not be read: the last extent stands, pass after pass.
    inspector.readable = false;
    pass(taskbar.taskbar);
    pass(taskbar.taskbar);
    EXPECT_EQ(extentRight(), 1220);
    // Read again: it replaces the extent, also with none.
    inspector.readable = true;
    inspector.buttons = {{700, 748}};
    pass(taskbar.taskbar);
    EXPECT_EQ(extentRight(), 748);
    inspector.buttons.clear();
    pass(taskbar.taskbar);
    EXPECT_EQ(extentRight(), -1);
    // A new target that could not be read is not given the old one's extent.
    inspector.buttons = {{700, 748}};
    pass(taskbar.taskbar);
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probeTarget = other.taskbar;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
    inspector.readable = false;
    pass(other.taskbar);
    EXPECT_EQ(extentRight(), -1);
    setTarget(nullptr);
}

// A window closing between two reads easily makes one fail: what the pass
// could not read stays as last published for that taskbar, pass after pass.
TEST(TaskbarProbe, APassThatCouldNotReadKeepsTheLastButtonAndLayouts) {
    SimTaskbar taskbar, other;
    SimSecondaryShape a;
    a.compositionBridge = true;
    SimSecondaryShape b = a;
    b.monitor = {3840, 0, 5760, 1080};
    b.device = L"\\\\.\\DISPLAY3";
    const HWND first = other.addSecondary(a);
    FakeInspector inspector;
    inspector.button = {1600, 1032, 1660, 1080};
    inspector.icons = {{3400, 3424}};
    inspector.buttons = {{2400, 2500}};
    setTarget(taskbar.taskbar);
    const auto pass = [&](HWND target) { publishProbeResults(target, probePass(target, true, inspector)); };
    const auto layoutOf = [](HWND secondary) {
        TaskbarLayout layout;
        EXPECT_TRUE(findTaskbarLayout(secondary, layout));
        return layout;
    };
    pass(taskbar.taskbar);
    EXPECT_EQ(currentWidgetsButtonRect().left, 1600);
    EXPECT_TRUE(layoutOf(first).valid);

    inspector.buttonReadable = inspector.readable = false;
    inspector.button = {};
    inspector.icons.clear();
    inspector.buttons.clear();
    const HWND second = other.addSecondary(b);
    for (int i = 0; i < 2; ++i) {
        pass(taskbar.taskbar);
        EXPECT_EQ(currentWidgetsButtonRect().left, 1600);
        const TaskbarLayout kept = layoutOf(first);
        EXPECT_TRUE(kept.valid);
        EXPECT_EQ(kept.trayLeft, 3400);
        EXPECT_EQ(kept.taskListRight, 2500);
        // Never read: no answer yet.
        EXPECT_FALSE(layoutOf(second).valid);
    }

    // Read again, it replaces them, also with none.
    inspector.buttonReadable = inspector.readable = true;
    pass(taskbar.taskbar);
    EXPECT_EQ(currentWidgetsButtonRect().right, 0);
    for (const HWND secondary : {first, second}) {
        const TaskbarLayout read = layoutOf(secondary);
        EXPECT_TRUE(read.valid);
        EXPECT_FALSE(read.hasTrayLeft);
        EXPECT_FALSE(read.hasTaskListRight);
    }

    // A new target that could not be read is not given the old one's button.
    inspector.button = {1600, 1032, 1660, 1080};
    pass(taskbar.taskbar);
    ASSERT_EQ(currentWidgetsButtonRect().left, 1600);
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probeTarget = other.taskbar;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
    inspector.buttonReadable = false;
    pass(other.taskbar);
    EXPECT_EQ(currentWidgetsButtonRect().right, 0);
    setTarget(nullptr);
}

TEST(TaskbarProbe, TheButtonIsPublishedOnlyForTheCurrentTarget) {
    const HWND x = reinterpret_cast<HWND>(0x100), y = reinterpret_cast<HWND>(0x200);
    setTarget(y);
    ProbeResults results;
    results.widgetsButton = {10, 20, 30, 40};
    results.taskButtonsRead = true;
    results.hasTaskButtons = true;
    results.taskButtons = {700, 1220};
    results.layouts.push_back(TaskbarLayout{x, true});
    publishProbeResults(y, results);
    EXPECT_EQ(currentWidgetsButtonRect().left, 10);
    XRange extent;
    ASSERT_TRUE(currentTaskButtonExtent(extent));
    EXPECT_EQ(extent.right, 1220);
    // A late pass for a taskbar that is no longer the target leaves the target's rectangle alone.
    results.widgetsButton = {90, 20, 110, 40};
    publishProbeResults(x, results);
    EXPECT_EQ(currentWidgetsButtonRect().left, 10);
    // The target moved on while a pass for y ran: its rectangle is not shown as x's.
    wakeTaskbarProbe(x);
    results.widgetsButton = {50, 20, 70, 40};
    results.layouts.clear();
    publishProbeResults(y, results);
    EXPECT_EQ(currentWidgetsButtonRect().left, 0);
    EXPECT_FALSE(currentTaskButtonExtent(extent));
    TaskbarLayout layout;
    EXPECT_FALSE(findTaskbarLayout(x, layout));  // layouts are replaced all the same
    wakeTaskbarProbe(nullptr);
    setTarget(nullptr);
}

TEST(TaskbarProbe, WithoutAnAutomationObjectNothingIsMeasured) {
    // Wine has no UI Automation client: the inspector reports nothing, so
    // bridge taskbars get layouts that are not valid.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto inspector = makeAutomationInspector();
    SimTaskbar taskbar;
    SimSecondaryShape a;
    a.compositionBridge = true;
    taskbar.addSecondary(a);
    const ProbeResults r = probePass(taskbar.taskbar, true, *inspector);
    EXPECT_EQ(r.widgetsButton.right, 0);
    ASSERT_EQ(r.layouts.size(), 1u);
    EXPECT_FALSE(r.layouts[0].valid);
}

// The thread's waits, recorded; the test says when a period has run out.
struct LoopWaits {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<DWORD> timeouts;
    HANDLE entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE periodEnds = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD last() {
        AcquireSRWLockShared(&lock);
        const DWORD t = timeouts.empty() ? 0 : timeouts.back();
        ReleaseSRWLockShared(&lock);
        return t;
    }
};
LoopWaits& loopWaits() {
    static LoopWaits waits;  // outlives the thread's last use of it
    return waits;
}

DWORD WINAPI recordingWait(HANDLE wake, DWORD timeout) {
    LoopWaits& w = loopWaits();
    AcquireSRWLockExclusive(&w.lock);
    w.timeouts.push_back(timeout);
    ReleaseSRWLockExclusive(&w.lock);
    SetEvent(w.entered);
    HANDLE both[] = {wake, w.periodEnds};
    return WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// Whether the thread finished a pass and waits again.
bool passDone() {
    return WaitForSingleObject(loopWaits().entered, 5000) == WAIT_OBJECT_0;
}

TEST(TaskbarProbe, TheThreadWaitsFiveSecondsWithATargetAndWakesOnChanges) {
    SimTaskbar taskbar;
    SimSecondaryShape bridged;
    bridged.compositionBridge = true;
    const HWND secondary = taskbar.addSecondary(bridged);
    static FakeInspector inspector;
    inspector.button = {1600, 1032, 1660, 1080};
    setTaskbarInspector(&inspector);
    const ProbeWait original = probeWait;
    probeWait = recordingWait;
    LoopWaits& waits = loopWaits();

    wakeTaskbarProbe(taskbar.taskbar);
    ASSERT_TRUE(passDone());
    // A thread started just now may run one more pass for the same wake.
    while (WaitForSingleObject(waits.entered, 100) == WAIT_OBJECT_0) {
    }
    EXPECT_EQ(waits.last(), 5000u);
    EXPECT_EQ(currentWidgetsButtonRect().left, 1600);
    EXPECT_TRUE(inspector.asked.empty()) << "secondary taskbars are measured only on request";

    // The period runs out: measured again.
    inspector.button.left = 1500;
    SetEvent(waits.periodEnds);
    ASSERT_TRUE(passDone());
    EXPECT_EQ(currentWidgetsButtonRect().left, 1500);

    // Measuring switched on wakes the thread at once; on again, it does not.
    setMeasureSecondaryTaskbars(true);
    ASSERT_TRUE(passDone());
    ASSERT_FALSE(inspector.asked.empty());
    EXPECT_EQ(inspector.asked.back(), secondary);
    TaskbarLayout layout;
    EXPECT_TRUE(findTaskbarLayout(secondary, layout));
    setMeasureSecondaryTaskbars(true);
    EXPECT_EQ(WaitForSingleObject(waits.entered, 100), static_cast<DWORD>(WAIT_TIMEOUT));

    // Without a target it sleeps until woken, and publishes no layouts.
    wakeTaskbarProbe(nullptr);
    ASSERT_TRUE(passDone());
    EXPECT_EQ(waits.last(), INFINITE);
    EXPECT_FALSE(findTaskbarLayout(secondary, layout));

    setMeasureSecondaryTaskbars(false);
    probeWait = original;
    setTaskbarInspector(nullptr);
}

}  // namespace
