#pragma once
// Windows' tick count moves once per timer interrupt, about every 16 ms, so
// a wait measured with it may look a step shorter than it was. Tests of
// waits that must hold whatever the tick shows run at every phase of it.
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline constexpr uint64_t kCoarseTickMs = 16;

// What the tick count shows at virtual time t.
inline uint64_t coarseTick(uint64_t t) { return t - t % kCoarseTickMs; }

// Runs body(desk) on a fresh bus with the coarse tick, once for each phase
// of the tick at which body starts.
template <typename Body>
void atEveryTickPhase(Body body) {
    for (uint64_t phase = 0; phase < kCoarseTickMs; ++phase) {
        SCOPED_TRACE("tick phase " + std::to_string(phase));
        SimBus desk;
        desk.tickStepMs = kCoarseTickMs;
        desk.advanceTo(coarseTick(desk.now()) + kCoarseTickMs + phase);
        body(desk);
    }
}
