// The whole chain over a desk of Sum55 mice (output and feature report
// variants) and Corsair gear, with two
// G-Wolves mice: one answers the 0x83 feature exchange at the head of the
// chain (and is never asked the Sum55 frame), one only the Sum55 frame.
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/corsair_devices.h"
#include "tests/sim/feature83_mouse.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sum55_mouse.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>

namespace {

TEST(Sum55Chain, EachDeviceOnceByTheDriverThatReadsIt) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    SimFeature83Mouse gwolves83(bus, 0x33E4, 0x5404, L"HTS Plus ACE");
    gwolves83.level = 55;
    SimSum55Mouse gwolves83Sum55(bus, 0x33E4, 0x5404, L"HTS Plus ACE", SimSum55Mouse::Channel::Output, 1);
    SimSum55Mouse gwolvesSum55(bus, 0x33E4, 0x5403, L"HTS Plus ACE Receiver");
    gwolvesSum55.level = 45;
    SimSum55Mouse dragonfly(bus, 0x3554, 0xF505, L"VXE Dragonfly R1 Receiver");
    dragonfly.level = 62;
    SimSum55Mouse dragonflyCable(bus, 0x3554, 0xF506, L"VXE Dragonfly R1");
    dragonflyCable.level = 63;
    dragonflyCable.charging = true;
    SimSum55Mouse sabre(bus, 0x1B1C, 0x2B2A, L"CORSAIR SABRE V2 PRO Wireless Receiver");
    sabre.power = SimSum55Mouse::Power::Off;
    SimCorsairReceiver slipstream(bus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
    slipstream.slot(9).properties = {{15, 870}, {18, 0x1B7E}};
    slipstream.slot(10).properties = {{15, 420}, {16, 1}, {18, 0x0A6B}};
    SimCorsairLegacyHeadset legacy(bus, 0x0A14, L"CORSAIR VOID PRO Wireless Gaming Headset");
    legacy.state = 2;
    SimSum55Mouse dareu(bus, 0x260D, 0x1074, L"", SimSum55Mouse::Channel::Feature);
    dareu.level = 30;
    SimSum55Mouse xm2we(bus, 0x3367, 0x1961, L"", SimSum55Mouse::Channel::Feature);
    xm2we.lengthPrefixed = true;
    xm2we.power = SimSum55Mouse::Power::Asleep;
    SimSum55Mouse invader(bus, 0x25A7, 0xFA7E, L"", SimSum55Mouse::Channel::Feature);
    invader.level = 9;

    const ScanContext ctx = scanWholeChain();

    struct Want {
        const wchar_t* key;
        const wchar_t* name;
        DeviceKind kind;
        const wchar_t* connection;
        int percent;
        bool charging;
    } wants[] = {
        {L"gwolves:5404", L"G-Wolves HTS Plus ACE", DeviceKind::Mouse, L"USB cable", 55, true},
        {L"dareu:260D:1074", L"DAREU EM901X", DeviceKind::Mouse, L"2.4 GHz receiver", 30, false},
        {L"kysona:3554:F505", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 62, true},
        {L"kysona:33E4:5403", L"G-Wolves HTS Plus ACE", DeviceKind::Mouse, L"2.4 GHz receiver", 45, false},
        {L"endgame:1961", L"Endgame Gear XM2we", DeviceKind::Mouse, L"2.4 GHz receiver", -1, false},
        {L"redragon:FA7E", L"Redragon Invader Pro", DeviceKind::Mouse, L"2.4 GHz receiver", 90, false},
        {L"corsair:0A14", L"CORSAIR VOID PRO Wireless Gaming Headset", DeviceKind::Headset, L"2.4 GHz receiver", 72,
         false},
        {L"corsair:1BA6:9", L"Corsair Dark Core RGB Pro SE", DeviceKind::Mouse, L"Corsair receiver", 87, false},
        {L"corsair:1BA6:10", L"Corsair wireless headset", DeviceKind::Headset, L"Corsair receiver", 42, true},
    };
    ASSERT_EQ(ctx.readings.size(), std::size(wants));
    for (size_t i = 0; i < std::size(wants); ++i) {
        const Want& w = wants[i];
        const DeviceReading& r = ctx.readings[i];
        SCOPED_TRACE(testing::Message() << std::string(w.key, w.key + wcslen(w.key)));
        EXPECT_EQ(r.key, w.key);
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.kind, w.kind);
        EXPECT_EQ(r.connection, w.connection);
        EXPECT_EQ(r.percent, w.percent);
        EXPECT_EQ(r.charging, w.charging);
    }
    EXPECT_TRUE(gwolves83Sum55.frames.empty());
    for (auto pid : {0x5403, 0x5404}) EXPECT_TRUE(ctx.isClaimed(0x33E4, static_cast<uint16_t>(pid)));
    EXPECT_TRUE(ctx.isClaimed(0x3554, 0xF506));
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x2B2A));
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x1BA6));
}

}  // namespace
