// The widgets placed on stand-in taskbars: real windows, real rectangles.
#include "ui/widget_placement.h"

#include "state/settings.h"
#include "tests/sim/probe_steps.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_automation.h"
#include "tests/sim/sim_taskbar.h"
#include "ui/taskbar_probe.h"
#include "ui/taskbar_widget.h"
#include "ui/widget_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr UINT kClick = WM_APP + 3;

RECT screenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// As a pass that read it (screen) on the taskbar as it is now.
void setWidgetsButton(HWND taskbar, RECT rect) {
    TaskbarShape shape;
    RECT bar{};
    shapeOfTaskbar(taskbar, shape, &bar);
    OffsetRect(&rect, -bar.left, -bar.top);
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probedTaskbar = taskbar;
    widgetsButtonRect = rect;
    hasTaskButtonExtent = false;
    probedShape = shape;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
}

// Mice at 0, 1, 2 ... %.
std::vector<WidgetItem> mice(size_t count) {
    std::vector<WidgetItem> items(count);
    for (size_t i = 0; i < count; ++i) {
        items[i].kind = 1;
        items[i].value = static_cast<int>(i % 101);
    }
    return items;
}

class WidgetPlacement : public ::testing::Test {
protected:
    WidgetPlacement() {
        target = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~WidgetPlacement() override {
        destroyTaskbarWidget();
        applyWidgetMonitor(L"all");
        setWidgetsButton(nullptr, RECT{});
        widgetItems.clear();
        verticalTaskbar = false;
        DestroyWindow(target);
    }

    // Creates the widget showing one mouse at 80 %, so it has a size.
    void create() {
        ASSERT_TRUE(createTaskbarWidget(GetModuleHandleW(nullptr), target, kClick, false));
        WidgetItem mouse;
        mouse.kind = 1;
        mouse.value = 80;
        setWidgetItems({mouse}, L"mouse");
        ASSERT_GT(mainWidgetSize.width, 0);
    }

    ScratchRegistry registry;
    HWND target = nullptr;
};

TEST_F(WidgetPlacement, HorizontalBesideTheNotificationAreaWithTheBandEndingWhereItStarts) {
    SimTaskbarShape shape;
    shape.visible = true;
    SimTaskbar taskbar(shape);
    // The band reaches up to the notification area, as it does with no widget.
    MoveWindow(taskbar.rebar, 60, 0, 1640, 48, FALSE);
    create();
    const RECT notify = screenRect(taskbar.notifyArea), widget = screenRect(mainWidget);
    EXPECT_EQ(widget.right, notify.left - 2);
    EXPECT_EQ(widget.top, screenRect(taskbar.taskbar).top);
    // Shrunk to end exactly where the widget begins.
    EXPECT_EQ(screenRect(taskbar.rebar).left, 60);
    EXPECT_EQ(screenRect(taskbar.rebar).right, widget.left);
    EXPECT_TRUE(IsWindowVisible(mainWidget));

    // As the widget narrows the band gets its room back.
    for (const size_t count : {40u, 10u, 1u, 0u}) {
        setWidgetItems(mice(count), L"t");
        EXPECT_EQ(screenRect(taskbar.rebar).right, screenRect(mainWidget).left) << count << " devices";
    }
    // But it never reaches further than Explorer last made it.
    MoveWindow(taskbar.rebar, 60, 0, 1340, 48, FALSE);
    setWidgetItems(mice(40), L"t");
    EXPECT_EQ(screenRect(taskbar.rebar).right, screenRect(mainWidget).left);
    setWidgetItems(mice(1), L"t");
    EXPECT_EQ(screenRect(taskbar.rebar).right, 1400);
}

TEST_F(WidgetPlacement, KeepsLeftOfFeedsWindowsAndTheProbedWidgetsButton) {
    SimTaskbarShape shape;
    shape.visible = true;
    shape.compositionBridge = true;
    SimTaskbar taskbar(shape);
    const HWND feeds = taskbar.addChild(L"DynamicContent2", RECT{1650, 0, 1690, 48});
    create();
    EXPECT_EQ(screenRect(mainWidget).right, screenRect(feeds).left - 2);
    ShowWindow(feeds, SW_HIDE);
    // Measured for the current target only.
    setWidgetsButton(taskbar.taskbar, RECT{1600, 1032, 1660, 1080});
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).right, 1600 - 2);
    setWidgetsButton(target, RECT{1600, 1032, 1660, 1080});
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).right, 1700 - 2);
}

TEST_F(WidgetPlacement, TaskbarOffsetMovesItAndAnUnchangedPlacementIsNotApplied) {
    SimTaskbarShape shape;
    shape.visible = true;
    SimTaskbar taskbar(shape);
    create();
    const long base = screenRect(mainWidget).left;
    writeSettingDword(kTaskbarOffset, 10);
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).left, base - 10);
    writeSettingDword(kTaskbarOffset, static_cast<DWORD>(-10));
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).left, base + 10);
    // Far out of range: clamped, no wrap-around to the other side.
    writeSettingDword(kTaskbarOffset, 0x80000000u);
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).left, base + 10000);
    writeSettingString(kTaskbarOffset, L"10");
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).left, base);

    // Nothing changed: the window is not moved again (moved by hand, it stays).
    SetWindowPos(mainWidget, HWND_TOP, 5, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    placeMainWidget();
    RECT client{};
    GetWindowRect(mainWidget, &client);
    MapWindowPoints(nullptr, taskbar.taskbar, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.left, 5);
    mainWidgetPlacedExtent = -1;
    placeMainWidget();
    EXPECT_EQ(screenRect(mainWidget).left, base);
}

