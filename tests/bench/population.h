#pragma once
// The simulated devices the scan benchmark scans: every device family the
// drivers read, a desk full of other USB gear no driver claims, and Wine's own
// two devices.
//
// A driver family joins with one function that adds the collections its users
// have (cable and receiver, answering through the family's simulated
// responder from tests/sim/), in a file of its own here, plus its declaration
// and row in population.cpp.
#include "tests/sim/sim_bus.h"

#include <span>

struct BenchFamily {
    const char* name;
    void (*add)(SimBus& bus);
};

// Every family, in the order their collections enumerate.
std::span<const BenchFamily> benchFamilies();
