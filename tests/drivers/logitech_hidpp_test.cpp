// Logitech devices over HID++, as they sit on a user's desk: receivers with
// paired mice and keyboards, a mouse on its cable, Bluetooth devices and a
// headset dongle, answering through the simulated HID++ firmware.
#include "devices/scan_context.h"
#include "drivers/hidpp_protocol.h"
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/chain_rows.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hidpp_responder.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <optional>
#include <set>

namespace {

using Power = SimHidppDevice::Power;
using Link = SimHidppDirect::Link;

const DeviceReading* findKey(const ScanContext& ctx, const std::wstring& key) {
    for (const auto& r : ctx.readings)
        if (r.key == key) return &r;
    return nullptr;
}

// The driver alone over the collections on the installed bus.
void runDriver(ScanContext& ctx) {
    ctx.interfaces = enumerateHidInterfaces();
    ctx.scanLogitechHidpp();
}

class LogitechDesk : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    void scan() { runDriver(ctx); }
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

TEST_F(LogitechDesk, UnifyingReceiverWithOneMouse) {
    SimHidppReceiver receiver(bus, 0xC52B);
    receiver.pair(1).withFeature(0x0001, {}, 7).withBattery(0x1004, hex("37 08 00"));  // at index 8
    const uint64_t start = bus.now();
    scan();

    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:C52B:1");
    EXPECT_EQ(r.name, L"Logitech wireless device");
    EXPECT_EQ(r.connection, L"Logitech receiver");
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.percent, 55);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.vid, 0);  // appended as it is; the key carries the brand
    EXPECT_TRUE(ctx.isClaimed(0x046D, 0xC52B));
    // Every slot pinged once; the empty ones are rejected at once.
    const std::vector<uint8_t> asked = receiver.askedIndexes();
    EXPECT_EQ(std::set<uint8_t>(asked.begin(), asked.end()), (std::set<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 2), 1);
    EXPECT_LT(bus.now() - start, 400u);
}

TEST_F(LogitechDesk, UnitIdMakesTheKeyAndSurvivesAReceiverChange) {
    SimHidppReceiver receiver(bus, 0xC52B);
    receiver.pair(1).withName("MX Master 3", 3).withBattery(0x1004, hex("37 08 00")).withUnitId(hex("12 34 AB CD"));
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:unit:1234ABCD");
    EXPECT_EQ(r.name, L"MX Master 3");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.graceSeconds, 1800);
}

TEST_F(LogitechDesk, BluetoothMouseIsAskedOnlyAtItsOwnIndex) {
    struct Case {
        bool unitId;
        const wchar_t* key;
        int grace;
    } cases[] = {{true, L"logi:unit:0A0B0C0D", 60}, {false, L"logi:B023:255", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitId);
        SimBus btBus;
        ScanContext btCtx;
        SimHidppDirect mouse(btBus, 0xB023, Link::BluetoothLe, L"MX Master 3");
        mouse.device.withBattery(0x1004, hex("4B 00 00"));
        if (c.unitId) mouse.device.withUnitId(hex("0A 0B 0C 0D"));
        runDriver(btCtx);
        ASSERT_EQ(btCtx.readings.size(), 1u);
        const DeviceReading& r = btCtx.readings[0];
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.name, L"MX Master 3");  // the product string: no name feature
        EXPECT_EQ(r.connection, L"USB / Bluetooth");
        EXPECT_EQ(r.graceSeconds, c.grace);
        EXPECT_EQ(r.percent, 75);
        for (uint8_t index : mouse.askedIndexes())
            EXPECT_EQ(index, 0xFF);
    }
}

