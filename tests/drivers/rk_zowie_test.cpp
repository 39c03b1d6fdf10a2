// RK MG6 Pro and ZOWIE mice against their simulated devices.
#include "drivers/zowie_mice.h"
#include "tests/drivers/driver_state_guards.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/rk_mouse.h"
#include "tests/sim/zowie_responder.h"

namespace {

using K = SimRequest::Kind;

class RkMouse : public MouseDesk {};

TEST_F(RkMouse, GoldenReplyOnReceiver) {
    // A hand-built responder: after each write it queues one reply, 5 ms later. The expectations
    // below match byte 0x4B as 75 percent and A0 0F, read low byte first, as 0x0FA0 = 4000 mV.
    SimCollection& c = bus.add(simHidPath(0x2E3C, 0x00A6, 1), 0x2E3C, 0x00A6, 0xFF00, 0x0001, 65, 65, 0);
    c.onWrite = [&c](const Bytes&) { c.queueInput(hex("00 01 01 02 10 A0 0F 4B 00 00 00 00"), 5); };
    scanWith(&ScanContext::scanRkMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"rk:2E3C:00A6");
    EXPECT_EQ(r.name, L"RK MG6 Pro");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 75);
    EXPECT_EQ(r.millivolts, 4000);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.vid, 0x2E3C);
    // The request is a 65-byte report whose first five bytes are 00 01 01 02 01.
    EXPECT_EQ(c.sent(K::Write).at(0), report(65, "00 01 01 02 01"));
}

// The cases bear out a kept voltage window of 3000 to 4500 mV inclusive: 2999 and 4501 still give
// a reading with its percent, but with millivolts 0. Pids on page 0xFFF2 read as cable and
// charging, those on 0xFF00 as receiver and not charging.
TEST(RkMouseTable, UsagePageConnectionAndVoltageWindowPerPid) {
    struct Case {
        uint16_t pid, page;
        uint16_t mv;
        const wchar_t* connection;
        bool charging;
        int32_t millivolts;
    } cases[] = {
        {0x00A5, 0xFFF2, 4000, L"USB cable", true, 4000},
        {0x00E5, 0xFFF2, 3000, L"USB cable", true, 3000},
        {0x00A6, 0xFF00, 2999, L"2.4 GHz receiver", false, 0},
        {0x00E6, 0xFF00, 4501, L"2.4 GHz receiver", false, 0},
        {0x00E6, 0xFF00, 4500, L"2.4 GHz receiver", false, 4500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << std::dec << " " << c.mv);
        SimBus b;
        // The same mouse on the other page too: only the pid's page is asked.
        SimCollection& other = b.add(simHidPath(0x2E3C, c.pid, 2), 0x2E3C, c.pid, c.page ^ 0x00F2, 0x0001, 65, 65, 0);
        SimRkMouse mouse(b, c.pid);
        mouse.level = 64;
        mouse.millivolts = c.mv;
        // Checks that the simulator put the mouse on the page the table expects, so the rest of
        // the case tests the driver, not the simulator.
        ASSERT_EQ(mouse.collection.caps.UsagePage, c.page);
        const ScanContext s = scanOnce(&ScanContext::scanRkMice);
        ASSERT_EQ(s.readings.size(), 1u);
        EXPECT_EQ(s.readings[0].percent, 64);
        EXPECT_EQ(s.readings[0].connection, c.connection);
        EXPECT_EQ(s.readings[0].charging, c.charging);
        EXPECT_EQ(s.readings[0].millivolts, c.millivolts);
        EXPECT_EQ(transferOpens(other), 0);
    }
}

// An awake flag of false still gives a reading, marked asleep, with percent -1 and charging
// cleared even though the simulator charges; three writes are spent on it.
TEST_F(RkMouse, AsleepAfterThreeTriesSilentStaysUnclaimed) {
    SimRkMouse asleep(bus, 0x00A6);
    asleep.awake = false;
    asleep.charging = true;
    scanWith(&ScanContext::scanRkMice);
    const DeviceReading& r = only();
    EXPECT_TRUE(r.asleep);
    EXPECT_EQ(r.percent, -1);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(asleep.collection.count(K::Write), 3);

    // A silent mouse gets three more writes, making 6, and yields no reading and no claim.
    asleep.silent = true;
    scanWith(&ScanContext::scanRkMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x2E3C, 0x00A6));
    EXPECT_EQ(asleep.collection.count(K::Write), 6);
    // Three 600 ms windows and two pauses: bounded, on virtual time.
    EXPECT_GE(elapsed(), 3 * 600u + 2 * 100u);
    EXPECT_LT(elapsed(), 3 * 600u + 2 * 100u + 100u);

    // Other RK pids are left to later drivers.
    SimRkMouse keyboard(bus, 0x0101);
    scanWith(&ScanContext::scanRkMice);
    EXPECT_EQ(transferOpens(keyboard.collection), 0);
}

