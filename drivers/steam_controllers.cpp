// Valve's Steam controllers on a cable, over Bluetooth and behind their
// wireless adapters. Their vendor collections stream state reports unasked;
// one kind of them carries the battery. Each collection (an adapter has one
// per slot) is listened to on its own, for its own window: a controller that
// streams fast is read before its handle's queue can drop the battery frame.
// An adapter slot with no controller sends nothing at all, which the newer
// adapter (0x1304) lets the driver notice after its first read; the others
// hold the scan for the whole window, once per slot.
#include "devices/display_name.h"
#include "devices/path_hash.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr uint16_t kValve = 0x28DE;
constexpr uint16_t kOriginalAdapter = 0x1142;
constexpr uint16_t kWaitModeAdapter = 0x1304;

struct SteamModel {
    uint16_t pid;
    const wchar_t* connection;
    bool fixedName;  // the product string names the adapter, not the controller
};
constexpr SteamModel kSteamModels[] = {
    {0x1142, L"Wireless adapter", true},   // Steam Controller wireless adapter
    {0x1305, L"Wireless adapter", true},   // Steam controller wireless adapter, newer
    {0x1304, L"Wireless adapter", true},   // Steam controller wireless adapter, wait mode
    {0x1302, L"USB cable", false},         // Steam controller on its cable
    {0x1303, L"Bluetooth", false},         // Steam controller over Bluetooth
};

constexpr CollectionSelector kVendor = {.usagePage = 0xFF00, .inputLength = 15};
constexpr CollectionSelector kWaitModeVendor = {.usagePage = 0xFF00, .usage = 0x0001, .inputLength = 15};
constexpr uint32_t kListenMs = 5000;
constexpr int32_t kWaitModeReadMs = 250;
constexpr int32_t kReadMs = 100;
constexpr size_t kMinReportLength = 15;
constexpr uint8_t kOriginalFrame[] = {0x01, 0x00, 0x04, 0x0B};
constexpr uint8_t kStatusReport = 0x43;

struct SteamBattery {
    int32_t level;
    bool charging;
};

std::optional<SteamBattery> decodeReport(uint16_t pid, const Bytes& report) {
    if (report.size() < kMinReportLength) return std::nullopt;
    if (pid == kOriginalAdapter) {
        if (!std::equal(std::begin(kOriginalFrame), std::end(kOriginalFrame), report.begin()) || report[14] > 100)
            return std::nullopt;
        return SteamBattery{report[14], false};
    }
    if (report[0] != kStatusReport || report[2] > 100) return std::nullopt;
    return SteamBattery{report[2], report[1] == 2};
}

std::optional<SteamBattery> listen(HidDevice& device, uint16_t pid) {
    const Deadline deadline = Deadline::after(kListenMs);
    if (pid == kWaitModeAdapter) {
        // Its empty slots stay silent: a first read that brings nothing, by
        // its time-out or by failing, ends the slot.
        Bytes report;
        int32_t got = 0;
        do {
            got = device.readInput(report, static_cast<int32_t>(std::min<uint32_t>(kWaitModeReadMs, deadline.remainingMs())));
        } while (got == 0 && !deadline.passed());
        if (got < 0) return std::nullopt;
        if (auto battery = decodeReport(pid, report)) return battery;
    }
    std::optional<SteamBattery> battery;
    listenForInput(
        device, deadline,
        [&](const Bytes& report) {
            battery = decodeReport(pid, report);
            return battery.has_value();
        },
        kReadMs);
    return battery;
}

std::optional<SteamBattery> readSlot(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    return listen(device, info.pid);
}

DeviceReading steamReading(const HidInterfaceInfo& info, const SteamModel& model, const SteamBattery& battery) {
    DeviceReading r;
    r.key = L"steam:" + formatHex4(info.pid) + L":" + pathHashText(info.path);
    r.name = model.fixedName ? L"Steam Controller" : cleanDisplayName(readHidProductString(info), L"Steam Controller");
    r.kind = DeviceKind::Controller;
    r.connection = model.connection;
    r.percent = battery.level;
    r.charging = battery.charging;
    return r;
}

}  // namespace

void ScanContext::scanSteamControllers() {
    // Every collection, claimed or not: each adapter slot is a controller.
    for (const auto& info : interfaces) {
        if (info.vid != kValve) continue;
        const auto model = std::find_if(std::begin(kSteamModels), std::end(kSteamModels),
                                        [&](const SteamModel& m) { return m.pid == info.pid; });
        if (model == std::end(kSteamModels)) continue;
        if (!matchesCollection(info, info.pid == kWaitModeAdapter ? kWaitModeVendor : kVendor)) continue;
        if (const auto battery = readSlot(info)) addReading(steamReading(info, *model, *battery), kValve, info.pid);
    }
}
