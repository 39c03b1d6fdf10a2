// The Sum55 command frame and the multi-vendor mouse driver that speaks it
// over output reports, through the simulated mouse.
#include "devices/scan_context.h"
#include "drivers/sum55_command.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sum55_mouse.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;
using Power = SimSum55Mouse::Power;

TEST(Sum55Command, FramesSumTo55) {
    EXPECT_EQ(sum55Frame(0x04), hex("08 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 49"));
    EXPECT_EQ(sum55Frame(0x03).back(), 0x4A);
    EXPECT_TRUE(sum55Valid(hex("08 04 00 00 00 00 64 01 0F A0 00 00 00 00 00 00 35")));
    EXPECT_FALSE(sum55Valid(hex("08 04 00 00 00 00 64 01 0F A0 00 00 00 00 00 00 36")));
    EXPECT_FALSE(sum55Valid(hex("08 04 00 00 00 00 64 01 0F A0 00 00 00 00 00 00")));  // 16 bytes
    // Only the first 17 bytes count.
    EXPECT_TRUE(sum55Valid(hex("08 04 00 00 00 00 64 01 0F A0 00 00 00 00 00 00 35 77")));
}

class Sum55Transact : public ::testing::Test {
protected:
    SimBus bus;
    SimSum55Mouse mouse{bus, 0x3554, 0xF505};
    HidDevice device;
    Bytes reply;

    void SetUp() override { ASSERT_TRUE(device.openReadWrite(enumerateHidInterfaces().back())); }
};

TEST_F(Sum55Transact, AWrongSumIsPassedOverForTheGoodReplyAfterIt) {
    mouse.level = 100;
    mouse.charging = true;
    mouse.millivolts = 4000;
    Bytes bad = mouse.answerTo(0x04);
    bad[16]++;
    mouse.before = {bad, hex("08 03 00 00 00 00 01"), hex("05 04 00")};
    EXPECT_TRUE(transactSum55Command(device, 0x04, reply));
    EXPECT_EQ(reply, hex("08 04 00 00 00 00 64 01 0F A0 00 00 00 00 00 00 35"));
    ASSERT_EQ(mouse.command->sent(K::Write).size(), 1u);
    EXPECT_EQ(mouse.command->sent(K::Write)[0], sum55Frame(0x04));
    EXPECT_EQ(mouse.command->count(K::Flush), 1);
}

TEST_F(Sum55Transact, AShortReportFailsAtOnceAndSilenceAfterTheWindow) {
    // A report whose first byte is 0 reaches the driver without it: 16 bytes.
    mouse.before = {hex("00 04 00 00 00 00 50")};
    uint64_t start = bus.now();
    EXPECT_FALSE(transactSum55Command(device, 0x04, reply));
    EXPECT_LT(bus.now() - start, 50u);

    mouse.before.clear();
    mouse.power = Power::Silent;
    bus.advance(100);  // the late answer to the first frame arrives and is flushed
    start = bus.now();
    EXPECT_FALSE(transactSum55Command(device, 0x04, reply));
    EXPECT_GE(bus.now() - start, 500u);
    EXPECT_LT(bus.now() - start, 540u);
}

// --- The multi-vendor driver -----------------------------------------------------

class Sum55Mice : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    void scan() {
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanKysonaMice();
    }
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

TEST_F(Sum55Mice, BatteryReplyGivesLevelChargingAndVoltage) {
    SimSum55Mouse mouse(bus, 0x3710, 0x5406, L"Pulsar X2 Dongle");
    mouse.level = 100;
    mouse.charging = true;
    mouse.millivolts = 4000;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"kysona:3710:5406");
    EXPECT_EQ(r.name, L"Pulsar X2");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 100);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.millivolts, 4000);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.vid, 0x3710);
    EXPECT_EQ(mouse.command->sent(K::Write), (std::vector<Bytes>{sum55Frame(0x03), sum55Frame(0x04)}));
    for (SimCollection* c : mouse.others) EXPECT_EQ(c->count(K::Open), 1);
}

TEST_F(Sum55Mice, LevelAbove100IsNoLevelButTheRestCounts) {
    SimSum55Mouse mouse(bus, 0x3554, 0xF505);
    mouse.level = 0x65;
    mouse.charging = true;
    mouse.millivolts = 0x0FA0;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.millivolts, 4000);
    EXPECT_TRUE(r.connected);
    EXPECT_FALSE(r.asleep);
}

TEST_F(Sum55Mice, OffIsClaimedWithoutAReadingAsleepIsShownAsleep) {
    SimSum55Mouse off(bus, 0x3554, 0xF58A);
    off.power = Power::Off;
    SimSum55Mouse asleep(bus, 0x35BB, 0xD3FA, L"", SimSum55Mouse::Channel::Output, 1);
    asleep.power = Power::Asleep;
    SimSum55Mouse silent(bus, 0x373B, 0x1100, L"", SimSum55Mouse::Channel::Output, 2);
    silent.power = Power::Silent;
    scan();
    EXPECT_TRUE(ctx.isClaimed(0x3554, 0xF58A));
    EXPECT_EQ(off.frames.size(), 1u);  // the battery is never asked
    EXPECT_FALSE(ctx.isClaimed(0x373B, 0x1100));
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"kysona:35BB:D3FA");
    EXPECT_EQ(r.name, L"HECATE mouse");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_TRUE(r.asleep);
    EXPECT_EQ(r.percent, -1);
}

