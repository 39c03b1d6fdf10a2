#pragma once
// What the mouse drivers' desk tests share: a bus, one driver run over the
// collections on it, and lookups in its readings.
#include "devices/scan_context.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <string>

class MouseDesk : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;
    uint64_t started = 0;

    // One scan by one driver over what is on the bus now; ctx starts afresh.
    void scanWith(void (ScanContext::*driver)()) {
        ctx = ScanContext{};
        ctx.interfaces = enumerateHidInterfaces();
        started = bus.now();
        (ctx.*driver)();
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
