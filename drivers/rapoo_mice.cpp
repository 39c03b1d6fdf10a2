// Rapoo VT mice (VID 0x24AE) on their cable and their receiver. The mouse
// sends a status report of its own from time to time on a vendor collection:
// the long format (id 07, with the connection and, in newer firmware, the
// mouse's own pid) or, on the VT3 Pro and VT1 Pro Max, the short one (BB B0).
// Kept handles queue reports between scans, so a scan usually only drains
// them; a silent mouse costs one 5 s wait. Cable and receiver of one mouse
// share a key and merge into one reading.
#include "drivers/rapoo_mice.h"

#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr uint16_t kRapoo = 0x24AE;

struct RapooModelRow {
    uint16_t cablePid;
    uint16_t receiverPid;
    const wchar_t* name;
};

constexpr RapooModelRow RapooModelTable[] = {
    {0x4610, 0x1410, L"Rapoo VT0"},              // VT0
    {0x4620, 0x1420, L"Rapoo VT0 Max"},          // VT0 Max
    {0x4615, 0x1415, L"Rapoo VT1"},              // VT1
    {0x4644, 0x1444, L"Rapoo VT1 Max"},          // VT1 Max
    {0x4622, 0x1422, L"Rapoo VT2"},              // VT2
    {0x4623, 0x1423, L"Rapoo VT2 Max"},          // VT2 Max
    {0x4612, 0x1412, L"Rapoo VT3"},              // VT3
    {0x4617, 0x1417, L"Rapoo VT3 Max (Gen 2)"},  // VT3 Max (Gen 2)
    {0x4B06, 0x1B06, L"Rapoo VT3 Max V2"},       // VT3 Max V2
    {0x4611, 0x1411, L"Rapoo VT3S"},             // VT3S
    {0x4621, 0x1421, L"Rapoo VT3S Max"},         // VT3S Max
    {0x4613, 0x1413, L"Rapoo VT7"},              // VT7
    {0x4616, 0x1416, L"Rapoo VT7 Max"},          // VT7 Max
    {0x4614, 0x1414, L"Rapoo VT9 (Gen 2)"},      // VT9 (Gen 2)
    {0x4618, 0x1418, L"Rapoo VT9 Max"},          // VT9 Max
    {0x4415, 0x1215, L"Rapoo VT3 Pro"},          // VT3 Pro
    {0x4433, 0x1233, L"Rapoo VT1 Pro Max"},      // VT1 Pro Max
};

// The models whose status collection sends the short format.
constexpr uint16_t kShortFormatPids[] = {0x1215, 0x1233, 0x4415, 0x4433};

constexpr uint16_t kStatusPage = 0xFF00, kStatusUsage = 0x0002;
constexpr uint16_t kShortLength = 7;
constexpr uint16_t kLongLengths[] = {16, 19};

constexpr uint8_t kLongId = 0x07;
constexpr uint8_t kOnBattery = 1, kCharging = 2;
constexpr uint8_t kNoLevelWhileCharging = 127;  // short format only

constexpr int kDrainReads = 64;
constexpr int32_t kDrainReadMs = 30;
constexpr uint64_t kWaitMs = 5000;

bool isStatusCollection(const HidInterfaceInfo& info, uint16_t pid) {
    if (info.vid != kRapoo || info.pid != pid || info.caps.UsagePage != kStatusPage ||
        info.caps.Usage != kStatusUsage)
        return false;
    const uint16_t length = info.caps.InputReportByteLength;
    if (length == kShortLength) return std::ranges::count(kShortFormatPids, pid) != 0;
    return std::ranges::count(kLongLengths, length) != 0;
}

const RapooModelRow* findModel(uint16_t pid) {
    for (const auto& row : RapooModelTable)
        if (row.cablePid == pid || row.receiverPid == pid) return &row;
    return nullptr;
}

// Drains what a kept handle queued since the last scan; the last report that
// parses stands.
bool drainQueued(HidDevice& device, RapooStatus& status, bool shortFormat) {
    bool any = false;
    for (int i = 0; i < kDrainReads; ++i) {
        Bytes report;
        if (device.readInput(report, kDrainReadMs) < 0) break;
        any = parseRapooReport(report.data(), report.size(), status, shortFormat) || any;
    }
    return any;
}

const wchar_t* connectionOf(const RapooStatus& status, const RapooModelRow* row, uint16_t pid) {
    switch (status.connectionMode) {
        case 3: return L"USB cable";
        case 2: return L"Bluetooth";
        case 1: return L"2.4 GHz receiver";
        default: return row && row->cablePid == pid ? L"USB cable" : L"2.4 GHz receiver";
    }
}

}  // namespace

