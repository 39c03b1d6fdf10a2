// The ATK NK mouse receiver and the ATK V75X keyboard on cable and dongle:
// request bytes, which answers count, the dongle's ten-minute cache, claims.
#include "drivers/atk_hid_devices.h"
#include "tests/drivers/coarse_tick.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/atk_hid_responders.h"
#include "tests/sim/bytes.h"

namespace {

// Scans with scanAtkNkMouse only, over the fixture's bus and context.
class AtkNkDesk : public MouseDesk {
protected:
    void scan() { scanWith(&ScanContext::scanAtkNkMouse); }
};

// The stray report that arrives first is ignored. Two requests go out in order: the level request
// (command byte 0x07), then the charging request (0x0F). The reading carries vendor 373B and
// claims 373B:1216, and every handle is closed afterwards.
TEST_F(AtkNkDesk, LevelThenChargingWithCheckedRequests) {
    SimAtkNkMouse mouse(bus);
    mouse.level = 75;
    mouse.charging = 1;
    mouse.strayReportFirst = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"atknk:1216");
    EXPECT_EQ(r.name, L"ATK / VXE NK mouse");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 75);
    EXPECT_TRUE(r.charging);
    EXPECT_FALSE(r.asleep);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x373B);
    EXPECT_TRUE(ctx.isClaimed(0x373B, 0x1216));
    EXPECT_EQ(mouse.collection.sent(SimRequest::Write),
              (std::vector<Bytes>{report(64, "08 7D 72 02 00 01 07 01"),
                                  report(64, "08 85 72 02 00 01 0F 01")}));
    EXPECT_EQ(mouse.collection.openHandles(), 0);
}

// Each case has its own bus and context. Level 0, level 101, a failed level command or silence all
// stop after the single level request, with no charging request, no reading and no claim. Bad
// answers end within 50 ms, and silence ends after the 700 ms window.
TEST_F(AtkNkDesk, AnswersThatGiveNoReading) {
    struct Case {
        const char* what;
        uint8_t level;
        std::set<uint8_t> failing;
        bool silent;
        uint64_t atMostMs;
    } cases[] = {
        {"level 0", 0, {}, false, 50},
        {"level above 100", 101, {}, false, 50},
        {"level command fails with 0xFF", 60, {0x07}, false, 50},
        {"no answer: the 700 ms window", 60, {}, true, 700 + 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        SimAtkNkMouse mouse(desk);
        mouse.level = c.level;
        mouse.failing = c.failing;
        mouse.silent = c.silent;
        ScanContext local;
        local.interfaces = enumerateHidInterfaces();
        const uint64_t t0 = desk.now();
        local.scanAtkNkMouse();
        EXPECT_TRUE(local.readings.empty());
        EXPECT_FALSE(local.isClaimed(0x373B, 0x1216));
        EXPECT_EQ(mouse.collection.count(SimRequest::Write), 1);
        EXPECT_LE(desk.now() - t0, c.atMostMs);
    }
}

// A failed charging command costs only the charging flag; the level of 40 is still reported.
TEST_F(AtkNkDesk, FailedChargingCommandReadsAsNotCharging) {
    SimAtkNkMouse mouse(bus);
    mouse.level = 40;
    mouse.charging = 1;
    mouse.failing = {0x0F};
    scan();
    EXPECT_EQ(only().percent, 40);
    EXPECT_FALSE(only().charging);
}

// The sequence counter and the dongle cache are shared across scans, so each test starts and ends
// with them reset.
class AtkV75xDesk : public MouseDesk {
protected:
    void SetUp() override { resetAtkV75xState(); }
    void TearDown() override { resetAtkV75xState(); }
    void scan() { scanWith(&ScanContext::scanAtkV75xKeyboard); }
};

// The stale and busy replies sent before the real one are skipped. The reading is keyed by the
// dongle's id 5088 even over the cable, and both 5055 and 5088 are claimed. The request is 04,
// then sequence 1 little-endian, then 1A, in a 32-byte report.
TEST_F(AtkV75xDesk, CableIsAskedEveryScanWithTheNextSequence) {
    SimAtkV75x cable(bus, 0x5055, L"ATK V75X");
    cable.level = 80;
    cable.state = 2;
    cable.staleReplyFirst = true;
    cable.busyRepliesFirst = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"atk_keyboard:5088");
    EXPECT_EQ(r.name, L"ATK V75X");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.kind, DeviceKind::Keyboard);
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_FALSE(r.asleep);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x320F);
    EXPECT_TRUE(ctx.isClaimed(0x320F, 0x5055));
    EXPECT_TRUE(ctx.isClaimed(0x320F, 0x5088));
    EXPECT_EQ(cable.collection.sent(SimRequest::Write), (std::vector<Bytes>{report(32, "04 01 00 1A")}));

    cable.level = 79;
    bus.advance(1000);
    // A second scan one second later asks the cable again, with sequence 2, and reads the new
    // level.
    scan();
    EXPECT_EQ(only().percent, 79);
    EXPECT_EQ(cable.sequences, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(cable.collection.openHandles(), 0);
}