TEST_F(WidgetPlacement, VerticalAboveTheNotificationArea) {
    SimTaskbarShape shape;
    shape.visible = true;
    shape.vertical = true;
    SimTaskbar taskbar(shape);
    create();
    EXPECT_TRUE(verticalTaskbar);
    const RECT notify = screenRect(taskbar.notifyArea), widget = screenRect(mainWidget);
    EXPECT_EQ(widget.bottom, notify.top - 2);
    EXPECT_EQ(screenRect(taskbar.rebar).bottom, widget.top);
}

TEST_F(WidgetPlacement, RightToLeftBesideTheNotificationArea) {
    SimTaskbarShape shape;
    shape.visible = true;
    shape.rtl = true;
    SimTaskbar taskbar(shape);
    create();
    const RECT notify = screenRect(taskbar.notifyArea), widget = screenRect(mainWidget);
    // Mirrored: the notification area sits on the left, the widget right of it.
    EXPECT_EQ(widget.left, notify.right + 2);
    EXPECT_EQ(widget.right - widget.left, mainWidgetSize.width);
}

TEST_F(WidgetPlacement, ManyDevicesStayBetweenTheTaskButtonsAndTheNotificationArea) {
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        SimTaskbarShape shape;
        shape.visible = true;
        shape.vertical = vertical;
        SimTaskbar taskbar(shape);
        create();
        setWidgetItems(mice(60), L"every device");
        const RECT band = screenRect(taskbar.rebar), notify = screenRect(taskbar.notifyArea);
        const RECT widget = screenRect(mainWidget);
        // Up to the band's start, short of it by less than one more device.
        if (vertical) {
            EXPECT_EQ(widget.bottom, notify.top - 2);
            EXPECT_GE(widget.top, band.top);
            EXPECT_LT(widget.top - band.top, 50);
        } else {
            EXPECT_EQ(widget.right, notify.left - 2);
            EXPECT_GE(widget.left, band.left);
            EXPECT_LT(widget.left - band.left, 80);
        }
        // Only the picture leaves devices out.
        EXPECT_EQ(widgetItems.size(), 60u);
        EXPECT_EQ(widgetTooltipText, L"every device");
        destroyTaskbarWidget();
    }
}

class SecondaryWidgets : public WidgetPlacement {};

TEST_F(SecondaryWidgets, ChoicesAllMainAndAMonitor) {
    SimTaskbarShape shape;
    shape.visible = true;
    SimTaskbar taskbar(shape);
    SimSecondaryShape left;
    left.monitor = {-1920, 0, 0, 1080};
    left.interfaceId = L"\\\\?\\DISPLAY#Left#1";
    SimSecondaryShape right;
    right.device = L"\\\\.\\DISPLAY3";
    const HWND a = taskbar.addSecondary(left), b = taskbar.addSecondary(right);
    create();
    ASSERT_EQ(secondaryWidgets.size(), 2u);
    EXPECT_EQ(secondaryWidgets[0].taskbar, a);
    EXPECT_EQ(secondaryWidgets[1].taskbar, b);
    // Left of the clock button, on its own taskbar.
    const RECT clock = screenRect(taskbar.secondaries[1].clock);
    EXPECT_EQ(screenRect(secondaryWidgets[1].widget).right, clock.left - 2);
    EXPECT_TRUE(IsWindowVisible(secondaryWidgets[1].widget));

    const std::vector<MonitorMenuEntry> monitors = listWidgetMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].label, L"Display 2 (left)");
    EXPECT_EQ(monitors[0].id, L"\\\\?\\DISPLAY#Left#1");
    EXPECT_EQ(monitors[1].label, L"Display 3 (right)");
    EXPECT_EQ(monitors[1].id, L"\\\\.\\DISPLAY3");

    saveWidgetMonitor(L"\\\\.\\DISPLAY3");
    std::wstring stored;
    EXPECT_TRUE(readSettingString(kWidgetMonitor, kWidgetMonitorBytes, stored));
    EXPECT_EQ(stored, L"\\\\.\\DISPLAY3");
    ASSERT_EQ(secondaryWidgets.size(), 1u);
    EXPECT_EQ(secondaryWidgets[0].taskbar, b);
    EXPECT_TRUE(mainWidgetHiddenByChoice);
    EXPECT_FALSE(IsWindowVisible(mainWidget));
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, taskbar.taskbar, WM_SIZE, WM_SIZE, PM_REMOVE));

    applyWidgetMonitor(L"no such monitor");
    EXPECT_TRUE(secondaryWidgets.empty());
    EXPECT_FALSE(mainWidgetHiddenByChoice);
    EXPECT_TRUE(IsWindowVisible(mainWidget));

    applyWidgetMonitor(L"main");
    EXPECT_TRUE(secondaryWidgets.empty());
    applyWidgetMonitor(L"");
    EXPECT_EQ(secondaryWidgets.size(), 2u);
    destroyTaskbarWidget();
    EXPECT_TRUE(secondaryWidgets.empty());
}

// Stands in for UI Automation on the probe thread too, so its passes agree
// with the ones the test runs; lives to process exit, as the thread may hold it.
class FixedInspector : public TaskbarInspector {
public:
    FixedInspector(bool readable, long lastButtonRight) : readable_(readable), lastButtonRight_(lastButtonRight) {}
    bool widgetsButton(HWND, RECT& out) override {
        out = {};
        return true;
    }
    bool trayAndTaskButtons(HWND, std::vector<XRange>& icons, std::vector<XRange>& buttons) override {
        icons = {{5500, 5524}};
        buttons = {{4000, lastButtonRight_}};
        return readable_;
    }

private:
    const bool readable_;
    const long lastButtonRight_;
};

