// Alienware AW920H (413C:A515) through its dongle, over the vendor page
// 0xFF13 protocol on interface 5: the request 06 C0 0A is sent as a
// set-output-report with a short read, then input report 7 is fetched every
// 15 ms, for up to three tries within 600 ms. A reply carries an XOR check
// byte; the level sits in byte 6, or in byte 11 when byte 8 says so. A dongle
// that never answers is claimed without a reading.
#include "devices/scan_context.h"
#include "drivers/vendor_page_ff13.h"

namespace {

constexpr uint16_t kAlienware = 0x413C;
constexpr uint16_t kAw920h = 0xA515;
constexpr int kTries = 3;
constexpr uint64_t kAnswerWindowMs = 600;
constexpr int32_t kSetAndReadMs = 20;
constexpr uint64_t kPollWindowMs = 180;
constexpr DWORD kPollPauseMs = 15;
constexpr int32_t kGraceSeconds = 180;

constexpr CollectionSelector kSelector{.usagePage = VendorPageFF13Protocol::kUsagePage,
                                       .usage = VendorPageFF13Protocol::kUsage,
                                       .interfaceNumber = 5,
                                       .inputLength = exactly(VendorPageFF13Protocol::kReportLength),
                                       .outputLength = exactly(VendorPageFF13Protocol::kReportLength)};

struct AlienwareAnswer {
    int32_t level = -1;
    bool charging = false;
};

// 07 C0 0A 09, the XOR of bytes 3..12 in byte 13, a level of 1..100 in byte
// 6, or in byte 11 when byte 8 is 1 (byte 6 must still be non-zero).
bool parseAlienwareReply(const Bytes& reply, AlienwareAnswer& answer) {
    if (reply.size() < 14 || reply[0] != VendorPageFF13Protocol::kAnswerId || reply[1] != 0xC0 ||
        reply[2] != 0x0A || reply[3] != 0x09)
        return false;
    uint8_t check = 0;
    for (size_t i = 3; i <= 12; ++i) check ^= reply[i];
    if (check != reply[13] || reply[6] == 0) return false;
    const int32_t level = reply[8] == 1 ? reply[11] : reply[6];
    if (level > 100) return false;
    answer = {level, reply[7] == 1};
    return true;
}

bool askForLevel(HidDevice& device, AlienwareAnswer& answer) {
    const Bytes request = VendorPageFF13Protocol::request({0xC0, 0x0A});
    const Deadline end = Deadline::after(kAnswerWindowMs);
    for (int attempt = 0; attempt < kTries && !end.passed(); ++attempt) {
        Bytes reply;
        if (device.setOutputReportAndRead(request, reply, kSetAndReadMs) > 0 && parseAlienwareReply(reply, answer))
            return true;
        const Deadline pollEnd = end.within(kPollWindowMs);
        while (!pollEnd.passed()) {
            win32().Sleep(kPollPauseMs);
            if (device.getInputReport(VendorPageFF13Protocol::kAnswerId, reply) && parseAlienwareReply(reply, answer))
                return true;
        }
    }
    return false;
}

}  // namespace

void ScanContext::scanAlienwareAw920h() {
    if (isClaimed(kAlienware, kAw920h)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kAlienware, kAw920h, kSelector)) {
        HidDevice device;
        if (!device.openReadWrite(*info)) continue;
        AlienwareAnswer answer;
        if (!askForLevel(device, answer)) {
            claim(kAlienware, kAw920h);
            return;
        }
        DeviceReading reading;
        reading.key = L"alienware:" + formatHex4(kAw920h);
        reading.name = L"Alienware AW920H";
        reading.kind = DeviceKind::Headset;
        reading.connection = L"2.4 GHz dongle";
        reading.percent = answer.level;
        reading.charging = answer.charging;
        reading.graceSeconds = kGraceSeconds;
        addReading(reading, kAlienware, kAw920h);
        return;
    }
}
