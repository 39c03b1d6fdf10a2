#pragma once
// A Pulsar mouse or receiver from its side: a 65-byte feature report (id 0)
// 08 81 01 whose bytes 63..64 must hold the little-endian sum of bytes 1..62;
// after a good request every read of feature report 0 answers with the next
// reply of a script (the last one repeats). A request with a wrong sum is
// refused. The test gives the collection.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>

class SimPulsarMouse {
public:
    struct Reply {
        uint8_t status = 1;  // 1 data valid, 5 asleep, others busy
        uint8_t level = 0;
        uint8_t echo[3] = {0x08, 0x81, 0x01};
    };
    explicit SimPulsarMouse(SimCollection& collection);

    std::deque<Reply> replies;  // one per read; the last one repeats
    int goodRequests() const { return goodRequests_; }

private:
    Reply current_;
    int goodRequests_ = 0;
};
