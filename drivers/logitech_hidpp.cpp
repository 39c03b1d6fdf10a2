// Logitech receivers (Unifying, Lightspeed, Bolt; up to six devices each) and
// Logitech mice, keyboards and headsets on a cable or Bluetooth, over HID++.
// HID++ 2.0 devices give their name, type, battery (the first of four battery
// features that answers) and a unit id that keeps one key on every link;
// HID++ 1.0 devices give their battery through two registers. Every slot that
// does not answer its ping costs the receiver one 400 ms time-out, so empty
// slots are cheap only because receivers reject them at once; a slot that
// answers is read on time of its own.
#include "devices/device_properties.h"
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/hidpp_protocol.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kLogitech = 0x046D;
// A receiver whose HID++ collections sit on page 0xFF43 and that carries
// exactly one device, at index 1.
constexpr uint16_t kSingleSlotReceiver = 0xC54F;

constexpr uint32_t kPingTimeoutMs = 400;
constexpr uint8_t kReceiverSlots = 6;
constexpr uint8_t kRootFeature = 0x00;
constexpr uint8_t kPingFunction = (1 << 4) | kHidppSoftwareId;
constexpr uint8_t kPingParams[] = {0x00, 0x00, 0x5A};
constexpr uint8_t kHidpp10Ping = 0x01;  // error code of a HID++ 1.0 device to the 2.0 ping

constexpr wchar_t kDefaultName[] = L"Logitech wireless device";

constexpr uint16_t kFeatureDeviceInfo = 0x0003;
constexpr uint16_t kFeatureNameAndType = 0x0005;

// --- Collections ---------------------------------------------------------------

struct CollectionRole {
    bool isLong;
    uint16_t outputLength;
    uint16_t usagePage;
    uint16_t usage;
    bool singleSlotReceiverOnly;
};

constexpr CollectionRole kCollectionRoles[] = {
    {false, 7, 0xFF00, 0x0001, false},
    {false, 7, 0xFF43, 0x0301, true},
    {true, 20, 0xFF00, 0x0002, false},
    {true, 20, 0xFF43, 0x0202, false},  // Bluetooth LE devices and headsets
    {true, 20, 0xFF43, 0x0302, true},
};

// The role of a collection: 0 none, 1 short, 2 long.
int roleOf(const HidInterfaceInfo& info) {
    for (const auto& role : kCollectionRoles)
        if (info.caps.OutputReportByteLength == role.outputLength && info.caps.UsagePage == role.usagePage &&
            info.caps.Usage == role.usage && (!role.singleSlotReceiverOnly || info.pid == kSingleSlotReceiver))
            return role.isLong ? 2 : 1;
    return 0;
}

struct DeviceGroup {
    std::wstring key;
    std::vector<const HidInterfaceInfo*> shorts;
    std::vector<const HidInterfaceInfo*> longs;
};

// Groups numbered in order of first appearance, short collections first.
std::vector<DeviceGroup> collectGroups(const std::vector<HidInterfaceInfo>& interfaces, uint16_t pid) {
    std::vector<DeviceGroup> groups;
    for (int wanted : {1, 2}) {
        for (const auto& info : interfaces) {
            if (info.vid != kLogitech || info.pid != pid || roleOf(info) != wanted) continue;
            const std::wstring key = makeHidGroupKey(info.path);
            auto it = std::find_if(groups.begin(), groups.end(), [&](const DeviceGroup& g) { return g.key == key; });
            if (it == groups.end()) it = groups.insert(groups.end(), DeviceGroup{key, {}, {}});
            (wanted == 1 ? it->shorts : it->longs).push_back(&info);
        }
    }
    return groups;
}

// --- Tables --------------------------------------------------------------------

