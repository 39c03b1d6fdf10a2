// Widget or tray icons: the display-mode switch on stand-in taskbars and on
// none, with the notification area simulated.
#include "app/widget_display.h"

#include "app/display_seams.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/sim_bus.h"
#include "tests/sim/sim_shell.h"
#include "tests/sim/sim_taskbar.h"
#include "ui/display_mode.h"
#include "ui/taskbar_widget.h"
#include "ui/tray_icons.h"

#include <gtest/gtest.h>

namespace {

// Fixture shared by every test below: it points the program's main window at a message-only test
// window, sets the module handle, and clears the placeholder flags so no test inherits another's
// tray state. The simulated bus, shell and app state live as members and are torn down after the
// destructor body.
class WidgetDisplay : public ::testing::Test {
protected:
    SimBus bus;
    SimShell shell;
    AppStateScope state;
    MessageWindow window;

    WidgetDisplay() {
        mainWindow = window.get();
        appInstance = GetModuleHandleW(nullptr);
        placeholderShown = false;
        placeholderSent = false;
    }
    // The widget is destroyed before the placeholder flags and icon are reset, so nothing left
    // over from this test reaches the next.
    ~WidgetDisplay() override {
        destroyTaskbarWidget();
        drainQueue();
        placeholderShown = false;
        placeholderSent = false;
        placeholderIcon.reset();
    }

    // Creates or overwrites the entry under key. A repeated key reuses the same entry rather than
    // adding one. The entry is returned by reference so a test can set further reading fields, as
    // the charging flag is set below.
    DeviceEntry& device(const std::wstring& key, const std::wstring& name, DeviceKind kind, int percent) {
        DeviceEntry& e = deviceMap[key];
        e.iconId = trayIconIdForKey(key);
        e.reading.key = key;
        e.reading.name = name;
        e.reading.kind = kind;
        e.reading.percent = percent;
        e.lastKnownPercent = percent;
        return e;
    }
    // The placeholder is updated after every device icon, so it is judged against the icons just
    // shown.
    void showAll() {
        for (auto& [key, e] : deviceMap)
            updateTrayIcon(e);
        updatePlaceholderIcon();
    }
    // True when either the entry's own flag or the simulated shell reports its icon, so a false
    // result needs both to be cleared.
    bool anyDeviceIcon() const {
        for (auto& [key, e] : deviceMap)
            if (e.iconShown || shell.shows(e.iconId)) return true;
        return false;
    }
};

// No SimTaskbar exists here, so the setting alone cannot create a widget.
TEST_F(WidgetDisplay, WithoutATaskbarTheTrayIconsStay) {
    appSettings.taskbarWidget = true;
    device(L"a:1", L"Mouse A", DeviceKind::Mouse, 50);
    showAll();
    applyDisplayMode();
    EXPECT_FALSE(widgetActive);
    EXPECT_EQ(mainWidget, nullptr);
    EXPECT_TRUE(anyDeviceIcon());

    // No devices: the placeholder keeps the program reachable.
    deviceMap.begin()->second.reading.connected = false;
    // With the only device disconnected, the display holds no device.
    showAll();
    applyDisplayMode();
    EXPECT_TRUE(shell.shows(TRAY_ID_PLACEHOLDER));
}

TEST_F(WidgetDisplay, NoNotificationAreaNoWidget) {
    // A taskbar without a notification area gets no widget and is never painted.
    SimTaskbar taskbar({.notifyArea = false});
    appSettings.taskbarWidget = true;
    device(L"a:1", L"Mouse A", DeviceKind::Mouse, 50);
    showAll();
    applyDisplayMode();
    EXPECT_FALSE(widgetActive);
    EXPECT_TRUE(anyDeviceIcon());
    EXPECT_TRUE(taskbar.paints.empty());
}

TEST_F(WidgetDisplay, TheWidgetReplacesTheIconsUntilItsTaskbarGoes) {
    SimTaskbar taskbar;
    appSettings.taskbarWidget = true;
    device(L"a:1", L"Logitech G502 X", DeviceKind::Mouse, 80);
    device(L"b:2", L"Logitech G Pro", DeviceKind::Mouse, 30);
    showAll();
    ASSERT_TRUE(anyDeviceIcon());

    // Switching to the widget deletes both device icons, one NIM_DELETE each, and shows no
    // placeholder.
    applyDisplayMode();
    EXPECT_TRUE(widgetActive);
    EXPECT_TRUE(isTaskbarWidgetAlive());
    EXPECT_FALSE(anyDeviceIcon());
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));
    EXPECT_EQ(shell.sent(NIM_DELETE).size(), 2u);
    // In display order: same kind, so by name.
    ASSERT_EQ(widgetItems.size(), 2u);
    EXPECT_EQ(widgetItems[0].label, L"G");
    EXPECT_EQ(widgetItems[1].label, L"G50");
    EXPECT_EQ(widgetTooltipText, L"Logitech G Pro: 30%\nLogitech G502 X: 80%");

    // Every tick after that only re-places the widget.
    const size_t calls = shell.calls.size();
    HWND widget = mainWidget;
    applyDisplayMode();
    EXPECT_EQ(mainWidget, widget);
    EXPECT_EQ(shell.calls.size(), calls);

    // Explorer gone: the next tick brings the icons back.
    taskbar.destroy();
    applyDisplayMode();
    EXPECT_FALSE(widgetActive);
    EXPECT_EQ(mainWidget, nullptr);
    EXPECT_TRUE(deviceMap.at(L"a:1").iconShown);
    EXPECT_TRUE(deviceMap.at(L"b:2").iconShown);
}

