#pragma once
// The Ninjutso Ten's register protocol from the mouse's side: a 16-byte
// feature report 06 reg 00 00 01 selects a register, feature report 6 echoes
// 06 reg and carries the value in byte 8. The test gives the collection.
#include "tests/sim/sim_bus.h"

#include <cstdint>
#include <map>

class SimNinjutsoTen {
public:
    explicit SimNinjutsoTen(SimCollection& collection);

    std::map<uint8_t, uint8_t> registers;  // registers missing here are never answered
    // Registers asked, in order.
    std::vector<uint8_t> asked() const;

private:
    SimCollection& collection_;
    int selected_ = -1;
};
