#pragma once
// What the drivers' desk tests share: a bus, drivers run over the
// collections on it, and lookups in their readings.
#include "devices/scan_context.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <string>

// Opens of the collection for reading or writing; enumeration's access-0
// opens do not count.
inline int transferOpens(const SimCollection& c) {
    int n = 0;
    for (const auto& r : c.requests) n += r.kind == SimRequest::Open && r.access != 0;
    return n;
}

// A collection matcher's verdict on one collection, for table tests.
struct MatcherCase {
    const char* name;
    bool (*matcher)(const HidInterfaceInfo&);
    HidInterfaceInfo info;
    bool accepted;
};

class MouseDesk : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;
    uint64_t started = 0;

    // One scan by these drivers, in order, over what is on the bus now; ctx starts afresh.
    template <typename... Driver>
    void scanWith(Driver... drivers) {
        ctx = freshScan();
        started = bus.now();
        ((ctx.*drivers)(), ...);
    }
    uint64_t elapsed() const { return bus.now() - started; }

    const DeviceReading* find(const std::wstring& key) const {
        for (const auto& r : ctx.readings)
            if (r.key == key) return &r;
        return nullptr;
    }
    const DeviceReading& only() const {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};