// Starts with no device and the setting off, so only the placeholder shows; turning the setting on
// must remove it and leave an empty widget with the no-devices tooltip.
TEST_F(WidgetDisplay, TheWidgetTakesOverFromThePlaceholder) {
    SimTaskbar taskbar;
    appSettings.taskbarWidget = false;
    showAll();
    ASSERT_TRUE(shell.shows(TRAY_ID_PLACEHOLDER));
    appSettings.taskbarWidget = true;
    applyDisplayMode();
    EXPECT_TRUE(widgetActive);
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));
    EXPECT_FALSE(placeholderShown);
    EXPECT_TRUE(widgetItems.empty());
    EXPECT_EQ(widgetTooltipText, L"Zorvane: No devices with battery info found");
}

// Switching the setting off restores the device icon in the same call that removes the widget.
TEST_F(WidgetDisplay, TurningTheSettingOffRemovesTheWidget) {
    SimTaskbar taskbar;
    appSettings.taskbarWidget = true;
    device(L"a:1", L"Mouse A", DeviceKind::Mouse, 50);
    applyDisplayMode();
    ASSERT_TRUE(widgetActive);
    appSettings.taskbarWidget = false;
    applyDisplayMode();
    EXPECT_FALSE(widgetActive);
    EXPECT_EQ(mainWidget, nullptr);
    EXPECT_TRUE(deviceMap.at(L"a:1").iconShown);

    // While off, no widget is made even though a taskbar could hold one.
    applyDisplayMode();
    EXPECT_EQ(mainWidget, nullptr);
}

// SendMessageW delivers the click synchronously, so the loop afterwards sees everything it posted
// to the main window: exactly one WM_WIDGET_CLICK with zero parameters.
TEST_F(WidgetDisplay, AClickPostsOneWidgetClick) {
    SimTaskbar taskbar;
    appSettings.taskbarWidget = true;
    applyDisplayMode();
    ASSERT_TRUE(widgetActive);
    SendMessageW(mainWidget, WM_LBUTTONUP, 0, 0);
    MSG msg;
    int clicks = 0;
    while (PeekMessageW(&msg, mainWindow, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(msg.message, WM_WIDGET_CLICK);
        EXPECT_EQ(msg.wParam, 0u);
        EXPECT_EQ(msg.lParam, 0);
        ++clicks;
    }
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetDisplay, ItemsFollowMergesOnlyWhileTheWidgetIsInUse) {
    // While the widget is not in use, rebuilding leaves the item list empty.
    device(L"a:1", L"Mouse A", DeviceKind::Mouse, 50);
    rebuildWidgetItems();
    EXPECT_TRUE(widgetItems.empty());

    SimTaskbar taskbar;
    appSettings.taskbarWidget = true;
    appSettings.brandColors = true;
    applyDisplayMode();
    // Added after the widget exists; refreshDisplay must pick it up. By name, Mouse A sorts before
    // Viper, so Viper is item 1.
    device(L"razer:2", L"Viper", DeviceKind::Mouse, 20).reading.charging = true;
    refreshDisplay();
    ASSERT_EQ(widgetItems.size(), 2u);
    EXPECT_EQ(widgetItems[1].brand, 1);
    EXPECT_EQ(widgetItems[1].charging, 1);
    EXPECT_EQ(widgetTooltipText, L"Mouse A: 50%\nViper: 20%, charging");

    // Hiding a key takes that device out of both the items and the tooltip on the next rebuild.
    hiddenDevices.insert(L"a:1");
    rebuildWidget();
    ASSERT_EQ(widgetItems.size(), 1u);
    EXPECT_EQ(widgetTooltipText, L"Viper: 20%, charging");
}

TEST_F(WidgetDisplay, StartAndNewTaskbarAndStop) {
    SimTaskbar taskbar;
    appSettings.taskbarWidget = true;
    appSettings.stackedLayout = true;
    appSettings.widgetBackground = true;
    device(L"a:1", L"Mouse A", DeviceKind::Mouse, 50);
    // Starting copies the stacked-layout and background settings into the widget's own flags.
    startDisplay();
    EXPECT_TRUE(stackedLayout);
    EXPECT_TRUE(widgetBackground);
    EXPECT_TRUE(widgetActive);
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));
    EXPECT_FALSE(anyDeviceIcon());

    // Explorer restarted: the icons come back, then the widget replaces them again.
    HWND old = mainWidget;
    // Shell calls are counted from here to show that recreating touched the notification area,
    // even though no device icon remains afterwards.
    const size_t from = shell.calls.size();
    recreateDisplay();
    EXPECT_TRUE(widgetActive);
    EXPECT_NE(mainWidget, old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_FALSE(anyDeviceIcon());
    EXPECT_FALSE(std::vector<ShellCall>(shell.calls.begin() + from, shell.calls.end()).empty());

    HWND last = mainWidget;
    // Stopping destroys the last widget window and clears the handle.
    stopDisplay();
    EXPECT_EQ(mainWidget, nullptr);
    EXPECT_FALSE(IsWindow(last));
}

}  // namespace
