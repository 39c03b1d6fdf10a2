// Sony INZONE headsets and earbuds (054C) through their 2.4 GHz receiver: a
// framed request with a 16-bit sequence number and a byte-sum check on a
// vendor collection of page 0xFF04, answered by a framed reply that echoes
// the sequence number. Earbuds report two levels, of which the lower counts;
// an earbuds receiver that stays silent is reported as not connected.
#include "drivers/sony_inzone.h"

#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint16_t kSony = 0x054C;
constexpr size_t kRequestLength = 64;
constexpr uint64_t kAnswerWindowMs = 1500;
constexpr size_t kShortReport = 14;  // a report this short ends the wait
constexpr CollectionSelector kSelector{0xFF04, kAnyField, kAnyField, 0, kRequestLength};

struct InzoneModelRow {
    uint16_t pid;
    const wchar_t* name;
    bool dualLevel;  // two earbuds: the lower level counts
    uint64_t minPayload;
};

constexpr InzoneModelRow kModels[] = {
    {0x0FA8, L"Sony INZONE H9 II", false, 2},  // INZONE H9 II
    {0x0EBF, L"Sony INZONE H5", false, 2},     // INZONE H5
    {0x0EC2, L"Sony INZONE Buds", true, 6},    // INZONE Buds
};

uint16_t inzoneSequence = 1;

// 2 .. 0xFFFF, then 2 again: 0 and 1 are never sent.
uint16_t nextInzoneSequence() {
    if (++inzoneSequence < 2) inzoneSequence = 2;
    return inzoneSequence;
}

Bytes buildInzoneRequest(uint16_t sequence) {
    Bytes r(kRequestLength, 0);
    const uint8_t head[] = {0x02, 0x0C, 0x01, 0x00, 0xFC, 0x08, 0x96, 0xC3, 0x41, 0x04, 0x01};
    std::copy(std::begin(head), std::end(head), r.begin());
    r[11] = static_cast<uint8_t>(sequence & 0xFF);
    r[12] = static_cast<uint8_t>(sequence >> 8);
    r[13] = static_cast<uint8_t>(sumBytes(r, 6, 13));
    return r;
}

// The payload's offset in an accepted reply; byte 1 holds its last index.
constexpr size_t kPayload = 13;

bool acceptInzoneReply(const Bytes& r, uint16_t sequence, uint64_t minPayload) {
    if (r.size() <= kShortReport || r[0] != 0x02) return false;
    const size_t len = r[1];
    if (len < 12 || len > 62 || len + 1 >= r.size()) return false;
    if (r[2] != 0x04 || r[3] != 0xFF || r[5] != 0x00 || r[6] != 0x96 || r[7] != 0xC3 || (r[8] >> 4) != 1)
        return false;
    if (r[len + 1] != static_cast<uint8_t>(sumBytes(r, 5, len + 1))) return false;
    if (r[9] != 0x04 || (r[10] != 0x10 && r[10] != 0xA0)) return false;
    if ((r[11] | r[12] << 8) != sequence) return false;
    return len - 12 >= minPayload;
}

DeviceReading makeInzoneReading(const InzoneModelRow& row) {
    DeviceReading reading;
    reading.key = L"inzone:" + formatHex4(row.pid);
    reading.name = row.name;
    reading.kind = DeviceKind::Headset;
    reading.connection = L"2.4 GHz receiver";
    return reading;
}

// A level above 100 (255: nothing there) is no level; of two earbuds the
// lower present one counts.
int32_t lowerEarbudLevel(uint8_t a, uint8_t b) {
    if (b > 100) return a <= 100 ? a : -1;
    return a > 100 || b < a ? b : a;
}

void applyPayload(const InzoneModelRow& row, const uint8_t* payload, DeviceReading& reading) {
    if (row.dualLevel) {
        reading.percent = lowerEarbudLevel(payload[1], payload[3]);
        reading.connected = reading.percent != -1;
        return;
    }
    reading.connected = payload[1] != 255;
    reading.percent = payload[1] <= 100 ? payload[1] : -1;
    reading.charging = payload[0] != 0;
}

enum class Outcome { Answered, Silent, WriteFailed };

Outcome askReceiver(HidDevice& device, const InzoneModelRow& row, Bytes& reply) {
    const uint16_t sequence = nextInzoneSequence();
    device.flush();
    if (!device.writeOutput(buildInzoneRequest(sequence), kRequestWriteTimeoutMs)) return Outcome::WriteFailed;
    bool answered = false;
    listenForInput(device, Deadline::after(kAnswerWindowMs), [&](const Bytes& report) {
        if (report.size() <= kShortReport) return true;
        answered = acceptInzoneReply(report, sequence, row.minPayload);
        if (answered) reply = report;
        return answered;
    });
    return answered ? Outcome::Answered : Outcome::Silent;
}

}  // namespace

void resetInzoneSequence(uint16_t last) { inzoneSequence = last; }

void ScanContext::scanSonyInzone() {
    for (const InzoneModelRow& row : kModels) {
        if (isClaimed(kSony, row.pid)) continue;
        bool noAnswer = false;
        bool reported = false;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kSony, row.pid, kSelector)) {
            HidDevice device;
            if (!device.openReadWrite(*info)) {
                noAnswer = false;
                continue;
            }
            Bytes reply;
            const Outcome outcome = askReceiver(device, row, reply);
            if (outcome == Outcome::Silent) noAnswer = true;
            if (outcome != Outcome::Answered) continue;
            DeviceReading reading = makeInzoneReading(row);
            applyPayload(row, reply.data() + kPayload, reading);
            addReading(reading, kSony, row.pid);
            reported = true;
            break;
        }
        if (!reported && row.dualLevel && noAnswer) {
            DeviceReading reading = makeInzoneReading(row);
            reading.connected = false;
            addReading(reading, kSony, row.pid);
        }
    }
}
