/*
 * Compares a scan's readings, in order, against a table of expected rows. Each ExpectedReading
 * holds the fields checked for every row, with vid optional, and expectReadings checks the count
 * first and then walks the rows by index.
 */
#pragma once
// A desk's readings as a table: each row is what the chain must report, in
// order.
#include "devices/scan_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <span>
#include <string>

struct ExpectedReading {
    const wchar_t* key;
    const wchar_t* name;
    DeviceKind kind;
    const wchar_t* connection;
    int percent;
    bool charging;
    uint16_t vid = 0;  // 0: not checked
};

// The walk stops at the shorter of the two lists, so a count mismatch is reported once by the
// first check while the common prefix is still compared without indexing past either end.
inline void expectReadings(const ScanContext& ctx, std::span<const ExpectedReading> wants) {
    EXPECT_EQ(ctx.readings.size(), wants.size());
    for (size_t i = 0; i < std::min(ctx.readings.size(), wants.size()); ++i) {
        const ExpectedReading& w = wants[i];
        const DeviceReading& r = ctx.readings[i];
        // The trace label narrows each wide character of the key to a char, which keeps ASCII keys
        // readable in failure output.
        SCOPED_TRACE(testing::Message() << std::string(w.key, w.key + wcslen(w.key)));
        EXPECT_EQ(r.key, w.key);
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.kind, w.kind);
        EXPECT_EQ(r.connection, w.connection);
        EXPECT_EQ(r.percent, w.percent);
        EXPECT_EQ(r.charging, w.charging);
        if (w.vid) {
            EXPECT_EQ(r.vid, w.vid);
        }
    }
}
