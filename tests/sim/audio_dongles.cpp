/*
 * Three simulated HID devices register collections on the bus and answer host writes through
 * onWrite callbacks, queueing replies as input after a delay. Each callback checks a fixed request
 * header, records the command and uses its public flags to decide whether to answer. For the
 * PD200W, frame builds the checksummed frames the device sends back, and the constructor seeds
 * frames with one of them.
 */
#include "tests/sim/audio_dongles.h"

#include <algorithm>

namespace {

constexpr uint64_t kAnswerMs = 6;

// Adds the first count bytes modulo 65536 and stops early if bytes is shorter than count.
uint16_t sum16(const Bytes& bytes, size_t count) {
    uint16_t s = 0;
    for (size_t i = 0; i < count && i < bytes.size(); ++i) s = static_cast<uint16_t>(s + bytes[i]);
    return s;
}

}  // namespace

SimFractalScape::SimFractalScape(SimBus& bus, uint16_t pid, int collectionNumber)
    : collection(bus.add(simHidPath(0x36BC, pid, 4, collectionNumber), 0x36BC, pid, 0xFF00, 0x0001, 64, 64, 0)) {
    collection.product = L"Scape";
    // pid is captured so the callback can single out pid 0x0001. Only that pid answers command
    // 0x11, and only that pid withholds the F1 answer while unlinked.
    collection.onWrite = [this, pid](const Bytes& r) {
        if (r.size() < 3 || r[0] != 0x02 || r[2] != 0x21) return;
        const uint8_t command = r[1];
        commands.push_back(command);
        if (!answers) return;
        Bytes answer(64, 0);
        answer[0] = 0x02;
        answer[1] = command;
        answer[2] = 0x21;
        if (command == 0x11 && pid == 0x0001) {
            answer[4] = linked ? 1 : 0;
        } else if (command == 0xF1 && (linked || pid != 0x0001)) {
            answer[15] = static_cast<uint8_t>(level);
            answer[23] = charging ? 1 : 0;
        } else {
            return;
        }
        // The decoy report arrives 2 ms before the real answer, so the host has to skip a 02
        // report whose byte 1 is not the command it sent.
        collection.queueInput(Bytes{0x02, 0x00, 0x00}, answerMs - 2);  // a report of another kind first
        collection.queueInput(answer, answerMs);
    };
}

SimMoondropGm01::SimMoondropGm01(SimBus& bus, bool onCable) {
    constexpr uint16_t kVid = 0x35D8, kPid = 0x0133;
    if (onCable) {
        // On the cable, one collection without a collection number takes the commands. On the
        // receiver, a 3-byte input-only consumer collection (Col01) sits beside the 64-byte
        // command collection (Col02).
        command = &bus.add(simHidPath(kVid, kPid, 3), kVid, kPid, 0x000C, 0x0001, 64, 64, 0);
    } else {
        bus.add(simHidPath(kVid, kPid, 3, 1), kVid, kPid, 0x000C, 0x0001, 3, 0, 0).product = L"GM01 Pro";
        command = &bus.add(simHidPath(kVid, kPid, 3, 2), kVid, kPid, 0x000C, 0x0002, 64, 64, 0);
    }
    command->product = L"GM01 Pro";
    command->onWrite = [this, onCable](const Bytes& r) {
        if (r.size() < 4 || r[0] != 0x4B || r[1] != 0x80) return;
        const uint8_t cmd = r[2];
        commands.push_back(cmd);
        Bytes answer = {0x4B, 0x80, cmd, 0, 0, 0, 0, 0, 0, 0};
        // The cable never answers command 27 or command 31; the receiver answers the level only
        // while the headset is on.
        if (cmd == 0x27 && answersLevel && headsetOn && !onCable) {
            answer[3] = levelKind;
            answer[8] = 0x01;
            answer[9] = static_cast<uint8_t>(level);
        } else if (cmd == 0x31 && answersPower && !onCable) {
            answer[3] = headsetOn ? 0 : 1;
            answer[4] = headsetOn ? 1 : 0;
        } else {
            return;
        }
        command->queueInput(answer, kAnswerMs);
    };
}

SimMaonoPd200w::SimMaonoPd200w(SimBus& bus)
    : collection(bus.add(simHidPath(0x352F, 0x040E, 3), 0x352F, 0x040E, 0x000C, 0x0001, 64, 64, 0)) {
    collection.product = L"PD200W";
    // The default frame holds one entry: id 0x0042 with value 80.
    frames = {frame({{0x0042, 80}})};
    collection.onWrite = [this](const Bytes& r) {
        static const Bytes kHead = {0xC4, 0x09, 0x00, 0x00, 0x04, 0x42, 0x00};
        // Bytes 7-8, read little-endian, must bring the 16-bit sum of bytes 0-6 to zero. kHead
        // sums to 0x113, so bytes 7-8 must be ED FE.
        if (r.size() < 9 || !std::equal(kHead.begin(), kHead.end(), r.begin()) || static_cast<uint16_t>(sum16(r, 7) + (r[7] | r[8] << 8)) != 0)
            return;
        ++requests;
        uint64_t at = kAnswerMs;
        // The frames are queued 1 ms apart, starting at kAnswerMs, so they arrive in list order.
        for (const Bytes& f : frames) collection.queueInput(f, at++);
    };
}

Bytes SimMaonoPd200w::frame(const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    Bytes r = {0xC4, 0x00, 0x00, 0x00, 0x04};
    for (const auto& [id, value] : entries) {
        r.push_back(static_cast<uint8_t>(id & 0xFF));
        r.push_back(static_cast<uint8_t>(id >> 8));
        r.push_back(static_cast<uint8_t>(value & 0xFF));
        r.push_back(static_cast<uint8_t>(value >> 8));
    }
    // The length byte counts the whole frame, including the two check bytes appended below: one
    // entry gives 5 + 4 + 2 = 11.
    r[1] = static_cast<uint8_t>(r.size() + 2);
    // The default frame C4 0B 00 00 04 42 00 50 00 sums to 0x165, so check is 0xFE9B and the frame
    // ends 9B FE.
    const auto check = static_cast<uint16_t>(0x10000 - sum16(r, r.size()));
    r.push_back(static_cast<uint8_t>(check & 0xFF));
    r.push_back(static_cast<uint8_t>(check >> 8));
    return r;
}
