#pragma once
// Simulated Razer headsets that speak their own 64-byte dialects, each from
// the headset's side: the BlackShark V2 HyperSpeed and V3 / V3 Pro (output
// reports with an XOR byte, answered in input reports), the V2 Pro (2020)
// (feature report 0xFF with online and offline status replies) and the V3 X
// (feature report 0x07 with a sequence byte). The PaPi headsets are in
// papi_responder.h.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <vector>

// Output report 0x02: byte 2 sequence, byte 10 property; the reply echoes
// both with a status in byte 12, the value in 13 and the XOR of bytes 1..61
// in 62.
class SimRazerHyperSpeed {
public:
    SimRazerHyperSpeed(SimBus& bus, uint16_t usagePage, int interfaceNumber, uint16_t pid = 0x0565);
    SimCollection& collection;
    bool headsetOn = true;
    int level = 75;
    bool charging = false;
    // Reply check byte over bytes 0..61, as some broken firmware would send it.
    bool wrongCheckByte = false;
    std::vector<uint8_t> sequences;  // byte 2 of every request with a good check byte
};

// Feature report 0xFF on interface 3: the request FF 0A 00 FD 04 12 F1 02 05,
// then status replies, one per read (the last one repeats).
class SimRazerV2Pro2020 {
public:
    explicit SimRazerV2Pro2020(SimBus& bus, uint16_t pid = 0x0528);
    SimCollection& collection;
    std::vector<Bytes> replies;
    // FF 0F 05 FE 12 04 1F 08 05 .. .. status mvHi mvLo level.
    static Bytes online(int millivolts, uint8_t status, uint8_t level);
    // FF 01 00 FE 12 04 1F 08 05: the headset is off.
    static Bytes offline();
    int reads = 0;
};

// Feature report 0x07 on interface 0: the request carries a sequence byte
// (2), property (8) and the XOR of bytes 3..60 (62); the reply echoes them
// with a status in byte 1 and the value in byte 10.
class SimRazerV3X {
public:
    SimRazerV3X(SimBus& bus, uint16_t pid = 0x057D);
    SimCollection& collection;
    bool headsetOn = true;
    int level = 75;
    bool charging = false;
    std::vector<uint8_t> sequences;
};

// Output report 0x02 on interface 5: the level request (80 21) is answered
// with 02 .. 60 .. 21 in bytes 0, 2, 10, the level in 13, charging in 14.
class SimRazerV3 {
public:
    SimRazerV3(SimBus& bus, uint16_t pid);
    SimCollection& collection;
    bool headsetOn = true;
    int level = 75;
    bool charging = false;
};
