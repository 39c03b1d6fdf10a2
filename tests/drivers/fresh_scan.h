#pragma once
// A scan context over the collections on the installed bus, as the
// dispatcher starts one, for tests that run one driver by hand.
#include "devices/scan_context.h"

inline ScanContext freshScan() {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    return ctx;
}
