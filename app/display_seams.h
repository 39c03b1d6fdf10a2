#pragma once
// Where the main window and the device map hand over to the display: tray
// icons, taskbar widget, tray menu and theme. Each function is the one place
// its moment connects to the display; what the program core owns itself
// (clearing and releasing its own fields) is done here too.
struct DeviceEntry;

// At start, once the settings are read and before the display timer runs.
void startDisplay();
// On WM_DESTROY, before the wait for the polling thread.
void stopDisplay();
// The shell broadcast "TaskbarCreated": Explorer restarted without the icons
// and the widget, or the display changed and it may have kept the icons.
void recreateDisplay();
// Every second (TIMER_DISPLAY_MODE).
void updateDisplayMode();
// The system's colour set changed (WM_SETTINGCHANGE "ImmersiveColorSet").
void onThemeSettingChanged();
// A tray icon asked for its menu, or the widget was clicked.
void openTrayMenu();

// The entry's reading changed.
void showEntryIcon(DeviceEntry& entry);
// The entry is about to go, or the program ends: its shell icon and drawn icon.
void removeEntryIcon(DeviceEntry& entry);
// Once per merge, after the sweep.
void refreshDisplay();
// The user's order changed.
void rebuildWidget();