// Each command has its 500 ms write and then 500 ms to answer: a receiver
// slow to take every frame, whose mouse lets the online command pass while it
// wakes, is read when the battery answer comes before that command's window
// ends, and not after it.
TEST_F(Sum55Mice, EachCommandWaitsItsWriteAndItsReadWindow) {
    struct Case {
        const char* what;
        uint64_t replyDelayMs;  // from the battery frame's write
        bool read;
    } cases[] = {
        {"just before the window ends", 995, true},
        {"just after it", 1005, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        SimSum55Mouse mouse(desk, 0x3554, 0xF505, L"VXE Dragonfly R1 Receiver");
        mouse.command->writeDelayMs = 500;
        mouse.framesUnanswered = 1;
        mouse.replyDelayMs = c.replyDelayMs;
        mouse.level = 45;
        const DriverScan s = scanOnce(desk, &ScanContext::scanKysonaMice);
        EXPECT_EQ(mouse.frames.size(), 2u);
        ASSERT_EQ(s.ctx.readings.size(), c.read ? 1u : 0u);
        if (c.read) {
            EXPECT_EQ(s.ctx.readings[0].percent, 45);
            EXPECT_NEAR(static_cast<double>(s.spentMs), 500.0 + 500 + c.replyDelayMs, 10.0);
        } else {
            EXPECT_NEAR(static_cast<double>(s.spentMs), 2 * (500.0 + 500), 10.0);
        }
    }
}

TEST_F(Sum55Mice, NamesFromTablesAndProductStrings) {
    struct Case {
        uint16_t vid, pid;
        const wchar_t* product;
        const wchar_t* name;
        const wchar_t* connection;
    } cases[] = {
        {0x33E4, 0x5404, L"whatever", L"G-Wolves HTS Plus ACE", L"USB cable"},
        {0x3554, 0xF55E, L"Mouse", L"Redragon wireless mouse", L"USB cable"},
        {0x3554, 0xF58C, L"", L"VXE Dragonfly R1", L"USB cable"},
        {0x373B, 0x1100, L"ATK X1 Wireless Receiver", L"ATK X1 Wireless", L"2.4 GHz receiver"},
        {0x3554, 0x1000, L"Mouse Receiver 2.4G", L"Mouse Receiver", L"2.4 GHz receiver"},
        {0x3710, 0x1000, L"X2 Dongle", L"X2", L"2.4 GHz receiver"},
        {0x373B, 0x1100, L"", L"ATK wireless mouse", L"2.4 GHz receiver"},
        {0x3710, 0x1000, L"", L"Wireless mouse", L"2.4 GHz receiver"},
        {0x3770, 0x1000, L"Some Dongle", L"Hitscan Hyperlight", L"2.4 GHz receiver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vid << ":" << c.pid);
        SimBus caseBus;
        ScanContext caseCtx;
        SimSum55Mouse mouse(caseBus, c.vid, c.pid, c.product);
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanKysonaMice();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].name, c.name);
        EXPECT_EQ(caseCtx.readings[0].connection, c.connection);
    }
}

TEST_F(Sum55Mice, CableAndReceiverOfOneMouseAreOneReading) {
    SimSum55Mouse receiver(bus, 0x3554, 0xF505, L"VXE Dragonfly R1 Receiver");
    receiver.level = 70;
    SimSum55Mouse cable(bus, 0x3554, 0xF506, L"VXE Dragonfly R1");
    cable.level = 71;
    cable.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"kysona:3554:F505");
    EXPECT_EQ(r.name, L"VXE Dragonfly R1");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 70);
    EXPECT_TRUE(r.charging);  // the cable is charging
    EXPECT_TRUE(ctx.isClaimed(0x3554, 0xF506));
}

