#pragma once
// Devices that only push reports must stay open between scans, or the reports
// they send while nobody listens are lost. A KeptDeviceMap holds one state per
// device path (its owned HidDevice among it) and closes a device in the first
// scan that does not visit its path, or when the map itself goes.
#include "devices/hid_device.h"

#include <map>
#include <set>
#include <string>

// A device pulled out and plugged in again keeps its path, so its kept handle
// stays in the map, dead: its reads fail outright instead of waiting. Such a
// handle is reopened in place, with open (the driver's own access); true when
// the last read failed outright and the device is open again.
template <class Open>
bool reopenAfterFailedRead(HidDevice& device, Open open) {
    if (!device.lastReadFailed()) return false;
    device.close();
    return open(device);
}

template <class State>
class KeptDeviceMap {
public:
    // The state of path, made empty on its first visit; marks path visited.
    State& visit(const std::wstring& path) {
        visited_.insert(path);
        return states_[path];
    }
    // The state of path when it is kept, else nullptr; does not mark it visited.
    State* find(const std::wstring& path) {
        const auto it = states_.find(path);
        return it == states_.end() ? nullptr : &it->second;
    }
    // Drops path's state at once (closing its device), as after a failed open.
    void forget(const std::wstring& path) {
        states_.erase(path);
        visited_.erase(path);
    }
    // The end of a scan: every state not visited since the last call goes.
    void closeUnvisited() {
        std::erase_if(states_, [&](const auto& entry) { return !visited_.contains(entry.first); });
        visited_.clear();
    }
    void clear() {
        states_.clear();
        visited_.clear();
    }
    size_t size() const { return states_.size(); }

private:
    std::map<std::wstring, State> states_;
    std::set<std::wstring> visited_;
};
