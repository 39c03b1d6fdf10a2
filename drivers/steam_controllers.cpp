// Valve's Steam controllers on a cable, over Bluetooth and behind their
// wireless adapters. Their vendor collections stream state reports unasked;
// one kind of them carries the battery. An adapter slot with no controller
// sends nothing at all, which the newer adapter (0x1304) lets the driver
// notice at once; the others hold the scan for the whole listening window,
// once per device: all slots of an adapter are listened to together.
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

// One open collection of a Steam device: an adapter has one per slot.
struct SteamSlot {
    const HidInterfaceInfo* info;
    HidDevice device;
    std::optional<SteamBattery> battery;
};

// The wait-mode adapter's empty slots stay silent: a first read that brings
// nothing closes the slot. True when the slot is still worth listening to.
bool firstWaitModeRead(SteamSlot& slot, const Deadline& deadline) {
    Bytes report;
    int32_t got = 0;
    while (got == 0 && !deadline.passed())
        got = slot.device.readInput(report, static_cast<int32_t>(std::min<uint32_t>(kWaitModeReadMs, deadline.remainingMs())));
    if (got < 0 || deadline.passed()) {
        slot.device.close();
        return false;
    }
    slot.battery = decodeReport(slot.info->pid, report);
    if (slot.battery) slot.device.close();
    return !slot.battery;
}

// Every collection of one model is listened to within one window, not one
// after another: each still hears all it would alone, and an adapter costs
// the window once however many of its slots are silent.
void listenTogether(std::vector<SteamSlot>& slots, uint16_t pid) {
    const Deadline deadline = Deadline::after(kListenMs);
    std::vector<HidDevice*> listening;
    for (SteamSlot& slot : slots)
        if (pid != kWaitModeAdapter || firstWaitModeRead(slot, deadline)) listening.push_back(&slot.device);
    size_t waiting = 0;
    for (const SteamSlot& slot : slots) waiting += slot.device.isOpen() ? 1 : 0;
    if (waiting == 0) return;
    listenForInput(listening, deadline, [&](HidDevice& from, const Bytes& report) {
        for (SteamSlot& slot : slots) {
            if (&slot.device != &from) continue;
            if (!(slot.battery = decodeReport(pid, report))) return false;
            // A closed slot is passed over by the listener.
            slot.device.close();
            return --waiting == 0;
        }
        return false;
    });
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
    for (const SteamModel& model : kSteamModels) {
        std::vector<SteamSlot> slots;
        for (const auto& info : interfaces) {
            if (info.vid != kValve || info.pid != model.pid) continue;
            if (!matchesCollection(info, info.pid == kWaitModeAdapter ? kWaitModeVendor : kVendor)) continue;
            SteamSlot slot{&info, HidDevice(), std::nullopt};
            if (slot.device.openReadWrite(info)) slots.push_back(std::move(slot));
        }
        if (slots.empty()) continue;
        listenTogether(slots, model.pid);
        for (const SteamSlot& slot : slots)
            if (slot.battery) addReading(steamReading(*slot.info, model, *slot.battery), kValve, model.pid);
    }
}
