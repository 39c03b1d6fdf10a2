// Finalmouse receivers on a desk: the two requests, the streamed status
// reports, when listening stops, and the voltage curve.
#include "drivers/finalmouse_mice.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/finalmouse_responder.h"

namespace {

TEST(FinalmouseCurve, MillivoltsToPercent) {
    struct Case {
        int32_t millivolts, percent;
    } cases[] = {
        {2500, 0}, {3000, 0}, {3001, 0}, {3310, 3}, {3620, 5}, {3640, 8}, {3700, 18},
        {3856, 46}, {4000, 60}, {4170, 75}, {4275, 88}, {4380, 100}, {4381, 100}, {4999, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(finalmouseVoltageToPercent(c.millivolts), c.percent) << c.millivolts;
}

class FinalmouseDesk : public MouseDesk {
protected:
    SimCollection& addReceiver(uint16_t pid, uint16_t usage = 0x0001, int instance = 0) {
        bus.add(simHidPath(0x361D, pid, 0, 0, instance), 0x361D, pid, 0x01, 0x02, 8, 0, 0);
        return bus.add(simHidPath(0x361D, pid, 1, usage, instance), 0x361D, pid, 0xFF00, usage, 8, 8, 0);
    }
    void scan() { scanWith(&ScanContext::scanFinalmouseMice); }
};

TEST_F(FinalmouseDesk, UltralightXStopsOnceVoltageAndChargingAreKnown) {
    SimFinalmouseReceiver receiver(addReceiver(0x0100), 0x04, 0x05);
    receiver.stream = {{10, receiver.voltage(3640)}, {30, receiver.charging(1)}, {60, receiver.voltage(4000)}};
    scan();
    const std::vector<Bytes> written = receiver.written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(toHex(written[0]), "04 02 95 00 00 00 00 00");
    EXPECT_EQ(toHex(written[1]), "04 02 E0 00 00 00 00 00");
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"finalmouse:0100");
    EXPECT_EQ(r.name, L"Finalmouse UltralightX");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 8);
    EXPECT_EQ(r.millivolts, 3640);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x361D);
    EXPECT_LT(elapsed(), 60u);
}

TEST_F(FinalmouseDesk, StarlightXWithOnlyVoltagesListensTheWholeSecond) {
    SimFinalmouseReceiver receiver(addReceiver(0x0300, 0x0002), 0x01, 0x02);
    receiver.stream = {{10, receiver.voltage(3856)}, {20, receiver.charging(0)}, {500, receiver.voltage(3880)}};
    scan();
    const std::vector<Bytes> written = receiver.written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(toHex(written[0]), "01 02 B9 00 00 00 00 00");
    EXPECT_EQ(toHex(written[1]), "01 02 E0 00 00 00 00 00");
    EXPECT_EQ(only().percent, 50);
    EXPECT_EQ(only().millivolts, 3880);
    EXPECT_FALSE(only().charging);
    EXPECT_GE(elapsed(), 1000u);
    EXPECT_LT(elapsed(), 1100u);
}

