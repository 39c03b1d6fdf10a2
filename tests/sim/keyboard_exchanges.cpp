/*
 * Builds the fixed requests and replies of the CHERRY, Sonix and Semico keyboards. Each reply
 * starts from a fixed hex prefix of its report length and gets its level and state at fixed
 * offsets.
 */
#include "tests/sim/keyboard_exchanges.h"

#include "tests/sim/bytes.h"

Bytes cherryRequest() { return report(64, "04 72 00 1A 03 00 00 55"); }

Bytes cherryReply(uint8_t level, uint8_t charging) {
    Bytes r = report(64, "04 00 00 1A");
    r[8] = level;
    r[9] = charging;
    return r;
}

Bytes sonixRequest() {
    Bytes r = report(33, "00 20 01");
    r[32] = 0x21;
    return r;
}

Bytes sonixReply(uint8_t level) {
    Bytes r = report(33, "00 20 01");
    r[4] = level;
    // The sum is computed last, once the level at byte 4 is in place, because the level is part of
    // the summed bytes.
    r[32] = sum8Of(r, 1, 32);
    return r;
}

Bytes semicoRequest() { return report(65, "00 AA 55 CC 33 0E"); }

Bytes semicoReply(uint8_t level, uint8_t link) {
    Bytes r = report(65, "00 AA 55 CC 33 0E");
    r[6] = level;
    r[7] = link;
    return r;
}
