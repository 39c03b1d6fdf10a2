#pragma once
// The Endgame Gear 4k receiver from its side: 64-byte feature commands with
// report id 0xA1, each answered in feature report 0xA1 once the receiver has
// heard from its mouse. The test gives the collection (ids and layout) and
// scripts the battery answers.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>

class SimEndgameReceiver {
public:
    explicit SimEndgameReceiver(SimCollection& collection);

    // Status of each read of a battery answer, in order (3 busy, 1 done,
    // 8 or 17 mouse unreachable); once used up, every read answers done.
    std::deque<uint8_t> batteryReads;
    // The same for the wake-up commands, busy while the mouse has not woken.
    std::deque<uint8_t> wakeReads;
    uint8_t level = 50;
    // Model id in the model answer; 0: the model command fails (status 2).
    uint16_t modelId = 0x1982;
    // Reads of the model answer that are busy first.
    int modelBusyReads = 0;

    // The commands received, as (command, argument) pairs.
    std::vector<std::pair<uint8_t, uint8_t>> commands() const;
    // Reads of feature report 0xA1.
    int answerReads() const;

private:
    SimCollection& collection_;
    uint8_t command_ = 0;
    int modelReads_ = 0;
};
