// Corsair products through their simulated firmwares: a legacy headset, the
// Sabre mouse over the Sum55 frame, and receivers answering property
// requests per device slot in one layout.
#include "devices/scan_context.h"
#include "drivers/sum55_command.h"
#include "tests/drivers/chain_rows.h"
#include "tests/drivers/expected_readings.h"
#include "tests/sim/corsair_devices.h"
#include "tests/sim/sum55_mouse.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;
using Layout = SimCorsairReceiver::Layout;
// 0x1B1C is the vendor id that every claim and the legacy headset's reading are checked against.
constexpr uint16_t kCorsair = 0x1B1C;

// Each test gets a fresh bus and context. scan() enumerates only the simulated devices already
// built on that bus, so a test must create its devices before calling it.
class Corsair : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    void scan() {
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanCorsairDevices();
    }
    // An empty result still fails the size expectation but returns a static default reading, so
    // the test's later checks read a valid object instead of running past the end.
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

// Each case builds its own bus and context, so no reading or claim carries over from the state
// before it. States 4 and 1 report the level, state 3 is connected with no level (-1), and state 0
// is disconnected.
TEST_F(Corsair, LegacyHeadsetStates) {
    struct Case {
        uint8_t state;
        bool connected, charging;
        int percent;
    } cases[] = {{4, true, true, 72}, {1, true, false, 72}, {3, true, false, -1}, {0, false, false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.state});
        SimBus caseBus;
        ScanContext caseCtx;
        SimCorsairLegacyHeadset headset(caseBus, 0x0A14, L"CORSAIR VOID PRO Wireless Gaming Headset");
        // 0x48 is 72, the percent expected in states 4 and 1.
        headset.levelByte = 0xC8;  // bit 7 set: 0x48
        headset.state = c.state;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanCorsairDevices();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"corsair:0A14");
        EXPECT_EQ(r.name, L"CORSAIR VOID PRO Wireless Gaming Headset");
        EXPECT_EQ(r.kind, DeviceKind::Headset);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.vid, kCorsair);
        EXPECT_TRUE(caseCtx.isClaimed(kCorsair, 0x0A14));
        // Only the first two bytes of the headset's first write are checked.
        const Bytes written = headset.vendor->sent(K::Write).at(0);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 2), (Bytes{0xC9, 0x64}));
    }
}

TEST_F(Corsair, LegacyHeadsetThatDoesNotAnswerStaysUnclaimed) {
    SimCorsairLegacyHeadset headset(bus, 0x0A14, L"");
    headset.silent = true;
    const uint64_t start = bus.now();
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(kCorsair, 0x0A14));
    // The silent headset still costs at least 1000 ms of virtual time before the driver gives up
    // without claiming it.
    EXPECT_GE(bus.now() - start, 1000u);
}

TEST_F(Corsair, SabreOffIsClaimedWithoutAReadingOnItsBatteryOtherwise) {
    SimSum55Mouse sabre(bus, kCorsair, 0x2B2A);
    sabre.power = SimSum55Mouse::Power::Off;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(ctx.isClaimed(kCorsair, 0x2B2A));

    // The same bus is scanned again with a fresh context, so the claim and empty reading from the
    // Off scan cannot affect this one.
    sabre.power = SimSum55Mouse::Power::On;
    // 0x50 is 80 percent and 0x0FA0 is 4000 mV, the values expected below.
    sabre.level = 0x50;
    sabre.charging = true;
    sabre.millivolts = 0x0FA0;
    ScanContext again;
    again.interfaces = enumerateHidInterfaces();
    again.scanCorsairDevices();
    ASSERT_EQ(again.readings.size(), 1u);
    const DeviceReading& r = again.readings[0];
    EXPECT_EQ(r.key, L"corsair:2B2A");
    EXPECT_EQ(r.name, L"Corsair Sabre V2 Pro Ultralight");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.millivolts, 4000);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(sabre.frames.back(), sum55Frame(0x04));
}

