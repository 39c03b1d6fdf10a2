// Rapoo mice: status report formats, model naming and merging, and the
// handles the driver keeps open from one scan to the next.
#include "drivers/rapoo_mice.h"
#include "tests/drivers/driver_state_guards.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/rapoo_mouse.h"
#include "tests/sim/sim_replug.h"

namespace {

using K = SimRequest::Kind;
constexpr uint8_t kOnBattery = SimRapooMouse::kOnBattery, kCharging = SimRapooMouse::kCharging;

class RapooMouse : public MouseDesk {
    KeptHandlesGuard kept;
};

TEST(RapooReport, Formats) {
    struct Case {
        const char* bytes;
        bool shortFormat;
        bool accepted;
        int32_t percent = -1;
        bool charging = false;
        uint32_t mode = 0;
        uint16_t reportedPid = 0;
    } cases[] = {
        {"07 02 00 00 00 00 00 01 37 00 00 00 00 00 00", false, true, 55, false, 3, 0},
        {"07 10 00 00 00 00 00 02 64", false, true, 100, true, 1, 0},  // high bits of the connection byte ignored
        {"07 01 00 00 00 00 00 01 0A 00 00 00 00 12 46", false, true, 10, false, 2, 0x4612},
        {"07 01 00 00 00 00 00 01 0A 00 00 00 00 12", false, true, 10, false, 2, 0},  // too short for a pid
        {"07 03 00 00 00 00 00 01 37", false, false},                                // unknown connection
        {"07 00 00 00 00 00 00 03 37", false, false},                                // unknown state
        {"07 00 00 00 00 00 00 02 7F", false, false},                                // 127 means nothing here
        {"07 00 00 00 00 00 00 01 65", false, false},                                // 101
        {"07 00 00 00 00 00 00 01", false, false},                                   // 8 bytes
        {"BB B0 00 00 00 01 28", true, true, 40, false, 0, 0},
        {"BB B0 00 00 00 02 7F", true, true, -1, true, 0, 0},  // charging, level unknown
        {"BB B0 00 00 00 01 7F", true, false},
        {"BB B1 00 00 00 01 28", true, false},
        {"BB B0 00 00 00 01", true, false},
        {"BB B0 00 00 00 01 28", false, false},  // each collection speaks one format
        {"07 00 00 00 00 00 00 01 37", true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = hex(c.bytes);
        RapooStatus status{77, true, 9, 9};
        ASSERT_EQ(parseRapooReport(bytes.data(), bytes.size(), status, c.shortFormat), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(status.percent, 77);  // untouched
            continue;
        }
        EXPECT_EQ(status.percent, c.percent);
        EXPECT_EQ(status.charging, c.charging);
        EXPECT_EQ(status.connectionMode, c.mode);
        EXPECT_EQ(status.reportedPid, c.reportedPid);
    }
}

TEST_F(RapooMouse, GoldenLongReportOnReceiver) {
    SimRapooMouse mouse(bus, 0x1410);
    mouse.collection.queueInput(hex("07 02 00 00 00 00 00 01 37 00 00 00 00 00 00"), 1000);
    scanWith(&ScanContext::scanRapooMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"rapoo:4610");
    EXPECT_EQ(r.name, L"Rapoo VT0");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 55);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.vid, 0x24AE);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_TRUE(ctx.isClaimed(0x24AE, 0x1410));
    EXPECT_GE(elapsed(), 990u);
    EXPECT_LT(elapsed(), 1050u);
}