RapooHandleMap& initRapooHandleMap() {
    static RapooHandleMap handles;
    return handles;
}

void resetRapooHandles() { initRapooHandleMap().clear(); }

bool parseRapooReport(const uint8_t* bytes, size_t length, RapooStatus& status, bool shortFormat) {
    if (!bytes || length == 0) return false;
    RapooStatus parsed;
    uint8_t state = 0, level = 0;
    if (shortFormat) {
        if (length <= 6 || bytes[0] != 0xBB || bytes[1] != 0xB0) return false;
        state = bytes[5], level = bytes[6];
    } else {
        if (length <= 8 || bytes[0] != kLongId) return false;
        const uint8_t code = bytes[1] & 0x0F;
        if (code > 2) return false;
        parsed.connectionMode = code == 0 ? 1 : code == 1 ? 2 : 3;
        if (length >= 15) parsed.reportedPid = static_cast<uint16_t>(bytes[13] | bytes[14] << 8);
        state = bytes[7], level = bytes[8];
    }
    if (state != kOnBattery && state != kCharging) return false;
    parsed.charging = state == kCharging;
    if (shortFormat && state == kCharging && level == kNoLevelWhileCharging) parsed.percent = -1;
    else if (level > 100) return false;
    else parsed.percent = level;
    status = parsed;
    return true;
}

bool rapooReadUntil(HidDevice& device, RapooStatus& status, bool shortFormat, const Deadline& deadline) {
    // Not listenForInput: a failed read must end the wait at once.
    while (!deadline.passed()) {
        Bytes report;
        if (device.readInput(report, static_cast<int32_t>(deadline.remainingMs())) < 0) return false;
        if (parseRapooReport(report.data(), report.size(), status, shortFormat)) return true;
    }
    return false;
}

void ScanContext::scanRapooMice() {
    RapooHandleMap& kept = initRapooHandleMap();
    for (uint32_t packed : unclaimedProducts(kRapoo)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        RapooStatus status;
        const HidInterfaceInfo* from = nullptr;
        for (const auto& info : interfaces) {
            if (!isStatusCollection(info, pid)) continue;
            // Each status collection is read on its own, a kept one drained first,
            // then up to 5 s of waiting; the first that gives a status ends the walk.
            const bool wasKept = kept.find(info.path) != nullptr;
            HidDevice* device = &kept.visit(info.path);
            if (!wasKept && !device->openReadWrite(info)) {
                kept.forget(info.path);
                continue;
            }
            const bool shortFormat = info.caps.InputReportByteLength == kShortLength;
            status = RapooStatus{};
            bool got = wasKept && drainQueued(*device, status, shortFormat);
            if (!got) {
                const Deadline deadline = Deadline::after(kWaitMs);
                got = rapooReadUntil(*device, status, shortFormat, deadline);
                // Reopened once, within the same wait.
                if (!got && wasKept &&
                    reopenAfterFailedRead(*device, [&](HidDevice& d) { return d.openReadWrite(info); }))
                    got = rapooReadUntil(*device, status, shortFormat, deadline);
            }
            if (got) {
                from = &info;
                break;
            }
        }
        if (!from) continue;

        const uint16_t lookedUp = status.reportedPid ? status.reportedPid : pid;
        const RapooModelRow* row = findModel(lookedUp);
        DeviceReading r;
        r.key = L"rapoo:" + formatHex4(row ? row->cablePid : lookedUp);
        r.name = row ? row->name : cleanDisplayName(readHidProductString(*from), L"Rapoo wireless mouse");
        if (r.name == L"Rapoo Gaming Device") r.name = L"Rapoo wireless mouse";
        r.kind = DeviceKind::Mouse;
        r.percent = status.percent;
        r.charging = status.charging;
        r.graceSeconds = 1800;
        r.connection = connectionOf(status, row, pid);
        r.vid = kRapoo;

        auto same = std::ranges::find(readings, r.key, &DeviceReading::key);
        if (same == readings.end()) {
            readings.push_back(r);
        } else if (r.connection == L"USB cable") {
            // The cable tells more than the receiver; only its level may be unknown.
            if (r.percent < 0) r.percent = same->percent;
            *same = r;
        } else if (same->percent < 0 && r.percent >= 0) {
            same->percent = r.percent;
        }
        claim(kRapoo, pid);
    }
    kept.closeUnvisited();
}
