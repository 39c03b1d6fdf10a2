// ASTRO wireless headsets through their USB base stations: the A50 X and A50
// Gen 5 answer one framed request; the older base stations answer register
// reads, and are often held open by the vendor's companion application, in
// which case the last values read in this process stand in.
#include "devices/scan_context.h"
#include "drivers/astro_headsets.h"
#include "drivers/toolkit.h"

#include <map>

namespace {

constexpr uint16_t kLogitechVid = 0x046D;
constexpr uint16_t kBaseStationVid = 0x9886;
constexpr uint32_t kA50xWindowMs = 1000;
constexpr int kA50xMaxReads = 8;
constexpr uint32_t kRegisterWindowMs = 500;
constexpr int32_t kWriteTimeoutMs = 500;
constexpr uint8_t kRegisterStatus = 0x54;
constexpr uint8_t kRegisterLevel = 0x7C;
constexpr CollectionSelector kA50xSelector{
    .usagePage = 0xFF32, .usage = 0x0074, .inputLength = exactly(64), .outputLength = exactly(64)};

struct A50xModel {
    uint16_t pid;
    const wchar_t* name;
};
constexpr A50xModel kA50xModels[] = {
    {0x0B0B, L"ASTRO A50 X"},
    {0x0B1C, L"ASTRO A50 Gen 5"},
};

struct AstroBaseStation {
    uint16_t pid;
    const wchar_t* name;
};
constexpr AstroBaseStation AstroBaseStationTable[] = {
    {0x002C, L"ASTRO A50 Gen 4"},    {0x002D, L"ASTRO A50 Gen 4"},    {0x002A, L"ASTRO A50 Gen 4"},
    {0x0015, L"ASTRO A50 Gen 3"},    {0x0014, L"ASTRO A50 Gen 3"},    {0x0018, L"ASTRO A50 Gen 3"},
    {0x001D, L"ASTRO A50 Gen 3"},    {0x0026, L"ASTRO A50 Gen 3"},    {0x0037, L"ASTRO A20 Wireless"},
    {0x0038, L"ASTRO A20 Wireless"}, {0x0039, L"ASTRO A20 Wireless"}, {0x0043, L"ASTRO A20 Wireless"},
    {0x0044, L"ASTRO A20 Wireless"}, {0x0045, L"ASTRO A20 Wireless"},
};

struct AstroStateEntry {
    int32_t level = -1;
    bool charging = false;
    bool docked = false;
};

// What each base station last said while it could be opened; for the
// process's life, read and written only by the scanning thread.
std::map<uint16_t, AstroStateEntry>& astroStateMap() {
    static std::map<uint16_t, AstroStateEntry> map;
    return map;
}

bool isBaseStationCollection(const HidInterfaceInfo& info) {
    const uint16_t page = info.caps.UsagePage;
    if (page == 0xFF31 || page == 0xFF32 || page == 0xFF00)
        return info.caps.InputReportByteLength >= 64 && info.caps.OutputReportByteLength >= 64;
    return page == 0x0000 && (info.interfaceNumber == 6 || info.interfaceNumber == -1);
}

// One register read, two attempts: true with the value; false when the
// register has none, the write fails or nothing answers.
bool astroTransact(HidDevice& device, uint8_t cmd, uint8_t& value) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        device.flush();
        if (!device.writeOutput({0x02, cmd}, kWriteTimeoutMs)) return false;
        int answer = 0;  // 0 none, 1 no value, 2 value
        listenForInput(device, Deadline::after(kRegisterWindowMs), [&](const Bytes& reply) {
            if (reply.size() < 4) return true;  // a short read ends the attempt
            if (reply[0] != 0x02 || (reply[1] != 1 && reply[1] != 2)) return false;
            answer = reply[1];
            if (answer == 2) value = reply[3];
            return true;
        });
        if (answer == 1) return false;
        if (answer == 2) return true;
    }
    return false;
}

