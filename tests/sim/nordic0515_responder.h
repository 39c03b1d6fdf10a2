#pragma once
// A receiver or cable of the Nordic 05 15 family from its side: every
// well-formed 32-byte request 05 15 00 00 01 is answered in feature report 5
// with the next status of a script (the last one repeats). The test gives the
// collection (ids and layout).
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>

class SimNordic0515Mouse {
public:
    struct Status {
        uint8_t level = 0;
        uint8_t charging = 0;
        uint8_t full = 0;
        uint8_t online = 1;
    };
    explicit SimNordic0515Mouse(SimCollection& collection);

    std::deque<Status> replies;  // one per request; the last one repeats
    int requests() const { return requests_; }

private:
    Status current_;
    int requests_ = 0;
    bool asked_ = false;
};
