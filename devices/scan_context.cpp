#include "devices/scan_context.h"

void ScanContext::addReading(const DeviceReading& reading, uint16_t vid, uint16_t pid) {
    readings.push_back(reading);
    if (readings.back().vid == 0) readings.back().vid = vid;
    claimed.insert({vid, pid});
}

void ScanContext::claim(uint16_t vid, uint16_t pid) { claimed.insert({vid, pid}); }

bool ScanContext::isClaimed(uint16_t vid, uint16_t pid) const { return claimed.count({vid, pid}) != 0; }

std::vector<uint32_t> ScanContext::unclaimedProducts(uint16_t vid) const {
    std::set<VidPid> found;
    for (const auto& info : interfaces)
        if (info.vid == vid && !isClaimed(info.vid, info.pid)) found.insert({info.vid, info.pid});
    std::vector<uint32_t> packed;
    for (const auto& pair : found) packed.push_back(pair.packed());
    return packed;
}

DeviceKind ScanContext::kindFromHidUsages(uint16_t vid, uint16_t pid) const {
    bool mouse = false, controller = false, keyboard = false;
    for (const auto& info : interfaces) {
        if (info.vid != vid || info.pid != pid || info.caps.UsagePage != 0x01) continue;
        mouse |= info.caps.Usage == 0x02;
        controller |= info.caps.Usage == 0x04 || info.caps.Usage == 0x05;
        keyboard |= info.caps.Usage == 0x06;
    }
    if (mouse) return DeviceKind::Mouse;
    if (controller) return DeviceKind::Controller;
    if (keyboard) return DeviceKind::Keyboard;
    return DeviceKind::Other;
}
