// The Darmoshark M3 receiver (248A:FF30) over the Feature51 frame. The
// receiver first says whether its mouse is there (command 0x03), then gives
// the battery (command 0x06); answers are polled for, and a negative answer
// comes as an input report 54 E4 02, which ends the wait at once. A slow
// receiver gets a second try within one second of its open.
#include "devices/scan_context.h"
#include "drivers/feature51_protocol.h"
#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr uint16_t kChipVendor = 0x248A;
constexpr uint16_t kReceiver = 0xFF30;
constexpr uint16_t kMouse = 0xFF12;  // the mouse behind it, as it answers

constexpr CollectionSelector kFeature51Collection{.usagePage = kFeature51UsagePage,
                                                  .usage = 0x0001,
                                                  .interfaceNumber = 1,
                                                  .inputLength = exactly(33),
                                                  .outputLength = exactly(33),
                                                  .featureLength = exactly(1001)};

constexpr uint32_t kCommandMs = 500;
constexpr uint32_t kReadSliceMs = 20;
constexpr uint32_t kFirstTryMs = 300;
constexpr uint32_t kCollectionMs = 1000;
constexpr uint8_t kNegativeAnswer[] = {0x54, 0xE4, 0x02};

bool isNegativeAnswer(const Bytes& report) {
    return report.size() > 2 && report[0] == kNegativeAnswer[0] && report[1] == kNegativeAnswer[1] &&
           report[2] == kNegativeAnswer[2];
}

// One command; the answer is polled for until the deadline (at most 500 ms
// from now), and only an answer read before it counts. Between feature reads
// the receiver may refuse the command with an input report.
bool darmosharkCommand(HidDevice& device, uint8_t command, Bytes& reply, const Deadline& deadline) {
    if (deadline.passed()) return false;
    device.flush();
    const Deadline until = deadline.within(kCommandMs);
    if (until.passed() || !device.setFeature(feature51Request(command))) return false;
    while (!until.passed()) {
        const auto wait = static_cast<int32_t>(std::min(kReadSliceMs, until.remainingMs()));
        Bytes report;
        switch (device.tryReadInput(report, wait)) {
        case ReadResult::Report:
            if (isNegativeAnswer(report)) return false;
            break;
        case ReadResult::TimedOut: break;
        // The receiver is gone: its feature reads fail as fast, so polling on
        // would only spin until the deadline.
        case ReadResult::Failed: return false;
        }
        if (until.passed()) return false;
        if (device.getFeature(kFeature51ReportId, reply) && isFeature51Answer(reply, command)) return !until.passed();
    }
    return false;
}

// The level 0..100, or -1.
int32_t darmosharkReadBattery(HidDevice& device, const Deadline& deadline) {
    Bytes reply;
    if (!darmosharkCommand(device, kFeature51DeviceQuery, reply, deadline) || le16At(reply, 3) != kChipVendor ||
        le16At(reply, 5) != kMouse || reply[7] == 0)
        return -1;
    if (!darmosharkCommand(device, kFeature51BatteryQuery, reply, deadline)) return -1;
    const auto battery = decodeFeature51Battery(reply);
    if (!battery || battery->link != 1 || battery->vid != kChipVendor || battery->pid != kMouse || battery->level > 100)
        return -1;
    return battery->level;
}

}  // namespace

void ScanContext::scanDarmosharkMouse() {
    if (isClaimed(kChipVendor, kReceiver)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kChipVendor, kReceiver, kFeature51Collection)) {
        const Deadline collectionEnd = Deadline::after(kCollectionMs);
        HidDevice device;
        if (!device.openReadWrite(*info)) continue;
        int32_t level = darmosharkReadBattery(device, collectionEnd.within(kFirstTryMs));
        if (level < 0 && !collectionEnd.passed()) level = darmosharkReadBattery(device, collectionEnd);
        if (level < 0) continue;
        DeviceReading r;
        r.key = L"darmoshark:" + info->path;
        r.name = L"Darmoshark M3";
        r.connection = L"2.4 GHz receiver";
        r.kind = DeviceKind::Mouse;
        r.percent = level;
        addReading(r, kChipVendor, kReceiver);
        return;
    }
}