TEST_F(LogitechDesk, BluetoothKeyboard) {
    SimHidppDirect keys(bus, 0xB35B, Link::Bluetooth, L"MX Keys");
    keys.device.withName("MX Keys", 0).withBattery(0x1004, hex("00 04 01")).withUnitId(hex("5E 11 C0 DE"));
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:unit:5E11C0DE");
    EXPECT_EQ(r.kind, DeviceKind::Keyboard);
    EXPECT_EQ(r.percent, 60);
    EXPECT_EQ(r.status, L"Good");
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 60);
}

TEST_F(LogitechDesk, TwoReceiversOfOneModel) {
    SimHidppReceiver first(bus, 0xC52B, L"USB Receiver", 0);
    SimHidppReceiver second(bus, 0xC52B, L"USB Receiver", 1);
    first.pair(1).withBattery(0x1000, hex("50 00 00"));
    second.pair(1).withBattery(0x1000, hex("1E 00 00"));
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    ASSERT_NE(findKey(ctx, L"logi:C52B:1"), nullptr);
    ASSERT_NE(findKey(ctx, L"logi:C52B#2:1"), nullptr);
    EXPECT_EQ(findKey(ctx, L"logi:C52B:1")->percent, 80);
    EXPECT_EQ(findKey(ctx, L"logi:C52B#2:1")->percent, 30);
}

// The whole chain over the desk: one reading per device, nothing twice.
TEST(LogitechChain, LightspeedAndBoltReceiversWithTwoDevicesEach) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    SimHidppReceiver lightspeed(bus, 0xC539);
    lightspeed.pair(1).withName("G502 X", 3).withBattery(0x1004, hex("5A 00 00")).withUnitId(hex("00 00 00 01"));
    lightspeed.pair(2).withName("G915 TKL", 0).withBattery(0x1001, hex("0F A0 00")).withUnitId(hex("00 00 00 02"));
    SimHidppReceiver bolt(bus, 0xC548);
    bolt.pair(1).withName("MX Anywhere 3S", 3).withBattery(0x1004, hex("28 00 00")).withUnitId(hex("00 00 00 03"));
    bolt.pair(2).withName("MX Keys S", 0).withBattery(0x1004, hex("14 00 02"));
    const std::vector<DeviceReading> readings = scanAllDevices();

    struct Want {
        const wchar_t* key;
        const wchar_t* name;
        DeviceKind kind;
        int percent;
        bool charging;
    } wants[] = {
        {L"logi:unit:00000001", L"Logitech G502 X", DeviceKind::Mouse, 90, false},
        {L"logi:unit:00000002", L"Logitech G915 TKL", DeviceKind::Keyboard, 81, false},
        {L"logi:unit:00000003", L"MX Anywhere 3S", DeviceKind::Mouse, 40, false},
        {L"logi:C548:2", L"MX Keys S", DeviceKind::Keyboard, 20, true},
    };
    ASSERT_EQ(readings.size(), std::size(wants));
    for (const auto& w : wants) {
        SCOPED_TRACE(testing::Message() << std::string(w.key, w.key + wcslen(w.key)));
        auto r = std::find_if(readings.begin(), readings.end(), [&](const DeviceReading& x) { return x.key == w.key; });
        ASSERT_NE(r, readings.end());
        EXPECT_EQ(r->name, w.name);
        EXPECT_EQ(r->kind, w.kind);
        EXPECT_EQ(r->percent, w.percent);
        EXPECT_EQ(r->charging, w.charging);
        EXPECT_EQ(r->connection, L"Logitech receiver");
    }
}

TEST_F(LogitechDesk, ReceiverWhoseMouseIsOffReportsNothingAndClaimsNothing) {
    SimHidppReceiver receiver(bus, 0xC539);
    receiver.pair(1).withBattery(0x1004, hex("5A 00 00")).power = Power::Off;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    // Left for later drivers of the chain.
    EXPECT_FALSE(ctx.isClaimed(0x046D, 0xC539));
}

