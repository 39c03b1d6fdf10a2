#pragma once
// What the display reads: the window its icons report to, the theme, the
// display flags, the user's lists and the known devices. app/ owns and
// writes all of it (start-up, merges, menu commands); ui/ only reads it and
// keeps each entry's drawn icon. UI thread only, unless noted.
#include "devices/device_reading.h"
#include "state/owned_icon.h"
#include "state/settings.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Messages the display sends to mainWindow.
inline constexpr UINT WM_TRAY_CALLBACK = WM_APP + 1;  // from every tray icon; lParam's low word is the event
inline constexpr UINT WM_WIDGET_CLICK = WM_APP + 3;   // from the taskbar widget

// One known device. Move-only: it owns its drawn icon, so erasing or
// replacing an entry frees the icon once.
struct DeviceEntry {
    uint32_t iconId = 0;  // tray icon id, fixed for the entry's life
    DeviceReading reading;
    int32_t lastKnownPercent = -1;  // the last level >= 0 ever reported
    uint64_t lastSeenTick = 0;      // tick count of the last poll that reported the key
    bool iconShown = false;         // the tray icon is registered with the shell
    // An add was sent since the icon was last deleted: the shell may hold it
    // even when it answered no (a time-out) or since forgot that it said
    // yes (a "TaskbarCreated"), so removing it still sends the delete.
    bool iconSent = false;
    bool iconVersionSet = false;  // the shell took NIM_SETVERSION for it
    bool lowBatteryNotified = false;
    std::wstring iconKey;  // what the drawn icon shows, to redraw only on change
    UniqueIcon icon;

    DeviceEntry() = default;
    DeviceEntry(DeviceEntry&&) = default;
    DeviceEntry& operator=(DeviceEntry&&) = default;
    DeviceEntry(const DeviceEntry&) = delete;
    DeviceEntry& operator=(const DeviceEntry&) = delete;

    // Hidden by the user, or, with HideLastKnownDevices on, showing only a
    // remembered level.
    bool isHidden() const;
};

// Ordered by code units of the key.
using DeviceMap = std::map<std::wstring, DeviceEntry>;

// Set before the polling thread starts, which reads it too.
extern HWND mainWindow;
extern bool lightTheme;
// The in-memory copies of the display flags: read once at start, changed
// afterwards only by the tray menu.
extern AppSettings appSettings;
// The in-memory monitor choice of the widget: "all" until start-up reads it.
extern std::wstring widgetMonitor;
extern DeviceMap deviceMap;
extern std::set<std::wstring> hiddenDevices;   // keys the user hid
extern std::vector<std::wstring> deviceOrder;  // keys in the user's order, duplicates possible

// FNV-1a over the key's UTF-16 units, bit 31 cleared and bit 8 set: never 0
// and never 1, the placeholder icon's id.
uint32_t trayIconIdForKey(const std::wstring& key);

bool isHiddenByUser(const DeviceReading& reading);

// Entries in display order; onlyVisible keeps the connected, not hidden ones.
// The pointers are valid until the next merge.
std::vector<DeviceEntry*> listDeviceEntries(bool onlyVisible);
int32_t deviceOrderIndex(const DeviceEntry& entry);  // INT32_MAX when not in deviceOrder
bool compareDisplayOrder(const DeviceEntry* a, const DeviceEntry* b);
