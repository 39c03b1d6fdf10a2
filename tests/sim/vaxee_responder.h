#pragma once
// A VAXEE or ZYGEN mouse from its side: 64-byte feature commands
// 0E A5 cmd 01 01, answered in feature report 0x0E with 0E A5 cmd ?? 01 and
// the value in byte 5 (0x0B battery in twentieths, 0x10 charging). The test
// gives the collection.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <deque>

class SimVaxeeMouse {
public:
    explicit SimVaxeeMouse(SimCollection& collection);

    // Battery values, one per battery command; the last one repeats.
    std::deque<uint8_t> battery{16};
    uint8_t charging = 0;
    bool answersCharging = true;
    // Battery commands answered with a wrong echo first.
    int garbledBatteryAnswers = 0;

    int commands(uint8_t cmd) const;

private:
    SimCollection& collection_;
    uint8_t command_ = 0;
    uint8_t value_ = 0;
    bool echo_ = false;
};
