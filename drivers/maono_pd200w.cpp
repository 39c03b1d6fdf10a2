// MAONO PD200W microphone (352F:040E) through its 2.4 GHz receiver: a
// checksummed request on the consumer-page collection of interface 3 that has
// 64-byte input and output reports and no feature report, answered by frames
// of 4-byte (id, value) entries with a 16-bit two's-complement checksum;
// entry 0x0042 holds the level. The key carries the receiver's device path.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint16_t kMaono = 0x352F;
constexpr uint16_t kPd200w = 0x040E;
constexpr size_t kReportLength = 64;
// No feature report: a collection that has one is some other function of the receiver.
constexpr CollectionSelector kSelector{.usagePage = 0x000C,
                                       .usage = 0x0001,
                                       .interfaceNumber = 3,
                                       .inputLength = exactly(kReportLength),
                                       .outputLength = exactly(kReportLength),
                                       .featureLength = exactly(0)};
constexpr uint64_t kAnswerWindowMs = 1000;
constexpr uint32_t kWriteMs = 250;
constexpr int kMaxReads = 128;
constexpr uint16_t kLevelEntry = 0x0042;

uint16_t word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// C4 09 00 00 04 42 00, then the two's complement of their sum.
Bytes buildRequest() {
    Bytes r(kReportLength, 0);
    const uint8_t head[] = {0xC4, 0x09, 0x00, 0x00, 0x04, 0x42, 0x00};
    std::copy(std::begin(head), std::end(head), r.begin());
    const auto check = static_cast<uint16_t>(0x10000 - sumBytes(r, 0, 7));
    r[7] = static_cast<uint8_t>(check & 0xFF);
    r[8] = static_cast<uint8_t>(check >> 8);
    return r;
}

// The level entry of a well-formed frame, when it holds a level.
std::optional<int32_t> levelFromFrame(const Bytes& r) {
    if (r.size() <= 10 || r[0] != 0xC4) return std::nullopt;
    const size_t length = r[1];
    if (length <= 10 || length > r.size() || length % 4 != 3 || r[2] != 0 || r[3] != 0 || r[4] != 4)
        return std::nullopt;
    if (static_cast<uint16_t>(sumBytes(r, 0, length - 2) + word(r, length - 2)) != 0) return std::nullopt;
    for (size_t at = 5; at + 4 <= length - 2; at += 4) {
        if (word(r, at) != kLevelEntry) continue;
        const int32_t level = word(r, at + 2);
        return level <= 100 ? std::optional<int32_t>(level) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<int32_t> readLevel(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    const Deadline deadline = Deadline::after(kAnswerWindowMs);
    device.flush();
    const auto writeMs = static_cast<int32_t>(std::min(deadline.remainingMs(), kWriteMs));
    if (!device.writeOutput(buildRequest(), writeMs)) return std::nullopt;
    std::optional<int32_t> level;
    int reads = 0;
    listenForInput(device, deadline, [&](const Bytes& report) {
        level = levelFromFrame(report);
        return level.has_value() || ++reads == kMaxReads;
    });
    return level;
}

}  // namespace

void ScanContext::scanMaonoPd200w() {
    if (isClaimed(kMaono, kPd200w)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kMaono, kPd200w, kSelector)) {
        const auto level = readLevel(*info);
        if (!level) continue;
        DeviceReading reading;
        reading.key = L"maono:pd200w:" + info->path;
        reading.name = L"MAONO PD200W";
        reading.kind = DeviceKind::Other;
        reading.connection = L"2.4 GHz receiver";
        reading.percent = *level;
        addReading(reading, kMaono, kPd200w);
        return;
    }
}
