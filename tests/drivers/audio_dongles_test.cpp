// The Fractal Scape, the MOONDROP GM01 Pro and the MAONO PD200W through their
// simulated devices.
#include "devices/scan_context.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/audio_dongles.h"
#include "tests/sim/bytes.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;

// A dongle (PID 0x0001) asks the link with 0x11, then the level with 0xF1. An unlinked headset
// stops after 0x11 and is listed disconnected. The cable (0x2001) skips the link question. A level
// of 101 sends both commands but gives no reading and no claim.
TEST(FractalScape, DongleAndCable) {
    struct Case {
        const char* what;
        uint16_t pid;
        bool linked;
        int level;
        bool reading;
        bool connected;
        std::vector<uint8_t> commands;
    } cases[] = {
        {"dongle, headset linked", 0x0001, true, 75, true, true, {0x11, 0xF1}},
        {"dongle, headset not linked", 0x0001, false, 75, true, false, {0x11}},
        {"cable: no link question", 0x2001, true, 75, true, true, {0xF1}},
        {"a level above 100", 0x0001, true, 101, false, true, {0x11, 0xF1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimFractalScape scape(bus, c.pid);
        scape.linked = c.linked;
        scape.level = c.level;
        const ScanContext ctx = scanOnce(bus, &ScanContext::scanFractalScape).ctx;
        EXPECT_EQ(scape.commands, c.commands);
        // The pair is claimed exactly when a reading is made; the level-101 case sends both
        // commands and still leaves it unclaimed.
        EXPECT_EQ(ctx.isClaimed(0x36BC, c.pid), c.reading);
        if (!c.reading) {
            EXPECT_TRUE(ctx.readings.empty());
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"fractal:scape");
        EXPECT_EQ(r.name, L"Fractal Scape");
        EXPECT_EQ(r.kind, DeviceKind::Headset);
        EXPECT_EQ(r.connection, c.pid == 0x2001 ? L"USB cable" : L"2.4 GHz dongle");
        EXPECT_EQ(r.connected, c.connected);
        // Percent and charging follow connected here: each connected case expects 75 and charging,
        // and the disconnected one -1 and not charging.
        EXPECT_EQ(r.percent, c.connected ? 75 : -1);
        EXPECT_EQ(r.charging, c.connected);
    }
    // A default dongle, checked once for the exact bytes of both writes; the command sits in the
    // second byte.
    SimBus bus;
    SimFractalScape scape(bus, 0x0001);
    scanOnce(bus, &ScanContext::scanFractalScape);
    EXPECT_EQ(scape.collection.sent(K::Write), (std::vector<Bytes>{report(64, "02 11 21"), report(64, "02 F1 21")}));
}

// A dongle with two command collections, each taking the whole 500 ms to
// accept a command: the first stays silent, the second answers the link
// question at the last moment of its 1000 ms after the write, and then the
// level as late; the headset is read.
TEST(FractalScape, DongleWhoseSecondCollectionAnswersLastIsRead) {
    // Traced: the silent collection costs its 500 ms write plus a 1000 ms wait, 1500 ms. The
    // answering one costs 500 + 999 for each of its two commands, 2998 ms. The total is 4498 ms,
    // within 96 ms either way.
    SimBus bus;
    SimFractalScape silent(bus, 0x0001, 1);
    SimFractalScape answering(bus, 0x0001, 2);
    silent.answers = false;
    silent.collection.writeDelayMs = answering.collection.writeDelayMs = 500;
    answering.answerMs = 500 + 999;
    const DriverScan s = scanOnce(bus, &ScanContext::scanFractalScape);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 75);
    // Silence on the link question ends that collection; its level is never asked.
    EXPECT_EQ(silent.commands, std::vector<uint8_t>{0x11});
    EXPECT_EQ(answering.commands, (std::vector<uint8_t>{0x11, 0xF1}));
    EXPECT_NEAR(static_cast<double>(s.spentMs), (500 + 1000) + 2 * (500 + 999), 3 * 2 * 16);
}

// A level answered through the receiver takes only 0x27. Every other case sends 0x31 as well. A
// level kind of 0x05 is not taken as a level. The pair is claimed in every case, reading or not.
TEST(MoondropGm01, ReceiverAndCable) {
    struct Case {
        const char* what;
        bool onCable, headsetOn, answersLevel;
        uint8_t levelKind;
        bool claimed, reading;
        const wchar_t* connection;
        int percent;
        bool charging, connected;
        std::vector<uint8_t> commands;
    } cases[] = {
        {"level through the receiver", false, true, true, 0x06, true, true, L"2.4 GHz receiver", 70, false, true,
         {0x27}},
        {"headset off", false, false, true, 0x06, true, true, L"2.4 GHz receiver", -1, false, false, {0x27, 0x31}},
        {"byte 3 of 5 is no level, and the headset is on", false, true, true, 0x05, true, false, L"", -1, false, true,
         {0x27, 0x31}},
        {"receiver without answers", false, true, false, 0x06, true, false, L"", -1, false, true, {0x27, 0x31}},
        {"on its cable", true, true, true, 0x06, true, true, L"USB cable", -1, true, true, {0x27, 0x31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimMoondropGm01 headset(bus, c.onCable);
        headset.headsetOn = c.headsetOn;
        headset.answersLevel = c.answersLevel;
        // Power and level answers are switched together, so "receiver without answers" loses both.
        headset.answersPower = c.answersLevel;
        headset.levelKind = c.levelKind;
        const ScanContext ctx = scanOnce(bus, &ScanContext::scanMoondropGm01).ctx;
        EXPECT_EQ(headset.commands, c.commands);
        EXPECT_EQ(ctx.isClaimed(0x35D8, 0x0133), c.claimed);
        if (!c.reading) {
            EXPECT_TRUE(ctx.readings.empty());
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"moondrop:0133");
        EXPECT_EQ(r.name, L"MOONDROP GM01 Pro");
        EXPECT_EQ(r.kind, DeviceKind::Headset);
        // Every reading from this headset carries an 1800-second grace.
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.connected, c.connected);
    }
    SimBus bus;
    SimMoondropGm01 headset(bus, false);
    scanOnce(bus, &ScanContext::scanMoondropGm01);
    // One write of exactly these bytes from a default receiver.
    EXPECT_EQ(headset.command->sent(K::Write), std::vector<Bytes>{report(64, "4B 80 27 00")});
}

// Among collections of the same VID and PID, the scan writes only to the microphone's own; the
// extra one added with usage 0x000C/0x0001 gets nothing.
TEST(MaonoPd200w, RequestAndReading) {
    SimBus bus;
    SimMaonoPd200w microphone(bus);
    // A collection of the same interface with a feature report is not the one.
    SimCollection& other = bus.add(simHidPath(0x352F, 0x040E, 3, 2), 0x352F, 0x040E, 0x000C, 0x0001, 64, 64, 8);
    const ScanContext ctx = scanOnce(bus, &ScanContext::scanMaonoPd200w).ctx;
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    // The key ends in the collection path, so two microphones would get distinct keys.
    EXPECT_EQ(r.key, L"maono:pd200w:" + microphone.collection.path);
    EXPECT_EQ(r.name, L"MAONO PD200W");
    EXPECT_EQ(r.kind, DeviceKind::Other);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 80);
    EXPECT_EQ(r.vid, 0x352F);
    EXPECT_EQ(microphone.collection.sent(K::Write), std::vector<Bytes>{report(64, "C4 09 00 00 04 42 00 ED FE")});
    EXPECT_EQ(other.count(K::Write), 0);
}

// The level comes from the entry tagged 0x42; for example 50 = 80 percent, and 3C in the second
// entry = 60. A frame with a checksum one off, a level of 101, or a length byte that fits no frame
// is skipped, and a later good frame is used.
TEST(MaonoPd200w, Frames) {
    struct Case {
        const char* what;
        std::vector<Bytes> frames;
        int percent;  // -1: no reading
    } cases[] = {
        {"one entry", {hex("C4 0B 00 00 04 42 00 50 00 9B FE")}, 80},
        {"the level in the second entry", {hex("C4 0F 00 00 04 41 00 07 00 42 00 3C 00 63 FE")}, 60},
        {"a checksum off by one", {hex("C4 0B 00 00 04 42 00 50 00 9C FE"), SimMaonoPd200w::frame({{0x42, 33}})}, 33},
        {"a level of 101", {SimMaonoPd200w::frame({{0x42, 101}}), SimMaonoPd200w::frame({{0x42, 44}})}, 44},
        {"a length that is no frame's, its sum right", {hex("C4 0C 00 00 04 42 00 50 00 00 9A FE")}, -1},
        {"no level entry", {SimMaonoPd200w::frame({{0x41, 7}, {0x43, 50}})}, -1},
        {"silence", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimMaonoPd200w microphone(bus);
        microphone.frames = c.frames;
        const DriverScan s = scanOnce(bus, &ScanContext::scanMaonoPd200w);
        const ScanContext& ctx = s.ctx;
        // Claimed only when a level was read.
        EXPECT_EQ(ctx.isClaimed(0x352F, 0x040E), c.percent >= 0);
        if (c.percent < 0) {
            EXPECT_TRUE(ctx.readings.empty());
            EXPECT_GE(s.spentMs, 1000u);  // the whole second waited for
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].percent, c.percent);
    }
}

}  // namespace
