/*
 * Keeps the register chosen by the last well-formed set of feature 6 and answers gets of feature 6
 * from the registers map. A get before any selection is refused.
 */
#include "tests/sim/ninjutso_register_responder.h"

SimNinjutsoTen::SimNinjutsoTen(SimCollection& collection) : collection_(collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        if (r.size() < 5 || r[0] != 0x06 || r[4] != 0x01) return false;
        // A later selection replaces the earlier one, and a selection keeps answering any number
        // of gets.
        selected_ = r[1];
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        if (id != 0x06 || selected_ < 0 || r.size() < 9) return false;
        const auto it = registers.find(static_cast<uint8_t>(selected_));
        if (it == registers.end()) return true;  // an answer without the echo
        r[1] = it->first;
        r[8] = it->second;
        return true;
    };
}

std::vector<uint8_t> SimNinjutsoTen::asked() const {
    std::vector<uint8_t> out;
    // Byte 1 of each recorded set-feature report is the register it selected.
    for (const Bytes& b : collection_.sent(SimRequest::SetFeature)) out.push_back(b[1]);
    return out;
}
