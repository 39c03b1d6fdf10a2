// The Audeze Maxwell and the Alienware AW920H through their simulated
// headsets: the Maxwell's level search, its 90-second waking window and its
// dongle rule; the AW920H's reply checks and its 600 ms of tries.
#include "devices/scan_context.h"
#include "drivers/audeze_maxwell.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/ff13_headsets.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;

constexpr uint16_t kAudeze = 0x3329;
constexpr uint16_t kMaxwellPids[] = {0x4B1A, 0x4B1E, 0x4B19, 0x4B18, 0x4B29, 0x4B28};

class Ff13Headsets : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    // The Maxwell's first-seen time lives outside the fixture, so it is cleared before and after
    // each test; otherwise a level-zero read in one test would start or shorten the 90-second
    // window of the next.
    Ff13Headsets() { resetAudezeFirstSeen(); }
    ~Ff13Headsets() override { resetAudezeFirstSeen(); }

    void scan() {
        // A fresh context each pass, so readings and claims are only those of this scan; the
        // Maxwell scan runs before the AW920H one.
        ctx = ScanContext{};
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanAudezeMaxwell();
        ctx.scanAlienwareAw920h();
    }
    // Expects exactly one reading. When there is none, it returns a static default reading, so the
    // checks that follow fail instead of reading front() of an empty vector.
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
    bool allMaxwellPidsClaimed() const {
        for (uint16_t pid : kMaxwellPids)
            if (!ctx.isClaimed(kAudeze, pid)) return false;
        return true;
    }
};

TEST_F(Ff13Headsets, MaxwellOnItsCableIsChargingAndClaimsEveryMaxwellPid) {
    SimAudezeMaxwell headset(bus, 0x4B1A);
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"audeze:maxwell");
    EXPECT_EQ(r.name, L"Audeze Maxwell");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 75);
    EXPECT_TRUE(r.charging);
    EXPECT_FALSE(r.asleep);
    EXPECT_EQ(r.graceSeconds, 300);
    EXPECT_EQ(r.vid, kAudeze);
    EXPECT_TRUE(allMaxwellPidsClaimed());
    // On its cable the Maxwell gets one level request written, then three fetches of input report
    // 7; that is the 1 + 3 transfers in its first-answer row.
    EXPECT_EQ(headset.collection.sent(K::Write),
              std::vector<Bytes>{report(62, "06 07 80 05 5A 03 00 D6 0C")});
    EXPECT_EQ(headset.collection.count(K::GetInputReport), 3);
}

TEST_F(Ff13Headsets, MaxwellLevelSearch) {
    // Builds a 62-byte report with id 07 and pastes the bytes at the offset. For example, at(57,
    // "D6 0C 00 00 3C") puts the level 0x3C = 60 at index 61, the report's last byte. With at(58,
    // ...) the pattern itself ends at index 61, so no level byte follows and the headset reads as
    // asleep.
    auto at = [](size_t offset, const char* bytes) {
        Bytes r = report(62, "07");
        const Bytes b = hex(bytes);
        std::copy(b.begin(), b.end(), r.begin() + static_cast<std::ptrdiff_t>(offset));
        return r;
    };
    struct Case {
        const char* what;
        std::vector<Bytes> fetches;
        int percent;  // -1: asleep
    } cases[] = {
        {"a level above 100 does not hide a later match", {at(1, "D6 0C 00 00 C8 D6 0C 00 00 4B")}, 75},
        {"the last fetch with a level wins", {at(4, "D6 0C 00 00 28"), at(4, "D6 0C 00 00 32"), at(4, "00")}, 50},
        {"a level in the report's last byte", {at(57, "D6 0C 00 00 3C")}, 60},
        {"no level byte after the pattern", {at(58, "D6 0C 00 00")}, -1},
        {"a report of zeros", {report(62, "07")}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own bus and a cleared first-seen time. The pid 0x4B19 is a dongle, so
        // the reading is never charging, and a zero level falls in its waking window as asleep.
        SimBus caseBus;
        resetAudezeFirstSeen();
        SimAudezeMaxwell headset(caseBus, 0x4B19);
        headset.fetches = c.fetches;
        const ScanContext caseCtx = scanOnce(caseBus, &ScanContext::scanAudezeMaxwell).ctx;
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].percent, c.percent);
        EXPECT_EQ(caseCtx.readings[0].asleep, c.percent == -1);
        EXPECT_FALSE(caseCtx.readings[0].charging);  // a dongle never is
        EXPECT_EQ(caseCtx.readings[0].connection, L"2.4 GHz dongle");
    }
}

