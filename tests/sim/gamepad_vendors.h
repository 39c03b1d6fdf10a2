#pragma once
// Simulated GameSir, Flydigi and BEITONG controllers, answering their vendor
// command from the controller's side: each reads the request written to its
// vendor collection and queues the reply a real one gives, after replyDelayMs.
// A silent controller reads the request and never answers.
#include "tests/sim/sim_bus.h"

#include <cstdint>

struct SimGamepadReply {
    bool silent = false;
    uint64_t replyDelayMs = 8;
};

// GameSir Nova (pid 1098 or 1040 on its receiver, 100F on its cable): byte 18
// of its status reply is the level, 255 while charging.
SimCollection& addSimGameSirNova(SimBus& bus, uint16_t pid, uint8_t levelByte, SimGamepadReply how = {});

// GameSir Cyclone 2: level in byte 36, charging flag in byte 35 of report 0x12.
SimCollection& addSimGameSirCyclone2(SimBus& bus, uint8_t level, bool charging, SimGamepadReply how = {});

// Flydigi Vader 5 Pro: a mode reply (mode7: bytes 3-4 are 01 00) and a status
// reply with the link byte m (byte 6) and the battery byte d (byte 11), each
// prefixed with 04 when prefixed is set.
struct SimFlydigiState {
    bool mode7 = true;
    uint8_t m = 1;
    uint8_t d = 0x04;
    bool prefixed = false;
    bool answersMode = true;
};
SimCollection& addSimFlydigiVader(SimBus& bus, const SimFlydigiState& state, SimGamepadReply how = {},
                                  int instance = 0);

// BEITONG KP20: its battery reply, every byte encoded with its nibble permutation.
SimCollection& addSimBeitongKp20(SimBus& bus, uint8_t level, bool charging, SimGamepadReply how = {});
// The KP20's encoding: the inverse of the driver's decoding.
uint8_t simBeitongEncode(uint8_t value);
