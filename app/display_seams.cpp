#include "app/display_seams.h"

#include "app/device_map.h"

void startDisplay() {}

void stopDisplay() {}

void recreateDisplay() {
    for (auto& [key, entry] : deviceMap) {
        entry.iconShown = false;
        showEntryIcon(entry);
    }
}

void updateDisplayMode() {}

void onThemeSettingChanged() {}

void openTrayMenu() {}

void showEntryIcon(DeviceEntry&) {}

void removeEntryIcon(DeviceEntry& entry) {
    if (entry.icon) DestroyIcon(entry.icon);
    entry.icon = nullptr;
}

void refreshDisplay() {}

void rebuildWidget() {}
