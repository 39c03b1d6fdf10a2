#pragma once
// The device side of the Delux M800 Pro: feature report 0C. A SetFeature
// {0C 01 20 00 seq ...} is remembered; the next GetFeature of 0C answers with
// the next of `answers` (the last one repeats), its sequence byte echoed in
// byte 1. No answers, or `silent`, makes the GetFeature stall.
#include "tests/sim/sim_bus.h"

#include <vector>

struct SimDeluxMouse {
    // Feature report length 65, page FF00 usage 1, as the mouse shows it.
    // collectionNumber: 0 for a path without "&Col".
    SimDeluxMouse(SimBus& bus, uint16_t pid, std::vector<Bytes> answers, int collectionNumber = 0);
    SimDeluxMouse(const SimDeluxMouse&) = delete;
    SimDeluxMouse& operator=(const SimDeluxMouse&) = delete;

    SimCollection& collection;
    std::vector<Bytes> answers;
    bool silent = false;
    std::vector<uint8_t> sequences;  // the sequence byte of every request, in order

    // A 20-byte status answer: linked byte 6, level byte 18, charge state byte 19.
    static Bytes status(uint8_t linked, uint8_t level, uint8_t chargeState);
};
