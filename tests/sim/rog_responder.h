#pragma once
// The device side of ASUS ROG products (0B05).
//
// SimRogHeadset: a headset dongle (interface 3, page FF00 usage 1) answering
// CC 12 cmd, through HidD_SetOutputReport or a plain output write (one may be
// refused), with CC 12 07 .. .. .. level (cmd 7) or CC 12 08 .. .. charging
// (cmd 8); asleep, with CC 12 cmd .. .. FF AA.
//
// SimRogEndpoint: one collection of a mouse or keyboard, on its own dongle or
// cable (report id 0) or on an Omni receiver (report id 1, a "colNN" path). It
// answers id 12 sub with id 12 sub .., the level at levelByte and charging at
// byte 10 (mouse) or 9 (keyboard), offsets counting the report id; asleep,
// with id FF AA.
//
// SimRogOmniReceiver: 0B05:1ACE, interface 2: col01 answers 01 A0 00 with the
// paired pids little-endian at bytes 5-6, 9-10, ...; col02 is the keyboard's
// endpoint and col03 the mouse's.
#include "tests/sim/sim_bus.h"

#include <memory>
#include <vector>

struct SimRogHeadset {
    SimRogHeadset(SimBus& bus, uint16_t pid);
    SimRogHeadset(const SimRogHeadset&) = delete;
    SimRogHeadset& operator=(const SimRogHeadset&) = delete;

    SimCollection& collection;
    uint8_t level = 75;
    bool charging = false;
    bool asleep = false;
    bool refusesSetOutputReport = false;  // HidD_SetOutputReport fails: the write path answers
};

struct SimRogEndpoint {
    SimRogEndpoint(SimBus& bus, uint16_t vid, uint16_t pid, int interfaceNumber, int collectionNumber,
                   uint8_t reportId, bool mouse, size_t levelByte);
    SimRogEndpoint(const SimRogEndpoint&) = delete;
    SimRogEndpoint& operator=(const SimRogEndpoint&) = delete;

    SimCollection& collection;
    uint8_t reportId;
    bool mouse;
    size_t levelByte;
    uint8_t level = 80;
    bool charging = false;
    bool asleep = false;
    bool silent = false;
};

struct SimRogOmniReceiver {
    explicit SimRogOmniReceiver(SimBus& bus);
    SimRogOmniReceiver(const SimRogOmniReceiver&) = delete;
    SimRogOmniReceiver& operator=(const SimRogOmniReceiver&) = delete;

    SimCollection& list;
    std::vector<uint16_t> paired;
    std::unique_ptr<SimRogEndpoint> keyboard;  // col02, level byte 6
    std::unique_ptr<SimRogEndpoint> mouse;     // col03, level byte 5
};
