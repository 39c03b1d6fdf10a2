#pragma once
// The state of one device scan. Drivers run one after another on one context;
// a driver claims the vendor/product pairs it handled, and later drivers skip
// claimed pairs, so the chain order is the order of precedence.
#include "devices/device_reading.h"
#include "devices/hid_device.h"

#include <compare>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct VidPid {
    uint16_t vid = 0;
    uint16_t pid = 0;
    auto operator<=>(const VidPid&) const = default;
    // Packed form for lists of pairs: vid | pid << 16.
    uint32_t packed() const { return uint32_t{vid} | (uint32_t{pid} << 16); }
};

class ScanContext {
public:
    std::vector<HidInterfaceInfo> interfaces;  // present collections minus ignored pairs
    std::set<VidPid> claimed;
    std::set<std::wstring> bluetoothContainers;  // ids of the "bt:" readings of this scan
    std::vector<DeviceReading> readings;

    // Appends a copy (its vid filled in when 0) and claims the pair.
    void addReading(const DeviceReading& reading, uint16_t vid, uint16_t pid);
    void claim(uint16_t vid, uint16_t pid);
    bool isClaimed(uint16_t vid, uint16_t pid) const;
    // Distinct unclaimed pairs of this vendor among interfaces, packed, ascending pid.
    std::vector<uint32_t> unclaimedProducts(uint16_t vid) const;

    // Mouse, else Controller, else Keyboard, else Other, from the Generic
    // Desktop usages of the pair's collections.
    DeviceKind kindFromHidUsages(uint16_t vid, uint16_t pid) const;

    // Drivers, one line each, in chain order with the chain step in a trailing
    // comment (the chain itself: drivers/driver_chain.cpp); each skips claimed pairs.
    void scanDarmosharkMouse();    // 4: Darmoshark M3
    void scanMachenikeL7();        // 36: Machenike L7
    void scanMoreMice();           // 40: the sub-chain of further mice
    void scanHyperXTable();        // 44: HyperX model table
    void scanLogitechHidpp();      // 47: Logitech receivers and devices over HID++
    void scanSteelSeriesNovaElite();  // 49: SteelSeries Arctis Nova Elite base station
    void scanSteelSeriesTable();   // 50: SteelSeries model table
    void scanHeadsetControl();     // 70: HeadsetControl program, every unclaimed pair
    void scanGenericHidBattery();  // 72: the standard HID battery usages
};

// The pairs named in an IgnoreDevices text: hexadecimal "vid:pid" entries
// (optional 0x, cut to 16 bits) separated by any mix of spaces, commas and
// semicolons; text that does not parse is passed over one character at a time.
// Reading stops at the first NUL.
std::vector<VidPid> parseIgnoredDevices(std::wstring_view text);

bool isIgnoredInterface(const std::vector<VidPid>& ignored, const HidInterfaceInfo& info);
