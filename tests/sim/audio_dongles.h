#pragma once
// Simulated audio devices with one short command each, from the device's
// side: the Fractal Scape dongle and cable (02 <cmd> 21), the MOONDROP GM01
// Pro receiver and cable (4B 80 <cmd> 00) and the MAONO PD200W receiver
// (checksummed C4 frames of (id, value) entries).
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <utility>
#include <vector>

// Command 11 says whether the headset is linked (byte 4), command F1 gives
// the level (byte 15) and charging (byte 23). The cable knows only F1.
class SimFractalScape {
public:
    // collectionNumber: 0 for a path without "&Col".
    SimFractalScape(SimBus& bus, uint16_t pid, int collectionNumber = 0);
    SimCollection& collection;
    bool answers = true;
    uint64_t answerMs = 6;  // how long after a command is written its answer comes
    bool linked = true;
    int level = 75;
    bool charging = true;
    std::vector<uint8_t> commands;  // as received
};

// The receiver shows a consumer-control collection and a command collection
// (paths with "&Col01", "&Col02") on interface 3; the headset on its cable
// shows one collection there, without "&Col". Command 27 gives the level
// (byte 9) while the headset is on; command 31 says whether it is (byte 3
// and 4: 01 00 off, 00 01 on).
class SimMoondropGm01 {
public:
    SimMoondropGm01(SimBus& bus, bool onCable);
    SimCollection* command = nullptr;  // the collection the commands go to
    bool headsetOn = true;
    bool answersLevel = true;
    bool answersPower = true;
    int level = 70;
    uint8_t levelKind = 0x06;  // byte 3 of the level answer; 5 or less: no level in it
    std::vector<uint8_t> commands;
};

// Answers a request with a good checksum by sending its frames.
class SimMaonoPd200w {
public:
    explicit SimMaonoPd200w(SimBus& bus);
    SimCollection& collection;
    std::vector<Bytes> frames;  // set by the constructor: one frame with level 80
    int requests = 0;

    // C4 L 00 00 04, the entries (id, value) little-endian, then the 16-bit
    // two's complement of the sum of the bytes before it.
    static Bytes frame(const std::vector<std::pair<uint16_t, uint16_t>>& entries);
};
