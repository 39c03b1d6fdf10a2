// The mice that take the Sum55 frame as a feature report: DAREU, Endgame
// Gear XM2we, Areson-chip receivers, Redragon and Fantech, through the
// simulated mouse's feature channel.
#include "devices/scan_context.h"
#include "drivers/sum55_command.h"
#include "drivers/sum55_feature_mice.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sum55_mouse.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using K = SimRequest::Kind;
using Channel = SimSum55Mouse::Channel;
using Power = SimSum55Mouse::Power;

// A 17-byte reply with a valid sum: the given prefix, zeros, the check byte.
Bytes summed(std::string_view prefix) {
    // Builds a reply on which the sum check passes: bytes 0 to 15 are summed modulo 256 and byte
    // 16 is set so that all 17 bytes add up to 0x55. For the prefix "09 04 00 00 00 00 08 00" the
    // sum is 0x15, so byte 16 becomes 0x40.
    Bytes r = report(17, prefix);
    uint8_t sum = 0;
    for (size_t i = 0; i < 16; ++i) sum = static_cast<uint8_t>(sum + r[i]);
    r[16] = static_cast<uint8_t>(0x55 - sum);
    return r;
}

// The cases change the leading byte, where the level sits, and the length. A level above 100
// (0x65) or a charging byte of 2 is rejected. An 0x08-led report needs eight bytes, so seven bytes
// are too few. Only the summed reply sets checksumOk.
TEST(RedragonReport, LevelsAtTheirFirmwaresPlaces) {
    struct Case {
        const char* what;
        Bytes report;
        bool found;
        int level;
        bool charging, checksumOk;
    } cases[] = {
        {"0x04 first, level at 4", hex("04 00 00 00 32 00 01"), true, 50, false, false},
        {"0x04 first, level at 5", hex("04 00 00 00 00 32 01"), true, 50, true, false},
        {"seven bytes cannot hold (6, 7)", hex("08 04 00 00 00 00 32"), false, 0, false, false},
        {"level at 6", hex("08 04 00 00 00 00 32 01"), true, 50, true, false},
        {"summed reply", summed("09 04 00 00 00 00 08 00"), true, 8, false, true},
        {"level above 100", hex("08 04 00 00 00 00 65 01"), false, 0, false, false},
        {"charging flag not 0 or 1", hex("08 04 00 00 00 00 32 02"), false, 0, false, false},
        {"too short", hex("04 00 00 00 32 00"), false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RedragonLevel out;
        EXPECT_EQ(parseRedragonReport(c.report, out), c.found);
        // On a miss only the return value is compared, and out's fields are left unchecked.
        if (!c.found) continue;
        EXPECT_EQ(out.level, c.level);
        EXPECT_EQ(out.charging, c.charging);
        EXPECT_EQ(out.checksumOk, c.checksumOk);
    }
}

// Tests that need several setups build their own SimBus and ScanContext for each case, so every
// case starts with only its own mouse and with no readings or claims.
class FeatureMice : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    // Interfaces are enumerated before the driver runs because drivers pick their collections from
    // ctx.interfaces. The member pointer lets one helper run any scan method.
    void scan(void (ScanContext::*driver)()) {
        ctx.interfaces = enumerateHidInterfaces();
        (ctx.*driver)();
    }
    // A count other than one is recorded as a failure. Even then a reference is returned, a static
    // empty reading when there are none, so later checks fail rather than calling front() on an
    // empty vector.
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

// The cable (PID 1090) and the dongle (PID 1074) are both present. Only the cable is read, with a
// 0x04 frame sent as a feature report. The dongle is opened once and is still claimed, so the one
// reading covers both ends.
TEST_F(FeatureMice, DareuCableFirstAndOneReadingPerScan) {
    SimSum55Mouse cable(bus, 0x260D, 0x1090, L"", Channel::Feature);
    cable.level = 80;
    cable.charging = true;
    SimSum55Mouse dongle(bus, 0x260D, 0x1074, L"", Channel::Feature);
    scan(&ScanContext::scanDareuMouse);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"dareu:260D:1090");
    EXPECT_EQ(r.name, L"DAREU EM901X");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(cable.command->sent(K::SetFeature).at(0), sum55Frame(0x04));
    EXPECT_EQ(dongle.command->count(K::Open), 1);
    EXPECT_TRUE(ctx.isClaimed(0x260D, 0x1074));
}

