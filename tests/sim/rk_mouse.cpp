/*
 * Adds an RK mouse's vendor collection and answers a matching written battery request with a
 * 65-byte input report replyDelayMs later.
 */
#include "tests/sim/rk_mouse.h"

SimRkMouse::SimRkMouse(SimBus& bus, uint16_t pid, int instance)
    : collection(bus.add(simHidPath(0x2E3C, pid, 1, 0, instance), 0x2E3C, pid,
                         (pid & 0xFFBF) == 0x00A5 ? 0xFFF2 : 0xFF00, 0x0001, 65, 65, 0)) {
    collection.product = L"RK Gaming Mouse";
    collection.onWrite = [this](const Bytes& w) {
        if (silent || w.size() < 5 || w[1] != 0x01 || w[2] != 0x01 || w[3] != 0x02 || w[4] != 0x01) return;
        // With silentRequests at 2, the first two matching requests are dropped and the third is
        // answered.
        if (silentRequests > 0) {
            --silentRequests;
            return;
        }
        // No report ids: the 0 byte first, then the answer.
        Bytes r(65, 0);
        r[1] = 0x01, r[2] = 0x01, r[3] = 0x02;
        r[4] = awake ? 0x10 : 0x00;
        // Little-endian: 3900 mV gives 3C 0F.
        r[5] = static_cast<uint8_t>(millivolts), r[6] = static_cast<uint8_t>(millivolts >> 8);
        r[7] = static_cast<uint8_t>(level), r[8] = static_cast<uint8_t>(level >> 8);
        r[11] = charging ? 1 : 0;
        collection.queueInput(r, replyDelayMs);
    };
}
