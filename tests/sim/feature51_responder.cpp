/*
 * Simulates Feature51 feature exchanges in virtual time. A set-feature of 0x51 records the command
 * and the bus time at which its answer becomes readable; a get-feature of 0x51 fills the answer
 * only from then on.
 */
#include "tests/sim/feature51_responder.h"

SimFeature51Mouse::SimFeature51Mouse(SimCollection& collection) : collection_(collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        if (r.size() < 2 || r[0] != 0x51) return false;
        command_ = r[1];
        const auto slow = commandDelayMs.find(command_);
        // A per-command delay overrides answerDelayMs; with commandDelayMs[0x06] = 30, battery
        // answers are held back while device queries stay immediate.
        const uint64_t delay = slow != commandDelayMs.end() ? slow->second : answerDelayMs;
        answerAt_ = collection_.bus->now() + delay;
        // A refusing device still accepts the set but queues the negative report after the same
        // delay.
        if (refuses) collection_.queueInput({0x00, 0x54, 0xE4, 0x02}, delay);
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        if (id != 0x51 || r.size() < 13) return false;
        // These reads succeed but leave the buffer as given, so no command is echoed in byte 1.
        if (silent || refuses || command_ == 0 || collection_.bus->now() < answerAt_) return true;
        r[1] = command_;
        if (command_ == 0x03) {
            r[3] = static_cast<uint8_t>(vid);
            r[4] = static_cast<uint8_t>(vid >> 8);
            r[5] = static_cast<uint8_t>(pid);
            r[6] = static_cast<uint8_t>(pid >> 8);
            r[7] = present;
        } else if (command_ == 0x06) {
            r[2] = link;
            r[4] = static_cast<uint8_t>(vid);
            r[5] = static_cast<uint8_t>(vid >> 8);
            r[6] = static_cast<uint8_t>(pid);
            r[7] = static_cast<uint8_t>(pid >> 8);
            r[10] = status;
            r[11] = level;
            r[12] = charging;
        }
        return true;
    };
}

std::vector<uint8_t> SimFeature51Mouse::commands() const {
    std::vector<uint8_t> out;
    for (const Bytes& b : collection_.sent(SimRequest::SetFeature)) out.push_back(b[1]);
    return out;
}
