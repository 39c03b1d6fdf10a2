#pragma once
// The device side of the chip behind the Wraith W1 and Incott mice (VID 093A):
// feature report 09 on a vendor collection of page FF05, and battery status
// input reports on another collection of that page. A third one of that page,
// listed before the mouse's, holds the receiver's own feature report 05 and
// refuses every other report id.
// - 09 8F: the next reads of report 9 answer 09 8F 00 modelId after
//   `modelLatePolls` reads of 09 00; with modelId 0 it never answers.
// - 09 86 v: the wake-up; the next reads answer 09 86 after `wakeLatePolls`
//   reads of 09 00. Once `wakesBeforeStatus` have come since the last model
//   query, `statusReport` arrives on the status collection statusDelayMs later
//   (an empty status: the mouse stays asleep).
// - 09 89: the next reads answer `battery` (09 89 b2 b3) after `batteryLatePolls`
//   reads of 09 89 00 00; an empty battery leaves the reads at 09 00.
#include "tests/sim/sim_bus.h"

#include <vector>

struct SimWraithMouse {
    SimWraithMouse(SimBus& bus, uint16_t pid, uint8_t modelId, int instance = 0);
    SimWraithMouse(const SimWraithMouse&) = delete;
    SimWraithMouse& operator=(const SimWraithMouse&) = delete;

    SimCollection& status;    // input 8
    SimCollection& settings;  // feature 17, report 05 only
    SimCollection& feature;   // feature 65, listed last
    uint8_t modelId;
    int modelLatePolls = 2;
    int wakeLatePolls = 0;
    Bytes statusReport;
    int wakesBeforeStatus = 5;
    uint64_t statusDelayMs = 30;
    Bytes battery;
    int batteryLatePolls = 1;
    std::vector<uint8_t> wakes;  // v of every 09 86 v, in order

    void unplug() {
        status.unplug();
        settings.unplug();
        feature.unplug();
    }

private:
    uint8_t asked_ = 0;  // the command of the last request
    int polls_ = 0;      // reads since it
    int wakesSinceQuery_ = 0;
};
