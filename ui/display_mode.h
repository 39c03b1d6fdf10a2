#pragma once
// Which of the two displays is in use. UI thread only.

// The taskbar widget exists and shows the devices; while it does, no tray
// icon is shown. Set by the display-mode switch.
extern bool widgetActive;