// HID++ 2.0 device type (feature 0x0005 function 2) to kind; later types are Other.
constexpr DeviceKind kKindOfDeviceType[] = {
    DeviceKind::Keyboard,    // 0 keyboard
    DeviceKind::Other,       // 1 remote control
    DeviceKind::Keyboard,    // 2 numpad
    DeviceKind::Mouse,       // 3 mouse
    DeviceKind::Mouse,       // 4 touchpad
    DeviceKind::Mouse,       // 5 trackball
    DeviceKind::Other,       // 6 presenter
    DeviceKind::Other,       // 7 receiver
    DeviceKind::Headset,     // 8 headset
    DeviceKind::Other,       // 9 webcam
    DeviceKind::Other,       // 10 steering wheel
    DeviceKind::Controller,  // 11 joystick
    DeviceKind::Controller,  // 12 gamepad
};

// Battery curves: millivolts descending to percent.
struct VoltageCurve {
    const int32_t* millivolts;
    const int32_t* percent;
    int32_t count;
};

template <size_t N>
constexpr VoltageCurve curve(const int32_t (&millivolts)[N], const int32_t (&percent)[N]) {
    return {millivolts, percent, static_cast<int32_t>(N)};
}

constexpr int32_t kVoltageMv[] = {4186, 4067, 3989, 3922, 3859, 3811, 3778, 3751, 3717, 3671, 3646, 3579, 3500};
constexpr int32_t kVoltagePct[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 5, 2, 0};
constexpr int32_t kAdcAMv[] = {4100, 3850, 3780, 3730, 3650, 3300};
constexpr int32_t kAdcBMv[] = {4200, 3850, 3790, 3750, 3680, 3330};
constexpr int32_t kAdcCMv[] = {4100, 3950, 3850, 3750, 3650, 3500, 3300, 3150};
constexpr int32_t kAdcCPct[] = {100, 80, 60, 40, 20, 10, 5, 0};
constexpr int32_t kAdcDMv[] = {4150, 3830, 3780, 3740, 3670, 3320};
constexpr int32_t kAdcEMv[] = {4175, 3817, 3766, 3730, 3664, 3310};
constexpr int32_t kAdcPct[] = {100, 50, 30, 20, 5, 0};

// Feature 0x1001, every device.
constexpr VoltageCurve kBatteryVoltageCurve = curve(kVoltageMv, kVoltagePct);
// Feature 0x1F20: the headsets' cells differ, so the curve follows the pid
// (a headset's dongle pid when it is on its dongle).
constexpr VoltageCurve kAdcDefaultCurve = curve(kAdcAMv, kAdcPct);
struct AdcCurveRow {
    uint16_t pid;
    VoltageCurve curve;
};
constexpr AdcCurveRow kAdcCurves[] = {
    {0x0A66, curve(kAdcBMv, kAdcPct)},
    {0x0A5B, curve(kAdcCMv, kAdcCPct)}, {0x0A5C, curve(kAdcCMv, kAdcCPct)}, {0x0A87, curve(kAdcCMv, kAdcCPct)},
    {0x0A89, curve(kAdcCMv, kAdcCPct)}, {0x0AB5, curve(kAdcCMv, kAdcCPct)}, {0x0AFE, curve(kAdcCMv, kAdcCPct)},
    {0x0AA7, curve(kAdcDMv, kAdcPct)},  {0x0AAA, curve(kAdcDMv, kAdcPct)},  {0x0ABA, curve(kAdcDMv, kAdcPct)},
    {0x0AFB, curve(kAdcDMv, kAdcPct)},
    {0x0AC4, curve(kAdcEMv, kAdcPct)},
};

// HID++ 1.0 register 0x07 level 1..7 to percent.
constexpr int32_t kRegisterLevelPercent[] = {0, 5, 10, 20, 35, 50, 75, 100};

// --- Decoding ------------------------------------------------------------------

struct Battery {
    int32_t percent = -1;
    bool charging = false;
    int32_t millivolts = 0;
    const wchar_t* status = L"";
};

using BatteryDecoder = Battery (*)(const Bytes& data, uint16_t pid);

int32_t millivoltsOf(const Bytes& data) { return data[0] << 8 | data[1]; }

int32_t percentOn(const VoltageCurve& c, int32_t millivolts) {
    return interpolateCurve(millivolts, c.millivolts, c.percent, c.count);
}