TEST_F(FeatureMice, DareuWithTwoReplyCollectionsIsNotTried) {
    SimSum55Mouse dongle(bus, 0x260D, 0x1074, L"", Channel::Feature);
    // Adds a second collection on page 0xFF01 that takes 17-byte input. With two reply collections
    // the driver gives no reading, and it opens each of the mouse's collections only once.
    bus.add(simHidPath(0x260D, 0x1074, 1, 5), 0x260D, 0x1074, 0xFF01, 0x00, 17, 0, 0);
    scan(&ScanContext::scanDareuMouse);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(dongle.command->count(K::Open), 1);
    EXPECT_EQ(dongle.reply->count(K::Open), 1);
}

// An awake mouse reports its level whether or not it is charging. An asleep one gives percent -1
// and is still claimed. Every case keeps a 1800-second grace.
TEST_F(FeatureMice, Xm2weChargingAwakeAndAsleep) {
    struct Case {
        Power power;
        bool charging;
        bool asleep;
        int percent;
    } cases[] = {{Power::On, true, false, 85}, {Power::On, false, false, 85}, {Power::Asleep, false, true, -1}};
    for (const auto& c : cases) {
        SimBus caseBus;
        ScanContext caseCtx;
        SimSum55Mouse mouse(caseBus, 0x3367, 0x1961, L"", Channel::Feature);
        mouse.lengthPrefixed = true;
        // 0x55 is 85, which is the percent expected while awake.
        mouse.level = 0x55;
        mouse.charging = c.charging;
        mouse.power = c.power;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanEndgameXm2we();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"endgame:1961");
        EXPECT_EQ(r.name, L"Endgame Gear XM2we");
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_TRUE(caseCtx.isClaimed(0x3367, 0x1961));
    }
}

// A level of 0xC8 (200) is out of range. Unlike a sleeping mouse, it leaves the device unclaimed.
TEST_F(FeatureMice, Xm2weLevelAbove100GivesNothing) {
    SimSum55Mouse mouse(bus, 0x3367, 0x1961, L"", Channel::Feature);
    mouse.lengthPrefixed = true;
    mouse.level = 0xC8;
    scan(&ScanContext::scanEndgameXm2we);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x3367, 0x1961));
}

// The level is counted in tens, so 7 reads as 70 percent.
TEST_F(FeatureMice, AresonTensOfPercentAndARefusedReply) {
    SimSum55Mouse mouse(bus, 0x25A7, 0xFA07, L"", Channel::Feature);
    mouse.level = 7;
    scan(&ScanContext::scanAresonMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"areson:25A7:FA07");
    EXPECT_EQ(r.name, L"Redragon wireless mouse");
    EXPECT_EQ(r.percent, 70);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.graceSeconds, 1800);

    // Two replies are refused: a validly summed level of 11 (110 percent) and a level of 7 with a
    // bad sum. Each gets exactly one retry, 200 to 300 ms after the scan starts.
    for (bool badSum : {false, true}) {
        SCOPED_TRACE(badSum);
        SimBus caseBus;
        ScanContext caseCtx;
        SimSum55Mouse refused(caseBus, 0x25A7, 0xFA08, L"", Channel::Feature);
        refused.level = badSum ? 7 : 11;
        refused.validSum = !badSum;
        caseCtx.interfaces = enumerateHidInterfaces();
        const uint64_t start = caseBus.now();
        caseCtx.scanAresonMice();
        EXPECT_TRUE(caseCtx.readings.empty());
        EXPECT_FALSE(caseCtx.isClaimed(0x25A7, 0xFA08));
        EXPECT_EQ(refused.frames.size(), 2u);  // tried again after 200 ms
        EXPECT_GE(caseBus.now() - start, 200u);
        EXPECT_LT(caseBus.now() - start, 300u);
    }
}

// A mouse that wakes on the first frame and answers the second slowly, up to
// the last moment of its 1800 ms read, is read within the receiver's two tries;
// so it is when the receiver lists a further reply collection first, which
// stays silent through both of its tries.
TEST_F(FeatureMice, AresonMouseThatAnswersOnlyTheSecondTryIsRead) {
    struct Case {
        uint64_t replyDelayMs;
        bool silentReplyCollectionFirst;
    } cases[] = {{600, false}, {1799, false}, {1799, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.replyDelayMs << (c.silentReplyCollectionFirst ? " after a silent one" : ""));
        SimBus caseBus;
        ScanContext caseCtx;
        if (c.silentReplyCollectionFirst)
            caseBus.add(simHidPath(0x25A7, 0xFA07, 1, 4), 0x25A7, 0xFA07, 0xFF01, 0x0000, 17, 0, 0);
        SimSum55Mouse mouse(caseBus, 0x25A7, 0xFA07, L"", Channel::Feature);
        mouse.level = 6;
        // It sleeps through every frame before the last one it is sent.
        const int framesBefore = c.silentReplyCollectionFirst ? 2 : 0;
        // mouse.frames also counts the two frames sent while the silent collection was tried. It
        // must therefore skip those and its own first frame to answer only the last.
        mouse.framesUnanswered = framesBefore + 1;
        mouse.replyDelayMs = c.replyDelayMs;
        caseCtx.interfaces = enumerateHidInterfaces();
        const uint64_t start = caseBus.now();
        caseCtx.scanAresonMice();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].percent, 60);
        EXPECT_EQ(mouse.frames.size(), framesBefore + 2u);
        // With a silent collection first, that collection costs 1800 + 200 + 1800 ms. The mouse's
        // unanswered first frame then adds 1800 + 200, and the reply delay follows. For 1799 that
        // totals 7599 ms, with 9 ms of slack.
        EXPECT_NEAR(static_cast<double>(caseBus.now() - start),
                    framesBefore / 2 * (1800.0 + 200 + 1800) + 1800 + 200 + c.replyDelayMs,
                    5.0 + 2.0 * framesBefore);  // each frame adds the bus's small cost
    }
}

