#include "app/device_map.h"

#include "app/display_seams.h"
#include "devices/win32_api.h"

#include <algorithm>
#include <set>

namespace {

// A device missing from this poll stays, asleep, while its grace period runs
// from its last real report; a disconnected one never gets one.
bool withinGracePeriod(const DeviceEntry& entry, uint64_t now) {
    const DeviceReading& r = entry.reading;
    if (r.graceSeconds <= 0 || !r.connected) return false;
    return now - entry.lastSeenTick < static_cast<uint64_t>(static_cast<int64_t>(r.graceSeconds)) * 1000;
}

}  // namespace

void mergePollResults(std::unique_ptr<ReadingVector> readings) {
    std::set<std::wstring> seen;
    for (DeviceReading& r : *readings) {
        DeviceEntry& entry = deviceMap[r.key];
        if (entry.iconId == 0) entry.iconId = trayIconIdForKey(r.key);
        seen.insert(r.key);
        // A later reading of the same key in one poll wins.
        entry.reading = std::move(r);
        if (entry.reading.percent >= 0) entry.lastKnownPercent = entry.reading.percent;
        entry.lastSeenTick = win32().GetTickCount64();
        showEntryIcon(entry);
    }

    const uint64_t now = win32().GetTickCount64();
    for (auto it = deviceMap.begin(); it != deviceMap.end();) {
        DeviceEntry& entry = it->second;
        if (seen.count(it->first)) {
            ++it;
        } else if (withinGracePeriod(entry, now)) {
            entry.reading.percent = -1;
            entry.reading.asleep = true;
            showEntryIcon(entry);
            ++it;
        } else {
            removeEntryIcon(entry);
            it = deviceMap.erase(it);
        }
    }
    refreshDisplay();
}

void moveDeviceInOrder(const std::wstring& key, int delta) {
    std::vector<DeviceEntry*> list = listDeviceEntries(true);
    auto found = std::find_if(list.begin(), list.end(), [&](const DeviceEntry* e) { return e->reading.key == key; });
    if (found == list.end()) return;
    const ptrdiff_t i = found - list.begin();
    const ptrdiff_t j = i + delta;
    if (j < 0 || j >= static_cast<ptrdiff_t>(list.size())) return;
    std::swap(list[i], list[j]);

    // The visible devices in their new order, then the remembered keys of
    // devices not shown now, in their old order.
    std::vector<std::wstring> order;
    std::set<std::wstring> placed;
    for (const DeviceEntry* e : list)
        if (placed.insert(e->reading.key).second) order.push_back(e->reading.key);
    for (const auto& k : deviceOrder)
        if (placed.insert(k).second) order.push_back(k);
    if (order.size() > kDeviceOrderMaxKeys) order.resize(kDeviceOrderMaxKeys);
    deviceOrder = std::move(order);
    writeMultiStringSetting(kDeviceOrder, deviceOrder);
    rebuildWidget();
}

void readDeviceLists() {
    for (auto& k : readMultiStringSetting(kHiddenDevices)) hiddenDevices.insert(std::move(k));
    for (auto& k : readMultiStringSetting(kDeviceOrder)) deviceOrder.push_back(std::move(k));
}
