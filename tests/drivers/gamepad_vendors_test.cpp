// GameSir, Flydigi and BEITONG controllers answering their vendor commands
// from the simulated controllers' side.
#include "devices/scan_context.h"
#include "drivers/gamepad_vendors.h"
#include "tests/sim/bytes.h"
#include "tests/sim/gamepad_vendors.h"

#include <gtest/gtest.h>

// Designated initialisers name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using K = SimRequest::Kind;

class GamepadDesk : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    // Taking a member pointer lets one helper drive every vendor scan. Enumeration happens here,
    // at call time, so each simulated collection must be added to bus before scan is called.
    void scan(void (ScanContext::*method)()) {
        ctx.interfaces = enumerateHidInterfaces();
        (ctx.*method)();
    }
};

// Byte 18 of the reply sets the reading. In these cases 255 gives -1 while charging, 150 gives no
// reading, and 0 and 100 pass through as percentages. The connection follows the product id:
// 0x1098 and 0x1040 are the receiver, and 0x100F is the cable.
TEST_F(GamepadDesk, GameSirNovaLevelBytes) {
    struct Case {
        uint16_t pid;
        uint8_t byte18;
        int32_t percent;  // -2: no reading
        bool charging;
        const wchar_t* connection;
    } cases[] = {
        {0x1098, 255, -1, true, L"2.4 GHz receiver"},
        {0x1098, 150, -2, false, nullptr},
        {0x1040, 0, 0, false, L"2.4 GHz receiver"},
        {0x100F, 100, 100, false, L"USB cable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte18);
        // Each case gets a fresh bus and context, so no simulated controller or claim carries over
        // into the next case.
        SimBus caseBus;
        ScanContext caseCtx;
        auto& nova = addSimGameSirNova(caseBus, c.pid, c.byte18);
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanGameSirNova();
        // at(0) throws if nothing was written, which fails the case instead of reading past an
        // empty list. Only the first three bytes of the request are checked.
        const Bytes written = nova.sent(K::Write).at(0);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), hex("00 01 01"));
        // Without a reading, the pair must also stay unclaimed, so a later driver in the chain can
        // still take it.
        if (c.percent == -2) {
            EXPECT_TRUE(caseCtx.readings.empty());
            EXPECT_FALSE(caseCtx.isClaimed(0x3537, c.pid));
            continue;
        }
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        // The key ends with the product id in upper-case hex; for example, 0x100F gives
        // "gamesir:100F".
        EXPECT_EQ(r.key, L"gamesir:" + std::wstring(c.pid == 0x1098 ? L"1098" : c.pid == 0x1040 ? L"1040" : L"100F"));
        EXPECT_EQ(r.name, L"GameSir Nova");
        EXPECT_EQ(r.kind, DeviceKind::Controller);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.vid, 0x3537);
        EXPECT_TRUE(caseCtx.isClaimed(0x3537, c.pid));
    }
}

// A controller that never answers keeps the scan for its whole listening window, measured in
// virtual milliseconds. The Vader's 1600 is two windows of 800.
TEST_F(GamepadDesk, SilentControllersCostTheirListeningWindow) {
    struct Case {
        void (*add)(SimBus&);
        void (ScanContext::*scan)();
        uint64_t windowMs;
    } cases[] = {
        {[](SimBus& b) { addSimGameSirNova(b, 0x1098, 50, {.silent = true}); }, &ScanContext::scanGameSirNova, 800},
        {[](SimBus& b) { addSimGameSirCyclone2(b, 50, false, {.silent = true}); }, &ScanContext::scanGameSirCyclone2,
         1500},
        {[](SimBus& b) { addSimBeitongKp20(b, 50, false, {.silent = true}); }, &ScanContext::scanBeitongKp20, 800},
        // Two replies are waited for: the mode and the status.
        {[](SimBus& b) { addSimFlydigiVader(b, {}, {.silent = true}); }, &ScanContext::scanFlydigiVader, 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowMs);
        SimBus caseBus;
        ScanContext caseCtx;
        c.add(caseBus);
        caseCtx.interfaces = enumerateHidInterfaces();
        // t0 is taken after enumeration, so only the scan's own waiting is measured on the bus
        // clock.
        const uint64_t t0 = caseBus.now();
        (caseCtx.*c.scan)();
        EXPECT_TRUE(caseCtx.readings.empty());
        // The window, plus at most a tick per cancelled read.
        EXPECT_GE(caseBus.now() - t0, c.windowMs);
        // The upper bound of two ticks stops a scan that waits longer than its window from
        // passing.
        EXPECT_LE(caseBus.now() - t0, c.windowMs + 2);
        // A silent controller gives no reading and must leave nothing claimed.
        EXPECT_TRUE(caseCtx.claimed.empty());
    }
}