// A receiver that takes the whole 500 ms to accept each request, with a
// mouse that sleeps through two of them and answers the third at the last
// moment of its 600 ms after the write, is read.
TEST_F(RkMouse, MouseThatAnswersTheLastTryLateIsRead) {
    SimRkMouse mouse(bus, 0x00A6);
    mouse.level = 55;
    mouse.silentRequests = 2;
    mouse.collection.writeDelayMs = 500;
    mouse.replyDelayMs = 500 + 599;
    scanWith(&ScanContext::scanRkMice);
    EXPECT_EQ(only().percent, 55);
    EXPECT_EQ(mouse.collection.count(K::Write), 3);
    // Two silent tries of 500 + 600 ms, two 100 ms pauses, then the third answered at 500 + 599
    // ms: 2200 + 200 + 1099 = 3499 ms, within 96 ms (3 × 2 × 16).
    EXPECT_NEAR(static_cast<double>(elapsed()), 2 * (500 + 600) + 2 * 100 + 500 + 599, 3 * 2 * 16);
}

// The guard member lives exactly as long as each test, so every ZowieMouse test has its own guard
// around the Zowie state it builds up.
class ZowieMouse : public MouseDesk {
    ZowieStateGuard fresh;
};

// Level bytes 0 and 101 both give way to the voltage curve: 25 + 25 × 40 / 130 truncates to 32. A
// valid byte such as 55 is reported as is. 0 mV gives a reading that is not connected, while 2900
// or 4501 mV gives no reading and no claim.
TEST(ZowieEcCw, LevelCurveAndRejectedVoltages) {
    struct Case {
        uint16_t pid, mv;
        uint8_t level;
        bool reading, connected;
        int32_t percent;
    } cases[] = {
        {0x8006, 3800, 0, true, true, 32},  // level byte 0: the curve, 25 + 25 x 40 / 130
        {0x8006, 3800, 101, true, true, 32},
        {0x8006, 3800, 55, true, true, 55},
        {0x8005, 4200, 100, true, true, 100},
        {0x8006, 0, 70, true, false, -1},
        {0x8006, 2900, 50, false, false, -1},
        {0x8006, 4501, 50, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << std::dec << " " << c.mv << " mV, " << int{c.level});
        SimBus b;
        SimZowieEcCw mouse(b, c.pid);
        mouse.millivolts = c.mv;
        mouse.level = c.level;
        const ScanContext s = scanOnce(&ScanContext::scanZowieMice);
        // Every case, rejected or not, sends the same 65-byte request, 00 A5 03.
        EXPECT_EQ(mouse.collection.sent(K::Write).at(0), report(65, "00 A5 03"));
        ASSERT_EQ(s.readings.size(), c.reading ? 1u : 0u);
        EXPECT_EQ(s.isClaimed(0x04A5, c.pid), c.reading);
        if (!c.reading) continue;
        const DeviceReading& r = s.readings[0];
        EXPECT_EQ(r.key, L"zowie:" + std::wstring(c.pid == 0x8005 ? L"8005" : L"8006"));
        EXPECT_EQ(r.name, L"ZOWIE EC-CW");
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, c.percent);
        // Millivolts are reported only for a connected reading. Pid 0x8005 alone reads as charging
        // and on its cable.
        EXPECT_EQ(r.millivolts, c.connected ? c.mv : 0);
        EXPECT_EQ(r.charging, c.pid == 0x8005);
        EXPECT_EQ(r.connection, c.pid == 0x8005 ? L"USB cable" : L"2.4 GHz receiver");
    }
}

// The first collection's 2900 mV reply is rejected, so the second is asked. Its level byte 0 falls
// back to the curve, which gives 75 at 4000 mV. Each collection is written exactly once.
TEST_F(ZowieMouse, EcCwRejectedReplyTriesTheNextCollection) {
    SimZowieEcCw first(bus, 0x8006, 0xFF00, 0);
    first.millivolts = 2900;
    SimZowieEcCw second(bus, 0x8006, 0x00FF, 1);
    second.millivolts = 4000;
    second.level = 0;
    scanWith(&ScanContext::scanZowieMice);
    EXPECT_EQ(only().percent, 75);
    EXPECT_EQ(first.collection.count(K::Write), 1);
    EXPECT_EQ(second.collection.count(K::Write), 1);
}

