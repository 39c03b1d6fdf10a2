// Audeze Maxwell (3329) on its USB cable or one of its 2.4 GHz dongles, over
// the vendor page 0xFF13 protocol: one request, then three fetches of input
// report 7, each searched for D6 0C 00 00 and a level. A dongle that names
// itself "... Dongle" has no headset behind it and is only claimed. Right
// after a (re)connection the headset reports 0 until it knows its level, so
// a 0 counts as asleep for the first 90 seconds. The first present model is
// read and every Maxwell product id is claimed, so the headset is one reading.
#include "drivers/audeze_maxwell.h"

#include "devices/scan_context.h"
#include "drivers/vendor_page_ff13.h"

#include <cwctype>
#include <map>
#include <optional>

namespace {

constexpr uint16_t kAudeze = 0x3329;
constexpr DWORD kFetchPauseMs = 60;
constexpr int kFetches = 3;
constexpr uint64_t kWakingWindowMs = 90'000;
constexpr int32_t kGraceSeconds = 300;

struct AudezeMaxwellModel {
    uint16_t pid;
    bool dongle;
};

// Cable rows first: a headset on its cable is read there.
constexpr AudezeMaxwellModel kModels[] = {
    {0x4B1A, false},  // Maxwell, USB cable
    {0x4B1E, false},  // Maxwell, USB cable
    {0x4B19, true},   // Maxwell, 2.4 GHz dongle
    {0x4B18, true},   // Maxwell, 2.4 GHz dongle
    {0x4B29, true},   // Maxwell, 2.4 GHz dongle
    {0x4B28, true},   // Maxwell, 2.4 GHz dongle
};

constexpr CollectionSelector kSelector{VendorPageFF13Protocol::kUsagePage, VendorPageFF13Protocol::kUsage,
                                       kAnyField, 1};

std::map<uint16_t, uint64_t>& audezeFirstSeen() {
    static std::map<uint16_t, uint64_t> firstSeen;
    return firstSeen;
}

bool namesItselfDongle(const HidInterfaceInfo& info) {
    std::wstring name = readHidProductString(info);
    for (auto& c : name) c = static_cast<wchar_t>(towlower(c));
    return name.ends_with(L"dongle");
}

// The first D6 0C 00 00 followed by a level of at most 100.
std::optional<int32_t> findLevel(const Bytes& report) {
    for (size_t i = 0; i + 5 <= report.size(); ++i)
        if (report[i] == 0xD6 && report[i + 1] == 0x0C && report[i + 2] == 0 && report[i + 3] == 0 &&
            report[i + 4] <= 100)
            return report[i + 4];
    return std::nullopt;
}

// The level the headset reports, -1 when it cannot be reached or says nothing.
int32_t readLevel(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return -1;
    const Bytes request = VendorPageFF13Protocol::request({0x07, 0x80, 0x05, 0x5A, 0x03, 0x00, 0xD6, 0x0C});
    if (!device.writeOutput(request, kRequestWriteTimeoutMs)) return -1;
    int32_t level = -1;
    for (int pass = 0; pass < kFetches; ++pass) {
        win32().Sleep(kFetchPauseMs);
        Bytes report;
        if (!device.getInputReport(VendorPageFF13Protocol::kAnswerId, report)) continue;
        if (const auto found = findLevel(report)) level = *found;  // the latest answer counts
    }
    return level;
}

}  // namespace

void resetAudezeFirstSeen() { audezeFirstSeen().clear(); }

void ScanContext::scanAudezeMaxwell() {
    auto& firstSeen = audezeFirstSeen();
    for (const AudezeMaxwellModel& model : kModels) {
        if (isClaimed(kAudeze, model.pid)) continue;
        const auto found = findCollections(interfaces, kAudeze, model.pid, kSelector);
        if (found.empty()) {
            firstSeen.erase(model.pid);
            continue;
        }
        if (model.dongle && namesItselfDongle(*found.front())) {
            claim(kAudeze, model.pid);
            firstSeen.erase(model.pid);
            continue;
        }

        const int32_t level = readLevel(*found.front());
        const uint64_t now = win32().GetTickCount64();
        const uint64_t seen = firstSeen.try_emplace(model.pid, now).first->second;

        DeviceReading reading;
        reading.key = L"audeze:maxwell";
        reading.name = L"Audeze Maxwell";
        reading.kind = DeviceKind::Headset;
        reading.connection = model.dongle ? L"2.4 GHz dongle" : L"USB cable";
        reading.graceSeconds = kGraceSeconds;
        if (level < 0 || (level == 0 && now - seen < kWakingWindowMs)) {
            reading.asleep = true;
        } else {
            reading.percent = level;
            reading.charging = !model.dongle;
        }
        addReading(reading, kAudeze, model.pid);
        for (const AudezeMaxwellModel& other : kModels) claim(kAudeze, other.pid);
        return;
    }
}
