/*
 * Implements the INZONE receiver's request check and its framed replies. The write handler matches
 * the fixed head, checks byte 13 against the sum of bytes 6 to 12, and records the sequence from
 * bytes 11 and 12. If answers is set, it queues the strays at answerMs - 1 and then reply() at
 * answerMs.
 */
#include "tests/sim/inzone_receiver.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint16_t kSony = 0x054C;
uint8_t sum(const Bytes& bytes, size_t first, size_t last) {
    uint8_t s = 0;
    // The sum wraps at 256 and stops at the end of the vector, so a last index past the end sums
    // fewer bytes.
    for (size_t i = first; i <= last && i < bytes.size(); ++i) s = static_cast<uint8_t>(s + bytes[i]);
    return s;
}

}  // namespace

SimInzoneReceiver::SimInzoneReceiver(SimBus& bus, uint16_t pid, bool earbuds, int collectionNumber)
    : collection(bus.add(simHidPath(kSony, pid, 3, collectionNumber), kSony, pid, 0xFF04, 0x0001, 64, 64, 0)),
      earbuds_(earbuds) {
    collection.product = earbuds ? L"INZONE Buds" : L"INZONE H9 II";
    payload = earbuds ? Bytes{0x00, 80, 0x00, 80, 0x00, 0x00} : Bytes{0x00, 80};
    collection.onWrite = [this](const Bytes& r) {
        static const Bytes kHead = {0x02, 0x0C, 0x01, 0x00, 0xFC, 0x08, 0x96, 0xC3, 0x41, 0x04, 0x01};
        if (r.size() < 14 || !std::equal(kHead.begin(), kHead.end(), r.begin()) || r[13] != sum(r, 6, 12)) return;
        // The sequence is little-endian: bytes 34 12 give 0x1234.
        const auto sequence = static_cast<uint16_t>(r[11] | r[12] << 8);
        sequences.push_back(sequence);
        if (!answers) return;
        if (strays)
            for (const Bytes& stray : strays(sequence)) collection.queueInput(stray, answerMs - 1);
        collection.queueInput(reply(sequence, payload, earbuds_ ? 0xA0 : 0x10), answerMs);
    };
}

Bytes SimInzoneReceiver::reply(uint16_t sequence, const Bytes& payload, uint8_t kind) {
    const uint8_t head[] = {0x02, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x96, 0xC3, 0x10, 0x04, kind,
                            static_cast<uint8_t>(sequence & 0xFF), static_cast<uint8_t>(sequence >> 8)};
    Bytes r(std::size(head) + payload.size() + 1, 0);
    std::copy(std::begin(head), std::end(head), r.begin());
    std::copy(payload.begin(), payload.end(), r.begin() + std::size(head));
    // Byte 1 counts every byte after the 02 and the length byte: a 2-byte payload makes 13 + 2 + 1
    // = 16 bytes, so byte 1 is 14.
    r[1] = static_cast<uint8_t>(r.size() - 2);
    seal(r);
    return r;
}

void SimInzoneReceiver::seal(Bytes& frame) {
    const size_t len = frame[1];
    if (frame.size() < len + 2) frame.resize(len + 2, 0);
    // The sum covers bytes 5 to len and lands at len + 1; with len 14 that is byte 15, the last. A
    // shorter frame is first padded with zeros.
    frame[len + 1] = sum(frame, 5, len);
}