void probeNow(TaskbarInspector& inspector) {
    setTaskbarInspector(&inspector);
    publishProbeResults(mainTaskbar, probePass(mainTaskbar, true, inspector));
    placeMainWidget();
}

TEST_F(SecondaryWidgets, RightToLeftAndUnmeasuredBridgeTaskbarsStayHidden) {
    static FixedInspector unreadable(false, 5000), measured(true, 5000), crowded(true, 5460);
    setTaskbarInspector(&unreadable);
    SimTaskbarShape shape;
    shape.visible = true;
    SimTaskbar taskbar(shape);
    SimSecondaryShape rtl;
    rtl.rtl = true;
    SimSecondaryShape bridged;
    bridged.monitor = {3840, 0, 5760, 1080};
    bridged.device = L"\\\\.\\DISPLAY3";
    bridged.compositionBridge = true;
    taskbar.addSecondary(rtl);
    taskbar.addSecondary(bridged);
    create();
    ASSERT_EQ(secondaryWidgets.size(), 2u);
    probeNow(unreadable);
    EXPECT_FALSE(IsWindowVisible(secondaryWidgets[0].widget));
    EXPECT_FALSE(IsWindowVisible(secondaryWidgets[1].widget));

    probeNow(measured);
    const WidgetWindow& w = secondaryWidgets[1];
    EXPECT_TRUE(IsWindowVisible(w.widget));
    EXPECT_EQ(screenRect(w.widget).right, 5500 - 2);
    EXPECT_FALSE(IsWindowVisible(secondaryWidgets[0].widget));

    // It would cover the last task button.
    probeNow(crowded);
    EXPECT_FALSE(IsWindowVisible(secondaryWidgets[1].widget));
    setTaskbarInspector(nullptr);
}

// What UI Automation shows of the main taskbar: its widgets button and,
// measured when it has a composition bridge, tray icons and task buttons.
// Lives to process exit, as the probe thread may hold it.
class MainTaskbarInspector : public TaskbarInspector {
public:
    MainTaskbarInspector(RECT button, std::vector<XRange> icons = {}, std::vector<XRange> buttons = {})
        : button_(button), icons_(std::move(icons)), buttons_(std::move(buttons)) {}
    bool widgetsButton(HWND, RECT& out) override {
        out = button_;
        return true;
    }
    bool trayAndTaskButtons(HWND, std::vector<XRange>& icons, std::vector<XRange>& buttons) override {
        icons = icons_;
        buttons = buttons_;
        return !buttons_.empty();
    }

private:
    const RECT button_;
    const std::vector<XRange> icons_, buttons_;
};

int scaled(int n, UINT dpi) {
    return MulDiv(n, static_cast<int>(dpi), 96);
}

// A default Windows 11 taskbar has its widgets button at the far end from
// the notification area; mirrored, at the far right.
TEST_F(WidgetPlacement, AWidgetsButtonAtTheFarEndLeavesTheRoomUpToIt) {
    static MainTaskbarInspector farLeft(RECT{8, 1032, 52, 1080}), farRight(RECT{1868, 1032, 1912, 1080});
    for (const bool bridge : {false, true})
        for (const bool rtl : {false, true})
            for (const UINT dpi : {96u, 144u})
                for (const size_t devices : {3u, 300u}) {
                    SCOPED_TRACE(std::string(bridge ? "bridge" : "band") + (rtl ? " mirrored" : "") + " at " +
                                 std::to_string(dpi) + " DPI with " + std::to_string(devices) + " devices");
                    SimTaskbarShape shape;
                    shape.visible = true;
                    shape.compositionBridge = bridge;
                    shape.rtl = rtl;
                    SimTaskbar taskbar(shape);
                    taskbar.dpi = dpi;
                    // Installed first, so the probe thread's passes agree with the test's.
                    MainTaskbarInspector& probe = rtl ? farRight : farLeft;
                    setTaskbarInspector(&probe);
                    create();
                    setWidgetItems(mice(devices), L"every device");
                    probeNow(probe);

                    const RECT widget = screenRect(mainWidget), notify = screenRect(taskbar.notifyArea);
                    RECT button{};
                    probe.widgetsButton(nullptr, button);
                    const int gap = scaled(2, dpi);
                    // Still beside the notification area.
                    EXPECT_EQ(rtl ? widget.left : widget.right, rtl ? notify.right + gap : notify.left - gap);
                    if (devices == 3) {
                        WidgetSize all;
                        paintWidget(mainWidget, mainTaskbar, false, kUnboundedExtent, all);
                        EXPECT_EQ(mainWidgetSize.width, all.width);
                    } else {
                        // Up to the button (or the band's start, where that comes first), short of it by
                        // less than one more device, never over it.
                        const RECT start = bridge ? screenRect(taskbar.taskbar) : screenRect(taskbar.rebar);
                        if (rtl) {
                            const long limit = std::min(button.left - gap, start.right);
                            EXPECT_LE(widget.right, limit);
                            EXPECT_LT(limit - widget.right, scaled(80, dpi));
                        } else {
                            const long limit = std::max(button.right + gap, start.left);
                            EXPECT_GE(widget.left, limit);
                            EXPECT_LT(widget.left - limit, scaled(80, dpi));
                        }
                    }
                    EXPECT_EQ(widgetItems.size(), devices);
                    EXPECT_EQ(widgetTooltipText, L"every device");
                    destroyTaskbarWidget();
                }
    setTaskbarInspector(nullptr);
}