TEST_F(LogitechDesk, CableAndReceiverOfOneMouse) {
    // On its cable the mouse drops its wireless link: the receiver says so.
    SimHidppReceiver receiver(bus, 0xC547);
    SimHidppDevice& wireless = receiver.pair(1);
    wireless.withName("G502 X PLUS", 3).withBattery(0x1004, hex("3C 00 00")).withUnitId(hex("77 66 55 44"));
    wireless.power = Power::Off;
    SimHidppDirect cable(bus, 0xC095, Link::Cable, L"G502 X PLUS");
    cable.device.withName("G502 X PLUS", 3).withBattery(0x1004, hex("3C 00 01")).withUnitId(hex("77 66 55 44"));
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:unit:77665544");
    EXPECT_EQ(r.connection, L"USB / Bluetooth");
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 60);
    EXPECT_EQ(cable.askedIndexes().front(), 0xFF);  // the probe ping decides the index list

    // Where both links answer in one scan, both readings share the key, so
    // the device list keeps one device.
    wireless.power = Power::On;
    ctx = ScanContext{};
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, ctx.readings[1].key);
}

TEST_F(LogitechDesk, SilentDevicesCostTheirPingTimeOutAndStayUnclaimed) {
    SimHidppDirect headset(bus, 0x0AFE, Link::HeadsetDongle, L"PRO X 2 LIGHTSPEED");
    headset.device.power = Power::Silent;
    SimHidppReceiver receiver(bus, 0xC54F);  // one slot only
    receiver.pair(1).power = Power::Silent;
    const uint64_t start = bus.now();
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x046D, 0x0AFE));
    EXPECT_FALSE(ctx.isClaimed(0x046D, 0xC54F));
    EXPECT_EQ(receiver.askedIndexes(), std::vector<uint8_t>{1});
    // Headset: probe ping, then six silent slots, each its whole time-out;
    // receiver: one silent slot.
    EXPECT_GE(bus.now() - start, 7 * 400u + 400u);
    EXPECT_LT(bus.now() - start, 7 * 400u + 400u + 9 * kTransferAllowanceMs);
}

TEST_F(LogitechDesk, ReceiverWhoseOnlyDeviceAnswersTheLastPingIsRead) {
    // A receiver whose product string cannot be read, too busy to answer its
    // own ping or for the five devices asleep in its first slots; every write
    // takes it the whole 500 ms, and the mouse in its last slot answers its
    // ping just before the 400 ms after the write end.
    SimHidppReceiver receiver(bus, 0xC52B);
    receiver.answersForItself = false;
    for (int slot = 1; slot <= 5; ++slot)
        receiver.pair(slot).power = Power::Silent;
    for (SimCollection* c : {receiver.shortCollection, receiver.longCollection}) {
        c->productFails = true;
        c->writeDelayMs = 500;
    }
    SimHidppDevice& mouse = receiver.pair(6).withBattery(0x1004, hex("2D 00 00"));
    mouse.replyDelayMs = 500 + 400 - 1;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:C52B:6");
    EXPECT_EQ(r.percent, 45);
    EXPECT_TRUE(ctx.isClaimed(0x046D, 0xC52B));
    const std::vector<uint8_t> asked = receiver.askedIndexes();
    ASSERT_GE(asked.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(asked.begin(), asked.begin() + 7), (std::vector<uint8_t>{0xFF, 1, 2, 3, 4, 5, 6}));
}

