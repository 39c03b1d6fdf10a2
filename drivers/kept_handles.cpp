/*
 * Map of kept handles by path; erasing an entry, after a failed openNew or in keepOnly, destroys
 * its HidDevice.
 */
#include "drivers/kept_handles.h"

HidDevice* KeptHidHandles::find(const std::wstring& path) {
    auto it = devices_.find(path);
    return it == devices_.end() ? nullptr : &it->second;
}

HidDevice* KeptHidHandles::openNew(const HidInterfaceInfo& info) {
    // An entry already at the path is reused, and it is erased too if the open fails.
    auto [it, inserted] = devices_.try_emplace(info.path);
    if (it->second.openReadWrite(info)) return &it->second;
    devices_.erase(it);
    return nullptr;
}

void KeptHidHandles::keepOnly(const std::set<std::wstring>& visited) {
    std::erase_if(devices_, [&](const auto& entry) { return !visited.count(entry.first); });
}
