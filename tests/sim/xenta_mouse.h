#pragma once
// The device side of a Xenta-chip mouse: it never answers anything and pushes
// 5-byte status frames (03 code 40 Q R) on its page 000A collection whenever
// it likes. Frames pushed while no handle is open are lost, as on Windows.
#include "tests/sim/sim_bus.h"

struct SimXentaMouse {
    SimXentaMouse(SimBus& bus, uint16_t pid, int instance = 0);
    SimXentaMouse(const SimXentaMouse&) = delete;
    SimXentaMouse& operator=(const SimXentaMouse&) = delete;

    SimCollection& collection;

    // A frame arriving afterMs from now on the virtual clock.
    void push(const Bytes& frame, uint64_t afterMs = 0) { collection.queueInput(frame, afterMs); }
    static Bytes frame(uint8_t code, uint8_t q, uint8_t r) { return {0x03, code, 0x40, q, r}; }
};
