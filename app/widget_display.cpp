/*
 * Reconciles the taskbar widget with the TaskbarWidget setting and fills it from the visible
 * devices. applyDisplayMode keeps widgetActive, which rebuildWidgetItems checks, and on a change
 * of mode updates every device's tray icon, the placeholder and the widget's items.
 */
#include "app/widget_display.h"

#include "app/app_state.h"
#include "app/device_map.h"
#include "state/settings.h"
#include "ui/display_mode.h"
#include "ui/taskbar_widget.h"
#include "ui/tray_icons.h"
#include "ui/widget_items.h"
#include "ui/widget_placement.h"

void applyDisplayMode() {
    bool active = false;
    if (appSettings.taskbarWidget) {
        // When creation fails, active stays false, as if the setting were off.
        active = isTaskbarWidgetAlive() || createTaskbarWidget(appInstance, mainWindow, WM_WIDGET_CLICK, lightTheme);
    } else {
        destroyTaskbarWidget();
    }
    if (active != widgetActive) {
        widgetActive = active;
        for (auto& [key, entry] : deviceMap)
            updateTrayIcon(entry);
        updatePlaceholderIcon();
        rebuildWidgetItems();
    } else if (active) {
        placeMainWidget();
    }
}

void rebuildWidgetItems() {
    if (!widgetActive) return;
    std::vector<WidgetSource> visible;
    for (const DeviceEntry* entry : listDeviceEntries(true))
        visible.push_back({&entry->reading, entry->lastKnownPercent});
    WidgetContent content = buildWidgetContent(visible, appSettings.brandColors);
    setWidgetItems(std::move(content.items), content.tooltip);
}
