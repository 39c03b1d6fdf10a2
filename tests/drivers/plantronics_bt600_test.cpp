// The BT600 adapter through the simulated adapter: the exact packets of the
// opening and the battery query, the level from steps, and answers found
// among the adapter's own packets.
#include "devices/scan_context.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bt600_adapter.h"
#include "tests/sim/bytes.h"

#include <gtest/gtest.h>

namespace {

// Plantronics vendor id, compared against the reading's vid and the claims.
constexpr uint16_t kPlantronics = 0x047F;

// Runs one scan with only the BT600 driver, and records its context and the time it spent.
DriverScan scanBt600(SimBus& bus) { return scanOnce(bus, &ScanContext::scanPlantronicsBt600); }

TEST(PlantronicsBt600, OpeningAndBatteryQuery) {
    SimBus bus;
    SimBt600Adapter adapter(bus);
    DriverScan s = scanBt600(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    const DeviceReading& r = s.ctx.readings[0];
    EXPECT_EQ(r.key, L"plantronics:02EE");
    EXPECT_EQ(r.name, L"Poly / Plantronics headset");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"BT600 adapter");
    EXPECT_EQ(r.percent, 75);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, kPlantronics);
    // All four 64-byte reports are checked in this exact order: the 06 01 opening, then three 07
    // 01 01 10 requests that differ in bytes 4 to 10.
    EXPECT_EQ(adapter.writes(), (std::vector<Bytes>{
                                    report(64, "06 01"),
                                    report(64, "07 01 01 10 07 00 00 00 01 01 02"),
                                    report(64, "07 01 01 10 07 20 00 00 01 01 02"),
                                    report(64, "07 01 01 10 06 20 00 00 02 0A 1A"),
                                }));
    // Every answer arrives at once, so no read time-out is waited out.
    EXPECT_LT(s.spentMs, 100u);
}

// The cases fit level = step × 100 / (steps − 1). For example, 3 of 5 gives 300 / 4 = 75, and 1 of
// 2 gives 100. Any step not below steps, and any steps of 0 or 1, gives no reading and no claim.
TEST(PlantronicsBt600, LevelFromSteps) {
    struct Case {
        uint8_t step, steps;
        int percent;  // -1: no reading
    } cases[] = {{3, 5, 75}, {0, 5, 0}, {4, 5, 100}, {1, 2, 100}, {5, 5, -1}, {0, 1, -1}, {3, 0, -1}, {6, 5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.step} << " of " << int{c.steps});
        SimBus bus;
        // A second product id, so the key and the claim are shown to follow the adapter's pid.
        SimBt600Adapter adapter(bus, 0x02F7);
        adapter.step = c.step;
        adapter.steps = c.steps;
        adapter.charging = false;
        DriverScan s = scanBt600(bus);
        EXPECT_EQ(s.ctx.isClaimed(kPlantronics, 0x02F7), c.percent >= 0);
        if (c.percent < 0) {
            EXPECT_TRUE(s.ctx.readings.empty());
            continue;
        }
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        EXPECT_EQ(s.ctx.readings[0].key, L"plantronics:02F7");
        EXPECT_EQ(s.ctx.readings[0].percent, c.percent);
        EXPECT_FALSE(s.ctx.readings[0].charging);
    }
}

TEST(PlantronicsBt600, AnAnswerWithTheWrongByte5IsPassedOver) {
    SimBus bus;
    SimBt600Adapter adapter(bus);
    // The first answer has the wrong byte 5 and is skipped. The next one, step 2 of the default
    // steps, gives 200 / 4 = 50.
    adapter.wrongByte5First = true;
    adapter.step = 2;
    DriverScan s = scanBt600(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 50);
}

TEST(PlantronicsBt600, AnAdapterChatteringThroughTheUnansweredOpeningStillGivesItsLevel) {
    SimBus bus;
    SimBt600Adapter adapter(bus);
    adapter.answersOpening = false;
    adapter.chatters = false;
    // Its own packets, every 400 ms, for as long as it is plugged in.
    Bytes chatter(64, 0);
    // A packet of the adapter's own, streamed throughout the scan. It must not be taken for an
    // answer, and it must not keep the unanswered opening from ending.
    chatter[0] = 0x07, chatter[1] = 0x01, chatter[2] = 0x01, chatter[3] = 0x10, chatter[8] = 4, chatter[9] = 7;
    adapter.collection.streamInputForever([chatter] { return chatter; }, 400, 400);
    DriverScan s = scanBt600(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 75);
}

// Each case shows which unanswered step costs one second and whether a reading survives. A missing
// opening answer costs 1 s and still gives a reading. A missing link answer ends the scan after
// its 1 s, and a silent adapter costs only two waits, the opening and the link. A reading, and
// with it the claim, needs both the link and battery answers.
TEST(PlantronicsBt600, SilenceAfterEachStep) {
    struct Case {
        const char* what;
        bool opening, link, battery;
        bool reading;
        uint64_t spentAtLeastMs, spentBelowMs;
    } cases[] = {
        {"the opening answer is not needed", false, true, true, true, 1000, 1100},
        {"no link answer", true, false, true, false, 1000, 1100},
        {"a silent adapter", false, false, false, false, 2000, 2100},
        {"no battery answer", true, true, false, false, 1000, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimBt600Adapter adapter(bus);
        adapter.answersOpening = c.opening;
        adapter.answersLink = c.link;
        adapter.answersBattery = c.battery;
        DriverScan s = scanBt600(bus);
        EXPECT_EQ(s.ctx.readings.size(), c.reading ? 1u : 0u);
        EXPECT_EQ(s.ctx.isClaimed(kPlantronics, 0x02EE), c.reading);
        EXPECT_GE(s.spentMs, c.spentAtLeastMs);
        EXPECT_LT(s.spentMs, c.spentBelowMs);
    }
}

TEST(PlantronicsBt600, AnAdapterAnsweringAtTheLastReadOfEachStepIsRead) {
    // Every write takes the adapter the whole 500 ms; it leaves the first
    // opening request unanswered and answers the others just before their
    // second ends.
    SimBus bus;
    SimBt600Adapter adapter(bus);
    adapter.answersOpening = false;
    adapter.chatters = false;
    adapter.collection.writeDelayMs = 500;
    // Each answer comes 1499 ms after its write starts. That is 1 ms before the end of a
    // one-second read window that begins once the 500 ms write returns.
    adapter.answerDelayMs = 500 + 1000 - 1;
    DriverScan s = scanBt600(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 75);
    EXPECT_TRUE(s.ctx.isClaimed(kPlantronics, 0x02EE));
}

}  // namespace
