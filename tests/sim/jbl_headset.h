#pragma once
// The device side of JBL Quantum headsets.
//
// SimJblQuantum350: a Generic Desktop collection (interface 3, 2-byte feature
// reports) answering feature 0x68 with 1 while the headset is on and 0x49
// with its level.
//
// SimJblQuantum: a model-table headset (page FF12, 64-byte input and feature
// reports) that answers the status request 88 00 DD 01 00 01 .. with `before`
// (unrelated or stop reports) and then its status report, unless silent.
#include "tests/sim/sim_bus.h"

#include <vector>

struct SimJblQuantum350 {
    explicit SimJblQuantum350(SimBus& bus);
    SimJblQuantum350(const SimJblQuantum350&) = delete;
    SimJblQuantum350& operator=(const SimJblQuantum350&) = delete;

    SimCollection& collection;
    uint8_t headsetOn = 1;
    uint8_t level = 75;
};

struct SimJblQuantum {
    SimJblQuantum(SimBus& bus, uint16_t pid);
    SimJblQuantum(const SimJblQuantum&) = delete;
    SimJblQuantum& operator=(const SimJblQuantum&) = delete;

    // 86 00 DD 01 00 01 .. [10] flags [11] 0D [12] 00 [13..14] nonzero [15] value.
    static Bytes status(uint8_t value, uint8_t flags = 0);

    SimCollection& collection;
    std::vector<Bytes> before;
    uint8_t value = 0xB2;
    bool silent = false;
};