// UI Automation may answer anything: a widgets-button rectangle counts only
// as far as it lies on the taskbar, so none widens the room beyond it.
TEST_F(WidgetPlacement, AProbedRectangleCountsOnlyOnTheTaskbar) {
    struct Case {
        const char* what;
        MainTaskbarInspector probe;
        bool clear;  // what lies on the taskbar leaves the widget beside the notification area
    };
    static Case cases[] = {
        {"left edge near LONG_MIN", MainTaskbarInspector(RECT{LONG_MIN + 1, 1032, 52, 1080}), true},
        {"right edge near LONG_MAX", MainTaskbarInspector(RECT{1868, 1032, LONG_MAX, 1080}), true},
        {"every edge at its extreme", MainTaskbarInspector(RECT{LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX}), false},
        {"inverted", MainTaskbarInspector(RECT{LONG_MAX, 1032, LONG_MIN, 1080}), true},
        {"empty, far out", MainTaskbarInspector(RECT{LONG_MIN, 1032, LONG_MIN, 1080}), true},
        {"beyond the taskbar's end", MainTaskbarInspector(RECT{LONG_MAX - 10, 1032, LONG_MAX, 1080}), true},
    };
    for (const bool rtl : {false, true})
        for (Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (rtl ? ", mirrored" : ""));
            SimTaskbarShape shape;
            shape.visible = true;
            shape.rtl = rtl;
            SimTaskbar taskbar(shape);
            setTaskbarInspector(&c.probe);
            create();
            setWidgetItems(mice(300), L"every device");
            probeNow(c.probe);
            const RECT bar = screenRect(taskbar.taskbar), widget = screenRect(mainWidget);
            const RECT notify = screenRect(taskbar.notifyArea);
            EXPECT_LE(roomForMainWidget(), bar.right - bar.left);
            EXPECT_LE(mainWidgetSize.width, bar.right - bar.left);
            if (c.clear) {
                EXPECT_EQ(rtl ? widget.left : widget.right, rtl ? notify.right + 2 : notify.left - 2);
                EXPECT_GE(widget.left, bar.left);
                EXPECT_LE(widget.right, bar.right);
            }
            destroyTaskbarWidget();
        }
    setTaskbarInspector(nullptr);
}

// Centred task buttons on a taskbar with a composition bridge: measured,
// they bound the widget; unmeasured, the taskbar's edge does, as before.
TEST_F(WidgetPlacement, MeasuredTaskButtonsBoundTheWidget) {
    static MainTaskbarInspector unmeasured(RECT{});
    // Task buttons 600..1180 (mirrored 740..1320), and one in the tray's overflow beyond the tray icons.
    static MainTaskbarInspector centred(RECT{}, {{1710, 1734}}, {{600, 648}, {1132, 1180}, {1750, 1790}}),
        mirrored(RECT{}, {{186, 210}}, {{740, 788}, {1272, 1320}, {130, 170}});
    for (const bool rtl : {false, true})
        for (const bool measured : {false, true}) {
            SCOPED_TRACE(std::string(rtl ? "mirrored" : "left to right") + (measured ? ", measured" : ""));
            SimTaskbarShape shape;
            shape.visible = true;
            shape.compositionBridge = true;
            shape.rtl = rtl;
            SimTaskbar taskbar(shape);
            MainTaskbarInspector& probe = !measured ? unmeasured : rtl ? mirrored : centred;
            setTaskbarInspector(&probe);
            create();
            setWidgetItems(mice(16), L"every device");
            probeNow(probe);
            const auto check = [&] {
                const RECT widget = screenRect(mainWidget), notify = screenRect(taskbar.notifyArea);
                EXPECT_EQ(rtl ? widget.left : widget.right, rtl ? notify.right + 2 : notify.left - 2);
                // Where the task buttons end, and the gap.
                const long end = rtl ? 740 - 2 : 1180 + 2;
                if (!measured) {
                    // Sixteen devices reach over them.
                    EXPECT_TRUE(rtl ? widget.right > end : widget.left < end);
                } else if (rtl) {
                    EXPECT_LE(widget.right, end);
                    EXPECT_LT(end - widget.right, 80);
                } else {
                    EXPECT_GE(widget.left, end);
                    EXPECT_LT(widget.left - end, 80);
                }
            };
            check();
            // A pass that cannot read the tree keeps the bound measured before it.
            if (measured) {
                probeNow(unmeasured);
                check();
            }
            // The devices left out of the picture are still in the tooltip.
            EXPECT_EQ(widgetItems.size(), 16u);
            EXPECT_EQ(widgetTooltipText, L"every device");
            destroyTaskbarWidget();
        }
    setTaskbarInspector(nullptr);
}

}  // namespace

