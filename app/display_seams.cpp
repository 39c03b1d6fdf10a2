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
    if (placeholderShown) removeTrayIcon(TRAY_ID_PLACEHOLDER);
    placeholderShown = false;
}

void recreateDisplay() {
    // The widget went with the old taskbar; the icons come back first.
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
    if (entry.iconShown) removeTrayIcon(entry.iconId);
    entry.iconShown = false;
    entry.icon.reset();
}

void refreshDisplay() {
    updatePlaceholderIcon();
    rebuildWidgetItems();
}

void rebuildWidget() {
    rebuildWidgetItems();
}
