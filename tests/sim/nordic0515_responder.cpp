/*
 * Each well-formed set of feature 5 counts a request and moves the status script forward. Gets of
 * feature 5 return the current status in bytes 9-12, and are refused until the first good request.
 */
#include "tests/sim/nordic0515_responder.h"

SimNordic0515Mouse::SimNordic0515Mouse(SimCollection& collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        const bool wellFormed = r.size() >= 32 && r[0] == 0x05 && r[1] == 0x15 && r[4] == 0x01;
        if (!wellFormed) return false;
        ++requests_;
        asked_ = true;
        // The front status becomes current, but the last one is never popped, so it answers every
        // later request. An empty script keeps the default Status.
        if (!replies.empty()) {
            current_ = replies.front();
            if (replies.size() > 1) replies.pop_front();
        }
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        if (id != 0x05 || !asked_ || r.size() < 13) return false;
        r[1] = 0x15;
        r[9] = current_.level;
        r[10] = current_.charging;
        r[11] = current_.full;
        r[12] = current_.online;
        return true;
    };
}
