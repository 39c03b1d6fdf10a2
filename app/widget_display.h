#pragma once
// Between the program's state and the taskbar widget: which display is in
// use, and what the widget shows of the device list. UI thread only.

// Reconciles the widget with the TaskbarWidget setting: creates it while the
// setting is on and it is gone, removes it while the setting is off, and
// switches the devices between widget and tray icons when that changes.
// Otherwise re-places the live widget, so it follows the notification area.
void applyDisplayMode();

// The widget's items and tooltip from the visible devices; nothing while the
// widget is not in use.
void rebuildWidgetItems();