namespace {

size_t paintsOf(const SimTaskbar& taskbar, HWND window) {
    return static_cast<size_t>(std::count_if(taskbar.paints.begin(), taskbar.paints.end(),
                                             [window](const LayeredPaint& p) { return p.window == window; }));
}

// Whichever secondary monitor is chosen, the devices stay in view: the main
// widget gives way only while the chosen widget is shown, and the choice is kept.
TEST_F(SecondaryWidgets, TheMainWidgetGivesWayOnlyToAChosenWidgetThatShows) {
    static FixedInspector unreadable(false, 5000), measured(true, 5000), crowded(true, 5460);
    struct Case {
        const char* name;
        bool verticalMain;
        bool rtl;
        bool bridge;
        FixedInspector* probe;
        bool shows;
    };
    const Case cases[] = {
        {"mirrored", false, true, false, &measured, false},
        {"flat beside a vertical main taskbar", true, false, false, &measured, true},
        {"bridge not measured", false, false, true, &unreadable, false},
        {"bridge measured", false, false, true, &measured, true},
        {"bridge crowded", false, false, true, &crowded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTaskbarInspector(c.probe);
        SimTaskbarShape shape;
        shape.visible = true;
        shape.vertical = c.verticalMain;
        SimTaskbar taskbar(shape);
        SimSecondaryShape secondary;
        secondary.monitor = {3840, 0, 5760, 1080};
        secondary.rtl = c.rtl;
        secondary.compositionBridge = c.bridge;
        taskbar.addSecondary(secondary);
        create();
        saveWidgetMonitor(L"\\\\.\\DISPLAY2");
        probeNow(*c.probe);
        ASSERT_EQ(secondaryWidgets.size(), 1u);
        const WidgetWindow& chosen = secondaryWidgets[0];
        EXPECT_EQ(IsWindowVisible(chosen.widget) != 0, c.shows);
        EXPECT_EQ(IsWindowVisible(mainWidget) != 0, !c.shows);
        EXPECT_EQ(mainWidgetHiddenByChoice, c.shows);
        // Laid out for its own, flat taskbar.
        EXPECT_EQ(chosen.height, 48);
        std::wstring stored;
        EXPECT_TRUE(readSettingString(kWidgetMonitor, kWidgetMonitorBytes, stored));
        EXPECT_EQ(stored, L"\\\\.\\DISPLAY2");
        destroyTaskbarWidget();
        applyWidgetMonitor(L"all");
    }
    setTaskbarInspector(nullptr);
}

TEST_F(SecondaryWidgets, BesideAVerticalMainTaskbarEachWidgetShowsAndIsNotPaintedAgain) {
    SimTaskbarShape shape;
    shape.visible = true;
    shape.vertical = true;
    SimTaskbar taskbar(shape);
    taskbar.addSecondary({});
    create();
    ASSERT_EQ(secondaryWidgets.size(), 1u);
    const WidgetWindow& w = secondaryWidgets[0];
    EXPECT_TRUE(IsWindowVisible(mainWidget));
    EXPECT_TRUE(IsWindowVisible(w.widget));
    EXPECT_EQ(screenRect(w.widget).right, screenRect(taskbar.secondaries[0].clock).left - 2);
    const size_t paints = paintsOf(taskbar, w.widget);
    placeMainWidget();
    placeMainWidget();
    EXPECT_EQ(paintsOf(taskbar, w.widget), paints);
}

// Moved to a monitor of another DPI, a widget is painted again at its own
// taskbar's DPI and placed with its distances.
TEST_F(SecondaryWidgets, ADpiChangeRepaintsAndReplacesOnlyThatWidget) {
    SimTaskbarShape shape;
    shape.visible = true;
    SimTaskbar taskbar(shape);
    taskbar.addSecondary({});
    create();
    ASSERT_EQ(secondaryWidgets.size(), 1u);
    const int mainWidth = mainWidgetSize.width, secondaryWidth = secondaryWidgets[0].width;

    // At 110 DPI the distances stay (s(2) is still 2), so only the DPI itself calls for a new painting.
    taskbar.dpi = 110;
    placeMainWidget();
    EXPECT_EQ(mainWidgetDpi, 110);
    EXPECT_GT(mainWidgetSize.width, mainWidth);
    EXPECT_EQ(screenRect(mainWidget).right - screenRect(mainWidget).left, mainWidgetSize.width);
    EXPECT_EQ(screenRect(mainWidget).right, screenRect(taskbar.notifyArea).left - 2);
    EXPECT_EQ(secondaryWidgets[0].dpi, 96);
    EXPECT_EQ(secondaryWidgets[0].width, secondaryWidth);

    taskbar.secondaries[0].shape.dpi = 144;
    placeMainWidget();
    const WidgetWindow& w = secondaryWidgets[0];
    EXPECT_EQ(w.dpi, 144);
    EXPECT_GT(w.width, secondaryWidth);
    EXPECT_EQ(screenRect(w.widget).right, screenRect(taskbar.secondaries[0].clock).left - 3);
}

}  // namespace

namespace {

// A main taskbar with its widgets button and a secondary one with a
// composition bridge, whose tray icons and task buttons a stand-in
// automation tree shows to the real probe thread.
struct ProbedDesk {
    SimTaskbar taskbar;
    HWND secondary = nullptr;
    std::shared_ptr<SimUiaTree> tree = std::make_shared<SimUiaTree>();
    std::unique_ptr<TaskbarInspector> inspector = makeSimInspector(tree);