// Every call waits as long as its own time-out, however many came before: a
// mouse that answers each request 390 ms after it and needs two reads for its
// name reaches its battery call long after any one call's time-out.
TEST_F(LogitechDesk, SlowMouseWithATwoReadNameIsReadToItsBattery) {
    SimHidppReceiver receiver(bus, 0xC539);
    receiver.replyDelayMs = 390;
    receiver.pair(1).withName("MX Master 3S for Business", 3).withBattery(0x1004, hex("3C 00 00"));
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:C539:1");
    EXPECT_EQ(r.name, L"MX Master 3S for Business");
    EXPECT_EQ(r.percent, 60);

    // From the ping: the name feature, its length, two name reads, the type
    // and the battery feature, each answered after 390 ms, before the battery
    // call goes out; its answer comes about 3.1 s after the ping.
    std::optional<uint64_t> ping, battery;
    for (const SimRequest& w : receiver.longCollection->requests) {
        if (w.kind != SimRequest::Write || w.bytes.size() < 4 || w.bytes[1] != 1) continue;
        if (w.bytes[2] == 0 && w.bytes[3] == 0x1D && !ping) ping = w.time;
        if (w.bytes[2] != 0 && w.bytes[3] == 0x1D) battery = w.time;  // the last function-1 call
    }
    ASSERT_TRUE(ping && battery);
    EXPECT_GE(*battery + 390 - *ping, 8 * 390u);
}

TEST_F(LogitechDesk, SingleSlotReceiverIsAMouseUnlessItsTypeSaysOtherwise) {
    SimHidppReceiver receiver(bus, 0xC54F, L"LIGHTSPEED Receiver");
    receiver.pair(1).withBattery(0x1004, hex("50 00 00"));
    scan();
    EXPECT_EQ(only().kind, DeviceKind::Mouse);
    EXPECT_EQ(only().key, L"logi:C54F:1");

    receiver.pair(1).withName("PRO X 2", 8);
    ctx = ScanContext{};
    scan();
    EXPECT_EQ(only().kind, DeviceKind::Headset);
    EXPECT_EQ(only().name, L"Logitech PRO X 2");
}

TEST_F(LogitechDesk, HeadsetDongleWithoutATypeIsAHeadset) {
    SimHidppDirect headset(bus, 0x0AFE, Link::HeadsetDongle, L"PRO X 2 LIGHTSPEED");
    headset.device.withBattery(0x1F20, hex("0F A0 01"));
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:0AFE:255");
    EXPECT_EQ(r.name, L"PRO X 2 LIGHTSPEED");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.millivolts, 4000);
}

// Names from feature 0x0005 and the kind that wins.
TEST(LogitechNames, BrandPrefixAndKindPrecedence) {
    struct Case {
        const char* name;
        int type;
        const wchar_t* shown;
        DeviceKind kind;
    } cases[] = {
        {"PRO X", 8, L"Logitech PRO X", DeviceKind::Headset},
        {"G502 X", -1, L"Logitech G502 X", DeviceKind::Other},
        {"MX Master 3", -1, L"MX Master 3", DeviceKind::Other},
        {"G Pro Wireless", -1, L"G Pro Wireless", DeviceKind::Other},
        {"Logitech G903", 3, L"Logitech G903", DeviceKind::Mouse},
        {"Wireless Mouse M325", -1, L"Logitech Wireless Mouse M325", DeviceKind::Mouse},
        {"PRO X Gaming Headset", 3, L"Logitech PRO X Gaming Headset", DeviceKind::Mouse},
        {"Craft Advanced Keyboard", 30, L"Logitech Craft Advanced Keyboard", DeviceKind::Keyboard},
        {"Unknown", 30, L"Logitech Unknown", DeviceKind::Other},
        {"", 11, L"Logitech wireless device", DeviceKind::Controller},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimBus bus;
        SimHidppReceiver receiver(bus, 0xC52B);
        receiver.pair(3).withName(c.name, c.type).withBattery(0x1004, hex("50 00 00"));
        ScanContext ctx;
        runDriver(ctx);
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].name, c.shown);
        EXPECT_EQ(ctx.readings[0].kind, c.kind);
    }
}

