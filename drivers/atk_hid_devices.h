#pragma once
// What the ATK V75X keyboard's driver keeps between scans: the dongle is asked
// at most every ten minutes, and the last answer is shown in between.
#include <cstdint>

struct AtkV75xCache {
    int32_t level = -1;
    bool charging = false;
    uint64_t lastQueryTick = 0;  // 0: never asked
};

// Process-wide, scanning thread only.
AtkV75xCache& atkV75xCache();
// The sequence number of the last request; the next one skips 0.
uint16_t& atkV75xSequence();

// Back to the state at start: nothing cached, sequence 0.
void resetAtkV75xState();
