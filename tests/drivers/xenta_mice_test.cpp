// Xenta-chip mice on the simulated bus: frames pushed at virtual times, the
// collection kept open between scans.
#include "drivers/xenta_mice.h"
#include "drivers/toolkit.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sim_replug.h"
#include "tests/sim/xenta_mouse.h"

#include <gtest/gtest.h>

namespace {

TEST(XentaFrames, DecodeLevelNeedsTheFullFuryFrame) {
    struct Case {
        const char* frame;
        int32_t level;
    } cases[] = {
        {"03 00 40 73 00", 75}, {"03 00 40 F3 00", 100}, {"03 00 40 13 00", 25}, {"03 00 40 33 00", 50},
        {"03 00 40 53 00", -1}, {"03 00 40 74 00", -1},  {"03 01 40 73 00", -1}, {"03 00 41 73 00", -1},
        {"02 00 40 73 00", -1}, {"03 00 40 73", -1},  // four bytes are not a frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const Bytes frame = hex(c.frame);
        EXPECT_EQ(decodeXentaLevel(frame.data(), frame.size()), c.level);
    }
    uint8_t fields[4];
    EXPECT_TRUE(xentaCheckReply(hex("03 30 41 01 50"), fields));
    EXPECT_EQ(Bytes(fields, fields + 4), hex("30 41 01 50"));
    EXPECT_FALSE(xentaCheckReply(hex("03 30 42 01 50"), fields));
    EXPECT_FALSE(xentaCheckReply(hex("03 30 40 01"), fields));
}

// A new mouse: its first two frames decide.
TEST(XentaFrames, DecisionRulesOnTwoFrames) {
    struct Case {
        uint16_t pid;
        const char* previous;
        const char* last;
        const wchar_t* name;
        int32_t percent;
        bool charging, asleep;
    } cases[] = {
        {0xFA65, "03 30 40 01 50", "03 30 40 01 50", L"Delux M900 Pro", 80, false, false},
        {0xFA65, "03 30 40 01 4F", "03 30 40 01 50", L"Delux M900 Pro", -1, false, true},  // not stable
        {0xFA65, "03 50 40 02 00", "03 50 40 02 00", L"Delux M900 Pro", 100, false, false},
        {0xFA65, "03 30 40 03 3C", "03 30 40 03 3C", L"Delux M900 Pro", 60, true, false},
        {0xFA65, "03 30 40 03 65", "03 30 40 03 65", L"Delux M900 Pro", -1, true, false},
        {0xFA65, "03 10 40 01 07", "03 10 40 01 07", L"Attack Shark X6 / R1", 70, false, false},
        {0xFA65, "03 10 40 01 0B", "03 10 40 01 0B", L"Attack Shark X6 / R1", -1, false, true},
        {0xFA65, "03 24 40 02 00", "03 24 40 02 00", L"Attack Shark V6", 100, true, false},
        {0xFA65, "03 77 41 01 2D", "03 77 41 01 2D", L"Wireless mouse", 45, false, false},
        {0xFA65, "03 77 41 04 2D", "03 77 41 04 2D", L"Wireless mouse", -1, false, true},
        {0xFA60, "03 4E 40 01 21", "03 4E 40 01 21", L"Attack Shark X3 Max", 33, false, false},
        {0xFA55, "03 55 40 01 50", "03 55 40 01 50", L"Attack Shark X11", -1, true, false},  // cables charge
        {0x2155, "03 E5 40 02 00", "03 E5 40 02 00", L"Attack Shark V3 Pro", -1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        resetXentaStates();
        SimBus bus;
        SimXentaMouse mouse(bus, c.pid);
        mouse.push(hex(c.previous), 100);
        mouse.push(hex(c.last), 200);
        ScanContext ctx;
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanXentaMice();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"xenta:" + formatHex4(c.pid));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_EQ(r.connection, c.pid == 0xFA55 || c.pid == 0x2155 ? L"USB cable" : L"2.4 GHz receiver");
        EXPECT_EQ(r.vid, 0x1D57);
        resetXentaStates();
    }
}

class XentaMice : public MouseDesk {
protected:
    ~XentaMice() override { resetXentaStates(); }
    void scan() { scanWith(&ScanContext::scanXentaMice); }
    // Opens for reading: the driver's, not enumeration's.
    static int readOpens(const SimCollection& c) {
        int n = 0;
        for (const SimRequest& r : c.requests) n += r.kind == SimRequest::Open && (r.access & GENERIC_READ);
        return n;
    }
    // Enumeration takes a moment of its own.
    static constexpr uint64_t kSlack = 5;
};

TEST_F(XentaMice, FuryLevelIsConfirmedTwiceAndFreshFor45Seconds) {
    SimXentaMouse mouse(bus, 0xFA60);
    mouse.push(hex("03 00 40 73 00"), 10);
    scan();  // one frame in 5 s: named, but the level is not believed yet
    EXPECT_NEAR(elapsed(), 5000u, kSlack);
    EXPECT_EQ(only().name, L"ARDOR GAMING Fury V2");
    EXPECT_EQ(only().percent, -1);
    EXPECT_TRUE(only().asleep);

    mouse.push(hex("03 00 40 73 00"));
    bus.advance(1000);
    scan();
    EXPECT_EQ(only().percent, 75);
    const uint64_t confirmed = started;

    // No frame since: the frames are stale after 15 s, the level lives on.
    bus.advanceTo(confirmed + 44900);
    scan();
    EXPECT_EQ(only().percent, 75);
    bus.advanceTo(confirmed + 45100);
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.collection.openHandles(), 1);

