#pragma once
// A Feature51 mouse or receiver from its side: a command in feature report
// 0x51 (0x03 device query, 0x06 battery) is answered in the same report once
// answerDelayMs have passed; before that the report holds no echo. It can
// instead refuse a command with the negative input report 54 E4 02. The test
// gives the collection, the ids the device answers with, and its state.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <map>

class SimFeature51Mouse {
public:
    explicit SimFeature51Mouse(SimCollection& collection);

    uint16_t vid = 0x248A, pid = 0xFF12;  // the answering device's ids
    uint8_t link = 1;                     // byte 2 of the battery answer
    uint8_t present = 1;                  // byte 7 of the device query answer
    uint8_t status = 0;                   // byte 10
    uint8_t level = 50;                   // byte 11
    uint8_t charging = 0;                 // byte 12
    uint64_t answerDelayMs = 0;
    std::map<uint8_t, uint64_t> commandDelayMs;  // per command, in place of answerDelayMs
    bool refuses = false;  // answer every command with 54 E4 02
    bool silent = false;   // never answer

    // The commands received, in order.
    std::vector<uint8_t> commands() const;

private:
    SimCollection& collection_;
    uint8_t command_ = 0;
    uint64_t answerAt_ = 0;
};
