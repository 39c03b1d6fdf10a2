// Fallback for devices without a driver of their own: the standard HID battery
// usages, Battery Strength (Generic Device Controls) and Absolute State Of
// Charge (Battery System), read through hid.dll's report parser from a feature
// report, else an input report. Tablets, power-device collections and
// Bluetooth devices the Bluetooth source already reported are left alone.
#include "devices/device_properties.h"
#include "devices/handles.h"
#include "devices/scan_context.h"
#include "devices/win32_api.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <set>

namespace {

constexpr USAGE kDigitizerPage = 0x0D;
constexpr USAGE kPowerDevicePage = 0x84;
constexpr USAGE kBatterySystemPage = 0x85;
constexpr uint16_t kAppleVid = 0x05AC;

struct BatteryUsage {
    USAGE page;
    USAGE usage;
};
constexpr BatteryUsage kBatteryUsages[] = {
    {0x06, 0x20},  // Generic Device Controls: Battery Strength
    {0x85, 0x65},  // Battery System: Absolute State Of Charge
};

// A range capability counts by its first usage only (NotRange.Usage shares
// its place with Range.UsageMin).
bool isBatteryUsage(const HIDP_VALUE_CAPS& cap) {
    return std::any_of(std::begin(kBatteryUsages), std::end(kBatteryUsages), [&cap](const BatteryUsage& u) {
        return u.page == cap.UsagePage && u.usage == cap.NotRange.Usage;
    });
}

// The level a raw value stands for, -1 when it cannot be one.
int32_t levelFromRaw(uint16_t vid, ULONG raw, LONG logicalMin, LONG logicalMax) {
    // Apple devices report the percentage itself, whatever range they declare.
    if (vid == kAppleVid && raw <= 100) return static_cast<int32_t>(raw);
    if (logicalMax > logicalMin) {
        // In 64 bits: a garbage raw value from the device must not overflow.
        const int64_t scaled = (int64_t{raw} - logicalMin) * 100 / (int64_t{logicalMax} - logicalMin);
        return static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, 100));
    }
    return raw <= 100 ? static_cast<int32_t>(raw) : -1;
}

// The first battery value the collection gives, feature reports first.
int32_t readBatteryLevel(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openNoAccess(info)) return -1;
    PreparsedData preparsed;
    if (!preparsed.load(device.handle)) return -1;
    for (const HIDP_REPORT_TYPE type : {HidP_Feature, HidP_Input}) {
        const bool feature = type == HidP_Feature;
        const USHORT count = feature ? info.caps.NumberFeatureValueCaps : info.caps.NumberInputValueCaps;
        const USHORT length = feature ? info.caps.FeatureReportByteLength : info.caps.InputReportByteLength;
        if (count == 0 || length == 0) continue;
        std::vector<HIDP_VALUE_CAPS> caps(count);
        USHORT returned = count;
        if (win32().HidP_GetValueCaps(type, caps.data(), &returned, preparsed.get()) != HIDP_STATUS_SUCCESS) continue;
        for (USHORT i = 0; i < std::min(returned, count); ++i) {
            const HIDP_VALUE_CAPS& cap = caps[i];
            if (!isBatteryUsage(cap)) continue;
            Bytes report;
            if (!(feature ? device.getFeature(cap.ReportID, report) : device.getInputReport(cap.ReportID, report)))
                continue;
            ULONG raw = 0;
            if (win32().HidP_GetUsageValue(type, cap.UsagePage, cap.LinkCollection, cap.NotRange.Usage, &raw,
                                           preparsed.get(), reinterpret_cast<PCHAR>(report.data()),
                                           length) != HIDP_STATUS_SUCCESS)
                continue;
            const int32_t level = levelFromRaw(info.vid, raw, cap.LogicalMin, cap.LogicalMax);
            if (level >= 0) return level;
        }
    }
    return -1;
}

}  // namespace

void ScanContext::scanGenericHidBattery() {
    // A tablet's pen reports its own battery, not the tablet's.
    std::set<VidPid> digitizers;
    for (const auto& info : interfaces)
        if (info.caps.UsagePage == kDigitizerPage) digitizers.insert({info.vid, info.pid});

    for (const auto& info : interfaces) {
        if (isClaimed(info.vid, info.pid) || info.caps.UsagePage == kPowerDevicePage ||
            info.caps.UsagePage == kBatterySystemPage || digitizers.count({info.vid, info.pid}))
            continue;
        if (info.caps.NumberFeatureValueCaps == 0 && info.caps.NumberInputValueCaps == 0) continue;
        if (!bluetoothContainers.empty() && bluetoothContainers.count(readContainerId(info))) continue;

        const int32_t level = readBatteryLevel(info);
        if (level < 0) continue;
        DeviceReading reading;
        reading.key = L"hid:" + formatHex4(info.vid) + L":" + formatHex4(info.pid);
        reading.name = readHidProductString(info);
        if (reading.name.empty()) reading.name = L"Wireless device";
        reading.connection = L"HID";
        reading.kind = kindFromHidUsages(info.vid, info.pid);
        if (reading.kind == DeviceKind::Other) reading.kind = kindFromName(reading.name);
        reading.percent = level;
        addReading(reading, info.vid, info.pid);
    }
}
