// Jabra Link dongles: the framed exchange with its sequence numbers, the
// battery payload, and the headset name cached per dongle until the headset
// is switched off.
#include "drivers/jabra_link.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/jabra_link.h"

#include <gtest/gtest.h>

namespace {

// Fixture that clears the driver's per-dongle state before and after every test, because the
// headset name is cached across scans and would otherwise carry from one test into the next.
class JabraLink : public ::testing::Test {
protected:
    void SetUp() override { resetJabraState(); }
    void TearDown() override { resetJabraState(); }
};

// One scan of a dongle with no cached name sends two framed writes and yields a single connected
// headset reading, after which the dongle's vendor and product pair is claimed.
TEST_F(JabraLink, BatteryAndNameWithSequenceNumbers) {
    SimBus bus;
    SimJabraLink dongle(bus, 0x24C7);
    ScanContext ctx = freshScan();
    ctx.scanJabraDongles();
    // Only Write requests are compared here, and exactly two are expected on this first scan.
    const auto writes = dongle.collection.sent(SimRequest::Write);
    ASSERT_EQ(writes.size(), 2u);
    // The two frames differ in their fourth byte, 00 then 01, which is the sequence counter
    // stepping once per request.
    EXPECT_EQ(writes[0], report(64, "05 04 00 00 46 12 02"));
    EXPECT_EQ(writes[1], report(64, "05 04 00 01 46 02 00"));
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    // The key is "jabra:" plus the product id in uppercase hex, so 0x24C7 gives "jabra:24C7".
    EXPECT_EQ(r.key, L"jabra:24C7");
    EXPECT_EQ(r.name, L"Evolve2 65");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"Jabra Link dongle");
    EXPECT_EQ(r.percent, 55);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(r.connected);
    // Claiming the pair lets later steps of the scan pass this dongle by.
    EXPECT_TRUE(ctx.isClaimed(0x0B0E, 0x24C7));
}

// Each case changes one part of the battery payload or the name reply: a level above 100 keeps the
// reading but gives percent -1; two UTF-8 bytes C3 84 decode to one wide Ä; a name length running
// past the payload, an empty name or only control characters all fall back to "Jabra headset".
TEST_F(JabraLink, PayloadsAndNames) {
    struct Case {
        const char* what;
        uint8_t flags, level;
        std::string name;
        int nameLengthExtra;
        int32_t percent;
        bool charging;
        std::wstring wantName;
    } cases[] = {
        {"level above 100", 0x00, 0xFF, "Evolve2 65", 0, -1, false, L"Evolve2 65"},
        {"ten UTF-8 bytes", 0x00, 20, "Elite 8 \xC3\x84", 0, 20, false, L"Elite 8 \u00C4"},
        {"length past the payload", 0x02, 20, "Evolve2 65 X", 8, 20, false, L"Jabra headset"},
        {"empty name", 0x00, 20, "", 0, 20, false, L"Jabra headset"},
        {"control characters only", 0x00, 20, "\x01\x02", 0, 20, false, L"Jabra headset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses product 0x2E50, so the cached name of an earlier case would replace this
        // case's name unless the state is reset inside the loop.
        resetJabraState();
        SimBus bus;
        SimJabraLink dongle(bus, 0x2E50);
        dongle.flags = c.flags;
        dongle.level = c.level;
        dongle.name = c.name;
        dongle.nameLengthExtra = c.nameLengthExtra;
        ScanContext ctx = freshScan();
        ctx.scanJabraDongles();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].percent, c.percent);
        EXPECT_EQ(ctx.readings[0].charging, c.charging);
        EXPECT_TRUE(ctx.readings[0].connected);
        EXPECT_EQ(ctx.readings[0].name, c.wantName);
    }
}

// The name is requested once and cached; a scan that finds the headset off still shows the cached
// name, and the scan after that has forgotten it.
TEST_F(JabraLink, NameAskedOnceUntilTheHeadsetWasOff) {
    SimBus bus;
    SimJabraLink dongle(bus, 0x24C8);
    auto scan = [] {
        ScanContext ctx = freshScan();
        ctx.scanJabraDongles();
        EXPECT_EQ(ctx.readings.size(), 1u);
        EXPECT_TRUE(ctx.isClaimed(0x0B0E, 0x24C8));
        return ctx.readings.empty() ? DeviceReading{} : ctx.readings[0];
    };
    // Two scans but one name request: the second scan takes the name from the cache.
    scan();
    scan();
    EXPECT_EQ(dongle.nameRequests, 1);
    // The off scan reports not connected, with percent -1.
    dongle.headsetOn = false;
    DeviceReading off = scan();
    EXPECT_FALSE(off.connected);
    EXPECT_EQ(off.name, L"Evolve2 65");  // the cached name, then forgotten
    EXPECT_EQ(off.percent, -1);
    off = scan();
    EXPECT_EQ(off.name, L"Jabra headset");
    // Turning the headset back on with a new name forces a second name request, which returns the
    // new name.
    dongle.headsetOn = true;
    dongle.name = "Engage 55";
    EXPECT_EQ(scan().name, L"Engage 55");
    EXPECT_EQ(dongle.nameRequests, 2);
    // The counter runs on across scans: 0..6 so far, one request each.
    EXPECT_EQ(dongle.sequences, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
}

// A reply carrying another sequence number is ignored rather than taken as the answer. In the
// first block the matching reply follows, so the level 0x30 still reads as 48; in the second no
// reply ever matches.
TEST_F(JabraLink, RepliesWithAnotherSequenceNumberAreSkipped) {
    {
        SimBus bus;
        SimJabraLink dongle(bus, 0x24C9);
        dongle.staleFirst = true;
        dongle.level = 0x30;
        ScanContext ctx = freshScan();
        ctx.scanJabraDongles();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].percent, 0x30);
    }
    SimBus bus;
    SimJabraLink dongle(bus, 0x24C9);
    dongle.staleFirst = true;
    dongle.onlyStale = true;
    ScanContext ctx = freshScan();
    // The start is taken after freshScan so that only the driver's own virtual time is measured.
    const uint64_t start = bus.now();
    ctx.scanJabraDongles();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x0B0E, 0x24C9));
    // Even when every reply is stale the wait is bounded, so the scan ends within 720 virtual ms
    // with no reading and no claim.
    EXPECT_LE(bus.now() - start, 720u);
}

}  // namespace