TEST_F(LogitechDesk, LongNamesAreReadInPiecesOnEitherReportSize) {
    const std::string name = "MX Master 3S for Business";  // 25 characters
    SimHidppReceiver receiver(bus, 0xC548);
    receiver.pair(1).withName(name, 3).withBattery(0x1004, hex("50 00 00"));
    SimHidppDirect shortOnly(bus, 0xC08B, Link::Cable, L"G502 HERO");
    shortOnly.device.withName(name, 3).withBattery(0x1004, hex("50 00 00"));
    shortOnly.longCollection->openFailsRead = true;  // long collection unusable: 3 bytes per answer
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    for (const auto& r : ctx.readings)
        EXPECT_EQ(r.name, L"MX Master 3S for Business");
}

// A device that answers every request just inside the ping's time-out and
// hands its announced 255-character name out one character per reply costs
// the scan each of those calls and no more: the name ends at its announced
// length, the device is read, and so is the rest of the desk. Names lose
// what no screen should show.
TEST_F(LogitechDesk, AHostileDeviceCostsItsOwnCallsAndNoMore) {
    SimHidppReceiver hostile(bus, 0xC539);
    hostile.replyDelayMs = 380;
    hostile.pair(1)
        .withFeature(0x0005,
                     [](uint8_t function, const Bytes&, Bytes& data, uint8_t& error) {
                         if (function == 0) data = {255};
                         else if (function == 1) data = {'A'};
                         else return error = kSimHidppInvalidFunction, false;
                         return true;
                     })
        .withBattery(0x1004, hex("50 00 00"));
    SimHidppReceiver honest(bus, 0xC548);
    honest.pair(1).withName("G502\x07 X\x85", 3).withBattery(0x1004, hex("28 00 00"));

    const uint64_t start = bus.now();
    scan();
    // Its ping, the name feature, the length, 255 name reads, the type, the
    // battery feature and call, the unit id lookup, and the five empty slots
    // the receiver rejects, each answered after its delay; the honest
    // receiver's few calls besides.
    const uint64_t hostileCalls = 1 + 2 + 255 + 1 + 2 + 1 + 5;
    EXPECT_GE(bus.now() - start, hostileCalls * hostile.replyDelayMs);
    EXPECT_LE(bus.now() - start, hostileCalls * hostile.replyDelayMs + 2000u);
    const DeviceReading* slow = findKey(ctx, L"logi:C539:1");
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->percent, 80);
    const DeviceReading* mouse = findKey(ctx, L"logi:C548:1");
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->name, L"Logitech G502 X");
    EXPECT_EQ(mouse->percent, 40);
}

// The longest a device can make the name loop: 255 characters announced and
// handed out one per reply, every write taking its whole 500 ms and every
// answer coming in the short report as its call's time-out ends. Each call
// is read, and so is the battery after them.
TEST_F(LogitechDesk, NameHandedOutOneCharacterPerReplyAtEachLastReadIsRead) {
    SimHidppDirect mouse(bus, 0xC08B, Link::Cable, L"G502 HERO Gaming Mouse");
    mouse.repliesShort = true;
    mouse.replyDelayOf = [](const Bytes& request) { return simHidppLastReadMs(request, 500); };
    for (SimCollection* c : {mouse.shortCollection, mouse.longCollection}) c->writeDelayMs = 500;
    std::string name;
    for (int i = 0; i < 255; ++i) name += static_cast<char>('A' + i % 26);
    mouse.device.withNameByCharacter(name, 3).withBattery(0x1004, hex("2D 00 00"));
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.name, L"Logitech " + std::wstring(name.begin(), name.end()));
    EXPECT_EQ(r.percent, 45);
    // The probe ping and the ping, each its write and 400 ms; the name
    // feature, its length, 255 name reads, the type, the battery feature and
    // its call and the unit id's lookup, each its write and 500 ms.
    constexpr uint64_t kPathMs = 2 * (500 + 400) + (1 + 1 + 255 + 1 + 2 + 1) * (500 + 500);
    EXPECT_GE(bus.now() - start, kPathMs);
    EXPECT_LE(bus.now() - start, kPathMs + 2 * kTransferAllowanceMs);
}

