// 8BitDo controllers: the vendor commands' decision tree, the remembered
// Ultimate 2 level, the game-pad report path, names and the shared key.
#include "devices/scan_context.h"
#include "drivers/eightbitdo_controllers.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/eightbitdo_responder.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;
using Behind = SimEightBitDoVendor::Behind;

class EightBitDo : public ::testing::Test {
protected:
    void SetUp() override { resetEightBitDoState(); }
    void TearDown() override { resetEightBitDoState(); }

    static ScanContext scan() { return scanOnce(&ScanContext::scan8BitDoControllers); }
};

TEST_F(EightBitDo, ModelTable) {
    // Each pad declares feature report 6; only some hold their battery back
    // until it was read, and only those are asked for it.
    struct Case {
        uint16_t pid;
        const wchar_t* name;
        bool needsFeature6;
    } cases[] = {
        {0x310B, L"8BitDo Ultimate 2 Wireless", false},
        {0x202E, L"8BitDo Ultimate 3-mode", false},
        {0x6007, L"8BitDo Ultimate Bluetooth", false},
        {0x6009, L"8BitDo Pro 3", true},
        {0x6100, L"8BitDo SF30 Pro", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        SimBus bus;
        SimEightBitDoGamePad pad(bus, c.pid, false, c.needsFeature6);
        pad.collection.caps.FeatureReportByteLength = 64;
        pad.collection.product = L"Wireless Controller";
        ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].name, c.name);
        EXPECT_EQ(ctx.readings[0].percent, 60);
        EXPECT_EQ(pad.collection.count(K::GetFeature), c.needsFeature6 ? 1 : 0);
    }
}

TEST_F(EightBitDo, ReceiverWithControllerOnThenTheSameControllerOnItsCable) {
    {
        SimBus bus;
        SimEightBitDoVendor receiver(bus, 0x6012);
        receiver.batteryByte = 0xD0;
        ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"8bitdo:ultimate2");
        EXPECT_EQ(r.name, L"8BitDo Ultimate 2");
        EXPECT_EQ(r.connection, L"2.4 GHz dongle or USB");
        EXPECT_EQ(r.percent, 80);
        EXPECT_TRUE(r.charging);
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.kind, DeviceKind::Controller);
        EXPECT_EQ(r.vid, 0x2DC8);
        EXPECT_EQ(lastUltimate2Level, 80);
        // Status and battery only; the exact commands, padded to 64 bytes.
        const std::vector<Bytes> writes = receiver.collection.sent(K::Write);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0], report(64, "81 04 20 01"));
        EXPECT_EQ(writes[1], report(64, "81 04 21 01 00 00 06"));
    }
    {
        SimBus bus;
        SimEightBitDoVendor cable(bus, 0x6012);
        cable.behind = Behind::CableNoLevel;
        cable.runningAs = 0x6012;
        ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].connection, L"USB cable");
        EXPECT_TRUE(ctx.readings[0].charging);
        EXPECT_EQ(ctx.readings[0].percent, 80);  // remembered from the last scan
        EXPECT_EQ(cable.collection.count(K::Write), 3);
    }
}

TEST_F(EightBitDo, FullAndOutOfRangeBatteryBytes) {
    struct Case {
        uint8_t byte;
        int32_t percent;
        bool charging;
        const wchar_t* connection;
    } cases[] = {
        {0xE4, 100, false, L"2.4 GHz dongle or USB"},
        {0x37, 55, false, L"2.4 GHz dongle or USB"},
        // No level (0) or an impossible one: the device command decides.
        {0x80, -1, true, L"USB cable"},
        {0x7F, -1, true, L"USB cable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        SimBus bus;
        SimEightBitDoVendor pad(bus, 0x3012);
        pad.batteryByte = c.byte;
        pad.runningAs = 0x3012;
        ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].key, L"8bitdo:3012");
        EXPECT_EQ(ctx.readings[0].percent, c.percent);
        EXPECT_EQ(ctx.readings[0].charging, c.charging);
        EXPECT_EQ(ctx.readings[0].connection, c.connection);
    }
    EXPECT_EQ(lastUltimate2Level, -1);  // not an Ultimate 2
}

TEST_F(EightBitDo, ReceiverWhoseControllerIsOff) {
    struct Case {
        uint16_t pid;
        int32_t remembered;
        bool connected;
        bool asleep;
    } cases[] = {
        {0x6013, -1, false, false},
        {0x6013, 64, true, true},
        {0x3109, 64, false, false},  // not an Ultimate 2: nothing to remember
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        lastUltimate2Level = c.remembered;
        SimBus bus;
        SimEightBitDoVendor receiver(bus, c.pid);
        receiver.behind = Behind::ControllerOff;
        receiver.runningAs = c.pid;
        ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_EQ(r.percent, -1);
        EXPECT_EQ(r.connection, L"2.4 GHz dongle or USB");
        EXPECT_TRUE(ctx.isClaimed(0x2DC8, c.pid));
        // The battery command is skipped when the status says no controller.
        EXPECT_EQ(receiver.collection.count(K::Write), 2);
    }
}