    // bridgedMain: the main taskbar lays its task buttons out in a composition bridge too.
    explicit ProbedDesk(bool bridgedMain = false) : taskbar(mainShape(bridgedMain)) {
        SimSecondaryShape shape;
        shape.compositionBridge = true;
        secondary = taskbar.addSecondary(shape);
        tree->elements = {{kSimUiaWidgetsButton, {{1600, 1032, 1660, 1080}}},
                          {kSimUiaTrayIcon, {{3600, 1032, 3624, 1080}, {3630, 1032, 3654, 1080}}},
                          {kSimUiaTaskButton, {{2400, 1032, 2448, 1080}, {2452, 1032, 2500, 1080}}}};
    }
    // The tree of a bridged main taskbar beside the secondary one: the main
    // one's widgets button, tray icon and task buttons, and the secondary's.
    void showBothTaskbars() {
        tree->elements = {
            {kSimUiaWidgetsButton, {{1600, 1032, 1660, 1080}}},
            {kSimUiaTrayIcon, {{1710, 1032, 1734, 1080}, {3600, 1032, 3624, 1080}, {3630, 1032, 3654, 1080}}},
            {kSimUiaTaskButton,
             {{600, 1032, 648, 1080}, {1132, 1032, 1180, 1080}, {2400, 1032, 2448, 1080}, {2452, 1032, 2500, 1080}}}};
    }
    static SimTaskbarShape mainShape(bool bridged) {
        SimTaskbarShape shape;
        shape.visible = true;
        shape.compositionBridge = bridged;
        return shape;
    }
};

// Where every widget is, and the band the main one pushes aside.
struct Seen {
    bool mainShown = false;
    RECT main{};
    bool secondaryShown = false;
    RECT secondary{};
    RECT band{};
};

Seen seen(const ProbedDesk& desk) {
    Seen s;
    s.mainShown = IsWindowVisible(mainWidget);
    s.main = screenRect(mainWidget);
    if (secondaryWidgets.size() == 1) {
        s.secondaryShown = IsWindowVisible(secondaryWidgets[0].widget);
        s.secondary = screenRect(secondaryWidgets[0].widget);
    }
    s.band = screenRect(desk.taskbar.rebar);
    return s;
}

void expectSameRect(const char* what, const RECT& was, const RECT& is) {
    EXPECT_TRUE(was.left == is.left && was.right == is.right && was.top == is.top && was.bottom == is.bottom)
        << what << " at " << was.left << ".." << was.right << " moved to " << is.left << ".." << is.right;
}

void expectSame(const Seen& was, const Seen& is) {
    EXPECT_EQ(was.mainShown, is.mainShown);
    EXPECT_EQ(was.secondaryShown, is.secondaryShown);
    expectSameRect("the main widget", was.main, is.main);
    expectSameRect("the secondary widget", was.secondary, is.secondary);
    expectSameRect("the band", was.band, is.band);
}

constexpr wchar_t kDisplay2[] = L"\\\\.\\DISPLAY2";

class ProbedWidgets : public WidgetPlacement {
protected:
    // The widget made, the monitor chosen in the menu, a pass measured and placed.
    void start(ProbeSteps& steps, const wchar_t* choice) {
        create();
        saveWidgetMonitor(choice);
        passAndPlace(steps);
    }
    static void passAndPlace(ProbeSteps& steps) {
        ASSERT_TRUE(steps.pass());
        placeMainWidget();
    }
};

// An answer the platform may give once, a window closing between two reads
// say, leaves every widget where it was, whichever monitor is chosen: no
// widget hides, moves or gives way. Unread rectangles take the widgets
// button's answer too, so with every monitor the main widget stays put.
TEST_F(ProbedWidgets, OneUnreadPassMovesNoWidget) {
    for (const wchar_t* choice : {kDisplay2, L"all"})
        for (const SimUiaFail fail : {SimUiaFail::ElementFromHandle, SimUiaFail::Condition, SimUiaFail::FindAllIcons,
                                      SimUiaFail::FindAllButtons, SimUiaFail::Length, SimUiaFail::GetElement,
                                      SimUiaFail::Rectangle}) {
            SCOPED_TRACE(testing::Message() << "fail " << static_cast<int>(fail) << " with " << choice);
            ProbedDesk desk;
            ProbeSteps steps(*desk.inspector);
            start(steps, choice);
            const Seen measured = seen(desk);
            const bool all = std::wstring(choice) == L"all";
            EXPECT_TRUE(measured.secondaryShown);
            EXPECT_EQ(measured.secondary.right, 3600 - 2);
            EXPECT_EQ(measured.mainShown, all);
            if (all) EXPECT_EQ(measured.main.right, 1600 - 2);

            desk.tree->fail = fail;
            passAndPlace(steps);
            expectSame(measured, seen(desk));
            desk.tree->fail = SimUiaFail::None;
            passAndPlace(steps);
            expectSame(measured, seen(desk));
            destroyTaskbarWidget();
        }
}

// A Windows 11 secondary taskbar shows no notification icons; a search for
// them may answer with an empty array or with none.
TEST_F(ProbedWidgets, ATreeWithoutTrayIconsShowsItsWidgetLeftOfTheTaskbarsEnd) {
    for (const bool nullWhenNone : {true, false}) {
        SCOPED_TRACE(nullWhenNone ? "no array" : "an empty array");
        ProbedDesk desk;
        desk.tree->elements[kSimUiaTrayIcon].clear();
        desk.tree->nullWhenNone = nullWhenNone;
        ProbeSteps steps(*desk.inspector);
        start(steps, kDisplay2);
        const Seen s = seen(desk);
        EXPECT_TRUE(s.secondaryShown);
        EXPECT_EQ(s.secondary.right, 3840 - 8 - 2);
        EXPECT_FALSE(s.mainShown);
        destroyTaskbarWidget();
    }
}

// The last task button, reaching up to the tray icons, leaves the widget no
// room; it closes between the search and its reading, and that pass counts.
TEST_F(ProbedWidgets, AnElementGoneSinceTheSearchIsAbsentAndThePassCounts) {
    for (const SimUiaFail fail : {SimUiaFail::GetElementGone, SimUiaFail::RectangleGone}) {
        SCOPED_TRACE(fail == SimUiaFail::GetElementGone ? "gone before it was got" : "gone before it was read");
        ProbedDesk desk;
        desk.tree->elements[kSimUiaTaskButton].push_back({3500, 1032, 3590, 1080});
        ProbeSteps steps(*desk.inspector);
        start(steps, kDisplay2);
        EXPECT_FALSE(seen(desk).secondaryShown);
        EXPECT_TRUE(seen(desk).mainShown);

        desk.tree->fail = fail;
        passAndPlace(steps);
        const Seen s = seen(desk);
        EXPECT_TRUE(s.secondaryShown);
        EXPECT_EQ(s.secondary.right, 3600 - 2);
        EXPECT_FALSE(s.mainShown);
        destroyTaskbarWidget();
    }
}

// Grown with a higher resolution, a taskbar whose tree cannot be read keeps
// no answer read at the old size: on a secondary taskbar it would put the
// widget among the task buttons, on the main one bound the widget where the
// task buttons no longer end. The secondary widget stays hidden and the main
// one unbounded until the tree is read, even back at the old size.
TEST_F(ProbedWidgets, AResizedTaskbarIsPlacedOnlyByItsNewTree) {
    for (const bool secondary : {true, false}) {
        SCOPED_TRACE(secondary ? "the secondary taskbar" : "the main taskbar");
        ProbedDesk desk(!secondary);
        if (!secondary)
            desk.tree->elements = {{kSimUiaTrayIcon, {{1710, 1032, 1734, 1080}}},
                                   {kSimUiaTaskButton, {{600, 1032, 648, 1080}, {1132, 1032, 1180, 1080}}}};
        ProbeSteps steps(*desk.inspector);
        start(steps, secondary ? kDisplay2 : L"main");
        if (!secondary) setWidgetItems(mice(16), L"every device");
        const HWND window = secondary ? desk.secondary : desk.taskbar.taskbar;
        const RECT was = screenRect(window);
        const auto resize = [&](bool grown) {
            MoveWindow(window, was.left, was.top, was.right - was.left + (grown ? 640 : 0), was.bottom - was.top, FALSE);
        };
        // The secondary widget shown, or the main one kept right of the task buttons.
        const auto byTheOldTree = [&] {
            return secondary ? seen(desk).secondaryShown : screenRect(mainWidget).left >= 1180 + 2;
        };
        ASSERT_TRUE(byTheOldTree());
        resize(true);
        desk.tree->fail = SimUiaFail::ElementFromHandle;
        placeMainWidget();
        EXPECT_FALSE(byTheOldTree()) << "resized, before a pass";
        passAndPlace(steps);
        EXPECT_FALSE(byTheOldTree()) << "resized and unread";
        resize(false);
        passAndPlace(steps);
        EXPECT_FALSE(byTheOldTree()) << "back to the size it was read at, and unread";

        resize(true);
        desk.tree->fail = SimUiaFail::None;
        if (secondary)
            desk.tree->elements[kSimUiaTrayIcon] = {{4240, 1032, 4264, 1080}, {4270, 1032, 4294, 1080}};
        else
            desk.tree->elements[kSimUiaTaskButton] = {{900, 1032, 948, 1080}, {1432, 1032, 1480, 1080}};
        passAndPlace(steps);
        const Seen s = seen(desk);
        if (secondary) {
            EXPECT_TRUE(s.secondaryShown);
            EXPECT_EQ(s.secondary.right, 4240 - 2);
            EXPECT_FALSE(s.mainShown);
        } else {
            EXPECT_GE(s.main.left, 1480 + 2);
            EXPECT_LT(s.main.left, 1480 + 2 + 80);
        }
        destroyTaskbarWidget();
    }
}

// A taskbar moved at its size, and what its tree shows with it: every
// element that lies on it.
void moveTaskbar(SimUiaTree& tree, HWND window, long dx, long dy) {
    const RECT was = screenRect(window);
    for (auto& [searched, rects] : tree.elements)
        for (RECT& r : rects)
            if (r.left >= was.left && r.right <= was.right) OffsetRect(&r, dx, dy);
    MoveWindow(window, was.left + dx, was.top + dy, was.right - was.left, was.bottom - was.top, FALSE);
}

// An auto-hidden taskbar slides down, leaving 2 pixels on the screen, and back
// up when the pointer reaches it; a monitor moved in the display settings
// moves its taskbar sideways. Size and DPI stay, and so does the layout: with
// no pass in between, each widget is placed by what was read on its taskbar,
// relative to it, wherever the taskbar was read and wherever it is now.
TEST_F(ProbedWidgets, ATaskbarThatOnlyMovedKeepsWhatWasReadOnIt) {
    struct Move {
        const char* what;
        POINT main, secondary;  // how far each taskbar moves
        bool readMoved;         // read there, then moved back; else read, then moved
    };
    const Move moves[] = {{"read hidden, shown again", {0, 46}, {0, 46}, true},
                          {"read shown, hidden", {0, 46}, {0, 46}, false},
                          {"the main monitor moved", {-1920, 0}, {0, 0}, false},
                          {"the secondary monitor moved", {0, 0}, {-3840, 0}, false}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        ProbedDesk desk(true);
        desk.showBothTaskbars();
        ProbeSteps steps(*desk.inspector);
        start(steps, L"all");
        setWidgetItems(mice(16), L"every device");
        const auto move = [&](int sign) {
            moveTaskbar(*desk.tree, desk.taskbar.taskbar, sign * m.main.x, sign * m.main.y);
            moveTaskbar(*desk.tree, desk.secondary, sign * m.secondary.x, sign * m.secondary.y);
        };
        if (m.readMoved) {
            move(1);
            passAndPlace(steps);
            move(-1);
        } else {
            passAndPlace(steps);
            move(1);
        }
        placeMainWidget();
        const POINT mainBy = m.readMoved ? POINT{} : m.main, secondaryBy = m.readMoved ? POINT{} : m.secondary;
        const Seen s = seen(desk);
        EXPECT_TRUE(s.secondaryShown);
        EXPECT_EQ(s.secondary.right, 3600 - 2 + secondaryBy.x) << "left of the tray icons";
        EXPECT_EQ(s.secondary.top, screenRect(desk.secondary).top);
        EXPECT_TRUE(s.mainShown);
        EXPECT_EQ(s.main.right, 1600 - 2 + mainBy.x) << "left of the widgets button";
        EXPECT_GE(s.main.left, 1180 + 2 + mainBy.x) << "right of the task buttons";
        EXPECT_EQ(s.main.top, screenRect(desk.taskbar.taskbar).top);
        const RECT button = currentWidgetsButtonRect();
        EXPECT_EQ(button.left, 1600 + mainBy.x);
        EXPECT_EQ(button.top, 1032 + mainBy.y);
        destroyTaskbarWidget();
    }
}

// Moves a taskbar, and its tree with it, just before the probe reads that
// tree, once: the probe took the taskbar's rectangle before the move and
// reads the elements where they are after it.
class MovingInspector : public TaskbarInspector {
public:
    MovingInspector(SimUiaTree& tree, TaskbarInspector& inner) : tree_(tree), inner_(inner) {}
    std::map<HWND, long> moves;  // how far along x, by taskbar; change it only between passes

