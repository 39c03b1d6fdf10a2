#pragma once
// One run of one driver over what is on a simulated bus, with the device
// time it took: for table tests that build a fresh bus per case.
#include "devices/scan_context.h"
#include "tests/sim/sim_bus.h"

#include <cstdint>

struct DriverScan {
    ScanContext ctx;
    uint64_t spentMs = 0;
};

inline DriverScan scanOnce(SimBus& bus, void (ScanContext::*driver)()) {
    DriverScan s;
    s.ctx.interfaces = enumerateHidInterfaces();
    const uint64_t start = bus.now();
    (s.ctx.*driver)();
    s.spentMs = bus.now() - start;
    return s;
}
