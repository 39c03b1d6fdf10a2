// The SteelSeries Arctis Nova Elite base station (1038:2244). A status request
// written to one vendor collection of interface 3 is answered on any of the
// interface's collections, in one of two formats: the full status (01 B0) or
// short level and state reports (07 B7, 07 B5). So every collection of the
// interface is opened at once and read in turn until the answer is complete.
#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/steelseries.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint16_t kSteelSeries = 0x1038;
constexpr uint16_t kNovaElite = 0x2244;
constexpr int32_t kNovaEliteInterface = 3;
constexpr size_t kRequestLength = 64;
constexpr int32_t kWriteTimeoutMs = 500;
constexpr uint32_t kAnswerWindowMs = 1000;
constexpr int32_t kReadMs = 30;
constexpr int32_t kHeadsetOff = 1;
constexpr int32_t kHeadsetCharging = 2;

int rankOf(uint16_t page) {
    if (page == 0xFFC0) return 0;
    return page >= 0xFF00 ? 1 : 2;
}

bool isVendorPage(uint16_t page) {
    return page >= 0xFF00;
}

// Reads every device in passes until the status is complete, the headset is
// known to be off, or the window closes. A device whose read fails rather than
// times out (the base station went away, or the collection has no input
// report) leaves the passes, so such a station ends the wait at once instead
// of spinning until the deadline.
NovaEliteStatus listenForStatus(const std::vector<std::unique_ptr<HidDevice>>& devices) {
    NovaEliteStatus status;
    std::vector<HidDevice*> live;
    for (const auto& device : devices)
        live.push_back(device.get());
    const Deadline deadline = Deadline::after(kAnswerWindowMs);
    while (!live.empty() && !deadline.passed() && !(status.level >= 0 && status.state >= 0)) {
        std::vector<HidDevice*> next;
        for (HidDevice* device : live) {
            const int32_t wait = static_cast<int32_t>(std::min<uint32_t>(kReadMs, deadline.remainingMs()));
            Bytes report;
            if (device->readInput(report, wait) >= 0) {
                applyNovaEliteReport(report, status);
            } else if (device->lastReadFailed()) {
                continue;  // dropped; a read that only timed out stays
            }
            next.push_back(device);
        }
        live = std::move(next);
        if (status.state == kHeadsetOff) break;
    }
    return status;
}

}  // namespace

bool steelSeriesInterfaceOrder(uint16_t pageA, uint16_t pageB) {
    return rankOf(pageA) < rankOf(pageB);
}

void applyNovaEliteReport(const Bytes& r, NovaEliteStatus& status) {
    if (r.size() <= 4) return;
    if (r[0] == 0x01 && r[1] == 0xB0) {
        if (r.size() <= 15) return;
        // Only the level is checked; state and charging are taken as they come.
        if (r[6] <= 100) status.level = r[6];
        status.state = r[14];
        status.charging = r[15] == 2;
    } else if (r[0] == 0x07 && r[1] == 0xB7) {
        if (r[2] > 100) return;
        status.level = r[2];
        status.charging = r[4] == 2;
    } else if (r[0] == 0x07 && r[1] == 0xB5) {
        status.state = r[4];
    }
}

void ScanContext::scanSteelSeriesNovaElite() {
    if (isClaimed(kSteelSeries, kNovaElite)) return;
    std::vector<const HidInterfaceInfo*> chosen;
    for (const HidInterfaceInfo& info : interfaces)
        if (info.vid == kSteelSeries && info.pid == kNovaElite && info.interfaceNumber == kNovaEliteInterface &&
            (info.caps.InputReportByteLength != 0 || info.caps.OutputReportByteLength != 0))
            chosen.push_back(&info);
    std::stable_sort(chosen.begin(), chosen.end(), [](const HidInterfaceInfo* a, const HidInterfaceInfo* b) {
        return steelSeriesInterfaceOrder(a->caps.UsagePage, b->caps.UsagePage);
    });

    // Every handle closes when the list goes out of scope.
    std::vector<std::unique_ptr<HidDevice>> open;
    for (const HidInterfaceInfo* info : chosen) {
        auto device = std::make_unique<HidDevice>();
        if (!device->openReadWrite(*info)) continue;
        device->flush();
        open.push_back(std::move(device));
    }

    Bytes request(kRequestLength, 0);
    request[0] = 0x01;
    request[1] = 0xB0;
    for (const auto& device : open) {
        if (!isVendorPage(device->info.caps.UsagePage) || device->info.caps.OutputReportByteLength == 0) continue;
        if (!device->writeOutput(request, kWriteTimeoutMs)) continue;
        const NovaEliteStatus status = listenForStatus(open);
        if (status.state != kHeadsetOff && status.level >= 0) {
            DeviceReading reading;
            reading.key = L"steelseries:2244";
            reading.name = L"SteelSeries Arctis Nova Elite";
            reading.kind = DeviceKind::Headset;
            reading.connection = L"Base station";
            reading.percent = status.level;
            reading.charging = status.charging || status.state == kHeadsetCharging;
            addReading(reading, kSteelSeries, kNovaElite);
        }
        break;
    }
}