DeviceReading baseStationReading(const AstroBaseStation& row) {
    DeviceReading reading;
    reading.key = L"astro:" + formatHex4(row.pid);
    reading.name = row.name;
    reading.kind = DeviceKind::Headset;
    reading.connection = L"USB base station";
    reading.graceSeconds = 1800;
    return reading;
}

}  // namespace

bool isA50xStatusReply(const Bytes& r) {
    return r.size() >= 9 && r[0] == 0x02 && r[1] == 0x0C && r[2] > 5 && r.size() >= size_t{r[2]} + 3u &&
           r[3] == 0x00 && r[4] == 0x06 && (r[5] == 0x0C || r[5] == 0x00) && r[6] <= 100;
}

void resetAstroState() { astroStateMap().clear(); }

void ScanContext::scanAstroHeadsets() {
    // A50 X and A50 Gen 5.
    for (const HidInterfaceInfo& info : interfaces) {
        if (info.vid != kLogitechVid || isClaimed(info.vid, info.pid) || !matchesCollection(info, kA50xSelector))
            continue;
        const A50xModel* model = nullptr;
        for (const A50xModel& m : kA50xModels)
            if (m.pid == info.pid) model = &m;
        if (model == nullptr) continue;
        HidDevice device;
        if (!device.openReadWrite(info)) continue;
        Bytes request{0x02, 0x0C, 0x03, 0x00, 0x06, 0x0C};
        request.resize(64, 0);
        device.flush();
        if (!device.writeOutput(request, kWriteTimeoutMs)) continue;
        int reads = 0;
        Bytes status;
        listenForInput(device, Deadline::after(kA50xWindowMs), [&](const Bytes& reply) {
            ++reads;
            if (isA50xStatusReply(reply)) {
                status = reply;
                return true;
            }
            return reads >= kA50xMaxReads;
        });
        if (status.empty()) continue;
        DeviceReading reading;
        reading.key = L"astro:" + info.path;
        reading.name = model->name;
        reading.kind = DeviceKind::Headset;
        reading.connection = L"USB base station";
        reading.percent = status[6];
        reading.charging = status[8] != 0;
        addReading(reading, kLogitechVid, info.pid);
    }

    // Older base stations.
    for (const AstroBaseStation& row : AstroBaseStationTable) {
        if (isClaimed(kBaseStationVid, row.pid)) continue;
        std::vector<const HidInterfaceInfo*> collections;
        for (const HidInterfaceInfo& info : interfaces)
            if (info.vid == kBaseStationVid && info.pid == row.pid && isBaseStationCollection(info))
                collections.push_back(&info);
        if (collections.empty()) continue;
        for (const HidInterfaceInfo* info : collections) {
            DeviceReading reading = baseStationReading(row);
            HidDevice device;
            if (device.openReadWrite(*info)) {
                uint8_t s = 0;
                if (!astroTransact(device, kRegisterStatus, s)) continue;
                reading.connected = (s & 3) != 0;
                uint8_t l = 0;
                if (reading.connected && astroTransact(device, kRegisterLevel, l) && (l & 0x7F) <= 100) {
                    const bool docked = (s & 1) != 0;
                    reading.percent = l & 0x7F;
                    reading.charging = (l & 0x80) != 0 || (docked && reading.percent != 100);
                    if (docked) reading.detail = L"docked";
                    astroStateMap()[row.pid] = {reading.percent, reading.charging, docked};
                }
            } else {
                // Held open by the companion application: the headset is
                // there, and the last values read in this process stand in.
                reading.detail = L"Astro Command Center";
                const auto known = astroStateMap().find(row.pid);
                if (known != astroStateMap().end() && known->second.level >= 0) {
                    reading.percent = known->second.level;
                    reading.charging = known->second.charging;
                    if (known->second.docked) reading.detail = L"docked, Astro Command Center";
                }
            }
            addReading(reading, kBaseStationVid, row.pid);
            break;
        }
    }
}
