// Sprime and Ninjutso mice on a desk: the Nordic 05 15 exchange on their
// receivers and cables, and the Ninjutso Ten's registers.
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/ninjutso_register_responder.h"
#include "tests/sim/nordic0515_responder.h"

namespace {

using Status = SimNordic0515Mouse::Status;
// The cases use the Status fields, in order, as level, charging flag, full flag and online flag.
// This one has level 0x28 with the online flag clear.
constexpr Status kOffline{0x28, 0, 0, 0};

class NordicDesk : public MouseDesk {
protected:
    // A receiver or cable as Windows shows it: the mouse, and the vendor collection.
    SimCollection& addNordic(uint16_t pid, int instance = 0) {
        // The mouse collection (usage page 1, usage 2) is added first, but only the vendor
        // collection on page 0xFFA0 is returned. That is the one a SimNordic0515Mouse answers on.
        bus.add(simHidPath(0x1915, pid, 0, 0, instance), 0x1915, pid, 0x01, 0x02, 8, 0, 0);
        return bus.add(simHidPath(0x1915, pid, 1, 0, instance), 0x1915, pid, 0xFFA0, 0x01, 0, 0, 32);
    }
    // Same mouse-plus-vendor shape for vendor id 0x093A, with the vendor collection on page
    // 0xFF01. Its product string becomes the reading's name when it is not empty.
    SimCollection& addTen(uint16_t pid, const std::wstring& product) {
        bus.add(simHidPath(0x093A, pid, 0, 0), 0x093A, pid, 0x01, 0x02, 8, 0, 0);
        auto& c = bus.add(simHidPath(0x093A, pid, 1, 1), 0x093A, pid, 0xFF01, 0x01, 0, 0, 16);
        c.product = product;
        return c;
    }
};

TEST_F(NordicDesk, SprimeReceiverWhoseMouseStaysOff) {
    SimNordic0515Mouse receiver(addNordic(0xAC1C));
    receiver.replies = {kOffline};
    scanWith(&ScanContext::scanSprimeMouse);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"sprime:1915:AC1C");
    EXPECT_EQ(r.name, L"Sprime PM1");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.vid, 0x1915);
    EXPECT_TRUE(ctx.isClaimed(0x1915, 0xAC1C));
    // The online flag is never set, so the driver makes four attempts. It then still reports the
    // receiver, disconnected with percent -1, and claims its pid.
    EXPECT_EQ(receiver.requests(), 4);
    // Four times 15 ms, three pauses of 90 ms, 1 ms of the bus per transfer.
    EXPECT_EQ(elapsed(), 4 * 15 + 3 * 90 + 8u);
}

TEST_F(NordicDesk, SprimeMouseComesOnlineOnTheSecondAttempt) {
    SimNordic0515Mouse receiver(addNordic(0xAC1C));
    // The second reply sets the online flag, so the driver stops after two attempts. Level 0x28
    // reads as 40%. The elapsed time is two 15 ms waits, one 90 ms pause and four 1 ms transfers.
    receiver.replies = {kOffline, {0x28, 0, 0, 1}};
    scanWith(&ScanContext::scanSprimeMouse);
    EXPECT_EQ(only().percent, 40);
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(receiver.requests(), 2);
    EXPECT_EQ(elapsed(), 15 + 90 + 15 + 4u);
}

TEST_F(NordicDesk, SprimeFullAndChargingBytes) {
    struct Case {
        Status status;
        int percent;
        bool charging;
    } cases[] = {
        {{0x37, 1, 1, 1}, 100, false},  // full wins over the charging flag
        {{0x37, 1, 0, 1}, 55, true},
        {{0x37, 0, 0, 1}, 55, false},
        {{0x00, 0, 0, 1}, 0, false},
    };
    // Each case gets its own bus and context, and the fixture's bus stays empty. A bare vendor
    // collection on interface 1 is enough for the driver.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        SimBus desk;
        ScanContext local;
        SimNordic0515Mouse mouse(desk.add(simHidPath(0x1915, 0xAD8C, 1), 0x1915, 0xAD8C, 0xFFA0, 1, 0, 0, 32));
        // Level 0x37 is 55. The full flag forces 100 and clears charging. Level 0 with the online
        // flag set stays 0, not "no level".
        mouse.replies = {c.status};
        local.interfaces = enumerateHidInterfaces();
        local.scanSprimeMouse();
        ASSERT_EQ(local.readings.size(), 1u);
        EXPECT_EQ(local.readings[0].percent, c.percent);
        EXPECT_EQ(local.readings[0].charging, c.charging);
    }
}