    // A new level once is only a candidate; twice in a row it counts.
    mouse.push(hex("03 00 40 33 00"));
    scan();
    EXPECT_EQ(only().percent, -1);
    EXPECT_TRUE(only().asleep);
    mouse.push(hex("03 00 40 33 00"));
    scan();
    EXPECT_EQ(only().percent, 50);
}

TEST_F(XentaMice, SilentMouseDropsOutAfter15Seconds) {
    SimXentaMouse mouse(bus, 0xFA65);
    mouse.push(hex("03 30 40 01 50"), 10);
    mouse.push(hex("03 30 40 01 50"), 20);
    scan();
    EXPECT_EQ(only().percent, 80);
    const uint64_t lastFrame = started + 20;
    bus.advanceTo(lastFrame + 14900);
    scan();
    EXPECT_EQ(only().percent, 80);
    bus.advanceTo(lastFrame + 15100);
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.collection.openHandles(), 1);
    EXPECT_EQ(readOpens(mouse.collection), 1);
}

TEST_F(XentaMice, KeptHandleOverThreeScansAndReset) {
    SimXentaMouse mouse(bus, 0xFA55);
    scan();  // new and silent: waits for its first frames, reads nothing
    EXPECT_NEAR(elapsed(), 5000u, kSlack);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1D57, 0xFA55));

    mouse.push(hex("03 55 40 01 50"), 100);  // pushed between scans
    bus.advance(2000);
    scan();
    EXPECT_NEAR(elapsed(), 30u, kSlack);
    EXPECT_EQ(only().name, L"Attack Shark X11");
    EXPECT_EQ(readOpens(mouse.collection), 1);

    mouse.collection.unplug();
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.collection.openHandles(), 0);

    SimXentaMouse other(bus, 0xFA65, 1);
    scan();
    EXPECT_EQ(other.collection.openHandles(), 1);
    resetXentaStates();
    EXPECT_EQ(other.collection.openHandles(), 0);
}

TEST_F(XentaMice, ReplugOnTheSamePathIsReopenedOnce) {
    SimXentaMouse mouse(bus, 0xFA65);
    mouse.push(hex("03 30 40 01 50"), 10);
    mouse.push(hex("03 30 40 01 50"), 20);
    scan();
    ASSERT_EQ(only().percent, 80);

    // Pulled out and plugged in again: the kept handle now fails at once.
    replugCollection(bus, mouse.collection);
    mouse.push(hex("03 30 40 01 3C"), 100);
    mouse.push(hex("03 30 40 01 3C"), 200);
    scan();
    EXPECT_EQ(only().percent, 60);
    EXPECT_EQ(readOpens(mouse.collection), 2);
    EXPECT_LT(elapsed(), 5000u);

    // The new handle is kept like the first.
    mouse.push(hex("03 30 40 01 3B"));
    mouse.push(hex("03 30 40 01 3B"));
    bus.advance(20000);
    scan();
    EXPECT_EQ(only().percent, 59);
    EXPECT_EQ(readOpens(mouse.collection), 2);

    // A reopen that fails leaves nothing open; the next scan opens afresh.
    replugCollection(bus, mouse.collection);
    mouse.collection.openFailsRead = true;
    bus.advance(20000);
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.collection.openHandles(), 0);
    mouse.collection.openFailsRead = false;
    mouse.push(hex("03 30 40 01 3A"), 10);
    mouse.push(hex("03 30 40 01 3A"), 20);
    scan();
    EXPECT_EQ(only().percent, 58);
}

// A newly opened receiver is listened to for 5 s for its first two frames: a
// second frame at the end of that wait still makes the pair that gives a level.
TEST_F(XentaMice, NewMouseWhoseSecondFrameComesLastIsRead) {
    SimXentaMouse mouse(bus, 0xFA65);
    // Enumeration takes 1 ms; the wait's last moment is 5000 ms after it.
    constexpr uint64_t kLastMomentMs = 1 + 5000;
    mouse.push(hex("03 30 40 01 50"), 10);
    mouse.push(hex("03 30 40 01 50"), kLastMomentMs);
    scan();
    EXPECT_EQ(only().percent, 80);
    EXPECT_EQ(elapsed(), kLastMomentMs);
}

TEST_F(XentaMice, ChattyMouseCannotHoldTheScan) {
    SimXentaMouse mouse(bus, 0xFA65);
    mouse.collection.streamInputForever([] { return hex("03 30 40 01 50"); }, 5, 10);
    scan();
    EXPECT_LE(elapsed(), 5000u + kSlack);
    EXPECT_EQ(only().percent, 80);
    scan();  // already open: the same bound holds
    EXPECT_LE(elapsed(), 5000u + kSlack);
    EXPECT_EQ(only().percent, 80);
    mouse.collection.unplug();
    scan();
}

TEST_F(XentaMice, ClaimedPairIsLeftAndItsHandleClosed) {
    SimXentaMouse mouse(bus, 0xFA65);
    mouse.push(hex("03 30 40 01 50"), 10);
    mouse.push(hex("03 30 40 01 50"), 20);
    scan();
    ASSERT_EQ(mouse.collection.openHandles(), 1);
    ctx = ScanContext{};
    ctx.interfaces = enumerateHidInterfaces();
    ctx.claim(0x1D57, 0xFA65);
    ctx.scanXentaMice();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.collection.openHandles(), 0);
}

}  // namespace
