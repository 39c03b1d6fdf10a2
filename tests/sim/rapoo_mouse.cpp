/*
 * Adds a vendor collection that is never written to and only pushes input reports; status lays out
 * one report in the short or long format, chosen by the collection's input length, and sendStatus
 * and sendEvery queue it once or stream it.
 */
#include "tests/sim/rapoo_mouse.h"

SimRapooMouse::SimRapooMouse(SimBus& bus, uint16_t pid, uint16_t inputLength, int instance)
    : collection(bus.add(simHidPath(0x24AE, pid, 1, 2, instance), 0x24AE, pid, 0xFF00, 0x0002, inputLength, 0, 0)) {
    collection.product = L"Rapoo Gaming Device";
}

Bytes SimRapooMouse::status(uint8_t level, uint8_t state) const {
    Bytes r(collection.caps.InputReportByteLength, 0);
    if (r.size() == 7) {
        r[0] = 0xBB, r[1] = 0xB0, r[5] = state, r[6] = level;
        return r;
    }
    // The long format writes up to byte 14, so it needs an input length of at least 15; the pid
    // goes low byte first, so 0x1410 gives 10 14.
    r[0] = 0x07, r[1] = connectionCode, r[7] = state, r[8] = level;
    r[13] = static_cast<uint8_t>(reportedPid), r[14] = static_cast<uint8_t>(reportedPid >> 8);
    return r;
}

void SimRapooMouse::sendStatus(uint8_t level, uint8_t state, uint64_t delayMs) {
    collection.queueInput(status(level, state), delayMs);
}

void SimRapooMouse::sendEvery(uint8_t level, uint8_t state, uint64_t firstMs, uint64_t periodMs) {
    const Bytes r = status(level, state);
    // The report is built once and captured by value, so later changes to connectionCode or
    // reportedPid do not reach this stream.
    collection.streamInputForever([r] { return r; }, firstMs, periodMs);
}
