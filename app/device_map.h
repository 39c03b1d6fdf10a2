#pragma once
// The UI thread's list of known devices: every poll's readings are merged in,
// devices that drop out stay for their grace period as asleep with their last
// known level, and the user's hidden set and order decide what is shown where.
#include "app/poll_results.h"
#include "devices/device_reading.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One known device. Its icon handle is released explicitly (removeEntryIcon),
// never by a destructor, so an entry copied or erased owns nothing twice.
struct DeviceEntry {
    uint32_t iconId = 0;  // tray icon id, fixed for the entry's life
    DeviceReading reading;
    int32_t lastKnownPercent = -1;  // the last level >= 0 ever reported
    uint64_t lastSeenTick = 0;      // tick count of the last poll that reported the key
    bool iconShown = false;         // the tray icon is registered with the shell
    bool lowBatteryNotified = false;
    std::wstring iconKey;  // what the drawn icon shows, to redraw only on change
    HICON icon = nullptr;

    // Hidden by the user, or, with HideLastKnownDevices on, showing only a
    // remembered level.
    bool isHidden() const;

    // Brings the entry's tray icon in line with its state (ui/tray_icons.cpp).
    void updateTrayIcon();
};

// Ordered by code units of the key.
using DeviceMap = std::map<std::wstring, DeviceEntry>;

// UI thread only.
extern DeviceMap deviceMap;
extern std::set<std::wstring> hiddenDevices;  // keys the user hid
extern std::vector<std::wstring> deviceOrder;  // keys in the user's order, duplicates possible

// FNV-1a over the key's UTF-16 units, bit 31 cleared and bit 8 set: never 0
// and never 1, the placeholder icon's id.
uint32_t trayIconIdForKey(const std::wstring& key);

bool isHiddenByUser(const DeviceReading& reading);

// Folds one poll's readings into deviceMap, then refreshes the display.
void mergePollResults(std::unique_ptr<ReadingVector> readings);

// Entries in display order; onlyVisible keeps the connected, not hidden ones.
// The pointers are valid until the next merge.
std::vector<DeviceEntry*> listDeviceEntries(bool onlyVisible);
int32_t deviceOrderIndex(const DeviceEntry& entry);  // INT32_MAX when not in deviceOrder
bool compareDisplayOrder(const DeviceEntry* a, const DeviceEntry* b);
// Moves a visible device one place (delta -1 or +1) and stores the new order.
void moveDeviceInOrder(const std::wstring& key, int delta);

// HiddenDevices and DeviceOrder as stored, into their globals.
void readDeviceLists();
