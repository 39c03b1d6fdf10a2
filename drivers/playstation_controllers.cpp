// DualShock 4 and DualSense (Edge) controllers on a cable, over Bluetooth and
// behind Sony's wireless adapter. They stream input reports unasked, so the
// driver only listens; the battery byte's place follows the report id, and
// the id follows the transport. Over Bluetooth a DualShock 4 sends its full
// report (0x11) only once feature report 5 has been read. Identical
// controllers are told apart by the hash of their device path.
#include "drivers/playstation_controllers.h"

#include "devices/path_hash.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr uint16_t kSony = 0x054C;
constexpr uint16_t kDualShock4Adapter = 0x0BA0;
constexpr uint16_t kDualSenseEdge = 0x0DF2;

constexpr uint16_t kPlayStationPids[] = {
    0x05C4,  // DualShock 4
    0x09CC,  // DualShock 4, second revision
    0x0BA0,  // DualShock 4 wireless adapter
    0x0CE6,  // DualSense
    0x0DF2,  // DualSense Edge
};

constexpr CollectionSelector kGamePad = {.usagePage = 0x0001, .usage = 0x0005};
constexpr uint32_t kListenMs = 500;
constexpr size_t kMinReportLength = 10;
constexpr uint8_t kBluetoothModeFeature = 5;
// Input reports longer than this only come over Bluetooth.
constexpr uint16_t kUsbInputLength = 64;

struct BatteryPlace {
    bool dualShock4;
    uint8_t reportId;
    size_t index;
};
constexpr BatteryPlace kBatteryPlaces[] = {
    {true, 0x01, 30},   // DualShock 4, USB report (also the reduced Bluetooth one)
    {true, 0x11, 32},   // DualShock 4, full Bluetooth report
    {false, 0x01, 53},  // DualSense, USB report
    {false, 0x31, 54},  // DualSense, Bluetooth report
};

// The adapter sets this bit of the byte after the battery byte while no
// controller is paired with it.
constexpr size_t kAdapterStatusIndex = 31;
constexpr uint8_t kAdapterNoPad = 0x04;

struct PadBattery {
    int32_t percent = -1;
    bool charging = false;
};

// The battery of one report: nullopt to pass the report over; stop is set
// when the report says there is no controller to read.
std::optional<PadBattery> decodeReport(uint16_t pid, bool bluetooth, const Bytes& report, bool& stop) {
    if (report.size() < kMinReportLength) return std::nullopt;
    const bool dualShock4 = isDualShock4Pid(pid);
    const BatteryPlace* place = nullptr;
    for (const auto& p : kBatteryPlaces)
        if (p.dualShock4 == dualShock4 && p.reportId == report[0]) place = &p;
    if (!place || place->index >= report.size() || (bluetooth && report[0] == 0x01)) return std::nullopt;
    const uint8_t b = report[place->index];
    const int32_t lo = b & 0x0F;

    PadBattery battery;
    if (!dualShock4) {
        const int32_t state = b >> 4;
        battery.percent = state == 2 ? 100 : clampPercent(lo * 10 + 5);
        battery.charging = state == 1 || state == 2;
        return battery;
    }
    if (pid == kDualShock4Adapter) {
        // A battery byte of 0 is a nearly empty controller; only the status
        // bit says none is there.
        if (report.size() <= kAdapterStatusIndex) return std::nullopt;
        if (report[kAdapterStatusIndex] & kAdapterNoPad) {
            stop = true;
            return std::nullopt;
        }
    }
    if (!(b & 0x10)) {
        battery.percent = clampPercent(lo * 10 + 5);
    } else if (lo >= 12) {
        // 12..15 on the cable are error codes (14 voltage or temperature,
        // 15 charging): the level is unknown, not full.
        battery.percent = -1;
    } else {
        battery.percent = lo > 10 ? 100 : clampPercent(lo * 10);
        battery.charging = lo <= 10;
    }
    return battery;
}

const wchar_t* padName(uint16_t pid) {
    if (isDualShock4Pid(pid)) return L"DualShock 4";
    return pid == kDualSenseEdge ? L"DualSense Edge" : L"DualSense";
}

std::optional<DeviceReading> readPad(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    const bool bluetooth = info.caps.InputReportByteLength > kUsbInputLength;
    if (bluetooth) {
        Bytes ignored;
        device.getFeature(kBluetoothModeFeature, ignored);
    }
    std::optional<PadBattery> battery;
    bool stop = false;
    listenForInput(device, Deadline::after(kListenMs), [&](const Bytes& report) {
        battery = decodeReport(info.pid, bluetooth, report, stop);
        return battery.has_value() || stop;
    });
    if (!battery) return std::nullopt;

    DeviceReading r;
    r.key = L"ps:" + formatHex4(info.pid) + L":" + pathHashText(info.path);
    r.name = padName(info.pid);
    r.kind = DeviceKind::Controller;
    r.connection = bluetooth ? L"Bluetooth" : info.pid == kDualShock4Adapter ? L"Wireless adapter" : L"USB cable";
    r.percent = battery->percent;
    r.charging = battery->charging;
    return r;
}

}  // namespace

bool isDualShock4Pid(uint16_t pid) { return pid == 0x05C4 || pid == 0x09CC || pid == kDualShock4Adapter; }

void ScanContext::scanPlayStationControllers() {
    // Every collection, claimed or not: two identical controllers share a pair.
    for (const auto& info : interfaces) {
        if (info.vid != kSony || !matchesCollection(info, kGamePad)) continue;
        if (std::find(std::begin(kPlayStationPids), std::end(kPlayStationPids), info.pid) == std::end(kPlayStationPids))
            continue;
        if (auto reading = readPad(info)) {
            readings.push_back(std::move(*reading));
            claim(kSony, info.pid);
        }
    }
}