// Both PIDs share VID 0x25A7. FA7E counts in tens and caps at 100, so 12 gives 100 rather than
// 120. FA7B, on a cable, reports 8 as 8 percent.
TEST_F(FeatureMice, RedragonAndFantechLevels) {
    struct Case {
        uint16_t pid;
        uint8_t level;
        const wchar_t* key;
        const wchar_t* name;
        int percent;
        const wchar_t* connection;
    } cases[] = {
        {0xFA7E, 8, L"redragon:FA7E", L"Redragon Invader Pro", 80, L"2.4 GHz receiver"},
        {0xFA7E, 12, L"redragon:FA7E", L"Redragon Invader Pro", 100, L"2.4 GHz receiver"},
        {0xFA7B, 8, L"fantech:FA7B", L"Fantech Helios Go XD5", 8, L"USB cable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SimBus caseBus;
        ScanContext caseCtx;
        SimSum55Mouse mouse(caseBus, 0x25A7, c.pid, L"", Channel::Feature);
        mouse.level = c.level;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanRedragonFantechMice();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].key, c.key);
        EXPECT_EQ(caseCtx.readings[0].name, c.name);
        EXPECT_EQ(caseCtx.readings[0].percent, c.percent);
        EXPECT_EQ(caseCtx.readings[0].connection, c.connection);
    }
}

TEST_F(FeatureMice, RedragonPrefersTheSummedReply) {
    SimSum55Mouse mouse(bus, 0x25A7, 0xFA7E, L"", Channel::Feature);
    mouse.level = 6;
    // The unsummed reply carries level 3. A reading of 60 shows it was passed over for the summed
    // reply of level 6.
    mouse.before = {hex("09 04 00 00 00 00 03 00")};  // no valid sum: held until a summed one comes
    scan(&ScanContext::scanRedragonFantechMice);
    EXPECT_EQ(only().percent, 60);
}

// With both mice present only the lower PID, FA7C, is read. FA7E is never sent a frame and stays
// unclaimed.
TEST_F(FeatureMice, RedragonAndFantechReportOneMousePerScan) {
    SimSum55Mouse invader(bus, 0x25A7, 0xFA7E, L"", Channel::Feature);
    SimSum55Mouse helios(bus, 0x25A7, 0xFA7C, L"", Channel::Feature);
    scan(&ScanContext::scanRedragonFantechMice);
    EXPECT_EQ(only().key, L"fantech:FA7C");  // the lower PID, and then the driver returns
    EXPECT_TRUE(invader.frames.empty());
    EXPECT_FALSE(ctx.isClaimed(0x25A7, 0xFA7E));
}

TEST_F(FeatureMice, RedragonWithoutReadersNeitherSpinsNorHangs) {
    // Only the command collection, which refuses read access: nothing to listen to.
    SimCollection& command = bus.add(simHidPath(0x25A7, 0xFA7E, 1, 3), 0x25A7, 0xFA7E, 0xFF02, 2, 17, 0, 17);
    command.openFailsRead = true;
    // Only report id 8 is answered. Its byte 6 of 5 reads as 50 percent and byte 7 as charging.
    // The scan must finish in under 50 ms even with no input reports to wait on.
    command.onGetFeature = [](uint8_t id, Bytes& r) {
        if (id != 8) return false;
        r = report(r.size(), "08 04 00 00 00 00 05 01");
        return true;
    };
    const uint64_t start = bus.now();
    scan(&ScanContext::scanRedragonFantechMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.percent, 50);
    EXPECT_TRUE(r.charging);
    EXPECT_LT(bus.now() - start, 50u);
}

}  // namespace
