#pragma once
// ZOWIE wireless receivers report no charging flag: the driver infers one
// from the trend of the battery voltage, kept per product id for the life of
// the process. Scanning thread only.
#include <cstdint>
#include <map>

struct ZowieTrend {
    bool initialized = false;
    bool charging = false;
    int32_t maxMv = 0;  // highest voltage since the verdict last became charging
    int32_t minMv = 0;  // lowest voltage since the verdict last became not charging
};

using ZowieTrendMap = std::map<uint16_t, ZowieTrend>;

// The process's trend per receiver pid; entries are made on first use and
// never removed.
ZowieTrendMap& initZowieStateMap();

// Takes this scan's voltage into the trend and returns the verdict: charging
// while the voltage climbs, not charging once it falls clearly below its peak.
bool updateZowieTrend(ZowieTrend& trend, int32_t mv);

// Forgets every trend, as at start-up (for tests).
void resetZowieState();
