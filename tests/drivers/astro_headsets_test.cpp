// ASTRO headsets: the A50 X status reply, the older base stations' registers
// and the remembered state used while the companion application holds one.
#include "drivers/astro_headsets.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/astro_base_station.h"
#include "tests/sim/bytes.h"

#include <gtest/gtest.h>

namespace {

// The remembered state outlives a scan, so each test starts and ends with it cleared.
class AstroHeadsets : public ::testing::Test {
protected:
    void SetUp() override { resetAstroState(); }
    void TearDown() override { resetAstroState(); }
};

// Only the reply after the three rejected ones in before is used: level 75, charging, and a claim
// on the pair 046D:0B0B.
TEST_F(AstroHeadsets, A50xStatusReplyAfterUnrelatedOnes) {
    SimBus bus;
    SimA50xBaseStation base(bus, 0x0B0B);
    base.before = {hex("02 0C 06 00 06 05 1E 00 00"),   // [5] neither 0C nor 00
                   hex("02 0C 06 00 06 0C 65 00 01"),   // level above 100
                   hex("02 0C 3E 00 06 0C 1E 00 00")};  // 64 bytes, one short of [2] + 3
    base.level = 75;
    ScanContext ctx = freshScan();
    ctx.scanAstroHeadsets();
    // The status request is a 64-byte report starting 02 0C 03 00 06 0C.
    EXPECT_EQ(base.collection.sent(SimRequest::Write).at(0), report(64, "02 0C 03 00 06 0C"));
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"astro:" + base.collection.path);
    EXPECT_EQ(r.name, L"ASTRO A50 X");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"USB base station");
    EXPECT_EQ(r.percent, 75);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(ctx.isClaimed(0x046D, 0x0B0B));
}

// A silent base gives no reading and stays unclaimed, and the scan gives up within about one
// second (1020 ms allowed).
TEST_F(AstroHeadsets, SilentA50Gen5StaysUnclaimedAfterOneSecond) {
    SimBus bus;
    SimA50xBaseStation base(bus, 0x0B1C);
    base.silent = true;
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanAstroHeadsets();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x046D, 0x0B1C));
    EXPECT_LE(bus.now() - start, 1020u);
}

// Status 03 is docked and 00 disconnected. Docked below 100 counts as charging (0x50 is 80) and
// 0x64 (100) does not. With status 02, the bit 0x80 marks charging, so 0xD0 is 80 and charging.
// Connected bases get a status request and a level request; a disconnected one gets only the
// status request.
TEST_F(AstroHeadsets, BaseStationStates) {
    struct Case {
        uint8_t status, level;
        bool connected;
        int32_t percent;
        bool charging;
        const wchar_t* detail;
    } cases[] = {
        {0x03, 0x64, true, 100, false, L"docked"},
        {0x03, 0x50, true, 80, true, L"docked"},
        {0x02, 0xD0, true, 80, true, L""},
        {0x02, 0x50, true, 80, false, L""},
        {0x02, 0x65, true, -1, false, L""},  // above 100: no level
        {0x00, 0x50, false, -1, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " " << int(c.level));
        resetAstroState();
        SimBus bus;
        SimAstroBaseStation base(bus, 0x002C);
        base.status = c.status;
        base.level = c.level;
        ScanContext ctx = freshScan();
        ctx.scanAstroHeadsets();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"astro:002C");
        EXPECT_EQ(r.name, L"ASTRO A50 Gen 4");
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.detail, c.detail);
        const std::vector<Bytes> writes = base.collection.sent(SimRequest::Write);
        EXPECT_EQ(writes.size(), c.connected ? 2u : 1u);  // no level request while off
        EXPECT_TRUE(ctx.isClaimed(0x9886, 0x002C));
    }
}

// The first held scan has no remembered level, so it reports connected with -1. After a free scan
// reads 60, a held scan repeats 60 with the docked, charging state and adds the application's name
// to the detail.
TEST_F(AstroHeadsets, HeldBaseStationReportsTheRememberedLevel) {
    SimBus bus;
    SimAstroBaseStation base(bus, 0x002C);
    base.setHeld(true);
    {
        ScanContext ctx = freshScan();
        ctx.scanAstroHeadsets();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_TRUE(ctx.readings[0].connected);
        EXPECT_EQ(ctx.readings[0].percent, -1);
        EXPECT_EQ(ctx.readings[0].detail, L"Astro Command Center");
    }
    base.setHeld(false);
    base.level = 60;
    {
        ScanContext ctx = freshScan();
        ctx.scanAstroHeadsets();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].percent, 60);
    }
    base.setHeld(true);
    ScanContext ctx = freshScan();
    ctx.scanAstroHeadsets();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_TRUE(ctx.readings[0].connected);
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_TRUE(ctx.readings[0].charging);
    EXPECT_EQ(ctx.readings[0].detail, L"docked, Astro Command Center");
}

// An unanswered status request is sent twice, and then the base is left with no reading and no
// claim.
TEST_F(AstroHeadsets, UnansweredStatusGivesNothingAfterTwoAttempts) {
    SimBus bus;
    SimAstroBaseStation base(bus, 0x0037);
    base.silent = true;
    ScanContext ctx = freshScan();
    ctx.scanAstroHeadsets();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x9886, 0x0037));
    EXPECT_EQ(base.collection.count(SimRequest::Write), 2);
}

}  // namespace
