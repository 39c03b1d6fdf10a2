#pragma once
// A simulated Rapoo mouse, on its cable or behind its receiver: it is never
// asked anything and pushes status reports on its vendor collection (page
// 0xFF00, usage 2) at given virtual times. An input length of 7 sends the
// short format (BB B0), 16 or 19 the long one (id 07).
//
//   SimRapooMouse mouse(bus, 0x1410);
//   mouse.sendStatus(55, SimRapooMouse::kOnBattery, 1000);  // in 1 s
#include "tests/sim/sim_bus.h"

#include <cstdint>

class SimRapooMouse {
public:
    static constexpr uint8_t kOnBattery = 1, kCharging = 2;

    SimRapooMouse(SimBus& bus, uint16_t pid, uint16_t inputLength = 16, int instance = 0);

    // Long format only: the connection code (0 receiver, 1 Bluetooth, 2 cable)
    // and the pid the mouse gives of itself (0: none).
    uint8_t connectionCode = 0;
    uint16_t reportedPid = 0;

    // The status report for this level and state, in the collection's format.
    Bytes status(uint8_t level, uint8_t state) const;
    // Sends it delayMs from now; open handles queue it.
    void sendStatus(uint8_t level, uint8_t state, uint64_t delayMs);
    // One report every periodMs, the first firstMs from now, for as long as
    // the mouse is plugged in.
    void sendEvery(uint8_t level, uint8_t state, uint64_t firstMs, uint64_t periodMs);

    SimCollection& collection;
};
