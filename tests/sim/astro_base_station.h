#pragma once
// The device side of ASTRO base stations.
//
// SimA50xBaseStation: an A50 X or A50 Gen 5 (046D, page FF32 usage 74,
// 64-byte reports) that answers the status request 02 0C 03 00 06 0C with
// `before` (unrelated reports) and then 02 0C 06 00 06 0C level 00 charging.
//
// SimAstroBaseStation: an older base station (9886) answering register reads
// 02 54 (status) and 02 7C (level) with 02 02 xx value; `held` makes every
// open fail, as while the companion application has it.
#include "tests/sim/sim_bus.h"

#include <vector>

struct SimA50xBaseStation {
    SimA50xBaseStation(SimBus& bus, uint16_t pid, int interfaceNumber = 3);
    SimA50xBaseStation(const SimA50xBaseStation&) = delete;
    SimA50xBaseStation& operator=(const SimA50xBaseStation&) = delete;

    SimCollection& collection;
    uint8_t level = 75;
    bool charging = true;
    bool silent = false;
    std::vector<Bytes> before;
};

struct SimAstroBaseStation {
    SimAstroBaseStation(SimBus& bus, uint16_t pid, int interfaceNumber = -1);
    SimAstroBaseStation(const SimAstroBaseStation&) = delete;
    SimAstroBaseStation& operator=(const SimAstroBaseStation&) = delete;

    SimCollection& collection;
    uint8_t status = 0x03;  // bit 0 docked, bit 1 headset on
    uint8_t level = 0x64;   // bit 7 charging, bits 0-6 percent
    bool levelHasValue = true;
    bool silent = false;
    void setHeld(bool held) { collection.openFailsRead = collection.openFailsWrite = held; }
};