// Every battery feature's decoding, through a device that answers with the bytes.
TEST(LogitechBattery, FeatureDecoding) {
    struct Case {
        uint16_t feature;
        const char* data;
        uint16_t pid;
        int percent;
        bool charging;
        const wchar_t* status;
        int millivolts;
    } cases[] = {
        {0x1004, "37 08 00", 0xC52B, 55, false, L"", 0},
        {0x1004, "00 08 02", 0xC52B, 100, true, L"Full", 0},
        {0x1004, "00 04 00", 0xC52B, 60, false, L"Good", 0},
        {0x1004, "00 02 03", 0xC52B, 20, true, L"Low", 0},
        {0x1004, "00 01 04", 0xC52B, 5, false, L"Critical", 0},
        {0x1004, "00 00 01", 0xC52B, -1, true, L"", 0},
        {0x1000, "32 00 00", 0xC52B, 50, false, L"", 0},
        {0x1000, "00 00 03", 0xC52B, 100, true, L"", 0},
        {0x1000, "00 00 00", 0xC52B, 0, false, L"", 0},
        {0x1000, "65 00 00", 0xC52B, -1, false, L"", 0},
        // Level 0 while charging is an unknown level, not an empty battery.
        {0x1000, "00 00 01", 0xC52B, -1, true, L"", 0},
        {0x1000, "00 00 02", 0xC52B, -1, true, L"", 0},
        {0x1000, "00 00 04", 0xC52B, -1, true, L"", 0},
        {0x1001, "0E D8 80", 0xC52B, 46, true, L"", 3800},
        {0x1001, "0F A0 00", 0xC52B, 81, false, L"", 4000},
        {0x1001, "11 00 00", 0xC52B, 100, false, L"", 4352},
        {0x1001, "00 00 00", 0xC52B, -1, false, L"", 0},
        {0x1F20, "0F 3C 03", 0x0A87, 70, true, L"", 3900},
        {0x1F20, "0F 3C 03", 0x0AB7, 60, true, L"", 3900},
        {0x1F20, "0F A0 01", 0x0A66, 71, false, L"", 4000},
        {0x1F20, "0F A0 01", 0x0AFE, 86, false, L"", 4000},
        {0x1F20, "0F A0 01", 0x0ABA, 76, false, L"", 4000},
        {0x1F20, "0F A0 01", 0x0AC4, 75, false, L"", 4000},
        {0x1F20, "0C 00 01", 0x0AC4, 0, false, L"", 3072},
        // Without bit 0 no battery is connected: the voltage means nothing.
        {0x1F20, "0F 50 00", 0x0AB7, -1, false, L"", 0},
        {0x1F20, "0F 50 01", 0x0AB7, 64, false, L"", 3920},
        {0x1F20, "00 00 01", 0x0AB7, -1, false, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.feature << " " << c.data << " pid " << c.pid);
        SimBus bus;
        SimHidppDirect device(bus, c.pid, Link::HeadsetDongle, L"Test device");
        device.device.withBattery(c.feature, hex(c.data));
        ScanContext ctx;
        runDriver(ctx);
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.millivolts, c.millivolts);
    }
}

TEST_F(LogitechDesk, FirstBatteryFeatureThatAnswersWins) {
    SimHidppReceiver receiver(bus, 0xC52B);
    receiver.pair(1)
        .withFailingFeature(0x1004)
        .withBattery(0x1000, hex("46 00 00"))
        .withBattery(0x1001, hex("0E D8 00"));
    receiver.pair(2).withName("M720 Triathlon", 3);  // answers, but has no battery feature
    scan();
    EXPECT_EQ(only().key, L"logi:C52B:1");
    EXPECT_EQ(only().percent, 70);
}