TEST_F(EightBitDo, UnansweredDeviceCommand) {
    // On a receiver pid the silence still means "off"; on another pid the
    // collection tells nothing and the pair stays free.
    SimBus bus;
    SimEightBitDoVendor receiver(bus, 0x6013, 0xFF7A);
    receiver.behind = Behind::CableNoLevel;
    receiver.answersDevice = false;
    SimEightBitDoVendor other(bus, 0x6005);
    other.behind = Behind::CableNoLevel;
    other.answersDevice = false;
    other.answersStatus = false;
    const uint64_t start = bus.now();
    ScanContext ctx = scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].key, L"8bitdo:ultimate2");
    EXPECT_FALSE(ctx.readings[0].connected);
    EXPECT_FALSE(ctx.isClaimed(0x2DC8, 0x6005));
    // Two silent commands on 0x6005 and one on 0x6013 cost 300 ms each.
    const uint64_t spent = bus.now() - start;
    EXPECT_GE(spent, 3 * 300u);
    EXPECT_LE(spent, 3 * 300u + 3 * (SimEightBitDoVendor::kReplyDelayMs + 3));
}

TEST_F(EightBitDo, RepliesAreMatchedOnReportIdKeyAndFlag) {
    {
        SimBus bus;
        SimCollection& c = bus.add(simHidPath(0x2DC8, 0x6012, 2), 0x2DC8, 0x6012, 0xFFA0, 0x0001, 64, 64, 0);
        c.onWrite = [&c](const Bytes&) {
            c.queueInput(report(64, "03 04 00 00 20 01"), 1);  // another report id
            c.queueInput(report(64, "02 04 00 00 21 01"), 2);  // another command's reply
            c.queueInput(report(64, "02 04 00 00 20 00"), 3);  // not the reply flag
            c.queueInput(report(64, "02 04 00 00 20 01 AA"), 4);
        };
        HidDevice device;
        ASSERT_TRUE(device.openReadWrite(enumerateHidInterfaces().at(0)));
        Bytes reply;
        ASSERT_TRUE(eightBitDoTransact(device, hex("81 04 20 01"), 0x20, reply));
        EXPECT_EQ(reply.at(6), 0xAA);
    }

    // A reply too short to carry byte 18 ends the wait as a failure.
    SimBus shortBus;
    SimCollection& s = shortBus.add(simHidPath(0x2DC8, 0x6012, 2), 0x2DC8, 0x6012, 0xFFA0, 0x0001, 18, 64, 0);
    s.onWrite = [&s](const Bytes&) { s.queueInput(report(18, "02 04 00 00 20 01"), 1); };
    HidDevice shortDevice;
    ASSERT_TRUE(shortDevice.openReadWrite(enumerateHidInterfaces().at(0)));
    Bytes reply;
    const uint64_t start = shortBus.now();
    EXPECT_FALSE(eightBitDoTransact(shortDevice, hex("81 04 20 01"), 0x20, reply));
    EXPECT_LT(shortBus.now() - start, 20u);
}

TEST_F(EightBitDo, GamePadReportPath) {
    struct Case {
        uint16_t pid;
        bool bluetooth;
        bool needsFeature6;
        uint8_t byte;
        int32_t percent;
        bool charging;
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* connection;
    } cases[] = {
        {0x6006, true, true, 0x3C, 60, false, L"8bitdo:6006", L"8BitDo Pro 2", L"Bluetooth"},
        {0x6006, true, true, 0xE4, 100, false, L"8bitdo:6006", L"8BitDo Pro 2", L"Bluetooth"},
        {0x6001, false, true, 0x9E, 30, true, L"8bitdo:6001", L"8BitDo SN30 Pro", L"2.4 GHz dongle or USB"},
        {0x6012, false, false, 0x00, 0, false, L"8bitdo:ultimate2", L"8BitDo Ultimate 2", L"2.4 GHz dongle or USB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        SimBus bus;
        SimEightBitDoGamePad pad(bus, c.pid, c.bluetooth, c.needsFeature6);
        pad.batteryByte = c.byte;
        ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.graceSeconds, 180);
        EXPECT_EQ(pad.collection.count(K::GetFeature), c.needsFeature6 ? 1 : 0);
    }
    EXPECT_EQ(lastUltimate2Level, -1);  // a level of 0 is not remembered

    // Without feature report 6 the pad never reports its battery.
    SimBus bus;
    SimEightBitDoGamePad pad(bus, 0x6006, true, true);
    pad.collection.caps.FeatureReportByteLength = 0;
    const uint64_t start = bus.now();
    ScanContext ctx = scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_GE(bus.now() - start, 600u);
    EXPECT_LE(bus.now() - start, 601u);
}

