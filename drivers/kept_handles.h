#pragma once
// Device handles a driver keeps open from one scan to the next, for devices
// that only push reports: reports that arrive between scans queue up in the
// open handle instead of being lost. Keyed by device path (compared exactly).
// Scanning thread only; destroying the map closes every handle still in it.
#include "devices/hid_device.h"

#include <map>
#include <set>
#include <string>

class KeptHidHandles {
public:
    // The entry of the path, nullptr when there is none. An entry may hold a
    // closed device (a reopen that failed): it still counts as kept.
    HidDevice* find(const std::wstring& path);
    // A new entry for the path, opened read-write; none is left when the open fails.
    HidDevice* openNew(const HidInterfaceInfo& info);
    // Closes and forgets every entry whose path is not in visited.
    void keepOnly(const std::set<std::wstring>& visited);
    void clear() { devices_.clear(); }
    size_t size() const { return devices_.size(); }

private:
    std::map<std::wstring, HidDevice> devices_;
};
