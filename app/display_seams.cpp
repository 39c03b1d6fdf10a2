#include "app/display_seams.h"

#include "app/app_state.h"
#include "app/device_map.h"
#include "ui/display_mode.h"
#include "ui/theme.h"
#include "ui/tray_icons.h"

void startDisplay() {
    updatePlaceholderIcon();
}

void stopDisplay() {
    if (placeholderShown) removeTrayIcon(TRAY_ID_PLACEHOLDER);
    placeholderShown = false;
}

void recreateDisplay() {
    widgetActive = false;
    placeholderShown = false;
    for (auto& [key, entry] : deviceMap) {
        entry.iconShown = false;
        showEntryIcon(entry);
    }
    updatePlaceholderIcon();
}

void updateDisplayMode() {}

void onThemeSettingChanged() {
    const bool light = readSystemLightTheme();
    if (light == lightTheme) return;
    lightTheme = light;
    applyMenuTheme(light);
    rebuildTrayIcons();
}

void openTrayMenu() {}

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
}

void rebuildWidget() {}
