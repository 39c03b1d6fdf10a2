#pragma once
// A simulated Plantronics BT600 adapter, from its side: 64-byte packets on
// its 0xFFA2 / 3 collection. It takes the opening report 06 01 silently,
// answers each 07 01 01 10 request whose bytes 8..10 it knows (1 1 2: link,
// 2 10 26: battery) with a packet that carries the answer's bytes 8..10 and
// byte 5, and sends packets of its own in between.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <vector>

class SimBt600Adapter {
public:
    explicit SimBt600Adapter(SimBus& bus, uint16_t pid = 0x02EE);
    SimCollection& collection;
    bool answersOpening = true;  // the 1 1 2 request with byte 5 = 0
    bool answersLink = true;     // the same with byte 5 = 0x20
    bool answersBattery = true;
    bool chatters = true;        // a packet of its own before each answer
    // From a request's arrival to its answer.
    uint64_t answerDelayMs = 12;
    uint8_t step = 3, steps = 5;  // level step and number of steps
    bool charging = true;
    // Before the battery answer, the same answer with byte 5 = 00.
    bool wrongByte5First = false;

    std::vector<Bytes> writes() const { return collection.sent(SimRequest::Write); }
};
