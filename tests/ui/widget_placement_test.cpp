// The widgets placed on stand-in taskbars: real windows, real rectangles.
#include "ui/widget_placement.h"

#include "state/settings.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_taskbar.h"
#include "ui/taskbar_probe.h"
#include "ui/taskbar_widget.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kClick = WM_APP + 3;

RECT screenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

void setWidgetsButton(HWND taskbar, RECT rect) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probedTaskbar = taskbar;
    widgetsButtonRect = rect;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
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

TEST_F(WidgetPlacement, HorizontalBesideTheNotificationAreaWithTheRebarShrunk) {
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
    RECT widgetsButton(HWND) override { return {}; }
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

}  // namespace
