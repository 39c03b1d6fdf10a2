// VAXEE and ZYGEN mice (VID 0x3057) through a 64-byte feature command with
// report id 0x0E: battery in twentieths, then the charging flag. Each device
// is keyed by its path, and its last reading is kept for the process, so a
// receiver pulled out between scans is reported once more as not connected
// before it disappears from the list.
#include "drivers/vaxee_mice.h"

#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr uint16_t kVaxee = 0x3057;

struct VaxeeModel {
    uint16_t pid;
    const wchar_t* name;
    const wchar_t* connection;
};

constexpr VaxeeModel kVaxeeModels[] = {
    {0x2002, L"VAXEE 8K Wireless", L"2.4 GHz receiver"},         // 8K receiver
    {0x1002, L"VAXEE wireless mouse", L"2.4 GHz receiver"},      // receiver
    {0x1011, L"ZYGEN NP-01S V2 Wireless", L"USB cable"},         // ZYGEN NP-01S V2, cable
};

constexpr CollectionSelector kCommandCollection{.usagePage = 0xFF05, .usage = 0x0001, .featureLength = exactly(64)};
constexpr uint8_t kReportId = 0x0E;
constexpr uint8_t kSignature = 0xA5;
constexpr size_t kCommandLength = 64;
constexpr uint32_t kAnswerWaitMs[] = {100};
constexpr uint8_t kCommandBattery = 0x0B, kCommandCharging = 0x10;
constexpr uint8_t kBatterySteps = 20;  // one step is 5 %
constexpr int kBatteryTries = 2;

// Device path -> the last reading made for it; scanning thread only.
std::map<std::wstring, DeviceReading>& vaxeeLastReadings() {
    static std::map<std::wstring, DeviceReading> last;
    return last;
}

bool vaxeeFeatureCommand(HidDevice& dev, uint8_t cmd, uint8_t& value) {
    Bytes request(kCommandLength, 0);
    request[0] = kReportId;
    request[1] = kSignature;
    request[2] = cmd;
    request[3] = 0x01;
    request[4] = 0x01;
    const auto judge = [cmd](const Bytes& a) {
        return a.size() > 5 && a[0] == kReportId && a[1] == kSignature && a[2] == cmd && a[4] == 0x01
                   ? PollVerdict::Take
                   : PollVerdict::Skip;
    };
    Bytes answer;
    if (pollFeatureReply(dev, request, kReportId, kAnswerWaitMs, judge, answer) != PollResult::Taken) return false;
    value = answer[5];
    return true;
}

bool readBatterySteps(HidDevice& dev, uint8_t& steps) {
    for (int attempt = 0; attempt < kBatteryTries; ++attempt)
        if (vaxeeFeatureCommand(dev, kCommandBattery, steps) && steps <= kBatterySteps) return true;
    return false;
}

}  // namespace

void resetVaxeeLastReadings() { vaxeeLastReadings().clear(); }

void ScanContext::scanVaxeeMice() {
    auto& last = vaxeeLastReadings();
    for (auto it = last.begin(); it != last.end();) {
        const bool present = std::any_of(interfaces.begin(), interfaces.end(),
                                         [&](const HidInterfaceInfo& info) { return info.path == it->first; });
        if (present) {
            ++it;
            continue;
        }
        DeviceReading gone = it->second;
        gone.connected = false;
        gone.percent = -1;
        gone.charging = false;
        readings.push_back(gone);
        it = last.erase(it);
    }

    for (uint32_t packed : unclaimedProducts(kVaxee)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        const auto known = std::find_if(std::begin(kVaxeeModels), std::end(kVaxeeModels),
                                        [pid](const VaxeeModel& m) { return m.pid == pid; });
        if (known == std::end(kVaxeeModels)) continue;
        const VaxeeModel& model = *known;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kVaxee, model.pid, kCommandCollection)) {
            HidDevice dev;
            if (!dev.openNoAccess(*info)) continue;
            uint8_t steps = 0;
            if (!readBatterySteps(dev, steps)) continue;
            DeviceReading r;
            r.key = L"vaxee:" + info->path;
            r.name = model.name;
            r.connection = model.connection;
            r.kind = DeviceKind::Mouse;
            r.percent = steps * 5;
            r.graceSeconds = 1800;
            r.vid = kVaxee;
            if (uint8_t charging = 0; vaxeeFeatureCommand(dev, kCommandCharging, charging)) r.charging = charging != 0;
            last[info->path] = r;
            addReading(r, kVaxee, model.pid);
            break;
        }
    }
}