    bool widgetsButton(HWND target, RECT& out) override {
        moveIfDue(target);
        return inner_.widgetsButton(target, out);
    }
    void forgetWidgetsButton() override { inner_.forgetWidgetsButton(); }
    bool trayAndTaskButtons(HWND taskbar, std::vector<XRange>& icons, std::vector<XRange>& buttons) override {
        moveIfDue(taskbar);
        return inner_.trayAndTaskButtons(taskbar, icons, buttons);
    }

private:
    void moveIfDue(HWND taskbar) {
        const auto due = moves.find(taskbar);
        if (due == moves.end()) return;
        moveTaskbar(tree_, taskbar, due->second, 0);
        moves.erase(due);
    }
    SimUiaTree& tree_;
    TaskbarInspector& inner_;
};

// Each taskbar moves 300 pixels while the probe reads its tree: what the
// tree shows then belongs to neither the rectangle taken before nor any one
// place, so each widget stays placed by what was read at rest, moved with
// its taskbar, through that pass and the unreadable one after it.
TEST_F(ProbedWidgets, ATaskbarMovedWhileItsTreeIsReadKeepsWhatWasReadAtRest) {
    ProbedDesk desk(true);
    desk.showBothTaskbars();
    MovingInspector inspector(*desk.tree, *desk.inspector);
    ProbeSteps steps(inspector);
    start(steps, L"all");
    setWidgetItems(mice(16), L"every device");
    constexpr long dx = -300;
    inspector.moves = {{desk.taskbar.taskbar, dx}, {desk.secondary, dx}};
    for (const char* pass : {"the pass that read while they moved", "the unreadable pass after it"}) {
        SCOPED_TRACE(pass);
        passAndPlace(steps);
        EXPECT_TRUE(inspector.moves.empty()) << "both moved during the pass";
        ASSERT_EQ(screenRect(desk.taskbar.taskbar).left, dx);
        const Seen s = seen(desk);
        EXPECT_TRUE(s.secondaryShown);
        EXPECT_EQ(s.secondary.right, 3600 - 2 + dx) << "left of the tray icons";
        EXPECT_TRUE(s.mainShown);
        EXPECT_EQ(s.main.right, 1600 - 2 + dx) << "left of the widgets button";
        EXPECT_GE(s.main.left, 1180 + 2 + dx) << "right of the task buttons";
        XRange extent;
        ASSERT_TRUE(currentTaskButtonExtent(extent));
        EXPECT_EQ(extent.left, 600 + dx);
        EXPECT_EQ(extent.right, 1180 + dx);
        desk.tree->fail = SimUiaFail::ElementFromHandle;
    }
    destroyTaskbarWidget();
}

// The taskbar rebuilds its tree: the search finds the widgets button, and it
// is gone before its rectangle is read. That is no answer, so the main widget
// stays clear of the button; only a search that finds none empties it.
TEST_F(ProbedWidgets, AWidgetsButtonGoneBeforeItsRectangleIsUnread) {
    ProbedDesk desk;
    ProbeSteps steps(*desk.inspector);
    start(steps, L"all");
    const Seen measured = seen(desk);
    ASSERT_EQ(measured.main.right, 1600 - 2);
    desk.tree->fail = SimUiaFail::RectangleGone;
    passAndPlace(steps);
    EXPECT_EQ(currentWidgetsButtonRect().left, 1600);
    expectSame(measured, seen(desk));

    desk.tree->fail = SimUiaFail::None;
    desk.tree->elements[kSimUiaWidgetsButton].clear();
    passAndPlace(steps);
    EXPECT_EQ(currentWidgetsButtonRect().right, 0);
    EXPECT_EQ(seen(desk).main.right, 1700 - 2);
    destroyTaskbarWidget();
}

// Switched off, the widgets button removed meanwhile, switched on: the
// widget is placed at once and after a first pass that cannot search the
// tree, both with nothing from before, whether or not the probe ran while
// the widget was off.
TEST_F(ProbedWidgets, AWidgetSwitchedOnAgainUsesNoButtonFromBefore) {
    for (const bool passWhileOff : {false, true}) {
        SCOPED_TRACE(passWhileOff ? "a pass while off" : "no pass while off");
        ProbedDesk desk;
        ProbeSteps steps(*desk.inspector);
        start(steps, L"all");
        ASSERT_EQ(seen(desk).main.right, 1600 - 2);
        destroyTaskbarWidget();
        if (passWhileOff) {
            ASSERT_TRUE(steps.pass());
        }
        desk.tree->elements[kSimUiaWidgetsButton].clear();
        desk.tree->fail = SimUiaFail::FindFirst;
        create();
        EXPECT_EQ(seen(desk).main.right, 1700 - 2) << "made again";
        passAndPlace(steps);
        EXPECT_EQ(seen(desk).main.right, 1700 - 2) << "after an unread pass";
        destroyTaskbarWidget();
    }
}

}  // namespace
