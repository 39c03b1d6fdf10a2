// Rongyuan-chip receivers: one feature query, up to two readings (keyboard
// and mouse slot), names, retries and claims.
#include "drivers/toolkit.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/rongyuan_receiver.h"

#include <tuple>
#include <vector>

namespace {

class RongyuanDesk : public MouseDesk {
protected:
    // A receiver as it enumerates: keyboard and mouse on interfaces 0 and 1,
    // the vendor collection on interface 2.
    SimCollection& addReceiver(uint16_t vid, uint16_t pid, const wchar_t* product) {
        // The arguments after the path are VID, PID, usage page, usage, then input, output and
        // feature report lengths. This collection is the keyboard on interface 0; the next one is
        // the mouse on interface 1.
        bus.add(simHidPath(vid, pid, 0), vid, pid, 0x01, 0x06, 9, 2, 0).product = product;
        bus.add(simHidPath(vid, pid, 1), vid, pid, 0x01, 0x02, 8, 0, 0).product = product;
        // Only this vendor collection, usage page 0xFFFF with a 65-byte feature report, is the one
        // the driver queries; it is returned so the test can attach a simulated receiver to it.
        auto& c = bus.add(simHidPath(vid, pid, 2), vid, pid, 0xFFFF, 0x02, 0, 0, 65);
        c.product = product;
        return c;
    }
    // Runs only the Rongyuan step against the fixture's bus and shared ctx.
    void scan() { scanWith(&ScanContext::scanRongyuanDevices); }
};

TEST_F(RongyuanDesk, KeyboardAndMouseBehindOneReceiver) {
    auto& c = addReceiver(0x3151, 0x402D, L"2.4G Receiver");
    SimRongyuanReceiver receiver(c);
    receiver.keyboardLevel = 0x55;
    receiver.mouseLevel = 0x40;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    const DeviceReading& kb = ctx.readings[0];
    const DeviceReading& ms = ctx.readings[1];
    // Keys are "rongyuan:", VID and PID as four hex digits each, then ":kb" or ":ms" for the slot.
    EXPECT_EQ(kb.key, L"rongyuan:3151:402D:kb");
    EXPECT_EQ(kb.name, L"Wireless keyboard");
    EXPECT_EQ(kb.kind, DeviceKind::Keyboard);
    EXPECT_EQ(kb.percent, 85);
    EXPECT_EQ(ms.key, L"rongyuan:3151:402D:ms");
    EXPECT_EQ(ms.name, L"Attack Shark R3");
    EXPECT_EQ(ms.kind, DeviceKind::Mouse);
    EXPECT_EQ(ms.percent, 64);
    for (const DeviceReading& r : ctx.readings) {
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_TRUE(r.connected);
        EXPECT_FALSE(r.charging);
        EXPECT_EQ(r.graceSeconds, 0);
        EXPECT_EQ(r.vid, 0);
    }
    EXPECT_TRUE(ctx.isClaimed(0x3151, 0x402D));
    // One receiver costs exactly one SetFeature: 65 zero bytes except byte 1, which is 0xF7, byte
    // 0 being the report ID.
    const auto sets = c.sent(SimRequest::SetFeature);
    ASSERT_EQ(sets.size(), 1u);
    Bytes want(65, 0);
    want[1] = 0xF7;
    EXPECT_EQ(sets[0], want);
    // The elapsed window of 20 to 30 ms allows one 20 ms wait for the answer and a little per
    // feature report.
    EXPECT_GE(elapsed(), 20u);
    EXPECT_LT(elapsed(), 30u);
}

// The product string becomes the name unless it is empty or contains "Receiver" with that exact
// capital; "K87 receiver" keeps its own name. PID 0x402D's mouse is always "Attack Shark R3".
// Levels 0 and 101 still give a reading, with percent -1. An absent slot gives no reading, and the
// receiver is claimed even when both slots are absent.
TEST_F(RongyuanDesk, SlotsAndNames) {
    struct Case {
        const char* what;
        uint16_t pid;
        const wchar_t* product;
        uint8_t kbLevel, msLevel;
        bool kbAbsent, msAbsent;
        // Expected readings, keyboard first: suffix, name, percent.
        std::vector<std::tuple<const wchar_t*, const wchar_t*, int>> readings;
    } cases[] = {
        {"mouse absent", 0x5006, L"2.4G Receiver", 85, 0, false, true, {{L":kb", L"Wireless keyboard", 85}}},
        {"keyboard absent", 0x5006, L"", 0, 30, true, false, {{L":ms", L"Wireless mouse", 30}}},
        {"levels 0 and 101", 0x5006, L"USB Receiver", 0, 101, false, false,
         {{L":kb", L"Wireless keyboard", -1}, {L":ms", L"Wireless mouse", -1}}},
        {"own product string", 0x5006, L"K87 Pro", 50, 60, false, false,
         {{L":kb", L"K87 Pro", 50}, {L":ms", L"K87 Pro", 60}}},
        {"case-sensitive search", 0x5006, L"K87 receiver", 50, 0, false, true, {{L":kb", L"K87 receiver", 50}}},
        {"R3 mouse under its own product string", 0x402D, L"K87 Pro", 50, 60, false, false,
         {{L":kb", L"K87 Pro", 50}, {L":ms", L"Attack Shark R3", 60}}},
        {"both absent", 0x5006, L"", 0, 0, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        // A 33-byte feature report is still long enough to be asked, unlike the 6-byte one in
        // OnlyTablePairsOnInterfaceTwoAreAsked.
        auto& collection = desk.add(simHidPath(0x3151, c.pid, 2), 0x3151, c.pid, 0xFFFF, 0x02, 0, 0, 33);
        collection.product = c.product;
        SimRongyuanReceiver receiver(collection);
        receiver.keyboardLevel = c.kbLevel;
        receiver.mouseLevel = c.msLevel;
        receiver.keyboardAbsent = c.kbAbsent;
        receiver.mouseAbsent = c.msAbsent;
        // A local bus and ScanContext per case, so the interface list is enumerated by hand
        // instead of through the fixture's scan().
        local.interfaces = enumerateHidInterfaces();
        local.scanRongyuanDevices();
        ASSERT_EQ(local.readings.size(), c.readings.size());
        for (size_t i = 0; i < c.readings.size(); ++i) {
            const auto& [suffix, name, percent] = c.readings[i];
            EXPECT_EQ(local.readings[i].key, L"rongyuan:3151:" + formatHex4(c.pid) + suffix);
            EXPECT_EQ(local.readings[i].name, name);
            EXPECT_EQ(local.readings[i].percent, percent);
        }
        EXPECT_TRUE(local.isClaimed(0x3151, c.pid));
        // One query per receiver in every case: an absent slot or a level out of range is not
        // retried.
        EXPECT_EQ(receiver.queries(), 1);
    }
}

// Each query waits 20 ms, and a blank answer is followed by 100 ms before the next try. One blank
// answer gives 20 + 100 + 20 = 140 ms over two queries. Three blank answers use all three queries,
// 3 × 20 + 2 × 100 = 260 ms, and leave the receiver unread and unclaimed.
TEST_F(RongyuanDesk, BlankAnswersAreRetriedThreeTimes) {
    struct Case {
        int blank;
        int queries;
        bool read;
        uint64_t elapsed;
    } cases[] = {
        {1, 2, true, 20 + 100 + 20},
        {2, 3, true, 3 * 20 + 2 * 100},
        {3, 3, false, 3 * 20 + 2 * 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blank);
        SimBus desk;
        ScanContext local;
        SimRongyuanReceiver receiver(desk.add(simHidPath(0x374A, 0xA205, 2), 0x374A, 0xA205, 0xFFFF, 0x02, 0, 0, 65));
        receiver.keyboardLevel = 40;
        receiver.mouseAbsent = true;
        receiver.blankAnswers = c.blank;
        local.interfaces = enumerateHidInterfaces();
        const uint64_t t0 = desk.now();
        local.scanRongyuanDevices();
        EXPECT_EQ(receiver.queries(), c.queries);
        EXPECT_EQ(local.readings.size(), c.read ? 1u : 0u);
        EXPECT_EQ(local.isClaimed(0x374A, 0xA205), c.read);
        // The sleeps, and a millisecond or two per feature report.
        EXPECT_GE(desk.now() - t0, c.elapsed);
        EXPECT_LT(desk.now() - t0, c.elapsed + 10);
    }
}

// None of these three is asked: a table VID and PID on interface 1, VID 0x3151 with a PID not in
// the table (0x4013), and a table pair whose feature report is only 6 bytes.
TEST_F(RongyuanDesk, OnlyTablePairsOnInterfaceTwoAreAsked) {
    // Interface 1 of a table pair, a 3151 mouse outside the table, and a
    // collection whose feature report is too short.
    SimRongyuanReceiver wrongInterface(bus.add(simHidPath(0x391D, 0x1A04, 1), 0x391D, 0x1A04, 0xFFFF, 2, 0, 0, 65));
    SimRongyuanReceiver outside(bus.add(simHidPath(0x3151, 0x4013, 2), 0x3151, 0x4013, 0xFFFF, 2, 0, 0, 65));
    SimRongyuanReceiver tooShort(bus.add(simHidPath(0x0DB0, 0x197E, 2), 0x0DB0, 0x197E, 0xFFFF, 2, 0, 0, 6));
    for (SimRongyuanReceiver* r : {&wrongInterface, &outside, &tooShort}) r->keyboardLevel = 50;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    // Nothing is claimed either, so other steps remain free to take these devices.
    EXPECT_TRUE(ctx.claimed.empty());
    EXPECT_EQ(wrongInterface.queries() + outside.queries() + tooShort.queries(), 0);
}

// 0x38EE is added to the bus first and is read first, although 0x0DB0 sorts lower, so readings
// follow enumeration order, not VID order.
TEST_F(RongyuanDesk, ReceiversInTheOrderOfTheirFirstCollection) {
    SimRongyuanReceiver later(addReceiver(0x38EE, 0x0039, L"Receiver"));
    later.keyboardLevel = 10;
    later.mouseAbsent = true;
    SimRongyuanReceiver earlier(addReceiver(0x0DB0, 0x8E9A, L"Receiver"));
    earlier.keyboardLevel = 20;
    earlier.mouseAbsent = true;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"rongyuan:38EE:0039:kb");
    EXPECT_EQ(ctx.readings[1].key, L"rongyuan:0DB0:8E9A:kb");
}

}  // namespace