// Trace: 4260 and 4250 read as charging, a fall to 4240 flips to battery, and 4289 stays on
// battery. 4290 flips back to charging, 4271 holds, and 4270 flips to battery again, leaving minMv
// at 4270.
TEST(ZowieTrend, VerdictFollowsTheVoltage) {
    struct Step {
        int32_t mv;
        bool charging;
    } steps[] = {{4260, true}, {4250, true}, {4240, false}, {4289, false}, {4290, true}, {4271, true}, {4270, false}};
    ZowieTrend trend;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.mv);
        EXPECT_EQ(updateZowieTrend(trend, s.mv), s.charging);
    }
    EXPECT_EQ(trend.minMv, 4270);

    // A first reading at 4249 mV starts the trend on battery and marks it initialized.
    ZowieTrend fresh;
    EXPECT_FALSE(updateZowieTrend(fresh, 4249));  // first sighting at or below 4249: on battery
    EXPECT_TRUE(fresh.initialized);
}

// The trend survives between scans: the same steps as the pure trend test give the same verdicts,
// and the state map keeps minMv 4240 for pid 0x8008. Percent stays 100 throughout, whatever the
// voltage.
TEST_F(ZowieMouse, U2TrendKeptAcrossScans) {
    SimZowieU2 u2(bus, 0x8008);
    struct Step {
        int32_t mv;
        bool charging;
    } steps[] = {{4260, true}, {4250, true}, {4240, false}, {4280, false}, {4290, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.mv);
        u2.millivolts = s.mv;
        scanWith(&ScanContext::scanZowieMice);
        const DeviceReading& r = only();
        EXPECT_EQ(r.key, L"zowie:8008");
        EXPECT_EQ(r.name, L"ZOWIE U2");
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.millivolts, s.mv);
        EXPECT_EQ(r.percent, 100);
        EXPECT_EQ(r.charging, s.charging);
    }
    EXPECT_EQ(initZowieStateMap().at(0x8008).minMv, 4240);
    // Asked on the request side, answered on the reply side.
    EXPECT_EQ(u2.requests.sent(K::Write).at(0), report(16, "08 B4 15"));
    EXPECT_EQ(u2.replies.count(K::Write), 0);
}

// On pid 0x800A a product string of "ZOWIE Receiver" or an empty one is named "ZOWIE DW mouse",
// while a specific product name is kept. Pid 0x8009 is the cable and reads as charging. Without
// battery data, or with marker 0xC9 instead of 0xC8, no reading is made.
TEST(ZowieU2, NamesAndUnusableReplies) {
    struct Case {
        uint16_t pid;
        const wchar_t* product;
        int32_t mv;
        bool batteryData;
        uint8_t marker;
        bool reading;
        const wchar_t* name = L"";
        const wchar_t* connection = L"";
        bool charging = false;
    } cases[] = {
        {0x800A, L"ZOWIE Receiver", 3890, true, 0xC8, true, L"ZOWIE DW mouse", L"2.4 GHz receiver", false},
        {0x800A, L"", 3890, true, 0xC8, true, L"ZOWIE DW mouse", L"2.4 GHz receiver", false},
        {0x800A, L"ZOWIE S2-DW", 3890, true, 0xC8, true, L"ZOWIE S2-DW", L"2.4 GHz receiver", false},
        {0x8009, L"ZOWIE S2-DW", 3890, true, 0xC8, true, L"ZOWIE S2-DW", L"USB cable", true},
        {0x8008, L"ZOWIE receiver", 0, true, 0xC8, true, L"ZOWIE U2", L"2.4 GHz receiver", false},
        {0x8008, L"", 3890, false, 0xC8, false},
        {0x8008, L"", 3890, true, 0xC9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << " " << c.mv << " " << int{c.marker});
        // A guard for each case, since these cases run outside a fixture and must not share trend
        // state.
        ZowieStateGuard fresh;
        SimBus b;
        SimZowieU2 u2(b, c.pid);
        u2.requests.product = c.product;
        u2.millivolts = c.mv;
        u2.batteryData = c.batteryData;
        u2.marker = c.marker;
        const ScanContext s = scanOnce(&ScanContext::scanZowieMice);
        ASSERT_EQ(s.readings.size(), c.reading ? 1u : 0u);
        if (!c.reading) continue;
        const DeviceReading& r = s.readings[0];
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.connected, c.mv != 0);
        // A nonzero voltage of 3890 mV gives 50 percent, and 0 mV gives a disconnected reading of
        // -1.
        EXPECT_EQ(r.percent, c.mv ? 50 : -1);
    }
}

}  // namespace