// Property 15 holds tenths rounded to the nearest percent: 995 is 99.5 and gives 100, 15 gives 2,
// and 4 gives 0. In the last case two zero reads come before 550, so the retry reaches 55.
TEST_F(Corsair, LevelsInTenthsRoundToPercent) {
    struct Case {
        uint32_t tenths;
        int zeroReads;
        int percent;
    } cases[] = {{1000, 0, 100}, {995, 0, 100}, {15, 0, 2}, {4, 0, 0}, {0, 0, 0}, {550, 2, 55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenths);
        SimBus caseBus;
        ScanContext caseCtx;
        SimCorsairReceiver receiver(caseBus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
        receiver.slot(9).properties = {{15, c.tenths}, {16, 1}};
        receiver.slot(9).zeroLevelReads = c.zeroReads;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanCorsairDevices();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_TRUE(r.charging);
        EXPECT_EQ(r.key, L"corsair:1BA6:9");
        EXPECT_EQ(r.connection, L"Corsair receiver");
        EXPECT_EQ(r.vid, 0);  // appended as it is; the key carries the brand
        EXPECT_TRUE(caseCtx.isClaimed(kCorsair, 0x1BA6));
    }
}

// A level of 0 is accepted only after slot 9's property 15 has been asked three times.
TEST_F(Corsair, LevelZeroIsReadThreeTimesBeforeItCounts) {
    SimCorsairReceiver receiver(bus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
    receiver.slot(9).properties = {{15, 0}};
    scan();
    EXPECT_EQ(only().percent, 0);
    int levelReads = 0;
    // Counts the entries of receiver.asked for slot 9 and property 15.
    for (auto [slot, property] : receiver.asked) levelReads += slot == 9 && property == 15;
    EXPECT_EQ(levelReads, 3);
}

// A failing slot 9 yields no reading and does not stop slot 10. Slot 8 has a level set but must
// never be asked.
TEST_F(Corsair, ASecondReceiverSlotAnswersAndTheProductsOwnSlotIsNotAsked) {
    SimCorsairReceiver receiver(bus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
    receiver.slot(9).fails = true;
    receiver.slot(10).properties = {{15, 550}};
    receiver.slot(8).properties = {{15, 900}};
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"corsair:1BA6:10");
    EXPECT_EQ(r.percent, 55);
    EXPECT_EQ(r.kind, DeviceKind::Mouse);  // the receiver's mouse collection
    for (auto [slot, property] : receiver.asked) EXPECT_NE(slot, 8);
    EXPECT_TRUE(ctx.isClaimed(kCorsair, 0x1BA6));
}

TEST_F(Corsair, HeadsetAnsweringOnlyForItselfAtTheLastWaitIsRead) {
    // A headset on its cable: it ignores the slots of paired devices, answers
    // for itself only in the second layout, just before the wait ends, and
    // every write takes it the whole 500 ms.
    SimCorsairReceiver headset(bus, 0x0A97, L"CORSAIR Wireless Gaming Headset", Layout::B);
    for (uint8_t slot : {9, 10, 11})
        headset.slot(slot).silent = true;
    headset.slot(8).properties = {{15, 640}, {16, 1}};
    headset.vendor->writeDelayMs = 500;
    // The reply arrives 799 ms after the request, one ms before the 300 ms reply window that
    // follows the 500 ms write ends.
    headset.replyDelayMs = 500 + 300 - 1;
    scan();
    // Charging is asked after the level, on time of its own.
    const ExpectedReading want[] = {{L"corsair:0A97:8", L"CORSAIR Wireless Gaming Headset", DeviceKind::Headset,
                                     L"USB / Bluetooth", 64, true}};
    expectReadings(ctx, want);
    EXPECT_TRUE(ctx.isClaimed(kCorsair, 0x0A97));
}

// Readings come in slot order, 9 then 10. Product id 0x1B7E gives a named mouse, and 0x0A6B only
// the generic headset name.
TEST_F(Corsair, ProductIdsOfPairedDevicesNameThem) {
    SimCorsairReceiver receiver(bus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
    receiver.slot(9).properties = {{15, 800}, {18, 0x1B7E}};
    receiver.slot(10).properties = {{15, 300}, {18, 0x0A6B}};
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].name, L"Corsair Dark Core RGB Pro SE");
    EXPECT_EQ(ctx.readings[0].kind, DeviceKind::Mouse);
    EXPECT_EQ(ctx.readings[1].name, L"Corsair wireless headset");
    EXPECT_EQ(ctx.readings[1].kind, DeviceKind::Headset);
}

// The collection is 65 bytes long on usage page 0xFF00 and answers only layout B. The first
// request, in layout A, goes unanswered, and every later one uses B.
TEST_F(Corsair, TheLayoutIsLearntOnTheFirstRead) {
    SimCorsairReceiver receiver(bus, 0x0A97, L"CORSAIR HS80 RGB Wireless", Layout::B, 65, 0xFF00);
    receiver.slot(9).properties = {{15, 550}, {16, 1}};
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"corsair:0A97:9");
    EXPECT_EQ(r.kind, DeviceKind::Headset);  // a 0x0A.. product
    EXPECT_TRUE(r.charging);
    const auto writes = receiver.vendor->sent(K::Write);
    // Layout A once (waited out), then B for every further request: the
    // level, product id and charging of slot 9, the levels of slots 10 and 11.
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + 5), (Bytes{0x00, 0x02, 0x09, 0x02, 0x0F}));
    // No write after the first has 0x02 at byte 1, so layout A is not tried again once B has
    // answered.
    for (size_t i = 1; i < writes.size(); ++i) EXPECT_NE(writes[i][1], 0x02) << i;
    EXPECT_EQ(Bytes(writes[1].begin(), writes[1].begin() + 4), (Bytes{0x00, 0x09, 0x02, 0x0F}));
    // Between 300 and 400 ms in total, so only one reply window is spent on the wrong layout.
    EXPECT_GE(bus.now() - start, 300u);
    EXPECT_LT(bus.now() - start, 400u);
}

// Unlike the 0x0A97 headset on the same page, this pid on page 0xFF00 is opened only once. It
// gives no reading and stays unclaimed.
TEST_F(Corsair, CollectionsOffTheVendorPageAreLeftAloneUnlessListed) {
    SimCorsairReceiver receiver(bus, 0x1BA6, L"Receiver", Layout::A, 64, 0xFF00);
    receiver.slot(9).properties = {{15, 500}};
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(receiver.vendor->count(K::Open), 1);
    EXPECT_FALSE(ctx.isClaimed(kCorsair, 0x1BA6));
}

}  // namespace
