// JBL Quantum headsets: the 350's feature bytes and the model table's status
// reply filter, on the simulated bus and the virtual clock.
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/jbl_headset.h"

#include <gtest/gtest.h>

namespace {

// On/off and level range of the Quantum 350: off gives nothing, 101 gives nothing, 100 is kept and
// 0x4B reads as 75.
TEST(JblQuantum, Quantum350OnOffAndLevelRange) {
    struct Case {
        uint8_t on, level;
        int32_t percent;  // -1: no reading
    } cases[] = {{1, 0x4B, 75}, {0, 0x4B, -1}, {1, 101, -1}, {1, 100, 100}};
    for (const auto& c : cases) {
        // The bytes are cast to int so the trace shows numbers instead of characters.
        SCOPED_TRACE(testing::Message() << int(c.on) << " " << int(c.level));
        SimBus bus;
        SimJblQuantum350 headset(bus);
        headset.headsetOn = c.on;
        headset.level = c.level;
        ScanContext ctx = freshScan();
        ctx.scanJblQuantum();
        // In the rejected cases there is neither a reading nor a claim, so another step could
        // still read 0x0ECB:0x206B.
        if (c.percent < 0) {
            EXPECT_TRUE(ctx.readings.empty());
            EXPECT_FALSE(ctx.isClaimed(0x0ECB, 0x206B));
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].key, L"jbl:206B");
        EXPECT_EQ(ctx.readings[0].name, L"JBL Quantum 350 Wireless");
        EXPECT_EQ(ctx.readings[0].connection, L"2.4 GHz receiver");
        EXPECT_EQ(ctx.readings[0].percent, c.percent);
    }
}

// Unrelated reports queued ahead of the status are skipped while the driver keeps waiting, whereas
// a status carrying the stop byte ends the wait with no reading.
TEST(JblQuantum, StatusReplyFilter) {
    // A status with byte 13 cleared, which must not be taken as the answer.
    Bytes noLevelBytes = SimJblQuantum::status(0x40);
    noLevelBytes[13] = 0;
    // A status whose byte 2 is changed, so it no longer matches the expected reply.
    Bytes otherPrefix = SimJblQuantum::status(0x10);
    otherPrefix[2] = 0xDE;
    struct Case {
        const char* what;
        std::vector<Bytes> before;
        int32_t percent;  // -1: no reading
    } cases[] = {
        {"plain", {}, 50},
        {"unrelated reports first", {otherPrefix, noLevelBytes}, 50},
        {"stop flag ends the wait", {SimJblQuantum::status(0x20, 0x80)}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimJblQuantum headset(bus, 0x2125);
        headset.before = c.before;
        ScanContext ctx = freshScan();
        ctx.scanJblQuantum();
        // However many reports come first, the request is sent once and is never repeated while
        // the driver waits.
        ASSERT_EQ(headset.collection.sent(SimRequest::SetFeature).size(), 1u);
        EXPECT_EQ(headset.collection.sent(SimRequest::SetFeature)[0], report(64, "88 00 DD 01 00 01 00 02 00 0D 00"));
        if (c.percent < 0) {
            EXPECT_TRUE(ctx.readings.empty());
            EXPECT_FALSE(ctx.isClaimed(0x0ECB, 0x2125));
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].percent, c.percent);
        // In both reading cases the status is expected to report charging.
        EXPECT_TRUE(ctx.readings[0].charging);
        EXPECT_EQ(ctx.readings[0].connection, L"2.4 GHz receiver");
    }
}

// The cable product 0x2126 is read from its table row, whereas a headset that never answers is
// left unclaimed, and the whole scan still fits in 850 virtual ms.
TEST(JblQuantum, CableRowAndSilentHeadset) {
    SimBus bus;
    SimJblQuantum cable(bus, 0x2126);
    cable.value = 0x4B;
    SimJblQuantum silent(bus, 0x2127);
    silent.silent = true;
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanJblQuantum();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].key, L"jbl:2126");
    EXPECT_EQ(ctx.readings[0].name, L"JBL Quantum 650 Wireless");
    EXPECT_EQ(ctx.readings[0].connection, L"USB cable");
    EXPECT_EQ(ctx.readings[0].percent, 75);
    EXPECT_FALSE(ctx.readings[0].charging);
    EXPECT_FALSE(ctx.isClaimed(0x0ECB, 0x2127));
    EXPECT_LE(bus.now() - start, 850u);
}

}  // namespace