TEST_F(Ff13Headsets, MaxwellLevelZeroIsAsleepForNinetySecondsAfterItIsFirstRead) {
    SimAudezeMaxwell headset(bus, 0x4B1A);
    headset.level = 0;
    const uint64_t first = bus.now();
    scan();
    EXPECT_TRUE(only().asleep);
    EXPECT_EQ(only().percent, -1);

    // Level zero stays asleep up to 90 s after the first read. At 89 s it is still asleep; at 91 s
    // it shows 0 % and, on the cable, charging.
    bus.advanceTo(first + 89'000);
    scan();
    EXPECT_TRUE(only().asleep);

    bus.advanceTo(first + 91'000);
    scan();
    EXPECT_FALSE(only().asleep);
    EXPECT_EQ(only().percent, 0);
    EXPECT_TRUE(only().charging);

    // Away for one scan: the window starts again when it is back.
    headset.collection.present = false;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    headset.collection.present = true;
    // Only 1 s after the headset returns it is asleep again, so its absence cleared the first-seen
    // time.
    bus.advance(1000);
    scan();
    EXPECT_TRUE(only().asleep);

    // A silent headset is asleep whatever the window says.
    headset.awake = false;
    // A further 100 s is past any window, so asleep here comes only from the headset being silent.
    bus.advance(100'000);
    scan();
    EXPECT_TRUE(only().asleep);
    EXPECT_TRUE(allMaxwellPidsClaimed());
}

TEST_F(Ff13Headsets, MaxwellDongleWithoutItsHeadsetIsClaimedAndNotAsked) {
    SimAudezeMaxwell dongle(bus, 0x4B19, L"MAXWELL DONGLE");
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    // Only this dongle's own pid is claimed, and 0x4B18 stays free. The next test relies on that,
    // reading a second dongle that has its headset.
    EXPECT_TRUE(ctx.isClaimed(kAudeze, 0x4B19));
    EXPECT_FALSE(ctx.isClaimed(kAudeze, 0x4B18));
    for (const SimRequest& r : dongle.collection.requests) {
        // The empty dongle is opened with access 0 and closed, and nothing is written to it or
        // fetched from it.
        EXPECT_TRUE(r.kind == K::Open || r.kind == K::Close) << r.kind;
        EXPECT_EQ(r.access, 0u);
    }
}

TEST_F(Ff13Headsets, MaxwellDongleWithoutItsHeadsetLeavesTheNextDongleToBeRead) {
    SimAudezeMaxwell empty(bus, 0x4B19, L"Maxwell Dongle");
    SimAudezeMaxwell withHeadset(bus, 0x4B18);
    withHeadset.level = 42;
    scan();
    EXPECT_EQ(only().percent, 42);
    EXPECT_EQ(only().connection, L"2.4 GHz dongle");
    EXPECT_EQ(empty.collection.count(K::Write), 0);
    EXPECT_EQ(withHeadset.collection.count(K::Write), 1);
    EXPECT_TRUE(allMaxwellPidsClaimed());
}

TEST_F(Ff13Headsets, MaxwellOnItsCableIsReadBeforeADongle) {
    SimAudezeMaxwell dongle(bus, 0x4B19);
    SimAudezeMaxwell cable(bus, 0x4B1A);
    cable.level = 33;
    scan();
    EXPECT_EQ(only().connection, L"USB cable");
    EXPECT_EQ(only().percent, 33);
    // With both present, the cable is read and the dongle gets no write, yet every Maxwell pid
    // ends up claimed.
    EXPECT_EQ(dongle.collection.count(K::Write), 0);
    EXPECT_TRUE(allMaxwellPidsClaimed());
}

TEST_F(Ff13Headsets, Aw920hReplies) {
    struct Case {
        const char* what;
        const char* reply;
        int percent;  // -1: no reading, the pair claimed all the same
        bool charging;
    } cases[] = {
        {"level in byte 6, charging", "07 C0 0A 09 00 00 50 01 00 00 00 00 00 58", 80, true},
        {"byte 8 = 1 moves the level to byte 11", "07 C0 0A 09 00 00 50 00 01 00 00 3C 00 64", 60, false},
        {"byte 6 = 0 fails even with byte 11 set", "07 C0 0A 09 00 00 00 00 01 00 00 3C 00 34", -1, false},
        {"a level above 100", "07 C0 0A 09 00 00 65 00 00 00 00 00 00 6C", -1, false},
        {"the XOR byte wrong", "07 C0 0A 09 00 00 50 01 00 00 00 00 00 59", -1, false},
        {"another answer", "07 C0 0B 09 00 00 50 01 00 00 00 00 00 58", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus caseBus;
        SimAlienwareAw920h dongle(caseBus);
        dongle.scripted = hex(c.reply);
        const DriverScan s = scanOnce(caseBus, &ScanContext::scanAlienwareAw920h);
        const ScanContext& caseCtx = s.ctx;
        const uint64_t spent = s.spentMs;
        // The pair is claimed whatever the reply, so a later catch-all step does not ask it again.
        EXPECT_TRUE(caseCtx.isClaimed(0x413C, 0xA515));
        if (c.percent < 0) {
            EXPECT_TRUE(caseCtx.readings.empty());
            // Every try is used, each with its 180 ms of fetches.
            EXPECT_EQ(dongle.requests, 3);
            // A rejected reply uses all three tries. Each try's 180 ms of fetches gives at least 3
            // × 180 = 540 ms. The whole window is 3 × (20 + 180) = 600 ms, allowed 20 ms over.
            EXPECT_GE(spent, 540u);
            EXPECT_LE(spent, 620u);
            continue;
        }
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"alienware:A515");
        EXPECT_EQ(r.name, L"Alienware AW920H");
        EXPECT_EQ(r.connection, L"2.4 GHz dongle");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.graceSeconds, 180);
        EXPECT_EQ(r.vid, 0x413C);
        EXPECT_EQ(dongle.requests, 1);
        // A reply the driver accepts ends the search on the first try, well inside that try's 20
        // ms set-and-read.
        EXPECT_LT(spent, 50u);
    }
}

TEST_F(Ff13Headsets, Aw920hAnswerThatMissesTheShortReadIsFetched) {
    SimAlienwareAw920h dongle(bus);
    // The answer takes 100 ms, longer than the 20 ms read that follows the request. It arrives
    // through the input report 7 fetches, still within the first try.
    dongle.answerMs = 100;
    dongle.level = 45;
    scan();
    EXPECT_EQ(only().percent, 45);
    EXPECT_EQ(dongle.requests, 1);
    EXPECT_GE(dongle.collection.count(K::GetInputReport), 1);
    EXPECT_EQ(dongle.collection.sent(K::SetOutputReport), std::vector<Bytes>{report(62, "06 C0 0A")});
}

TEST_F(Ff13Headsets, Aw920hThatNeverAnswersIsClaimedWithoutAReading) {
    SimAlienwareAw920h dongle(bus);
    dongle.answers = false;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(ctx.isClaimed(0x413C, 0xA515));
    // Silence costs all three requests, and the pair is claimed without a reading.
    EXPECT_EQ(dongle.requests, 3);
}

}  // namespace