TEST(RapooNames, KeysAndNamesFromTheReportedPid) {
    struct Case {
        uint16_t pid, reportedPid;
        const wchar_t* product;
        const wchar_t* key;
        const wchar_t* name;
    } cases[] = {
        {0x1410, 0x4612, L"", L"rapoo:4612", L"Rapoo VT3"},
        {0x1410, 0x1B06, L"", L"rapoo:4B06", L"Rapoo VT3 Max V2"},
        {0x1499, 0, L"Rapoo Gaming Device", L"rapoo:1499", L"Rapoo wireless mouse"},
        {0x1499, 0, L"", L"rapoo:1499", L"Rapoo wireless mouse"},
        {0x1410, 0x9999, L"Rapoo VT9 Pro", L"rapoo:9999", L"Rapoo VT9 Pro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << " " << c.reportedPid);
        SimBus b;
        KeptHandlesGuard kept;
        SimRapooMouse mouse(b, c.pid);
        mouse.collection.product = c.product;
        mouse.reportedPid = c.reportedPid;
        mouse.sendStatus(50, kOnBattery, 100);
        const ScanContext s = scanOnce(&ScanContext::scanRapooMice);
        ASSERT_EQ(s.readings.size(), 1u);
        EXPECT_EQ(s.readings[0].key, c.key);
        EXPECT_EQ(s.readings[0].name, c.name);
        EXPECT_EQ(s.readings[0].connection, L"2.4 GHz receiver");
    }
}

TEST_F(RapooMouse, ShortFormatConnectionFromTheTable) {
    SimRapooMouse cable(bus, 0x4433, 7);
    cable.sendStatus(127, kCharging, 100);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().connection, L"USB cable");
    EXPECT_EQ(only().percent, -1);
    EXPECT_TRUE(only().charging);
    EXPECT_EQ(only().key, L"rapoo:4433");
    cable.collection.unplug();

    SimRapooMouse receiver(bus, 0x1233, 7);
    receiver.sendStatus(90, kOnBattery, 100);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().connection, L"2.4 GHz receiver");
    EXPECT_EQ(only().key, L"rapoo:4433");
    EXPECT_EQ(only().percent, 90);
}

TEST_F(RapooMouse, CableAndReceiverMergeUnderOneKey) {
    // VT3 Pro: the receiver is read first (lower pid); the cable's reading then
    // takes its place, keeping the level the cable does not know.
    SimRapooMouse receiver(bus, 0x1215, 7);
    SimRapooMouse cable(bus, 0x4415, 7);
    receiver.sendStatus(40, kOnBattery, 100);
    cable.sendEvery(127, kCharging, 100, 200);
    scanWith(&ScanContext::scanRapooMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"rapoo:4415");
    EXPECT_EQ(r.name, L"Rapoo VT3 Pro");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 40);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x24AE);
    EXPECT_TRUE(ctx.isClaimed(0x24AE, 0x1215));
    EXPECT_TRUE(ctx.isClaimed(0x24AE, 0x4415));
}

TEST(RapooMerge, LaterWirelessReadingOnlyFillsAMissingLevel) {
    // The short receiver 1215 comes first; the long receiver 1410 then reports
    // itself as the VT3 Pro's cable pid, landing on the same key over the air.
    struct Case {
        uint8_t firstLevel, firstState;
        int32_t percent;
        bool charging;
    } cases[] = {{127, kCharging, 70, true}, {40, kOnBattery, 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.firstLevel});
        SimBus b;
        KeptHandlesGuard kept;
        SimRapooMouse first(b, 0x1215, 7);
        SimRapooMouse second(b, 0x1410);
        second.reportedPid = 0x4415;
        first.sendStatus(c.firstLevel, c.firstState, 100);
        second.sendEvery(70, kOnBattery, 100, 100);
        const ScanContext s = scanOnce(&ScanContext::scanRapooMice);
        ASSERT_EQ(s.readings.size(), 1u);
        const DeviceReading& r = s.readings[0];
        EXPECT_EQ(r.key, L"rapoo:4415");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    }
}

TEST_F(RapooMouse, CollectionsOfOtherLengthsAreNeverOpened) {
    SimRapooMouse shortOnLongPid(bus, 0x1410, 7);
    SimRapooMouse odd(bus, 0x1410, 32, 1);
    SimRapooMouse nineteen(bus, 0x1410, 19, 2);
    nineteen.sendStatus(33, kOnBattery, 100);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().percent, 33);
    EXPECT_EQ(transferOpens(shortOnLongPid.collection), 0);
    EXPECT_EQ(transferOpens(odd.collection), 0);
}

