/*
 * Responders for two ATK devices. Each constructor adds an input collection first, then the vendor
 * collection it keeps, and routes writes to received. received checks the request format and
 * queues answers with fixed delays.
 */
#include "tests/sim/atk_hid_responders.h"

namespace {

constexpr uint8_t kNkId = 0x08, kNkMarker = 0x72;

// Adds from index first to the end with byte wraparound; the NK check compares the result with
// byte 1.
uint8_t sum(const Bytes& r, size_t first) {
    uint8_t s = 0;
    for (size_t i = first; i < r.size(); ++i) s = static_cast<uint8_t>(s + r[i]);
    return s;
}

Bytes nkAnswer(uint8_t command, uint8_t status, uint8_t value) {
    return {kNkId, kNkMarker, status, 0x00, 0x00, command, 0x00, value};
}

Bytes v75xAnswer(uint16_t sequence, uint8_t level, uint8_t state, uint8_t byte5 = 0, uint8_t byte6 = 0) {
    return {0x04, static_cast<uint8_t>(sequence & 0xFF), static_cast<uint8_t>(sequence >> 8), 0x1A, 0, byte5, byte6, 0,
            level, state};
}

}  // namespace

SimAtkNkMouse::SimAtkNkMouse(SimBus& bus, int instance)
    : collection([&]() -> SimCollection& {
          bus.add(simHidPath(0x373B, 0x1216, 0, 0, instance), 0x373B, 0x1216, 0x01, 0x02, 8, 0, 0);
          return bus.add(simHidPath(0x373B, 0x1216, 1, 0, instance), 0x373B, 0x1216, 0xFF05, 0x01, 64, 64, 0);
      }()) {
    collection.product = L"ATK Dongle";
    collection.onWrite = [this](const Bytes& r) { received(r); };
}

void SimAtkNkMouse::received(const Bytes& r) {
    // Anything that isn't this form or has a wrong sum gets no answer.
    if (silent || r.size() < 8 || r[0] != kNkId || r[2] != kNkMarker || r[1] != sum(r, 2)) return;
    const uint8_t command = r[6];
    // The stray report names the other of the two commands and arrives at 2 ms, ahead of the real
    // answer at 4 ms.
    if (strayReportFirst) collection.queueInput(nkAnswer(command == 0x07 ? 0x0F : 0x07, 0x00, 0x01), 2);
    // Any command other than 0x07 or 0x0F, and any listed in failing, gets status 0xFF with value
    // 0.
    if (failing.count(command) || (command != 0x07 && command != 0x0F)) {
        collection.queueInput(nkAnswer(command, 0xFF, 0x00), 4);
        return;
    }
    collection.queueInput(nkAnswer(command, 0x00, command == 0x07 ? level : charging), 4);
}

SimAtkV75x::SimAtkV75x(SimBus& bus, uint16_t pid, const std::wstring& product)
    : collection([&]() -> SimCollection& {
          // The keyboard collection gets the product name as well as the vendor collection.
          bus.add(simHidPath(0x320F, pid, 0, 0), 0x320F, pid, 0x01, 0x06, 9, 2, 0).product = product;
          return bus.add(simHidPath(0x320F, pid, 2, 0), 0x320F, pid, 0xFF1C, 0x92, 32, 32, 0);
      }()) {
    collection.product = product;
    collection.onWrite = [this](const Bytes& r) { received(r); };
}

void SimAtkV75x::received(const Bytes& r) {
    if (r.size() < 4 || r[0] != 0x04 || r[3] != 0x1A) return;
    // The sequence is read little-endian from bytes 1 and 2 and is recorded even while asleep.
    const uint16_t sequence = static_cast<uint16_t>(r[1] | (r[2] << 8));
    sequences.push_back(sequence);
    if (asleep) return;
    // The stale answer uses sequence-1 with level 5 and wraps to 0xFFFF at sequence 0. Stale
    // answers arrive at 10 ms and busy ones at 15 and 20 ms, so they lead the real answer only
    // while answerMs (30 by default) is larger.
    if (staleReplyFirst) collection.queueInput(v75xAnswer(static_cast<uint16_t>(sequence - 1), 5, 0), 10);
    if (busyRepliesFirst) {
        collection.queueInput(v75xAnswer(sequence, 5, 0, 0x01, 0x00), 15);
        collection.queueInput(v75xAnswer(sequence, 5, 0, 0x00, 0x01), 20);
    }
    collection.queueInput(v75xAnswer(sequence, level, state), answerMs);
}
