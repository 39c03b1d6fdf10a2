#pragma once
// What a stretch of scanning cost: the meters read before and after it, the
// one reading subtracted from the other. Meters: the scanning thread's CPU
// time, real time, the virtual clock, the bus's counters and the number of
// readings so far.
#include "tests/sim/sim_bus.h"

#include <cstddef>
#include <cstdint>

struct Figures {
    size_t readings = 0;
    double cpuMs = 0, wallMs = 0;
    uint64_t deviceMs = 0;
    int opens = 0, reports = 0, enumerations = 0;

    Figures& operator+=(const Figures& other);
    Figures operator-(const Figures& earlier) const;
};

// The meters now; readings is the count the caller keeps.
Figures readMeters(const SimBus& bus, size_t readings);
