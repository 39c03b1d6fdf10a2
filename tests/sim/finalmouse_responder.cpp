/*
 * Plays a Finalmouse receiver's status stream. Output reports of the form [requestId 02 arg|80
 * ...] are decoded: any argument but 0x60 enables the receiver, and 0x60 then queues every
 * scripted report at its delay.
 */
#include "tests/sim/finalmouse_responder.h"

SimFinalmouseReceiver::SimFinalmouseReceiver(SimCollection& collection, uint8_t requestId, uint8_t replyId)
    : collection_(collection), requestId_(requestId), replyId_(replyId) {
    collection.onWrite = [this](const Bytes& r) {
        if (r.size() < 4 || r[0] != requestId_ || r[1] != 0x02 || !(r[2] & 0x80)) return;
        if ((r[2] & 0x7F) == 0x60) {
            if (!enabled_) return;
            // Each stream request queues the whole script again; before an enable it is ignored.
            for (const Timed& t : stream) collection_.queueInput(t.report, t.atMs);
        } else {
            enabled_ = true;
        }
    };
}

Bytes SimFinalmouseReceiver::voltage(uint16_t mv) const {
    // Multi-byte values are little-endian: 3700 mV is 74 0E.
    return {replyId_, 4, 0x05, 2, static_cast<uint8_t>(mv), static_cast<uint8_t>(mv >> 8)};
}
Bytes SimFinalmouseReceiver::awake(uint8_t state) const { return {replyId_, 3, 0x24, 1, state}; }
Bytes SimFinalmouseReceiver::charging(uint8_t state) const { return {replyId_, 3, 0x25, 1, state}; }
Bytes SimFinalmouseReceiver::level(uint8_t percent, uint16_t mv) const {
    return {replyId_, 5, 0x26, 3, percent, static_cast<uint8_t>(mv), static_cast<uint8_t>(mv >> 8)};
}
