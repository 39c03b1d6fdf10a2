#pragma once
// A Keychron raw-HID collection (the Nape Pro's receiver or cable) from its
// side: a command in a 33-byte output report is echoed at the head of an
// input report. 0xB2 (receivers) lists up to three paired devices, 0xA7 0x31
// gives the battery. The test gives the collection and the state.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <vector>

class SimKeychronEchoDevice {
public:
    explicit SimKeychronEchoDevice(SimCollection& collection);

    struct Paired {
        uint16_t pid;
        uint8_t state;  // 1: connected
    };
    std::vector<Paired> paired;  // the 0xB2 answer; none: 0xB2 is not answered
    bool answersBattery = true;
    uint8_t level = 50;
    uint8_t charging = 0;
    uint64_t replyDelayMs = 3;

    // The output reports received, in order.
    std::vector<Bytes> commands() const;

private:
    SimCollection& collection_;
};