// Both requests take their whole 500 ms write before the second of listening
// starts: a level that comes as that second ends is read, one after it is not.
TEST_F(FinalmouseDesk, SlowWritesAndALevelAtTheEndOfTheListening) {
    struct Case {
        const char* what;
        uint64_t atMs;  // after the stream request's write began
        bool read;
    } cases[] = {
        {"just before the second ends", 500 + 990, true},
        {"just after it", 500 + 1010, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        desk.add(simHidPath(0x361D, 0x0100, 0), 0x361D, 0x0100, 0x01, 0x02, 8, 0, 0);
        auto& vendor = desk.add(simHidPath(0x361D, 0x0100, 1, 1), 0x361D, 0x0100, 0xFF00, 0x01, 8, 8, 0);
        vendor.writeDelayMs = 500;
        SimFinalmouseReceiver receiver(vendor, 0x04, 0x05);
        receiver.stream = {{c.atMs, receiver.level(60, 3950)}};
        const DriverScan s = scanOnce(desk, &ScanContext::scanFinalmouseMice);
        EXPECT_EQ(receiver.written().size(), 2u);
        ASSERT_EQ(s.ctx.readings.size(), c.read ? 1u : 0u);
        if (c.read) {
            EXPECT_EQ(s.ctx.readings[0].percent, 60);
        }
        EXPECT_GE(s.spentMs, 2 * 500 + (c.read ? 990u : 1000u));
        EXPECT_LT(s.spentMs, 2 * 500 + 1000 + 10u);
    }
}

// A Starlight X is tried on each vendor collection in turn, usage 1 first,
// each with its two requests and its own second of listening: with every
// write taking its whole 500 ms and the first collection silent, a level the
// second one sends as its second ends is read.
TEST_F(FinalmouseDesk, StarlightXWhoseLastCollectionAnswersAtItsLastReadIsRead) {
    bus.add(simHidPath(0x361D, 0x0300, 0, 0), 0x361D, 0x0300, 0x01, 0x02, 8, 0, 0);
    SimCollection& first = bus.add(simHidPath(0x361D, 0x0300, 1, 1), 0x361D, 0x0300, 0xFF00, 0x01, 8, 8, 0);
    SimCollection& last = bus.add(simHidPath(0x361D, 0x0300, 1, 2), 0x361D, 0x0300, 0xFF00, 0x02, 8, 8, 0);
    SimFinalmouseReceiver silent(first, 0x01, 0x02);
    SimFinalmouseReceiver answering(last, 0x01, 0x02);
    first.writeDelayMs = last.writeDelayMs = 500;
    // From the stream request's write: the write, then the whole second.
    answering.stream = {{500 + 1000, answering.level(60, 3950)}};
    scan();
    EXPECT_EQ(silent.written().size(), 2u);
    EXPECT_EQ(answering.written().size(), 2u);
    EXPECT_EQ(only().name, L"Finalmouse Starlight X");
    EXPECT_EQ(only().percent, 60);
    EXPECT_GE(elapsed(), 2 * (2 * 500 + 1000u));
    EXPECT_LE(elapsed(), 2 * (2 * 500 + 1000u) + 10);
}

TEST_F(FinalmouseDesk, LevelWithoutChargingCutsTheWaitOnce) {
    SimFinalmouseReceiver receiver(addReceiver(0x0301), 0x01, 0x02);
    receiver.stream = {{100, receiver.level(77, 4100)}, {200, receiver.level(76, 4090)}, {400, receiver.charging(1)}};
    scan();
    EXPECT_EQ(only().percent, 76);
    EXPECT_EQ(only().millivolts, 4090);
    EXPECT_FALSE(only().charging);  // it came after the shortened deadline
    EXPECT_GE(elapsed(), 250u);
    EXPECT_LT(elapsed(), 300u);
}

TEST_F(FinalmouseDesk, ReportsThatChangeNothing) {
    SimFinalmouseReceiver receiver(addReceiver(0x0100), 0x04, 0x05);
    receiver.stream = {
        {10, hex("02 05 26 03 40 E8 0F")},   // another report id
        {20, hex("05 01 26 03 40 E8 0F")},   // announced length too short
        {30, hex("05 05 26 02 40 E8 0F")},   // too few value bytes for a level
        {40, receiver.level(0x65, 3740)},    // level out of range, voltage kept
        {50, receiver.voltage(5000)},        // voltage out of range
        {60, receiver.charging(1)},
    };
    scan();
    EXPECT_EQ(only().percent, 25);
    EXPECT_EQ(only().millivolts, 3740);
    EXPECT_TRUE(only().charging);
}

TEST_F(FinalmouseDesk, SleepingMouseAndSilentReceiver) {
    SimFinalmouseReceiver receiver(addReceiver(0x0100), 0x04, 0x05);
    receiver.stream = {{10, receiver.awake(0)}};
    scan();
    EXPECT_TRUE(only().asleep);
    EXPECT_EQ(only().percent, -1);
    EXPECT_EQ(only().millivolts, 0);
    EXPECT_TRUE(ctx.isClaimed(0x361D, 0x0100));

    receiver.stream = {{10, receiver.awake(1)}};
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x361D, 0x0100));
}

TEST_F(FinalmouseDesk, FailedWriteMovesToTheNextCollection) {
    // Usage 1 is tried first, though listed last.
    SimFinalmouseReceiver receiver(addReceiver(0x0300, 0x0003, 1), 0x01, 0x02);
    auto& stuck = addReceiver(0x0300, 0x0001);
    stuck.writeDelayMs = SimCollection::kNever;
    receiver.stream = {{10, receiver.level(90, 4200)}, {20, receiver.charging(0)}};
    scan();
    EXPECT_EQ(only().percent, 90);
    EXPECT_EQ(stuck.count(SimRequest::Write), 1);
    EXPECT_LT(elapsed(), 600u);
}

TEST_F(FinalmouseDesk, UltralightXTalksOnlyToUsageOne) {
    SimFinalmouseReceiver receiver(addReceiver(0x0100, 0x0002), 0x04, 0x05);
    receiver.stream = {{10, receiver.level(90, 4200)}};
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(receiver.written().empty());
}

}  // namespace
