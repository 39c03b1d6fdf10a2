// Cooler Master MM712 and MM731 (VID 2516) on cable and receiver: one request
// (00 46 81 00) answered by 47 81 with the level, charging and link. The
// receiver PID serves both models, told apart by a letter in the reply; one
// mouse seen on both PIDs is merged into the first reading by name.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

namespace {

constexpr uint16_t kVid = 0x2516;
constexpr uint16_t kMm731Cable = 0x0167;
constexpr uint16_t kMm712Cable = 0x0169;
constexpr uint16_t kReceiver = 0x01B7;
constexpr CollectionSelector kSelector{0xFF0A, kAnyField, 3};
constexpr uint32_t kReplyMs = 500;

// A report too short to hold the level ends the try; other reports that do
// not start 47 81 are of no interest.
bool endsTheWait(const Bytes& r) { return r.size() < 13 || (r[0] == 0x47 && r[1] == 0x81); }

std::wstring nameOf(uint16_t pid, uint8_t modelLetter) {
    if (pid == kMm712Cable) return L"Cooler Master MM712";
    if (pid == kMm731Cable) return L"Cooler Master MM731";
    if (modelLetter == 'P') return L"Cooler Master MM712";
    if (modelLetter == 'p') return L"Cooler Master MM731";
    return L"Cooler Master wireless mouse";
}

DeviceReading decodeReply(uint16_t pid, const Bytes& r) {
    DeviceReading reading;
    reading.key = L"coolermaster:" + formatHex4(pid);
    reading.name = nameOf(pid, r[2]);
    reading.kind = DeviceKind::Mouse;
    reading.connection = r[12] != 0 ? L"2.4 GHz receiver" : L"USB cable";
    reading.graceSeconds = 1800;
    reading.percent = r[10] >= 1 && r[10] <= 100 ? r[10] : -1;
    reading.charging = r[11] != 0;
    return reading;
}

bool ask(const HidInterfaceInfo& info, Bytes& reply) {
    HidDevice device;
    return device.openReadWrite(info) &&
           requestReply(device, {0x00, 0x46, 0x81, 0x00}, endsTheWait, reply, kReplyMs) && reply.size() >= 13;
}

}  // namespace

void ScanContext::scanCoolerMasterMice() {
    for (uint32_t packed : unclaimedProducts(kVid)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        if (pid != kMm731Cable && pid != kMm712Cable && pid != kReceiver) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kVid, pid, kSelector)) {
            Bytes reply;
            if (!ask(*info, reply)) continue;
            DeviceReading reading = decodeReply(pid, reply);
            // The same mouse already read on its other PID keeps its reading:
            // charging if either link says so, and a level where it had none.
            bool merged = false;
            for (DeviceReading& earlier : readings) {
                if (earlier.name != reading.name) continue;
                earlier.charging = earlier.charging || reading.charging;
                if (earlier.percent < 0 && reading.percent >= 0) earlier.percent = reading.percent;
                merged = true;
            }
            if (merged)
                claim(kVid, pid);
            else
                addReading(reading, kVid, pid);
            break;
        }
    }
}