// A level of 101 is rejected. The scan still listens out the full 1500 ms for a valid report, so
// the elapsed time is at least the window and at most one listen slice more.
TEST_F(GamepadDesk, AnOutOfRangeCyclone2ReportIsPassedOverAndListeningGoesOn) {
    addSimGameSirCyclone2(bus, 101, false);
    const uint64_t t0 = bus.now();
    scan(&ScanContext::scanGameSirCyclone2);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_GE(bus.now() - t0, 1500u);
    EXPECT_LE(bus.now() - t0, 1500u + kListenSliceMs);
}

// The collection with usage page 0x01 and usage 0x05 shares the pad's vid and pid but is not the
// vendor one. It must receive no write. A level of 0x40 reads as 64 percent.
TEST_F(GamepadDesk, GameSirCyclone2) {
    auto& pad = addSimGameSirCyclone2(bus, 0x40, true);
    // A collection of the controller that is not the vendor one is left alone.
    auto& gamepad = bus.add(simHidPath(0x3537, 0x100B, 0), 0x3537, 0x100B, 0x01, 0x05, 64, 64, 0);
    scan(&ScanContext::scanGameSirCyclone2);
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"gamesir:100B");
    EXPECT_EQ(r.name, L"GameSir Cyclone 2");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver or USB");
    EXPECT_EQ(r.percent, 64);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(pad.sent(K::Write).at(0).at(0), 0x0F);
    EXPECT_EQ(pad.sent(K::Write).at(0).at(1), 0x03);
    EXPECT_EQ(gamepad.count(K::Write), 0);
}

// Whether the controller reports mode 7 decides how m maps to a link. With mode 7, m=1 is the
// receiver, 0 is the cable and 2 gives nothing. Without it, m=2 is the receiver, 1 is the cable
// and 0 gives nothing.
TEST_F(GamepadDesk, FlydigiModeAndLinkTable) {
    struct Case {
        bool mode7;
        uint8_t m;
        const wchar_t* connection;  // nullptr: no reading
    } cases[] = {
        {true, 1, L"2.4 GHz receiver"}, {true, 0, L"USB cable"}, {true, 2, nullptr},
        {false, 2, L"2.4 GHz receiver"}, {false, 1, L"USB cable"}, {false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode7 << " " << int{c.m});
        SimBus caseBus;
        ScanContext caseCtx;
        auto& pad = addSimFlydigiVader(caseBus, {.mode7 = c.mode7, .m = c.m});
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanFlydigiVader();
        const auto writes = pad.sent(K::Write);
        // The mode query and the status query are both written in every case, even when no reading
        // results.
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + 6), hex("00 5A A5 07 00 00"));
        EXPECT_EQ(Bytes(writes[1].begin(), writes[1].begin() + 6), hex("00 5A A5 01 02 00"));
        if (!c.connection) {
            EXPECT_TRUE(caseCtx.readings.empty());
            continue;
        }
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].connection, c.connection);
        // The Flydigi key is built from the collection path, not from the vid and pid.
        EXPECT_EQ(caseCtx.readings[0].key, L"flydigi:" + pad.path);
    }
}

// For example, battery byte 0x13 gives 60 while charging, 0x20 and 0x05 give 100, 0x00 gives 0,
// and 0x06 and 0x30 give no reading. A reply that starts 04 5A A5 carries the byte one place later
// but reads the same.
TEST_F(GamepadDesk, FlydigiBatteryByte) {
    struct Case {
        uint8_t d;
        bool prefixed;
        int32_t percent;  // -2: no reading
        bool charging;
    } cases[] = {
        {0x13, false, 60, true}, {0x20, false, 100, false}, {0x06, false, -2, false}, {0x30, false, -2, false},
        {0x05, false, 100, false}, {0x00, false, 0, false}, {0x13, true, 60, true},  // 04 5A A5 ...: shifted by one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.d} << " " << c.prefixed);
        SimBus caseBus;
        ScanContext caseCtx;
        addSimFlydigiVader(caseBus, {.d = c.d, .prefixed = c.prefixed});
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanFlydigiVader();
        if (c.percent == -2) {
            EXPECT_TRUE(caseCtx.readings.empty());
            continue;
        }
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].percent, c.percent);
        EXPECT_EQ(caseCtx.readings[0].charging, c.charging);
        EXPECT_EQ(caseCtx.readings[0].name, L"Flydigi Vader 5 Pro");
        EXPECT_EQ(caseCtx.readings[0].connection, L"2.4 GHz receiver");
    }
}

