// JBL Quantum headsets (0ECB): the Quantum 350 answers two one-byte feature
// reports; the other models answer a vendor feature request with a status
// input report among unrelated ones.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr uint16_t kVid = 0x0ECB;
constexpr uint16_t kQuantum350Pid = 0x206B;
// These are the Quantum 350's feature report IDs: the first must read 1 before the second, the
// level, is asked for.
constexpr uint8_t kReportHeadsetOn = 0x68;
constexpr uint8_t kReportLevel = 0x49;
// How long the other models' status wait listens for a report after the request.
constexpr uint32_t kStatusWindowMs = 800;

struct JblModel {
    uint16_t pid;
    const wchar_t* name;
    bool wireless;
};
constexpr JblModel JblModelTable[] = {
    {0x2125, L"JBL Quantum 650 Wireless", true},   // 650 dongle
    {0x2126, L"JBL Quantum 650 Wireless", false},  // 650 cable
    {0x213B, L"JBL Quantum 650X Wireless", true},  // 650X dongle
    {0x213D, L"JBL Quantum 650X Wireless", false}, // 650X cable
    {0x2127, L"JBL Quantum 950 Wireless", true},   // 950 dongle
    {0x2128, L"JBL Quantum 950 Wireless", false},  // 950 cable
    {0x213E, L"JBL Quantum 950X Wireless", true},  // 950X dongle
    {0x2140, L"JBL Quantum 950X Wireless", false}, // 950X cable
    {0x218D, L"JBL Quantum 520 Wireless", true},   // 520 dongle
    {0x218E, L"JBL Quantum 520 Wireless", false},  // 520 cable
    {0x21A7, L"JBL Quantum 520X Wireless", true},  // 520X dongle
    {0x21A9, L"JBL Quantum 520X Wireless", false}, // 520X cable
    {0x219A, L"JBL Quantum 850 Wireless", true},   // 850 dongle
    {0x219B, L"JBL Quantum 850 Wireless", false},  // 850 cable
};

const Bytes kStatusRequest = {0x88, 0x00, 0xDD, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x0D, 0x00};
const uint8_t kStatusPrefix[] = {0x86, 0x00, 0xDD, 0x01, 0x00, 0x01};

// Skip keeps listening past an unrelated report, Stop ends the wait without a level, and Level
// ends it with one.
enum class StatusVerdict { Skip, Stop, Level };

// How the status wait treats one report; value gets byte 15 on Level.
StatusVerdict judgeStatusReply(const Bytes& r, uint8_t& value) {
    // A report too short to reach byte 15 ends the wait rather than being skipped.
    if (r.size() <= 15) return StatusVerdict::Stop;
    if (!std::equal(std::begin(kStatusPrefix), std::end(kStatusPrefix), r.begin())) return StatusVerdict::Skip;
    if (r[10] & 0x80) return StatusVerdict::Stop;  // the headset says it will not answer
    // Bytes 11 and 12 must read 0x0D and 0, the same 0x0D the request carries, and bytes 13 and 14
    // must not both be zero.
    if (r[11] != 0x0D || r[12] != 0 || (r[13] == 0 && r[14] == 0)) return StatusVerdict::Skip;
    value = r[15];
    return StatusVerdict::Level;
}

DeviceReading jblReading(uint16_t pid, const wchar_t* name, bool wireless, int32_t percent) {
    DeviceReading reading;
    // The key holds the PID, so a model's dongle and cable PIDs give two separate keys.
    reading.key = L"jbl:" + formatHex4(pid);
    reading.name = name;
    reading.kind = DeviceKind::Headset;
    reading.connection = wireless ? L"2.4 GHz receiver" : L"USB cable";
    reading.percent = percent;
    return reading;
}

}  // namespace

void ScanContext::scanJblQuantum() {
    // The 350 is read only when no earlier driver has claimed it, and its first collection that
    // answers ends the loop.
    if (!isClaimed(kVid, kQuantum350Pid)) {
        for (const HidInterfaceInfo* info :
             findCollections(interfaces, kVid, kQuantum350Pid, {0x0001, 0x0000, 3, 0, 0, 2})) {
            HidDevice device;
            uint8_t on = 0, level = 0;
            if (!device.openReadOnly(*info) || !device.getFeatureByte(kReportHeadsetOn, on) || on != 1 ||
                !device.getFeatureByte(kReportLevel, level) || level > 100)
                continue;
            addReading(jblReading(kQuantum350Pid, L"JBL Quantum 350 Wireless", true, level), kVid, kQuantum350Pid);
            break;
        }
    }

    for (const JblModel& row : JblModelTable) {
        // Claimed PIDs are skipped, and each remaining row stops at its first collection that
        // gives a level.
        if (isClaimed(kVid, row.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kVid, row.pid, {0xFF12, kAnyField, kAnyField, 16, 0, 11})) {
            HidDevice device;
            if (!device.openReadWrite(*info)) continue;
            device.flush();
            Bytes request = kStatusRequest;
            // The request is zero-padded up to the collection's feature report length and never
            // shortened: with a length of 64, the 11 bytes gain 53 zeros.
            request.resize(std::max<size_t>(request.size(), info->caps.FeatureReportByteLength), 0);
            if (!device.setFeature(request)) continue;
            int32_t value = -1;
            // The callback returns true to end the wait and false to keep listening; value stays
            // -1 unless a Level verdict arrives.
            listenForInput(device, Deadline::after(kStatusWindowMs), [&](const Bytes& reply) {
                uint8_t v = 0;
                switch (judgeStatusReply(reply, v)) {
                    case StatusVerdict::Skip: return false;
                    case StatusVerdict::Stop: return true;
                    case StatusVerdict::Level: value = v; return true;
                }
                return true;
            });
            // Bit 7 is the charging flag and the low seven bits are the level: 0xD5 gives 85 % and
            // charging, while a level above 100 drops the collection.
            if (value < 0 || (value & 0x7F) > 100) continue;
            DeviceReading reading = jblReading(row.pid, row.name, row.wireless, value & 0x7F);
            reading.charging = (value & 0x80) != 0;
            addReading(reading, kVid, row.pid);
            break;
        }
    }
}