TEST_F(NordicDesk, SprimeCableNeedsNoOnlineByteAndItsReceiverStaysApart) {
    SimNordic0515Mouse cable(addNordic(0xAC11));
    // On the cable, a reply with the online flag clear is still taken at once: one request, 0x50
    // read as 80%, and charging taken from the flag.
    cable.replies = {{0x50, 1, 0, 0}};
    SimNordic0515Mouse receiver(addNordic(0xAC1C));
    receiver.replies = {kOffline};
    scanWith(&ScanContext::scanSprimeMouse);
    ASSERT_EQ(ctx.readings.size(), 2u);
    const DeviceReading* onCable = find(L"sprime:1915:AC11");
    ASSERT_NE(onCable, nullptr);
    EXPECT_EQ(onCable->connection, L"USB cable");
    EXPECT_EQ(onCable->percent, 80);
    EXPECT_TRUE(onCable->charging);
    EXPECT_EQ(cable.requests(), 1);
    // The receiver's reading stays separate, under its own key and disconnected.
    ASSERT_NE(find(L"sprime:1915:AC1C"), nullptr);
    EXPECT_FALSE(find(L"sprime:1915:AC1C")->connected);
}

TEST_F(NordicDesk, SoraV2CableShowsLevelZeroAsFull) {
    SimNordic0515Mouse cable(addNordic(0xAE11));
    // The first reply's level 101 is out of range, so a retry follows 90 ms later. The second
    // reply's level 0 on the cable shows as 100, with charging set.
    cable.replies = {{101, 0, 0, 1}, {0, 1, 0, 0}};
    scanWith(&ScanContext::scanNinjutsoMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"ninjutso:1915:AE11");
    EXPECT_EQ(r.name, L"Ninjutso Sora V2");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 100);
    EXPECT_TRUE(r.charging);
    // The level of 101 was not usable: the next attempt came 90 ms later.
    EXPECT_EQ(cable.requests(), 2);
    EXPECT_EQ(elapsed(), 15 + 90 + 15 + 4u);
}

TEST_F(NordicDesk, SoraV2ReceiverThenCable) {
    SimNordic0515Mouse receiver(addNordic(0xAE1C));
    // The receiver needs three attempts, the third online at 0x20 = 32%. The cable answers once at
    // 0x21 = 33%. The receiver's reading comes first, and both pids end up claimed.
    receiver.replies = {kOffline, kOffline, {0x20, 0, 0, 1}};
    SimNordic0515Mouse cable(addNordic(0xAE11));
    cable.replies = {{0x21, 1, 0, 0}};
    scanWith(&ScanContext::scanNinjutsoMice);
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"ninjutso:1915:AE1C");
    EXPECT_EQ(ctx.readings[0].connection, L"2.4 GHz receiver");
    EXPECT_EQ(ctx.readings[0].percent, 32);
    EXPECT_EQ(ctx.readings[1].key, L"ninjutso:1915:AE11");
    EXPECT_EQ(ctx.readings[1].percent, 33);
    EXPECT_TRUE(ctx.isClaimed(0x1915, 0xAE1C));
    EXPECT_TRUE(ctx.isClaimed(0x1915, 0xAE11));
}

TEST_F(NordicDesk, SilentCollectionLeavesThePairUnclaimed) {
    auto& c = addNordic(0xAC12);
    // Returning false from onSetFeature makes every set-feature fail, so no exchange completes and
    // no reading is made.
    c.onSetFeature = [](const Bytes&) { return false; };
    scanWith(&ScanContext::scanSprimeMouse);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1915, 0xAC12));
}

TEST_F(NordicDesk, NinjutsoTenReadsItsRegisters) {
    SimNinjutsoTen ten(addTen(0xEB01, L"Ninjutso Ten Air"));
    // Register 0x13 at 1 lets the read continue. 0x12 = 0x4B gives 75%, and 0x11 = 1 gives
    // charging on a receiver. asked() shows the three registers read in that order.
    ten.registers = {{0x13, 1}, {0x12, 0x4B}, {0x11, 1}};
    scanWith(&ScanContext::scanNinjutsoMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"ninjutso-ten:EB01");
    EXPECT_EQ(r.name, L"Ninjutso Ten Air");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 75);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x093A);
    EXPECT_EQ(ten.asked(), (std::vector<uint8_t>{0x13, 0x12, 0x11}));
}

TEST_F(NordicDesk, NinjutsoTenOfflineOrSilentIsLeftUnclaimed) {
    SimNinjutsoTen ten(addTen(0xE020, L""));
    // With 0x13 at 0, the read ends after that single register.
    ten.registers = {{0x13, 0}, {0x12, 0x4B}, {0x11, 1}};
    scanWith(&ScanContext::scanNinjutsoMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x093A, 0xE020));
    EXPECT_EQ(ten.asked(), (std::vector<uint8_t>{0x13}));

    // A register that never echoes costs three reads of 30 ms.
    ten.registers = {{0x13, 1}, {0x12, 0x4B}};
    // scanWith resets ctx, but the bus and ten keep their state. This scan meets the same
    // collections with 0x11 removed.
    scanWith(&ScanContext::scanNinjutsoMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(elapsed(), 30 + 30 + 3 * 30 + 8u);

    // With 0x11 at 0, the reading becomes a cable connection with no charging. The empty product
    // string gives the generic name.
    ten.registers[0x11] = 0;
    scanWith(&ScanContext::scanNinjutsoMice);
    EXPECT_EQ(only().name, L"Ninjutso Ten / Ten Air");
    EXPECT_EQ(only().connection, L"USB cable");
    EXPECT_FALSE(only().charging);
}

}  // namespace