// 0x1004 function 1: state of charge, level flags, charging status.
Battery decodeUnifiedBattery(const Bytes& data, uint16_t) {
    Battery b;
    const uint8_t flags = data[1];
    if (data[0] >= 1 && data[0] <= 100) {
        b.percent = data[0];
    } else if (flags != 0) {
        // Devices without a fuel gauge report only a coarse level.
        if (flags & 0x08) b = {100, false, 0, L"Full"};
        else if (flags & 0x04) b = {60, false, 0, L"Good"};
        else if (flags & 0x02) b = {20, false, 0, L"Low"};
        else b = {5, false, 0, L"Critical"};
    }
    b.charging = data[2] >= 1 && data[2] <= 3;
    return b;
}

// 0x1000 function 0: discharge level, next level, charging status.
Battery decodeBatteryStatus(const Bytes& data, uint16_t) {
    Battery b;
    const uint8_t status = data[2];
    b.charging = status >= 1 && status <= 4;
    if (data[0] > 100) return b;
    if (data[0] == 0 && status == 3) b.percent = 100;  // charge complete
    // While charging, a level of 0 means the device does not know it.
    else if (data[0] == 0 && b.charging) b.percent = -1;
    else b.percent = data[0];
    return b;
}

// 0x1001 function 0: millivolts and flags. The voltage also goes into the
// reading's millivolts.
Battery decodeBatteryVoltage(const Bytes& data, uint16_t) {
    Battery b;
    b.millivolts = millivoltsOf(data);
    b.charging = (data[2] & 0x80) != 0;
    if (b.millivolts != 0) b.percent = percentOn(kBatteryVoltageCurve, b.millivolts);
    return b;
}

// 0x1F20 function 0: millivolts and status. Bit 0 of the status says a
// battery is connected; without it the voltage is not a measurement.
Battery decodeAdcMeasurement(const Bytes& data, uint16_t pid) {
    Battery b;
    b.charging = data[2] == 3;
    if (!(data[2] & 0x01)) return b;
    b.millivolts = millivoltsOf(data);
    if (b.millivolts == 0) return b;
    VoltageCurve c = kAdcDefaultCurve;
    for (const auto& row : kAdcCurves)
        if (row.pid == pid) c = row.curve;
    b.percent = percentOn(c, b.millivolts);
    return b;
}

struct BatteryFeature {
    uint16_t featureId;
    uint8_t function;
    BatteryDecoder decode;
};

// In order of preference: the first present one that answers is used.
constexpr BatteryFeature kBatteryFeatures[] = {
    {0x1004, 1, decodeUnifiedBattery},
    {0x1000, 0, decodeBatteryStatus},
    {0x1001, 0, decodeBatteryVoltage},
    {0x1F20, 0, decodeAdcMeasurement},
};

// HID++ 1.0 register 0x0D: percent, then the charge state in the top two
// bits of byte 2 (0 discharging, 1 charging, 2 full, 3 error).
std::optional<Battery> decodeMileageRegister(const Bytes& data) {
    if (data.size() <= 2 || data[0] < 1 || data[0] > 100) return std::nullopt;
    Battery b;
    b.percent = data[0];
    b.charging = (data[2] >> 6) == 1;
    return b;
}

bool isChargingStatus10(uint8_t status) { return status >= 0x21 && status <= 0x26; }

// HID++ 1.0 register 0x07: a level 1..7 and a charging status.
std::optional<Battery> decodeLevelRegister(const Bytes& data) {
    if (data.size() <= 1 || data[0] == 0) return std::nullopt;
    const int level = data[0] > 7 ? 7 : data[0];
    Battery b;
    b.percent = kRegisterLevelPercent[level];
    b.status = level > 6 ? L"Full" : level > 4 ? L"Good" : level > 2 ? L"Low" : L"Critical";
    b.charging = isChargingStatus10(data[1]);
    return b;
}