// Each query has its own write and reply window: a controller that takes the
// whole 500 ms to accept each write, never answers the mode query and answers
// the status query as its window ends is read.
TEST_F(GamepadDesk, FlydigiStatusAtTheLastReadAfterAnUnansweredModeQuery) {
    // The reply delay of 500 + 800 makes the status reply arrive just as the second query's window
    // closes. That window starts after a write that takes 500 ms.
    auto& pad = addSimFlydigiVader(bus, {.m = 2, .d = 0x13, .answersMode = false}, {.replyDelayMs = 500 + 800});
    // Every write, mode and status alike, takes the full 500 ms, so the elapsed time adds up to
    // two windows.
    pad.writeDelayMs = 500;
    const uint64_t t0 = bus.now();
    scan(&ScanContext::scanFlydigiVader);
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_EQ(ctx.readings[0].connection, L"2.4 GHz receiver");
    // Both windows, plus at most a tick per cancelled read.
    EXPECT_GE(bus.now() - t0, 2 * (500 + 800u));
    EXPECT_LE(bus.now() - t0, 2 * (500 + 800u) + 2);
}

// Two answering collections of one pair each give their own reading: 0x03 gives 60 and 0x05 gives
// 100.
TEST_F(GamepadDesk, EveryAnsweringFlydigiCollectionReportsUnlessThePairWasClaimed) {
    addSimFlydigiVader(bus, {.d = 0x03}, {}, 0);
    addSimFlydigiVader(bus, {.d = 0x05}, {}, 1);
    scan(&ScanContext::scanFlydigiVader);
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_NE(ctx.readings[0].key, ctx.readings[1].key);
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_EQ(ctx.readings[1].percent, 100);

    // A second context re-enumerates the same bus. Claiming 0x37D7:0x2401 beforehand must suppress
    // both collections.
    ScanContext claimed;
    claimed.interfaces = enumerateHidInterfaces();
    claimed.claim(0x37D7, 0x2401);
    claimed.scanFlydigiVader();
    EXPECT_TRUE(claimed.readings.empty());
}

// Three fixed examples come first: 0xAD decodes to 0x15, 0xC8 to 0x50 and 0x09 to 0x01. The loop
// then checks that the simulator's encoding round-trips for all 256 byte values.
TEST(BeitongNibbles, DecodingInvertsTheControllersEncoding) {
    EXPECT_EQ(beitongDecodeNibble(0xAD), 0x15);
    EXPECT_EQ(beitongDecodeNibble(0xC8), 0x50);
    EXPECT_EQ(beitongDecodeNibble(0x09), 0x01);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(beitongDecodeNibble(simBeitongEncode(static_cast<uint8_t>(v))), v);
}

// The driver claims the pair it reads, so later drivers in the chain skip 0x20BC:0x5128.
TEST_F(GamepadDesk, BeitongKp20) {
    auto& pad = addSimBeitongKp20(bus, 80, true);
    scan(&ScanContext::scanBeitongKp20);
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"beitong:5128");
    EXPECT_EQ(r.name, L"BEITONG KP20");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x20BC);
    EXPECT_TRUE(ctx.isClaimed(0x20BC, 0x5128));
    const Bytes request = pad.sent(K::Write).at(0);
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 2), hex("02 AD"));

    // The reply the Part quotes, byte for byte.
    SimBus quoted;
    // This collection is built by hand, with usage page 0x00FF and usage 0x0003, rather than by
    // the simulator helper.
    auto& raw = quoted.add(simHidPath(0x20BC, 0x5128, 1), 0x20BC, 0x5128, 0x00FF, 0x0003, 32, 32, 0);
    // Each write queues the fixed reply. In it, C8 decodes to 0x50, which is 80, matching the
    // expected level. raw is captured by reference and outlives the scan, because quoted stays in
    // scope.
    raw.onWrite = [&raw](const Bytes&) { raw.queueInput(hex("02 AD C8 00 09"), 5); };
    ScanContext quotedCtx;
    quotedCtx.interfaces = enumerateHidInterfaces();
    quotedCtx.scanBeitongKp20();
    ASSERT_EQ(quotedCtx.readings.size(), 1u);
    EXPECT_EQ(quotedCtx.readings[0].percent, 80);
    EXPECT_TRUE(quotedCtx.readings[0].charging);

    // A level above 100 gives nothing.
    SimBus high;
    // A simulated level of 101 must give no reading, the same as for the Cyclone 2.
    addSimBeitongKp20(high, 101, false);
    ScanContext highCtx;
    highCtx.interfaces = enumerateHidInterfaces();
    highCtx.scanBeitongKp20();
    EXPECT_TRUE(highCtx.readings.empty());
}

}  // namespace