TEST_F(RapooMouse, KeptHandleDrainsWhatQueuedBetweenScans) {
    SimRapooMouse mouse(bus, 0x1410);
    mouse.sendStatus(61, kOnBattery, 1000);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().percent, 61);
    EXPECT_EQ(transferOpens(mouse.collection), 1);
    EXPECT_EQ(mouse.collection.openHandles(), 1);

    // A minute between scans; the mouse speaks three times meanwhile.
    mouse.sendStatus(60, kOnBattery, 10'000);
    mouse.sendStatus(59, kOnBattery, 30'000);
    mouse.sendStatus(58, kOnBattery, 50'000);
    bus.advance(60'000);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().percent, 58);
    EXPECT_EQ(transferOpens(mouse.collection), 1);
    // Three queued reads, then one empty 30 ms read: no wait for a fresh report.
    EXPECT_LT(elapsed(), 50u);

    // Nothing queued: one wait, up to 5 s, for a fresh report.
    mouse.sendStatus(57, kOnBattery, 2000);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().percent, 57);
    EXPECT_GE(elapsed(), 1990u);
    EXPECT_LT(elapsed(), 2100u);

    // Unplugged: the next scan does not visit the path and closes its handle.
    mouse.collection.unplug();
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.collection.openHandles(), 0);
    EXPECT_EQ(initRapooHandleMap().size(), 0u);
}

TEST_F(RapooMouse, SilentMouseCostsOneWaitAndKeepsItsHandle) {
    SimRapooMouse mouse(bus, 0x1410);
    mouse.sendStatus(101, kOnBattery, 100);
    mouse.collection.queueInput(mouse.status(50, 3), 200);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x24AE, 0x1410));
    EXPECT_GE(elapsed(), 5000u);
    EXPECT_LT(elapsed(), 5050u);
    EXPECT_EQ(mouse.collection.openHandles(), 1);

    // Resetting the state, as its destruction at exit does, closes the handle.
    resetRapooHandles();
    EXPECT_EQ(mouse.collection.openHandles(), 0);
}

// A kept handle drains what queued, up to 64 reads of 30 ms, and then waits
// its whole 5 s for a fresh report: a mouse that speaks at the end of that
// wait is read, whether nothing was queued or it chattered through every
// drain read with reports that do not parse, each as the read's time-out ends.
TEST_F(RapooMouse, MouseThatSpeaksAtTheEndOfTheWaitIsRead) {
    SimRapooMouse mouse(bus, 0x1410);
    mouse.sendStatus(61, kOnBattery, 100);
    scanWith(&ScanContext::scanRapooMice);
    ASSERT_EQ(only().percent, 61);

    // Every read takes a millisecond on the bus besides its time-out.
    constexpr uint64_t kDrainReadMs = 1 + 30;
    struct Case {
        const char* what;
        bool chatters;
        uint64_t pathMs;        // the drain's time-outs and the wait
        uint64_t lastMomentMs;  // the wait's end, from the scan's start
    } cases[] = {
        {"nothing queued", false, 30 + 5000, kDrainReadMs + 1 + 5000},
        {"chatter through all 64 drain reads", true, 64 * 30 + 5000, 64 * kDrainReadMs + 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus.advance(60'000);
        if (c.chatters) mouse.sendEvery(50, 3, kDrainReadMs, kDrainReadMs);  // state 3: never parses
        mouse.sendStatus(57, kOnBattery, c.lastMomentMs);
        scanWith(&ScanContext::scanRapooMice);
        EXPECT_EQ(only().percent, 57);
        EXPECT_GE(elapsed(), c.pathMs);
        EXPECT_LE(elapsed(), c.lastMomentMs + 1);
        EXPECT_EQ(transferOpens(mouse.collection), 1);
    }
}

TEST_F(RapooMouse, DeadKeptHandleIsReopenedWithinTheSameWait) {
    SimRapooMouse mouse(bus, 0x1410);
    mouse.sendStatus(70, kOnBattery, 100);
    scanWith(&ScanContext::scanRapooMice);
    ASSERT_EQ(only().percent, 70);

    // Pulled out and plugged in again between scans: the kept handle fails at once.
    replugCollection(bus, mouse.collection);
    mouse.sendStatus(69, kOnBattery, 1000);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().percent, 69);
    EXPECT_EQ(transferOpens(mouse.collection), 2);
    EXPECT_LT(elapsed(), 1050u);

    // A reopen that fails leaves a closed entry; the next scan heals it.
    replugCollection(bus, mouse.collection);
    mouse.collection.openFailsRead = true;
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_LT(elapsed(), 50u);
    EXPECT_EQ(initRapooHandleMap().size(), 1u);
    mouse.collection.openFailsRead = false;
    mouse.sendStatus(68, kOnBattery, 500);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_EQ(only().percent, 68);
    EXPECT_EQ(mouse.collection.openHandles(), 1);
}

TEST_F(RapooMouse, FailedOpenKeepsNothing) {
    SimRapooMouse mouse(bus, 0x1410);
    mouse.collection.openFailsRead = true;
    mouse.sendStatus(70, kOnBattery, 10);
    scanWith(&ScanContext::scanRapooMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(initRapooHandleMap().size(), 0u);
    EXPECT_LT(elapsed(), 10u);
}

}  // namespace