// 0x0003 function 0: the unit id in bytes 1..4, as eight hex digits. All
// zeros or all ones mean the device has none; some headsets all send ones.
std::wstring decodeUnitId(const Bytes& data) {
    if (data.size() <= 4) return {};
    const bool zeros = !data[1] && !data[2] && !data[3] && !data[4];
    const bool ones = data[1] == 0xFF && data[2] == 0xFF && data[3] == 0xFF && data[4] == 0xFF;
    if (zeros || ones) return {};
    return formatHex4(static_cast<uint16_t>(data[1] << 8 | data[2])) +
           formatHex4(static_cast<uint16_t>(data[3] << 8 | data[4]));
}

// Gaming and MX names carry their own brand; the others get ours in front.
std::wstring brandedName(const std::wstring& name) {
    for (const wchar_t* lead : {L"Logitech", L"G ", L"MX"})
        if (name.starts_with(lead)) return name;
    return L"Logitech " + name;
}

bool answersAsHidpp20(HidppResult result, const Bytes& data) {
    return result == HidppResult::Reply && data.size() > 2 && data[0] > 1;
}

// --- Device exchanges ------------------------------------------------------------

HidppResult ping(HidppDevicePair& pair, uint8_t index, Bytes& data, uint8_t& error) {
    return hidppTransact(pair, index, kRootFeature, kPingFunction, kPingParams, data, error, false, kPingTimeoutMs);
}

// The name of feature 0x0005, taken byte per character; "" when unknown.
std::wstring readName(HidppDevicePair& pair, uint8_t index, uint8_t feature) {
    Bytes data;
    if (!hidppCall(pair, index, feature, 0, {}, data) || data.empty()) return {};
    const size_t count = data[0];
    std::wstring name;
    // Every call adds a character or ends the loop, so a name of at most 255
    // characters bounds it.
    while (name.size() < count) {
        const uint8_t offset = static_cast<uint8_t>(name.size());
        if (!hidppCall(pair, index, feature, 1, std::span(&offset, 1), data) || data.empty()) break;
        const size_t before = name.size();
        for (uint8_t c : data) {
            if (c == 0 || name.size() == count) break;
            name += static_cast<wchar_t>(c);
        }
        if (name.size() == before) break;
    }
    return name;
}

std::optional<Battery> readBatteryFeature(HidppDevicePair& pair, uint8_t index, uint16_t pid) {
    for (const auto& feature : kBatteryFeatures) {
        const uint8_t at = hidppGetFeatureIndex(pair, index, feature.featureId);
        Bytes data;
        if (at != 0 && hidppCall(pair, index, at, feature.function, {}, data) && data.size() > 2)
            return feature.decode(data, pid);
    }
    return std::nullopt;
}

std::wstring readUnitId(HidppDevicePair& pair, uint8_t index) {
    // Without the feature the call would reach the root feature, whose
    // answer is no unit id.
    const uint8_t at = hidppGetFeatureIndex(pair, index, kFeatureDeviceInfo);
    Bytes data;
    if (at == 0 || !hidppCall(pair, index, at, 0, {}, data)) return {};
    return decodeUnitId(data);
}

std::optional<Battery> readBatteryRegisters(HidppDevicePair& pair, uint8_t index) {
    for (uint8_t reg : {0x0D, 0x07}) {
        Bytes data;
        uint8_t error = 0;
        if (hidppTransact(pair, index, kHidppReadRegister, reg, {}, data, error, true, kHidppCallTimeoutMs) !=
            HidppResult::Reply)
            continue;
        if (auto b = reg == 0x0D ? decodeMileageRegister(data) : decodeLevelRegister(data)) return b;
    }
    return std::nullopt;
}

// What every device index of one group shares.
struct GroupFacts {
    uint16_t pid;
    std::wstring suffix;   // "", "#2", "#3" ...
    std::wstring product;
    bool headsetPage;      // the first long collection is on page 0xFF43
};

