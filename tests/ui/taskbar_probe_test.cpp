// The taskbar probe's pass and publishing, with an inspector standing in for
// UI Automation and stand-in secondary taskbars.
#include "ui/taskbar_probe.h"

#include "tests/sim/probe_steps.h"
#include "tests/sim/sim_automation.h"
#include "tests/sim/sim_taskbar.h"
#include "ui/taskbar_automation.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <memory>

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
    probedShape = {};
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
    // Relative to the taskbar's left edge, at 1920.
    EXPECT_EQ(r.layouts[0].trayLeft, 3400 - 1920);
    EXPECT_EQ(r.layouts[0].taskListRight, 3000 - 1920);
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
    SimTaskbar first, second;
    const HWND x = first.taskbar, y = second.taskbar;
    setTarget(y);
    ProbeResults results;
    ASSERT_TRUE(shapeOfTaskbar(y, results.shape));
    results.widgetsButton = {10, 20, 30, 40};
    results.taskButtonsRead = true;
    results.hasTaskButtons = true;
    results.taskButtons = {700, 1220};
    TaskbarLayout layout;
    layout.taskbar = x;
    layout.valid = true;
    ASSERT_TRUE(shapeOfTaskbar(x, layout.measuredOn));
    results.layouts.push_back(layout);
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
    EXPECT_FALSE(findTaskbarLayout(x, layout));  // layouts are replaced all the same
    wakeTaskbarProbe(nullptr);
    setTarget(nullptr);
}

// A taskbar resized or rescaled lays its elements out anew: what was read
// before stands for it no longer, and a pass that cannot read it finds it as
// never read, also once it is back to the shape it had. One that only moved
// (slid out of sight, its monitor moved) keeps every answer, moved with it.
TEST(TaskbarProbe, KeptAnswersFollowAMovedTaskbarAndStandOnlyOnTheirShape) {
    struct Change {
        const char* what;
        int dx, dy, dWidth, dHeight;
        UINT dpi;
        bool keeps;
    };
    const Change changes[] = {{"wider", 0, 0, 640, 0, 96, false},   {"taller", 0, 0, 0, 24, 96, false},
                              {"rescaled", 0, 0, 0, 0, 144, false}, {"slid down", 0, 46, 0, 0, 96, true},
                              {"moved sideways", 1000, 0, 0, 0, 96, true}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        SimTaskbarShape bridged;
        bridged.compositionBridge = true;
        SimTaskbar taskbar(bridged);
        SimSecondaryShape s;
        s.compositionBridge = true;
        const HWND secondary = taskbar.addSecondary(s);
        FakeInspector inspector;
        inspector.button = {1600, 1032, 1660, 1080};
        inspector.icons = {{1710, 1734}, {3400, 3424}};
        inspector.buttons = {{700, 748}, {2400, 2500}};
        setTarget(taskbar.taskbar);
        const auto pass = [&] { publishProbeResults(taskbar.taskbar, probePass(taskbar.taskbar, true, inspector)); };
        // The button's left and top, both ends of the main task buttons, the
        // secondary tray's left and task buttons' end: -1 where none.
        const auto answers = [&] {
            const RECT button = currentWidgetsButtonRect();
            XRange extent;
            const bool hasExtent = currentTaskButtonExtent(extent);
            TaskbarLayout layout;
            const bool hasLayout = findTaskbarLayout(secondary, layout) && layout.valid;
            return std::vector<long>{IsRectEmpty(&button) ? -1 : button.left, IsRectEmpty(&button) ? -1 : button.top,
                                     hasExtent ? extent.left : -1, hasExtent ? extent.right : -1,
                                     hasLayout && layout.hasTrayLeft ? layout.trayLeft : -1,
                                     hasLayout && layout.hasTaskListRight ? layout.taskListRight : -1};
        };
        const auto movedBy = [](long dx, long dy) {
            return std::vector<long>{1600 + dx, 1032 + dy, 700 + dx, 748 + dx, 3400 + dx, 2500 + dx};
        };
        const std::vector<long> read = movedBy(0, 0), none(6, -1);
        const std::vector<long> changed = c.keeps ? movedBy(c.dx, c.dy) : none;
        const RECT mainWas = [&] {
            RECT r{};
            GetWindowRect(taskbar.taskbar, &r);
            return r;
        }();
        const RECT secondaryWas = [&] {
            RECT r{};
            GetWindowRect(secondary, &r);
            return r;
        }();
        const auto shape = [&](bool change) {
            for (const auto& [window, was] : {std::pair{taskbar.taskbar, mainWas}, std::pair{secondary, secondaryWas}})
                MoveWindow(window, was.left + (change ? c.dx : 0), was.top + (change ? c.dy : 0),
                           was.right - was.left + (change ? c.dWidth : 0),
                           was.bottom - was.top + (change ? c.dHeight : 0), FALSE);
            taskbar.dpi = taskbar.secondaries[0].shape.dpi = change ? c.dpi : 96;
        };
        pass();
        ASSERT_EQ(answers(), read);
        inspector.buttonReadable = inspector.readable = false;
        pass();
        EXPECT_EQ(answers(), read) << "unread on the same shape";
        shape(true);
        EXPECT_EQ(answers(), changed) << "changed, before a pass";
        pass();
        EXPECT_EQ(answers(), changed) << "changed and unread";
        shape(false);
        pass();
        EXPECT_EQ(answers(), c.keeps ? read : none) << "back, still unread";
        inspector.buttonReadable = inspector.readable = true;
        pass();
        EXPECT_EQ(answers(), read) << "read again";
    }
    setTarget(nullptr);
}