TEST_F(AtkV75xDesk, SequenceWrapsPastZeroAndTheLittleEndianBytesAreSent) {
    SimAtkV75x cable(bus, 0x5055, L"ATK V75X");
    // Starting the counter at 0xFFFE, the next three scans send FFFF, then pass over 0 and send 1
    // and 2.
    atkV75xSequence() = 0xFFFE;
    for (int i = 0; i < 3; ++i) scan();
    EXPECT_EQ(cable.sequences, (std::vector<uint16_t>{0xFFFF, 0x0001, 0x0002}));
    EXPECT_EQ(cable.collection.sent(SimRequest::Write).front(), report(32, "04 FF FF 1A"));
}

// Every case yields exactly one reading, and it is asleep exactly when percent is -1. An invalid
// state such as 3, or a level of 101, gives that result as silence does. State 1 means charging
// and state 0 not. Silence runs out the full 1000 ms window.
TEST_F(AtkV75xDesk, AnswersOutOfRangeOrMissingLeaveTheKeyboardAsleep) {
    struct Case {
        const char* what;
        uint8_t level, state;
        bool asleep;
        int percent;
        bool charging;
        uint64_t atMostMs;
    } cases[] = {
        {"state 1 charges", 55, 1, false, 55, true, 100},
        {"state 0", 55, 0, false, 55, false, 100},
        {"state 3 is invalid", 55, 3, false, -1, false, 100},
        {"level 101 is invalid", 101, 0, false, -1, false, 100},
        {"no answer: the 1000 ms window", 55, 0, true, -1, false, 1000 + 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetAtkV75xState();
        SimBus desk;
        SimAtkV75x cable(desk, 0x5055, L"ATK V75X");
        cable.level = c.level;
        cable.state = c.state;
        cable.asleep = c.asleep;
        ScanContext local;
        local.interfaces = enumerateHidInterfaces();
        const uint64_t t0 = desk.now();
        local.scanAtkV75xKeyboard();
        ASSERT_EQ(local.readings.size(), 1u);
        EXPECT_EQ(local.readings[0].percent, c.percent);
        EXPECT_EQ(local.readings[0].asleep, c.percent < 0);
        EXPECT_EQ(local.readings[0].charging, c.charging);
        EXPECT_LE(desk.now() - t0, c.atMostMs);
    }
}

TEST_F(AtkV75xDesk, UnpluggedKeyboardEndsTheQueryAtOnce) {
    SimAtkV75x cable(bus, 0x5055, L"ATK V75X");
    cable.asleep = true;
    // The keyboard goes away right after it took the request.
    cable.collection.onWrite = [&cable](const Bytes&) { cable.collection.unplug(); };
    scan();
    // The unplug ends the wait as soon as the device is gone, well inside 100 ms rather than the
    // full window.
    EXPECT_TRUE(only().asleep);
    EXPECT_LT(elapsed(), 100u);
}

// On a coarse tick, a read that timed out can look a step shorter than its
// time-out: a late answer is still waited for, and a keyboard that went away
// still ends the query at once.
TEST_F(AtkV75xDesk, OnACoarseTickALateAnswerIsReadAndAGoneKeyboardEndsAtOnce) {
    // atEveryTickPhase reruns the body at each phase of the coarse tick. An answer 300 ms after
    // the request must still give 64 within 320 ms, and an unplug right after the request must end
    // the scan within 20 ms.
    struct Case {
        const char* what;
        uint64_t answerMs;
        bool unplugsOnRequest;
        int percent;
        uint64_t atMostMs;
    } cases[] = {
        {"answer 300 ms after the request", 300, false, 64, 300 + 20},
        {"unplugged once it took the request", 30, true, -1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        atEveryTickPhase([&](SimBus& desk) {
            resetAtkV75xState();
            SimAtkV75x cable(desk, 0x5055, L"ATK V75X");
            cable.level = 64;
            cable.answerMs = c.answerMs;
            if (c.unplugsOnRequest) cable.collection.onWrite = [&cable](const Bytes&) { cable.collection.unplug(); };
            const DriverScan s = scanOnce(desk, &ScanContext::scanAtkV75xKeyboard);
            ASSERT_EQ(s.ctx.readings.size(), 1u);
            EXPECT_EQ(s.ctx.readings[0].percent, c.percent);
            EXPECT_LE(s.spentMs, c.atMostMs);
        });
    }
}

TEST_F(AtkV75xDesk, DongleIsAskedAtMostEveryTenMinutes) {
    SimAtkV75x dongle(bus, 0x5088, L"ATK V75X 2.4G Dongle");
    dongle.level = 60;
    scan();
    EXPECT_EQ(only().percent, 60);
    EXPECT_EQ(only().connection, L"2.4 GHz receiver");
    EXPECT_TRUE(ctx.isClaimed(0x320F, 0x5088));
    // The first scan records lastQueryTick. At 599 999 ms after it the cached 60 is reported
    // without a request; at exactly 600 000 ms the dongle is asked again and reads 30.
    const uint64_t asked = atkV75xCache().lastQueryTick;
    EXPECT_GE(asked, started);

    dongle.level = 30;
    bus.advanceTo(asked + 599'999);
    scan();
    EXPECT_EQ(only().percent, 60);
    EXPECT_FALSE(only().asleep);
    EXPECT_EQ(dongle.sequences.size(), 1u);

    bus.advanceTo(asked + 600'000);
    scan();
    EXPECT_EQ(only().percent, 30);
    EXPECT_EQ(dongle.sequences.size(), 2u);
}

// A dongle that did not answer is cached as asleep. 300 s later it is still reported asleep with
// -1, and it is not asked even though it would now answer.
TEST_F(AtkV75xDesk, SleepingDongleIsNotAskedAgainWithinTenMinutes) {
    SimAtkV75x dongle(bus, 0x5088, L"ATK V75X 2.4G Dongle");
    dongle.asleep = true;
    scan();
    EXPECT_TRUE(only().asleep);
    EXPECT_EQ(only().percent, -1);
    dongle.asleep = false;
    bus.advance(300'000);
    scan();
    EXPECT_TRUE(only().asleep);
    EXPECT_EQ(dongle.sequences.size(), 1u);
}

// A lower-case cable name with trailing spaces is still taken. While the cable answers, the dongle
// is never asked, and its cache is filled with the cable's level 90 and charging state 1. After
// both cable interfaces (mi 0 and 2) are unplugged and a minute passes, the dongle reports those
// values without a request.
TEST_F(AtkV75xDesk, CableAndDongleGiveOneReadingAndTheCableFillsTheDonglesCache) {
    SimAtkV75x cable(bus, 0x5055, L"atk v75x  ");
    SimAtkV75x dongle(bus, 0x5088, L"ATK V75X 2.4G Dongle");
    cable.level = 90;
    cable.state = 1;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"atk_keyboard:5088");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 90);
    EXPECT_TRUE(ctx.isClaimed(0x320F, 0x5055));
    EXPECT_TRUE(ctx.isClaimed(0x320F, 0x5088));
    EXPECT_TRUE(dongle.sequences.empty());

    // The cable is pulled: the dongle shows the cable's last level without being asked.
    for (int mi : {0, 2}) bus.find(simHidPath(0x320F, 0x5055, mi, 0))->unplug();
    bus.advance(60'000);
    scan();
    EXPECT_EQ(only().connection, L"2.4 GHz receiver");
    EXPECT_EQ(only().percent, 90);
    EXPECT_TRUE(only().charging);
    EXPECT_TRUE(dongle.sequences.empty());
}

// Extra words in the name on 5055, or the cable's name on the dongle id 5088, are passed over,
// with no reading, no request and no claim.
TEST_F(AtkV75xDesk, OnlyTheExpectedProductStringIsTaken) {
    SimAtkV75x other(bus, 0x5055, L"ATK V75X Pro");
    SimAtkV75x dongleNamedLikeTheCable(bus, 0x5088, L"ATK V75X");
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(other.sequences.empty());
    EXPECT_FALSE(ctx.isClaimed(0x320F, 0x5055));
}

}  // namespace
