// The RK MG6 Pro mouse (VID 0x2E3C): 00 01 01 02 01 asks for its battery,
// answered on the same collection with voltage, level and charging flag.
// Cable pids (0x00A5, 0x00E5) talk on page 0xFFF2 and always charge; receiver
// pids (0x00A6, 0x00E6) on 0xFF00. A receiver whose mouse sleeps answers
// without valid battery fields: an asleep reading.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <set>

namespace {

constexpr uint16_t kRk = 0x2E3C;
constexpr uint16_t kPidFamilyMask = 0xFFBF;  // 0x00E5 and 0x00E6 are later editions
constexpr uint16_t kMg6ProCable = 0x00A5;     // MG6 Pro on its cable (and 0x00E5)
constexpr uint16_t kMg6ProReceiver = 0x00A6;  // MG6 Pro receiver (and 0x00E6)

constexpr uint16_t kReportLength = 65;
const Bytes kBatteryRequest = {0x00, 0x01, 0x01, 0x02, 0x01};
constexpr uint32_t kReplyMs = 600;
constexpr int kTries = 3;
constexpr DWORD kRetryMs = 100;
constexpr uint8_t kBatteryValid = 0x10;
constexpr int32_t kMinMv = 3000, kMaxMv = 4500;

bool isCablePid(uint16_t pid) { return (pid & kPidFamilyMask) == kMg6ProCable; }

bool isMg6Collection(const HidInterfaceInfo& info, uint16_t vid, uint16_t pid) {
    return info.vid == vid && info.pid == pid && info.caps.UsagePage == (isCablePid(pid) ? 0xFFF2 : 0xFF00) &&
           info.caps.Usage == 0x0001 && info.caps.OutputReportByteLength == kReportLength &&
           info.caps.InputReportByteLength == kReportLength;
}

bool isBatteryReply(const Bytes& r) { return (r[0] & 0x1F) == 0x01 && (r[1] & 0x0F) == 0x01 && r[2] == 0x02; }

struct Battery {
    bool answered = false;
    bool valid = false;
    int32_t level = 0;
    int32_t mv = 0;
    bool charging = false;
};

enum class Try { WriteFailed, NoLevel, Level };

// One request and its reply window. A matching reply without valid battery
// fields still counts as an answer: the receiver is there, its mouse is not.
Try tryBattery(HidDevice& device, Battery& battery) {
    device.flush();
    if (!device.writeOutput(kBatteryRequest, kRequestWriteTimeoutMs)) return Try::WriteFailed;
    Bytes reply;
    listenForInput(device, Deadline::after(kReplyMs), [&](const Bytes& r) {
        if (r.size() <= 10) return true;  // ends the try
        if (!isBatteryReply(r)) return false;
        reply = r;
        return true;
    });
    if (reply.empty()) return Try::NoLevel;
    battery.answered = true;
    const int32_t level = reply[6] | reply[7] << 8;
    if (!(reply[3] & kBatteryValid) || level > 100) return Try::NoLevel;
    battery = {true, true, level, reply[4] | reply[5] << 8, reply[10] != 0};
    return Try::Level;
}

}  // namespace

void ScanContext::scanRkMice() {
    std::set<uint16_t> pids;
    for (const auto& info : interfaces)
        if (info.vid == kRk && !isClaimed(info.vid, info.pid)) pids.insert(info.pid);
    for (uint16_t pid : pids) {
        const uint16_t family = pid & kPidFamilyMask;
        if (family == kMg6ProCable || family == kMg6ProReceiver) readRkMg6Pro(kRk, pid);
    }
}

void ScanContext::readRkMg6Pro(uint16_t vid, uint16_t pid) {
    for (const auto& info : interfaces) {
        if (!isMg6Collection(info, vid, pid)) continue;
        HidDevice device;
        if (!device.openReadWrite(info)) continue;
        Battery battery;
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            const Try outcome = tryBattery(device, battery);
            if (outcome != Try::NoLevel) break;
            if (attempt < kTries) win32().Sleep(kRetryMs);
        }
        if (!battery.answered) continue;

        DeviceReading r;
        r.key = L"rk:" + formatHex4(vid) + L":" + formatHex4(pid);
        r.name = L"RK MG6 Pro";
        r.kind = DeviceKind::Mouse;
        r.connection = isCablePid(pid) ? L"USB cable" : L"2.4 GHz receiver";
        if (battery.valid) {
            r.percent = battery.level;
            if (battery.mv >= kMinMv && battery.mv <= kMaxMv) r.millivolts = battery.mv;
            r.charging = isCablePid(pid) || battery.charging;
        } else {
            r.asleep = true;
        }
        addReading(r, vid, pid);
        return;
    }
}
