#pragma once
// A simulated RK MG6 Pro, cable or receiver by pid: 00 01 01 02 01 written
// to its vendor collection is answered with its battery fields.
//
//   SimRkMouse mouse(bus, 0x00A6);  // receiver, page 0xFF00
//   mouse.level = 75;
#include "tests/sim/sim_bus.h"

#include <cstdint>

class SimRkMouse {
public:
    SimRkMouse(SimBus& bus, uint16_t pid, int instance = 0);
    uint16_t level = 80;
    uint16_t millivolts = 3900;
    bool charging = false;
    bool awake = true;     // false: the receiver answers without valid battery fields
    bool silent = false;   // false: every request is answered
    int silentRequests = 0;      // requests left unanswered before it answers
    uint64_t replyDelayMs = 6;   // how long after a request is written its answer comes
    SimCollection& collection;
};