// HID++ 1.0 devices: register 0x0D first, register 0x07 when it has nothing.
TEST(LogitechRegisters, BatteryRegisters) {
    struct Case {
        const char* mileage;  // nullptr: register unsupported
        const char* level;
        int percent;
        bool charging;
        const wchar_t* status;
    } cases[] = {
        {nullptr, "05 22 00", 50, true, L"Good"},
        {"00 00 00", "07 00 00", 100, false, L"Full"},
        {nullptr, "09 00 00", 100, false, L"Full"},
        {nullptr, "03 25 00", 20, true, L"Low"},
        {nullptr, "01 00 00", 5, false, L"Critical"},
        // Register 0x0D keeps its charge state in the top two bits of byte 2.
        {"44 00 50", nullptr, 68, true, L""},
        {"55 00 30", nullptr, 85, false, L""},
        {"60 00 90", nullptr, 96, false, L""},
        {"3C 00 22", nullptr, 60, false, L""},
        {nullptr, nullptr, -2, false, L""},
        {nullptr, "00 22 00", -2, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mileage ? c.mileage : "-") << " / " << (c.level ? c.level : "-"));
        SimBus bus;
        SimHidppReceiver receiver(bus, 0xC52B);
        SimHidppDevice& old = receiver.pair(1);
        old.protocolMajor = 1;
        if (c.mileage) old.withRegister(0x0D, hex(c.mileage));
        if (c.level) old.withRegister(0x07, hex(c.level));
        ScanContext ctx;
        runDriver(ctx);
        if (c.percent == -2) {
            EXPECT_TRUE(ctx.readings.empty());
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].key, L"logi:C52B:1");
        EXPECT_EQ(ctx.readings[0].percent, c.percent);
        EXPECT_EQ(ctx.readings[0].charging, c.charging);
        EXPECT_EQ(ctx.readings[0].status, c.status);
        // Register reads go out in the short report.
        for (const Bytes& w : receiver.longCollection->sent(SimRequest::Write))
            EXPECT_NE(w[2], 0x81);
    }
}

TEST_F(LogitechDesk, DevicesWithoutARealUnitIdKeepTheirSlotKeys) {
    SimHidppReceiver receiver(bus, 0xC52B);
    // No device information feature at all: the lookup must not fall through
    // to the root feature, whose answer would read as a unit id.
    receiver.pair(1).withBattery(0x1004, hex("50 00 00"));
    receiver.pair(2).withBattery(0x1004, hex("40 00 00"));
    // Headsets that report all ones.
    receiver.pair(3).withBattery(0x1F20, hex("0F A0 01")).withUnitId(hex("FF FF FF FF"));
    receiver.pair(4).withBattery(0x1F20, hex("0F 00 01")).withUnitId(hex("FF FF FF FF"));
    receiver.pair(5).withBattery(0x1004, hex("30 00 00")).withUnitId(hex("00 00 00 00"));
    scan();
    std::set<std::wstring> keys;
    for (const auto& r : ctx.readings)
        keys.insert(r.key);
    EXPECT_EQ(keys,
              (std::set<std::wstring>{L"logi:C52B:1", L"logi:C52B:2", L"logi:C52B:3", L"logi:C52B:4", L"logi:C52B:5"}));
}

TEST_F(LogitechDesk, ClaimedProductsAndUnopenableCollectionsAreLeftAlone) {
    SimHidppReceiver claimed(bus, 0xC52B);
    claimed.pair(1).withBattery(0x1004, hex("50 00 00"));
    SimHidppReceiver locked(bus, 0xC539);
    locked.pair(1).withBattery(0x1004, hex("50 00 00"));
    locked.shortCollection->openFailsWrite = locked.longCollection->openFailsWrite = true;
    ctx.claim(0x046D, 0xC52B);
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(claimed.shortCollection->count(SimRequest::Open), 1);  // enumeration only
    EXPECT_EQ(locked.longCollection->count(SimRequest::Write), 0);
    EXPECT_FALSE(ctx.isClaimed(0x046D, 0xC539));
}

}  // namespace
