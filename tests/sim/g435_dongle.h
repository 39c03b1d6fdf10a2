#pragma once
// The device side of a Logitech G435 dongle: it takes 65-byte output reports
// (report id 0, then a 64-byte packet) and drops any whose length byte or
// CRC-16 does not hold. While its headset is on, the battery query (a "PA"
// request 06 .. 01 00 31 in packet 0x80) is answered with a report that holds
// the voltage record 00 07 00 06 xx 00 lo hi.
#include "tests/sim/sim_bus.h"

struct SimG435Dongle {
    explicit SimG435Dongle(SimBus& bus, int interfaceNumber = 3);
    SimG435Dongle(const SimG435Dongle&) = delete;
    SimG435Dongle& operator=(const SimG435Dongle&) = delete;

    SimCollection& collection;
    bool headsetOn = true;
    uint16_t millivolts = 3798;
    // From the battery query's arrival to the voltage report.
    uint64_t voltageDelayMs = 20;
    int rejected = 0;       // packets whose length or CRC did not hold
    int voltageReplies = 0;
};
