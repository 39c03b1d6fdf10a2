#pragma once
// Simulated ZOWIE mice.
//  - SimZowieEcCw: 00 A5 03 answered on the same collection with the voltage
//    (mV, little-endian) and the level.
//  - SimZowieU2: 08 B4 15 written to its request collection (page 0xFF03) is
//    answered on its reply collection (page 0xFF04) with report 09: the
//    voltage in tens of millivolts, then C8 in byte 4.
#include "tests/sim/sim_bus.h"

#include <cstdint>

class SimZowieEcCw {
public:
    SimZowieEcCw(SimBus& bus, uint16_t pid, uint16_t usagePage = 0xFF00, int instance = 0);
    uint16_t millivolts = 3900;  // 0: the mouse is not connected
    uint8_t level = 60;
    SimCollection& collection;
};

class SimZowieU2 {
public:
    SimZowieU2(SimBus& bus, uint16_t pid, int instance = 0);
    int32_t millivolts = 3900;   // sent in tens of millivolts; 0: mouse not connected
    bool batteryData = true;     // false: E6 in place of the voltage
    uint8_t marker = 0xC8;       // byte 4 of every reply
    SimCollection& requests;
    SimCollection& replies;
};
