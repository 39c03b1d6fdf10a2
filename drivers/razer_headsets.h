#pragma once
// State the Razer headset driver keeps from one scan to the next: the last
// good BlackShark V3 readings and two request counters. Scanning thread only.
#include "devices/device_reading.h"

#include <cstdint>
#include <map>

struct RazerHeadsetCacheEntry {
    uint64_t lastTick = 0;  // when the reading was taken
    DeviceReading reading;
    bool valid = false;
};

// By product id; entries are made on first lookup and never removed.
std::map<uint16_t, RazerHeadsetCacheEntry>& initRazerHeadsetStateMap();

// Forgets the cache and restarts both request counters. Tests only.
void resetRazerHeadsetState();
