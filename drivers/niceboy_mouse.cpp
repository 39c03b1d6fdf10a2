// Niceboy MW400 (248A:FA02) on its receiver: one request (report 05, 24 FA
// 48) answered with a raw battery value that becomes millivolts, then a
// percentage from the firmware's own voltage steps.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

namespace {

constexpr uint16_t kVid = 0x248A;
constexpr uint16_t kPid = 0xFA02;
constexpr uint32_t kReplyMs = 500;
constexpr CollectionSelector kSelector{
    .usagePage = 0x0001, .usage = 0x0000, .interfaceNumber = 0, .inputLength = exactly(33), .outputLength = exactly(33)};

// The first step whose voltage is reached, top to bottom; none: 10 %.
struct VoltageStep {
    int32_t millivolts;
    int32_t percent;
};
constexpr VoltageStep kVoltageSteps[] = {
    {4200, 100}, {4100, 90}, {4000, 80}, {3900, 70}, {3800, 60}, {3700, 50}, {3500, 40}, {3400, 30}, {3200, 20},
};
constexpr int32_t kBelowEveryStep = 10;

bool isReply(const Bytes& r) { return r.size() > 6 && r[0] == 0x05 && r[2] == 0xFA && r[3] == 0x48; }

DeviceReading decodeReply(const Bytes& r) {
    DeviceReading reading;
    reading.key = L"niceboy:" + formatHex4(kPid);
    reading.name = L"Niceboy MW400";
    reading.kind = DeviceKind::Mouse;
    reading.connection = L"2.4 GHz receiver";
    reading.graceSeconds = 1800;
    if (r[4] == 0 && r[5] == 0 && r[6] == 0) {
        reading.asleep = true;
        return reading;
    }
    const int32_t raw = r[4] | r[5] << 8;
    reading.millivolts = raw * 990 / 240;
    reading.percent = kBelowEveryStep;
    for (const VoltageStep& step : kVoltageSteps) {
        if (reading.millivolts >= step.millivolts) {
            reading.percent = step.percent;
            break;
        }
    }
    reading.charging = r[6] != 0;
    return reading;
}

}  // namespace

void ScanContext::scanNiceboyMouse() {
    if (isClaimed(kVid, kPid)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kVid, kPid, kSelector)) {
        HidDevice device;
        Bytes reply;
        if (!device.openReadWrite(*info) || !requestReply(device, {0x05, 0x24, 0xFA, 0x48}, isReply, reply, kReplyMs))
            continue;
        addReading(decodeReply(reply), kVid, kPid);
        return;
    }
}