// Each vendor collection gets its three commands, each its own write and
// reply window, before the game-pad report is listened to: a receiver whose
// two vendor collections take every write's whole 500 ms and answer nothing,
// and whose controller sends its first report as the listen ends, is read.
TEST_F(EightBitDo, GamePadReportAtTheLastReadAfterSilentVendorCollections) {
    SimBus bus;
    const uint64_t lastRead = 2 * 3 * (500 + 300) + 600;
    SimEightBitDoGamePad pad(bus, 0x6012, false, false, 64, 0, lastRead);
    pad.batteryByte = 0x48;
    SimEightBitDoVendor first(bus, 0x6012, 0xFFA0, 0, 1);
    SimEightBitDoVendor second(bus, 0x6012, 0xFF7A, 0, 2);
    for (SimEightBitDoVendor* vendor : {&first, &second}) {
        vendor->answersStatus = vendor->answersBattery = vendor->answersDevice = false;
        vendor->collection.writeDelayMs = 500;
    }
    const uint64_t start = bus.now();
    ScanContext ctx = scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].key, L"8bitdo:ultimate2");
    EXPECT_EQ(ctx.readings[0].percent, 72);
    EXPECT_EQ(bus.now() - start, lastRead);
    EXPECT_EQ(first.collection.count(K::Write) + second.collection.count(K::Write), 6);
}

TEST_F(EightBitDo, ShortGamePadReportsAndUnknownPids) {
    // 0x6012 needs 34 bytes; a pid outside the table is not listened to.
    SimBus bus;
    SimEightBitDoGamePad ultimate(bus, 0x6012, false, false, 30);
    SimEightBitDoGamePad unknown(bus, 0x6666, false, false);
    ScanContext ctx = scan();
    EXPECT_TRUE(ctx.readings.empty());
    for (const SimRequest& q : unknown.collection.requests) {
        if (q.kind == K::Open) {
            EXPECT_EQ(q.access, 0u);  // enumeration's only
        }
    }
}

TEST_F(EightBitDo, NamesFromTheProductString) {
    struct Case {
        const wchar_t* product;
        const wchar_t* name;
    } cases[] = {
        {L"Pro Controller", L"8BitDo Pro Controller"},
        {L"8Bitdo SN30", L"8Bitdo SN30"},
        {L"8BitDo Lite 2", L"8BitDo Lite 2"},
        {L"", L"8BitDo Wireless Controller"},
    };
    for (const auto& c : cases) {
        SimBus bus;
        SimEightBitDoVendor pad(bus, 0x5107);
        pad.collection.product = c.product;
        EXPECT_EQ(eightBitDoModelName(enumerateHidInterfaces().at(0)), c.name);
    }
    SimBus bus;
    SimEightBitDoVendor pad(bus, 0x3109);
    EXPECT_EQ(eightBitDoModelName(enumerateHidInterfaces().at(0)), L"8BitDo Ultimate 2.4G");
}

TEST_F(EightBitDo, SharedKeyKeepsTheBestReading) {
    // Charging on its cable while its dongle stays plugged in: the dongle,
    // scanned after the cable pid, says "no controller" and must not win.
    lastUltimate2Level = 70;
    SimBus bus;
    SimEightBitDoVendor cable(bus, 0x6012);
    cable.behind = Behind::CableNoLevel;
    cable.runningAs = 0x6012;
    SimEightBitDoVendor dongle(bus, 0x6013);
    dongle.behind = Behind::ControllerOff;
    ScanContext ctx = scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].connection, L"USB cable");
    EXPECT_TRUE(ctx.readings[0].charging);
    EXPECT_TRUE(ctx.readings[0].connected);
    EXPECT_FALSE(ctx.readings[0].asleep);
    EXPECT_EQ(ctx.readings[0].percent, 70);
    EXPECT_TRUE(ctx.isClaimed(0x2DC8, 0x6012));
    EXPECT_TRUE(ctx.isClaimed(0x2DC8, 0x6013));

    // The other way round a live later reading replaces an asleep one.
    lastUltimate2Level = 70;
    SimBus swapped;
    SimEightBitDoVendor wireless(swapped, 0x310B);
    wireless.behind = Behind::ControllerOff;
    wireless.runningAs = 0x6013;
    SimEightBitDoVendor on(swapped, 0x6013);
    on.batteryByte = 0x2A;
    ScanContext ctx2 = scan();
    ASSERT_EQ(ctx2.readings.size(), 1u);
    EXPECT_EQ(ctx2.readings[0].percent, 42);
    EXPECT_FALSE(ctx2.readings[0].asleep);
    EXPECT_EQ(ctx2.readings[0].vid, 0x2DC8);
}

}  // namespace
