#pragma once
// Simulated MCHOSE receivers, one class per protocol, answering from the
// device's side with what the mouse behind them reports.
//
//   SimMchoseStatusReceiver r(bus, 0x5253, 0x1001);  // 0x12 feature report
//   r.level = 55;
#include "tests/sim/sim_bus.h"

#include <cstdint>

inline constexpr uint64_t kSimMchoseReplyMs = 8;

// What a mouse behind any of the receivers reports.
struct SimMchoseMouse {
    bool online = true;     // false: the receiver answers for a silent mouse
    bool wireless = true;   // on its receiver (false: on its cable)
    uint8_t level = 80;
    bool charging = false;
};

// The 0x12 status feature report with its bit-inverted payload: a set of
// 12 F9 FF.. asks, the next get answers.
class SimMchoseStatusReceiver {
public:
    SimMchoseStatusReceiver(SimBus& bus, uint16_t vid, uint16_t pid, int instance = 0);
    SimMchoseMouse mouse;
    uint16_t vendorWord;  // the word the firmware answers with: the vid by default
    SimCollection& collection;
};

// The G3 V2: the 11-byte output report answered by AA 30.
class SimMchoseG3v2 {
public:
    SimMchoseG3v2(SimBus& bus, uint16_t pid, int instance = 0);
    SimMchoseMouse mouse;
    SimCollection& collection;
};

// Report 0x4D with its XOR check byte. payloadLength 14 and more carries the
// battery; 13 and less is what the receiver sends while the mouse sleeps.
class SimMchose4d {
public:
    // collectionNumber: 0 for a path without "&Col".
    SimMchose4d(SimBus& bus, uint16_t pid, uint16_t usagePage = 0xFF01, int instance = 0, int collectionNumber = 0);
    SimMchoseMouse mouse;
    uint8_t payloadLength = 14;
    bool corruptCheck = false;
    int silentRequests = 0;                     // requests left unanswered before it answers
    uint64_t replyDelayMs = kSimMchoseReplyMs;  // how long after a request its answer comes
    SimCollection& collection;
};

// The V9 Pro 2's 55 AA frame.
class SimMchoseV9Pro2 {
public:
    explicit SimMchoseV9Pro2(SimBus& bus, int instance = 0);
    SimMchoseMouse mouse;
    SimCollection& collection;
};
