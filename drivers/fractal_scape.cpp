// Fractal Scape headset (36BC) on its 2.4 GHz dongle (0001) or its USB cable
// (2001): a command 02 <cmd> 21 on a vendor collection of page 0xFF00 is
// answered by an input report that begins the same way. The dongle is first
// asked whether the headset is linked; command F1 gives the level and the
// charging flag. Both give the one key "fractal:scape".
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

namespace {

constexpr uint16_t kFractal = 0x36BC;
constexpr uint16_t kDongle = 0x0001;
constexpr uint16_t kCable = 0x2001;
constexpr CollectionSelector kSelector{0xFF00, 0x0001, kAnyField, 24, 4};
constexpr uint32_t kAnswerWindowMs = 1000;
constexpr uint8_t kCommandLink = 0x11;
constexpr uint8_t kCommandBattery = 0xF1;

// The first report of more than 23 bytes that begins 02 <command> 21.
bool fractalTransact(HidDevice& device, uint8_t command, Bytes& answer) {
    const auto matches = [command](const Bytes& r) {
        return r.size() > 23 && r[0] == 0x02 && r[1] == command && r[2] == 0x21;
    };
    return requestReply(device, Bytes{0x02, command, 0x21}, matches, answer, kAnswerWindowMs);
}

// True when the collection gave a reading.
bool readScape(const HidInterfaceInfo& info, DeviceReading& reading) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes answer;
    if (info.pid == kDongle) {
        if (!fractalTransact(device, kCommandLink, answer)) return false;
        if (answer[4] != 1) {
            reading.connected = false;
            return true;
        }
    }
    if (!fractalTransact(device, kCommandBattery, answer) || answer[15] > 100) return false;
    reading.percent = answer[15];
    reading.charging = answer[23] == 1;
    return true;
}

}  // namespace

void ScanContext::scanFractalScape() {
    for (uint32_t packed : unclaimedProducts(kFractal)) {
        const auto pid = static_cast<uint16_t>(packed >> 16);
        if (pid != kDongle && pid != kCable) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kFractal, pid, kSelector)) {
            DeviceReading reading;
            reading.key = L"fractal:scape";
            reading.name = L"Fractal Scape";
            reading.kind = DeviceKind::Headset;
            reading.connection = pid == kCable ? L"USB cable" : L"2.4 GHz dongle";
            if (!readScape(*info, reading)) continue;
            addReading(reading, kFractal, pid);
            break;
        }
    }
}