TEST_F(Sum55Mice, OneOwnNameIsOneMouseUnlessBothEndsSayTwo) {
    // Only the name a device gives itself joins two PIDs: a table's or a
    // fallback's name is shared by mice that have nothing to do with each
    // other. Two receivers, or two listed cables, are two mice.
    struct Case {
        uint16_t vid, pidA, pidB;
        const wchar_t *productA, *productB;
        size_t readings;
    } cases[] = {
        {0x3710, 0x1000, 0x1001, L"", L"", 2},                               // "Wireless mouse"
        {0x373B, 0x1100, 0x1101, L"", L"", 2},                               // "ATK wireless mouse"
        {0x35BB, 0xD3FA, 0xD3FB, L"", L"", 2},                               // "HECATE mouse"
        {0x3770, 0x1000, 0x1001, L"Hyperlight Dongle", L"Hyperlight 2", 2},  // "Hitscan Hyperlight"
        {0x3554, 0xF505, 0xF58C, L"VXE R1 Receiver", L"VXE R1 SE", 2},       // "VXE Dragonfly R1"
        // No cable PIDs listed: only a receiver suffix says which end a PID is.
        {0x3770, 0x1000, 0x1001, L"Hyperlight Dongle", L"Hyperlight", 1},
        {0x3710, 0x1000, 0x1001, L"X2 Dongle", L"X2", 1},
        {0x373B, 0x1100, 0x1101, L"ATK X1 Receiver", L"ATK X1", 1},
        {0x3770, 0x1000, 0x1001, L"Hyperlight Dongle", L"Hyperlight Dongle", 2},  // two receivers
        {0x3710, 0x1000, 0x1001, L"X2", L"X2", 1},                                // no end said
        {0x373B, 0x1100, 0x1101, L"ATK X1 Receiver", L"ATK X1 2.4G", 2},          // two receivers
        {0x35BB, 0xD3FA, 0xD3FB, L"HECATE", L"HECATE Dongle", 1},  // cable and receiver, one mouse
        {0x35BB, 0xD3FB, 0xD3FC, L"HECATE Dongle", L"HECATE", 1},  // the cable PID comes second
        {0x35BB, 0xD3FA, 0xD3FB, L"HECATE", L"HECATE", 1},         // an unlisted PID says no end
        {0x35BB, 0xD3FA, 0xD3FC, L"HECATE", L"HECATE", 2},         // two cables
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vid << ":" << c.pidA << "/" << c.pidB);
        SimBus caseBus;
        ScanContext caseCtx;
        SimSum55Mouse a(caseBus, c.vid, c.pidA, c.productA);
        SimSum55Mouse b(caseBus, c.vid, c.pidB, c.productB, SimSum55Mouse::Channel::Output, 1);
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanKysonaMice();
        EXPECT_EQ(caseCtx.readings.size(), c.readings);
        EXPECT_TRUE(caseCtx.isClaimed(c.vid, c.pidA));
        EXPECT_TRUE(caseCtx.isClaimed(c.vid, c.pidB));
    }
}

// Where a vendor lists no cable PIDs, a receiver and a cable of one own name
// are one reading, under the lower PID and the connection its vendor's table
// gives, charging when either end is.
TEST_F(Sum55Mice, EndsOfAVendorWithoutCablePidsAreOneReading) {
    struct Case {
        uint16_t vid, receiverPid, cablePid;
        const wchar_t *receiverProduct, *cableProduct, *key, *name;
    } cases[] = {
        {0x3710, 0x1000, 0x1001, L"X2 Dongle", L"X2", L"kysona:3710:1000", L"X2"},
        {0x3770, 0x1001, 0x1000, L"Hyperlight Dongle", L"Hyperlight", L"kysona:3770:1000", L"Hitscan Hyperlight"},
        {0x373B, 0x1100, 0x1101, L"ATK X1 Receiver", L"ATK X1", L"kysona:373B:1100", L"ATK X1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vid);
        SimBus caseBus;
        ScanContext caseCtx;
        SimSum55Mouse receiver(caseBus, c.vid, c.receiverPid, c.receiverProduct);
        receiver.level = 40;
        SimSum55Mouse cable(caseBus, c.vid, c.cablePid, c.cableProduct, SimSum55Mouse::Channel::Output, 1);
        cable.level = 41;
        cable.charging = true;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanKysonaMice();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_TRUE(r.charging);
        EXPECT_TRUE(caseCtx.isClaimed(c.vid, c.receiverPid));
        EXPECT_TRUE(caseCtx.isClaimed(c.vid, c.cablePid));
    }
}

TEST_F(Sum55Mice, SkippedAndFilteredCollectionsAreNeverOpened) {
    SimSum55Mouse skipped(bus, 0x373B, 0x1203);
    // A further candidate, listed ahead of the mouse's own collections: the
    // 0xFF02 collection is asked first and answers before it is reached.
    SimCollection& other = bus.add(simHidPath(0x373B, 0x1100, 3, 0), 0x373B, 0x1100, 0xFF00, 1, 33, 33, 0);
    SimSum55Mouse mouse(bus, 0x373B, 0x1100, L"ATK Mouse");
    // Short of 17-byte reports on a vendor page: not a candidate.
    SimCollection& narrow = bus.add(simHidPath(0x373B, 0x1100, 2, 0), 0x373B, 0x1100, 0xFF00, 1, 16, 17, 0);
    scan();
    EXPECT_EQ(only().key, L"kysona:373B:1100");
    EXPECT_EQ(skipped.command->count(K::Open), 1);
    EXPECT_FALSE(ctx.isClaimed(0x373B, 0x1203));
    EXPECT_EQ(narrow.count(K::Open), 1);
    EXPECT_EQ(other.count(K::Open), 1);  // the 0xFF02 collection answered first
}

}  // namespace