std::optional<DeviceReading> readDevice(HidppDevicePair& pair, uint8_t index, const GroupFacts& group) {
    const bool direct = index == kHidppDirectIndex;
    DeviceReading r;
    r.key = L"logi:" + formatHex4(group.pid) + group.suffix + L":" + std::to_wstring(index);
    r.name = direct ? cleanDisplayName(group.product, kDefaultName) : std::wstring(kDefaultName);
    r.connection = direct ? L"USB / Bluetooth" : L"Logitech receiver";
    r.graceSeconds = direct ? 0 : 1800;
    r.kind = group.pid == kSingleSlotReceiver ? DeviceKind::Mouse : kindFromName(r.name);

    Bytes data;
    uint8_t error = 0;
    const HidppResult answer = ping(pair, index, data, error);
    const bool hidpp10 = answer == HidppResult::Error && error == kHidpp10Ping;
    std::optional<Battery> battery;
    if (answersAsHidpp20(answer, data)) {
        if (const uint8_t at = hidppGetFeatureIndex(pair, index, kFeatureNameAndType)) {
            if (std::wstring name = cleanDisplayName(readName(pair, index, at)); !name.empty())
                r.name = brandedName(name);
            if (hidppCall(pair, index, at, 2, {}, data) && !data.empty())
                r.kind = data[0] < std::size(kKindOfDeviceType) ? kKindOfDeviceType[data[0]] : DeviceKind::Other;
        }
        battery = readBatteryFeature(pair, index, group.pid);
        if (!battery) return std::nullopt;
        if (std::wstring unit = readUnitId(pair, index); !unit.empty()) {
            r.key = L"logi:unit:" + unit;
            if (direct) r.graceSeconds = 60;
        }
        if (r.kind == DeviceKind::Other && group.headsetPage) r.kind = DeviceKind::Headset;
    } else if (hidpp10) {
        battery = readBatteryRegisters(pair, index);
    }
    if (!battery) return std::nullopt;

    if (r.kind == DeviceKind::Other) r.kind = kindFromName(r.name);
    r.percent = battery->percent;
    r.charging = battery->charging;
    r.millivolts = battery->millivolts;
    r.status = battery->status;
    return r;
}

std::vector<uint8_t> deviceIndexes(HidppDevicePair& pair, uint16_t pid, const std::wstring& path,
                                   const std::wstring& product) {
    std::vector<uint8_t> slots(kReceiverSlots);
    std::iota(slots.begin(), slots.end(), uint8_t{1});
    if (pid == kSingleSlotReceiver) return {1};
    std::wstring lower(path);
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    if (lower.find(L"{00001812-") != std::wstring::npos || lower.find(L"{00001124-") != std::wstring::npos)
        return {kHidppDirectIndex};
    if (product.find(L"Receiver") != std::wstring::npos) return slots;
    Bytes data;
    uint8_t error = 0;
    if (answersAsHidpp20(ping(pair, kHidppDirectIndex, data, error), data)) return {kHidppDirectIndex};
    return slots;
}

}  // namespace

void ScanContext::scanLogitechHidpp() {
    for (uint32_t packed : unclaimedProducts(kLogitech)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        const std::vector<DeviceGroup> groups = collectGroups(interfaces, pid);
        bool reportedAny = false;
        for (size_t number = 0; number < groups.size(); ++number) {
            const DeviceGroup& group = groups[number];
            HidppDevicePair pair;
            if (!group.shorts.empty()) pair.shortOpen = pair.shortDevice.openReadWrite(*group.shorts.front());
            if (!group.longs.empty()) pair.longOpen = pair.longDevice.openReadWrite(*group.longs.front());
            if (!pair.shortOpen && !pair.longOpen) continue;

            const HidInterfaceInfo& first = group.longs.empty() ? *group.shorts.front() : *group.longs.front();
            GroupFacts facts{pid, number == 0 ? L"" : L"#" + std::to_wstring(number + 1), readHidProductString(first),
                             !group.longs.empty() && group.longs.front()->caps.UsagePage == 0xFF43};
            for (uint8_t index : deviceIndexes(pair, pid, first.path, facts.product)) {
                if (auto reading = readDevice(pair, index, facts)) {
                    readings.push_back(std::move(*reading));
                    reportedAny = true;
                }
            }
        }
        if (reportedAny) claim(kLogitech, pid);
    }
}
