// NZXT Lift Elite (1E71:2129 and 1E71:2101): one 65-byte request answered by
// 4E 02 97 with a big-endian voltage and a little-endian level. Both pairs are
// claimed as soon as a collection exists, so a mouse that does not answer is
// still one asleep reading and no later driver reads it; either pair gives the
// one key "nzxt:2101".
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <optional>

namespace {

constexpr uint16_t kVid = 0x1E71;
constexpr uint16_t kPids[] = {0x2129, 0x2101};
constexpr CollectionSelector kSelector{0xFFCA, 0x0001};
constexpr int32_t kReadTimeoutMs = 150;
constexpr int kMaxReads = 10;

struct Answer {
    int32_t percent;
    int32_t millivolts;  // 0 outside the plausible 3000..4500
    bool charging;
};

bool isReply(const Bytes& r) { return r.size() >= 27 && r[0] == 0x4E && r[1] == 0x02 && r[2] == 0x97; }

// A level above 100 is no answer.
std::optional<Answer> decodeReply(const Bytes& r) {
    const int32_t level = r[17] | r[18] << 8;
    if (level > 100) return std::nullopt;
    const int32_t voltage = r[8] << 8 | r[9];
    return Answer{level, voltage >= 3000 && voltage <= 4500 ? voltage : 0, (r[22] & 0x01) != 0};
}

Bytes request() {
    Bytes r(65, 0);
    r[1] = 0x4E;
    r[2] = 0x02;
    r[3] = 0x81;
    r[5] = 0xB0;
    return r;
}

// Up to ten reads: a report of no interest uses one up, silence ends the try.
std::optional<Answer> ask(const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openReadWrite(info)) return std::nullopt;
    device.flush();
    if (!device.writeOutput(request(), kRequestWriteTimeoutMs)) return std::nullopt;
    for (int read = 0; read < kMaxReads; ++read) {
        Bytes reply;
        if (device.readInput(reply, kReadTimeoutMs) < 0) return std::nullopt;
        if (isReply(reply)) return decodeReply(reply);
    }
    return std::nullopt;
}

}  // namespace

void ScanContext::scanNzxtLiftElite() {
    bool found = false;
    std::optional<Answer> answer;
    for (uint16_t pid : kPids) {
        if (isClaimed(kVid, pid)) continue;
        const auto collections = findCollections(interfaces, kVid, pid, kSelector);
        if (collections.empty()) continue;
        claim(kVid, pid);
        found = true;
        for (const HidInterfaceInfo* info : collections) {
            if (answer) break;
            answer = ask(*info);
        }
    }
    if (!found) return;

    DeviceReading r;
    r.key = L"nzxt:2101";
    r.name = L"NZXT Lift Elite";
    r.kind = DeviceKind::Mouse;
    r.connection = L"2.4 GHz receiver";
    r.graceSeconds = 1800;
    r.vid = kVid;
    if (answer) {
        r.percent = answer->percent;
        r.charging = answer->charging;
        r.millivolts = answer->millivolts;
    } else {
        r.asleep = true;
    }
    readings.push_back(std::move(r));
}
