#include "app/display_seams.h"

#include "app/app_state.h"
#include "app/device_map.h"
#include "app/tray_menu.h"
#include "state/settings.h"
#include "app/widget_display.h"
#include "ui/display_mode.h"
#include "ui/taskbar_widget.h"
#include "ui/widget_placement.h"
#include "ui/theme.h"
#include "ui/tray_icons.h"

void startDisplay() {
    setStackedLayout(appSettings.stackedLayout);
    setWidgetBackground(appSettings.widgetBackground);
    applyWidgetMonitor(widgetMonitor);
    applyDisplayMode();
    updatePlaceholderIcon();
}

void stopDisplay() {
    destroyTaskbarWidget();
    removePlaceholderIcon();
}

void recreateDisplay() {
    // The widget went with the old taskbar; the icons come back first. A
    // shell that kept its icons (a display change, a remote session) refuses
    // their adds and takes modifies (setTrayIcon); one that lost them takes
    // the adds. Either way the icons stay sent, so one no longer wanted is
    // still deleted.
    destroyTaskbarWidget();
    widgetActive = false;
    placeholderShown = false;
    for (auto& [key, entry] : deviceMap) {
        entry.iconShown = false;
        showEntryIcon(entry);
    }
    updatePlaceholderIcon();
    applyDisplayMode();
}

void updateDisplayMode() {
    applyDisplayMode();
}

void onThemeSettingChanged() {
    const bool light = readSystemLightTheme();
    if (light == lightTheme) return;
    lightTheme = light;
    applyMenuTheme(light);
    rebuildTrayIcons();
    setWidgetLightTheme(light);
}

void openTrayMenu() { showTrayMenu(); }

void showEntryIcon(DeviceEntry& entry) {
    updateTrayIcon(entry);
}

void removeEntryIcon(DeviceEntry& entry) {
    removeDeviceTrayIcon(entry);
    entry.icon.reset();
}

void refreshDisplay() {
    updatePlaceholderIcon();
    rebuildWidgetItems();
}

void rebuildWidget() {
    rebuildWidgetItems();
}
