#pragma once
// Scans that tests run by hand: a context over the collections on the
// installed bus, as the dispatcher starts one, and one driver run over it.
#include "devices/scan_context.h"
#include "drivers/driver_chain.h"
#include "tests/sim/sim_bus.h"

#include <cstdint>

inline ScanContext freshScan() {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    return ctx;
}

// One pass of the whole driver chain over what is on the installed bus now.
inline ScanContext scanWholeChain() {
    ScanContext ctx = freshScan();
    runDriverChain(ctx, driverChain());
    return ctx;
}

// One run of one driver over what is on the installed bus now.
inline ScanContext scanOnce(void (ScanContext::*driver)()) {
    ScanContext ctx = freshScan();
    (ctx.*driver)();
    return ctx;
}

// The same with the device time it took: for table tests that build a fresh
// bus per case.
struct DriverScan {
    ScanContext ctx;
    uint64_t spentMs = 0;
};

inline DriverScan scanOnce(SimBus& bus, void (ScanContext::*driver)()) {
    DriverScan s{freshScan()};
    const uint64_t start = bus.now();
    (s.ctx.*driver)();
    s.spentMs = bus.now() - start;
    return s;
}
