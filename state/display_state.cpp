/*
 * Holds the display's shared state and the rules for which devices are shown and in what order.
 * listDeviceEntries keeps all entries, or only the connected ones that isHidden does not hide. It
 * then sorts them with compareDisplayOrder: first by position in deviceOrder, then by kind, then
 * by name, then by key.
 */
#include "state/display_state.h"

#include "devices/path_hash.h"

#include <algorithm>
#include <climits>

HWND mainWindow = nullptr;
bool lightTheme = false;
AppSettings appSettings;
std::wstring widgetMonitor = kWidgetMonitorAll;
DeviceMap deviceMap;
std::set<std::wstring> hiddenDevices;
std::vector<std::wstring> deviceOrder;

namespace {

// Kind order for devices the user has not placed: headsets first, then mice, keyboards,
// controllers and phones, then any other kind.
int kindRank(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Headset: return 0;
        case DeviceKind::Mouse: return 1;
        case DeviceKind::Keyboard: return 2;
        case DeviceKind::Controller: return 3;
        case DeviceKind::Phone: return 4;
        default: return 5;
    }
}

}  // namespace

uint32_t trayIconIdForKey(const std::wstring& key) {
    // Clearing bit 8 before setting it keeps the hash's other bits unchanged, so the id always
    // lies between 0x100 and 0x7FFFFFFF.
    return (fnv1a32(key) & 0x7FFFFEFF) | 0x100;
}

bool isHiddenByUser(const DeviceReading& reading) { return hiddenDevices.count(reading.key) != 0; }

bool DeviceEntry::isHidden() const {
    if (isHiddenByUser(reading)) return true;
    if (!appSettings.hideLastKnownDevices) return false;
    // A device with no current level (percent -1) hides only if it once reported one. With
    // lastKnownPercent 80 it is hidden; with -1 it stays shown.
    return reading.asleep || (reading.percent < 0 && lastKnownPercent >= 0);
}

int32_t deviceOrderIndex(const DeviceEntry& entry) {
    auto it = std::find(deviceOrder.begin(), deviceOrder.end(), entry.reading.key);
    // With duplicate keys, the first position counts.
    return it == deviceOrder.end() ? INT32_MAX : static_cast<int32_t>(it - deviceOrder.begin());
}

bool compareDisplayOrder(const DeviceEntry* a, const DeviceEntry* b) {
    const int32_t ia = deviceOrderIndex(*a), ib = deviceOrderIndex(*b);
    if (ia != ib) return ia < ib;
    const int ka = kindRank(a->reading.kind), kb = kindRank(b->reading.kind);
    if (ka != kb) return ka < kb;
    if (a->reading.name != b->reading.name) return a->reading.name < b->reading.name;
    // The key is compared last, so entries with the same place, kind and name still sort in a
    // fixed order.
    return a->reading.key < b->reading.key;
}

std::vector<DeviceEntry*> listDeviceEntries(bool onlyVisible) {
    std::vector<DeviceEntry*> list;
    for (auto& [key, entry] : deviceMap)
        if (!onlyVisible || (entry.reading.connected && !entry.isHidden())) list.push_back(&entry);
    std::stable_sort(list.begin(), list.end(), compareDisplayOrder);
    return list;
}
