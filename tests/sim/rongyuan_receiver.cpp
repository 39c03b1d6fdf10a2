/*
 * Arms a reply on a 00 F7 set feature; the next get of feature report 0 then carries the two
 * levels and two absent flags. While blankAnswers lasts, it keeps the bus's zeroed buffer.
 */
#include "tests/sim/rongyuan_receiver.h"

SimRongyuanReceiver::SimRongyuanReceiver(SimCollection& collection) : collection_(collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        if (r.size() < 2 || r[0] != 0x00 || r[1] != 0xF7) return false;
        asked_ = true;
        blank_ = blankAnswers > 0;
        if (blank_) --blankAnswers;
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        if (id != 0 || r.size() < 7) return false;
        // Before any 00 F7, or on a blank answer, the report goes back as the bus built it: the
        // id, then zeros.
        if (!asked_ || blank_) return true;
        r[2] = keyboardLevel;
        r[3] = mouseLevel;
        r[4] = keyboardAbsent;
        r[5] = mouseAbsent;
        return true;
    };
}

int SimRongyuanReceiver::queries() const { return collection_.count(SimRequest::SetFeature); }
