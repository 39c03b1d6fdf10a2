#pragma once
// A Rongyuan-chip receiver from its side: a feature report 00 F7 asks for the
// status of its keyboard and mouse slots, which feature report 0 then holds:
// byte 2 keyboard level, 3 mouse level, 4 keyboard absent, 5 mouse absent.
// The test gives the collection.
#include "tests/sim/sim_bus.h"

#include <cstdint>

class SimRongyuanReceiver {
public:
    explicit SimRongyuanReceiver(SimCollection& collection);

    uint8_t keyboardLevel = 0, mouseLevel = 0;
    bool keyboardAbsent = false, mouseAbsent = false;
    int blankAnswers = 0;  // queries answered with nothing first, as while the chip wakes

    int queries() const;

private:
    SimCollection& collection_;
    bool asked_ = false;
    bool blank_ = false;
};