// Switched off and on again, the widget finds nothing kept from before, not
// even what a pass under way meanwhile read, and the button found before is
// searched for anew.
TEST(TaskbarProbe, NoTargetLetsGoOfEverythingKept) {
    // Switches the widget off and on while a pass reads the button, when asked to.
    struct Interrupting : TaskbarInspector {
        std::unique_ptr<TaskbarInspector> inner;
        bool offAndOn = false;
        bool widgetsButton(HWND target, RECT& out) override {
            if (offAndOn) {
                offAndOn = false;
                wakeTaskbarProbe(nullptr);
                wakeTaskbarProbe(target);
            }
            return inner->widgetsButton(target, out);
        }
        bool trayAndTaskButtons(HWND taskbar, std::vector<XRange>& icons, std::vector<XRange>& buttons) override {
            return inner->trayAndTaskButtons(taskbar, icons, buttons);
        }
        void forgetWidgetsButton() override { inner->forgetWidgetsButton(); }
    };
    SimTaskbar taskbar;
    const auto tree = std::make_shared<SimUiaTree>();
    tree->elements[kSimUiaWidgetsButton] = {{1600, 1032, 1660, 1080}};
    Interrupting inspector;
    inspector.inner = makeSimInspector(tree);
    const auto searches = [&] { return tree->properties.size(); };
    setTarget(nullptr);
    wakeTaskbarProbe(taskbar.taskbar);
    {
        ProbeSteps steps(inspector);
        ASSERT_TRUE(steps.pass());
        ASSERT_EQ(currentWidgetsButtonRect().left, 1600);
        const size_t found = searches();
        ASSERT_TRUE(steps.pass());
        EXPECT_EQ(searches(), found) << "the button found is kept while the target stays";

        // Off and on before the thread saw no target.
        wakeTaskbarProbe(nullptr);
        wakeTaskbarProbe(taskbar.taskbar);
        EXPECT_EQ(currentWidgetsButtonRect().right, 0);
        ASSERT_TRUE(steps.pass());
        EXPECT_EQ(searches(), found + 1);
        EXPECT_EQ(currentWidgetsButtonRect().left, 1600);

        // A pass that finds no target between, however it came to have none.
        const auto setProbeTarget = [](HWND target) {
            AcquireSRWLockExclusive(&taskbarProbeLock);
            probeTarget = target;
            ReleaseSRWLockExclusive(&taskbarProbeLock);
        };
        setProbeTarget(nullptr);
        ASSERT_TRUE(steps.pass());
        setProbeTarget(taskbar.taskbar);
        EXPECT_EQ(currentWidgetsButtonRect().right, 0);
        ASSERT_TRUE(steps.pass());
        EXPECT_EQ(searches(), found + 2);

        // Off and on while a pass reads: that pass is not published.
        inspector.offAndOn = true;
        ASSERT_TRUE(steps.pass());
        EXPECT_EQ(currentWidgetsButtonRect().right, 0);
        ASSERT_TRUE(steps.pass());
        EXPECT_EQ(currentWidgetsButtonRect().left, 1600);
    }
    wakeTaskbarProbe(nullptr);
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
