// Finalmouse receivers (VID 0x361D). Two short output reports make the
// receiver stream typed status reports (voltage, awake, charging, level);
// the driver listens for up to a second and stops early once it has what it
// needs. Receivers that send only voltages are turned into a level with a
// fixed discharge curve, and so always take the full second.
#include "drivers/finalmouse_mice.h"

#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <optional>

namespace {

constexpr uint16_t kFinalmouse = 0x361D;

struct FinalmouseModelRow {
    uint16_t pid;
    const wchar_t* name;
    uint8_t anyUsage;   // 1: collections of any top-level usage are tried
    uint8_t requestId;  // report id of the requests
    uint8_t replyId;    // report id of the status reports
    uint8_t enableArg;  // argument of the first request
};

constexpr FinalmouseModelRow FinalmouseModelTable[] = {
    {0x0100, L"Finalmouse UltralightX", 0, 0x04, 0x05, 0x15},  // UltralightX
    {0x0300, L"Finalmouse Starlight X", 1, 0x01, 0x02, 0x39},  // Starlight X
    {0x0301, L"Finalmouse Starlight X", 1, 0x01, 0x02, 0x39},  // Starlight X
};

constexpr uint16_t kVendorPage = 0xFF00;
constexpr uint8_t kStreamArg = 0x60;
constexpr uint32_t kListenMs = 1000;
// Once the level is known, the charging state is worth only a short wait.
constexpr uint32_t kShortenedListenMs = 150;

constexpr uint8_t kTypeVoltage = 0x05, kTypeAwake = 0x24, kTypeCharging = 0x25, kTypeLevel = 0x26;

// Millivolts to percent, ascending.
struct CurvePoint {
    int32_t millivolts;
    double percent;
};
constexpr CurvePoint kDischargeCurve[] = {
    {3000, 0.2}, {3620, 5}, {3660, 10}, {3740, 25}, {3880, 50}, {4170, 75}, {4380, 100},
};

bool plausibleMillivolts(int32_t mv) { return mv >= 1 && mv <= 4999; }

// What the status reports told so far.
struct FinalmouseState {
    std::optional<int32_t> level;
    int32_t millivolts = 0;
    std::optional<uint8_t> awake;
    std::optional<uint8_t> charging;
};

// Folds one status report into state; reports of another id, too short, or
// with too few value bytes for their type change nothing.
void applyStatusReport(const Bytes& report, uint8_t replyId, FinalmouseState& state) {
    if (report.size() <= 3 || report[0] != replyId) return;
    const int32_t room = std::min<int32_t>(report[1], static_cast<int32_t>(report.size()) - 2);
    if (room <= 1) return;
    const int32_t values = std::min<int32_t>(room - 2, report[3]);
    const auto u16 = [&](size_t at) { return report[at] | report[at + 1] << 8; };
    switch (report[2]) {
    case kTypeVoltage:
        if (values >= 2 && plausibleMillivolts(u16(4))) state.millivolts = u16(4);
        break;
    case kTypeAwake:
        if (values >= 1) state.awake = report[4];
        break;
    case kTypeCharging:
        if (values >= 1) state.charging = report[4];
        break;
    case kTypeLevel:
        if (values < 3) break;
        if (report[4] <= 100) state.level = report[4];
        if (plausibleMillivolts(u16(5))) state.millivolts = u16(5);
        break;
    default: break;
    }
}

bool finalmouseRequest(HidDevice& dev, uint8_t requestId, uint8_t arg) {
    const Bytes request = {requestId, 0x02, static_cast<uint8_t>(arg | 0x80), 0x00};
    return dev.writeOutput(request, kRequestWriteTimeoutMs);
}

FinalmouseState listenForStatus(HidDevice& dev, const FinalmouseModelRow& row) {
    FinalmouseState state;
    Deadline deadline = Deadline::after(kListenMs);
    bool shortened = false;
    listenForInput(dev, deadline, [&](const Bytes& report) {
        applyStatusReport(report, row.replyId, state);
        if (state.level || (row.anyUsage == 0 && state.millivolts != 0)) {
            if (state.charging) return true;
            if (!shortened) {
                deadline = deadline.within(kShortenedListenMs);
                shortened = true;
            }
        }
        return false;
    });
    return state;
}

}  // namespace

int32_t finalmouseVoltageToPercent(int32_t millivolts) {
    if (millivolts <= kDischargeCurve[0].millivolts) return 0;
    for (size_t k = 1; k < std::size(kDischargeCurve); ++k) {
        const CurvePoint lo = kDischargeCurve[k - 1], hi = kDischargeCurve[k];
        if (millivolts > hi.millivolts) continue;
        const double x = lo.percent + (hi.percent - lo.percent) * (millivolts - lo.millivolts) /
                                          static_cast<double>(hi.millivolts - lo.millivolts);
        return static_cast<int32_t>(std::floor(x + 0.5));
    }
    return 100;
}

void ScanContext::scanFinalmouseMice() {
    for (const FinalmouseModelRow& row : FinalmouseModelTable) {
        if (isClaimed(kFinalmouse, row.pid)) continue;
        const CollectionSelector selector{kVendorPage, row.anyUsage ? kAnyField : 0x0001, kAnyField, 4, 4, 0};
        auto candidates = findCollections(interfaces, kFinalmouse, row.pid, selector);
        std::stable_partition(candidates.begin(), candidates.end(),
                              [](const HidInterfaceInfo* info) { return info->caps.Usage == 0x0001; });
        for (const HidInterfaceInfo* info : candidates) {
            HidDevice dev;
            if (!dev.openReadWrite(*info) || !finalmouseRequest(dev, row.requestId, row.enableArg) ||
                !finalmouseRequest(dev, row.requestId, kStreamArg))
                continue;
            const FinalmouseState state = listenForStatus(dev, row);
            DeviceReading r;
            if (state.level) r.percent = *state.level;
            else if (state.millivolts != 0) r.percent = finalmouseVoltageToPercent(state.millivolts);
            else if (state.awake && *state.awake == 0) r.asleep = true;
            else continue;
            r.key = L"finalmouse:" + formatHex4(row.pid);
            r.name = row.name;
            r.kind = DeviceKind::Mouse;
            r.connection = L"2.4 GHz receiver";
            r.millivolts = state.millivolts;
            r.charging = state.charging && *state.charging == 1;
            r.graceSeconds = 1800;
            addReading(r, kFinalmouse, row.pid);
            break;
        }
    }
}
