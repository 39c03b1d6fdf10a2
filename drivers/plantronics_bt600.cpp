// Poly / Plantronics Bluetooth headsets through the BT600 USB adapter
// (047F:02EE, 047F:02F7): 64-byte packets on a vendor collection of page
// 0xFFA2, usage 3. An opening sequence, then a battery query whose answer
// gives the current level step and the number of steps. The adapter also
// sends packets of its own, which are passed over while an answer is awaited.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr uint16_t kPlantronics = 0x047F;
constexpr uint16_t kPids[] = {0x02EE, 0x02F7};  // BT600
constexpr CollectionSelector kSelector{0xFFA2, 0x0003};
constexpr size_t kPacketLength = 64;
constexpr int kReplyReads = 16;
constexpr int32_t kReplyReadMs = 1000;

Bytes buildPlantronicsRequest(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Bytes r(kPacketLength, 0);
    r[0] = 0x07;
    r[1] = 0x01;
    r[2] = 0x01;
    r[3] = 0x10;
    r[4] = static_cast<uint8_t>(8 - a);
    r[5] = d;
    r[8] = a;
    r[9] = b;
    r[10] = c;
    return r;
}

// Up to 16 reads of one second each; silence or a failed read gives up.
bool readPlantronicsReply(HidDevice& device, uint8_t e8, uint8_t e9, uint8_t e10, uint8_t e5, Bytes& out) {
    for (int read = 0; read < kReplyReads; ++read) {
        if (device.readInput(out, kReplyReadMs) <= 0) return false;
        if (out.size() > 10 && out[0] == 0x07 && out[1] == 0x01 && out[2] == 0x01 && out[3] == 0x10 &&
            out[8] == e8 && out[9] == e9 && out[10] == e10 && out[5] == e5)
            return true;
    }
    return false;
}

struct Step {
    uint8_t a, b, c, d;     // the request
    uint8_t e8, e9, e10, e5;  // its answer
};

constexpr Step kOpening = {1, 1, 2, 0x00, 8, 1, 2, 0x00};  // answer not needed
constexpr Step kLink = {1, 1, 2, 0x20, 8, 1, 2, 0x02};
constexpr Step kBattery = {2, 10, 26, 0x20, 3, 10, 26, 0x02};

bool send(HidDevice& device, const Step& step) {
    return device.writeOutput(buildPlantronicsRequest(step.a, step.b, step.c, step.d), kRequestWriteTimeoutMs);
}

bool expect(HidDevice& device, const Step& step, Bytes& answer) {
    return readPlantronicsReply(device, step.e8, step.e9, step.e10, step.e5, answer);
}

struct Battery {
    int32_t percent;
    bool charging;
};

bool readBattery(const HidInterfaceInfo& info, Battery& battery) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    device.flush();
    device.writeOutput(Bytes{0x06, 0x01}, kRequestWriteTimeoutMs);
    Bytes answer;
    send(device, kOpening);
    expect(device, kOpening, answer);
    if (!send(device, kLink) || !expect(device, kLink, answer)) return false;
    if (!send(device, kBattery) || !expect(device, kBattery, answer) || answer.size() < 14)
        return false;
    const int32_t step = answer[11], steps = answer[12];
    if (std::max(step, 1) >= steps) return false;
    battery = {clampPercent(step * 100 / (steps - 1)), answer[13] != 0};
    return true;
}

}  // namespace

void ScanContext::scanPlantronicsBt600() {
    for (uint16_t pid : kPids) {
        if (isClaimed(kPlantronics, pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kPlantronics, pid, kSelector)) {
            Battery battery;
            if (!readBattery(*info, battery)) continue;
            DeviceReading reading;
            reading.key = L"plantronics:" + formatHex4(pid);
            reading.name = L"Poly / Plantronics headset";
            reading.kind = DeviceKind::Headset;
            reading.connection = L"BT600 adapter";
            reading.percent = battery.percent;
            reading.charging = battery.charging;
            addReading(reading, kPlantronics, pid);
            break;
        }
    }
}
