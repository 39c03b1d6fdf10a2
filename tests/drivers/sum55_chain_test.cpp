// The whole chain over a desk of Sum55 mice (output and feature report
// variants) and Corsair gear, with two
// G-Wolves mice: one answers the 0x83 feature exchange at the head of the
// chain (and is never asked the Sum55 frame), one only the Sum55 frame.
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/driver_scan.h"
#include "tests/drivers/expected_readings.h"
#include "tests/sim/corsair_devices.h"
#include "tests/sim/feature83_mouse.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sum55_mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <span>
#include <vector>

namespace {

TEST(Sum55Chain, EachDeviceOnceByTheDriverThatReadsIt) {
    // One shared bus with Wine's virtual devices added, so the chain must skip those. The scratch
    // registry and folder stay alive for the whole scan.
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    // The same vid/pid, 0x33E4:0x5404, is given both a 0x83 feature responder and a Sum55 output
    // responder at index 1. Since the 0x83 driver reads it first at the chain's head, the Sum55
    // frames must stay empty (checked below).
    SimFeature83Mouse gwolves83(bus, 0x33E4, 0x5404, L"HTS Plus ACE");
    gwolves83.level = 55;
    SimSum55Mouse gwolves83Sum55(bus, 0x33E4, 0x5404, L"HTS Plus ACE", SimSum55Mouse::Channel::Output, 1);
    // This is the receiver of the same mouse family. Only the Sum55 responder answers it, and it
    // is reported under a kysona key.
    SimSum55Mouse gwolvesSum55(bus, 0x33E4, 0x5403, L"HTS Plus ACE Receiver");
    gwolvesSum55.level = 45;
    // The receiver 0xF505 and the cable 0xF506 of one mouse. The merged reading keeps the
    // receiver's key and its level of 62, takes charging from the cable, and drops the cable's 63.
    SimSum55Mouse dragonfly(bus, 0x3554, 0xF505, L"VXE Dragonfly R1 Receiver");
    dragonfly.level = 62;
    SimSum55Mouse dragonflyCable(bus, 0x3554, 0xF506, L"VXE Dragonfly R1");
    dragonflyCable.level = 63;
    dragonflyCable.charging = true;
    SimSum55Mouse sabre(bus, 0x1B1C, 0x2B2A, L"CORSAIR SABRE V2 PRO Wireless Receiver");
    // A mouse that is off gives no reading, but its receiver pid is still claimed.
    sabre.power = SimSum55Mouse::Power::Off;
    SimCorsairReceiver slipstream(bus, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver");
    // Property 15 is shown divided by ten (870 to 87, 420 to 42). Property 16 set to 1 marks
    // charging. Property 18 picks the shown name, and each slot gets the key corsair:1BA6:<slot>.
    slipstream.slot(9).properties = {{15, 870}, {18, 0x1B7E}};
    slipstream.slot(10).properties = {{15, 420}, {16, 1}, {18, 0x0A6B}};
    SimCorsairLegacyHeadset legacy(bus, 0x0A14, L"CORSAIR VOID PRO Wireless Gaming Headset");
    legacy.state = 2;
    // Feature-channel mice with empty product strings, named from vid and pid alone.
    SimSum55Mouse dareu(bus, 0x260D, 0x1074, L"", SimSum55Mouse::Channel::Feature);
    dareu.level = 30;
    SimSum55Mouse xm2we(bus, 0x3367, 0x1961, L"", SimSum55Mouse::Channel::Feature);
    // The asleep XM2we gives -1. The Invader's level of 9 is shown as 90.
    xm2we.lengthPrefixed = true;
    xm2we.power = SimSum55Mouse::Power::Asleep;
    SimSum55Mouse invader(bus, 0x25A7, 0xFA7E, L"", SimSum55Mouse::Channel::Feature);
    invader.level = 9;

    // Runs every driver in chain order over the whole bus.
    const ScanContext ctx = scanWholeChain();

    const ExpectedReading wants[] = {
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
    // Each device appears once, under the driver that read it.
    expectReadings(ctx, wants);
    EXPECT_TRUE(gwolves83Sum55.frames.empty());
    // These checks also cover pids that produced no reading of their own: one read by the 0x83
    // driver, a cable merged into its receiver, a mouse that is off and the Corsair receiver.
    for (auto pid : {0x5403, 0x5404}) EXPECT_TRUE(ctx.isClaimed(0x33E4, static_cast<uint16_t>(pid)));
    EXPECT_TRUE(ctx.isClaimed(0x3554, 0xF506));
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x2B2A));
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x1BA6));
}

// Receivers of different models often report one stock product string, and
// tables give one shown name to several receiver PIDs: one shown name and one
// product string make one mouse, unless both product strings name a receiver
// or both PIDs are listed cables, and a mouse has two ends at most.
TEST(Sum55Chain, MiceOfOneStockProductStringStayApartOneMouseOnBothEndsIsOne) {
    // One simulated Sum55 mouse: its ids, the product string it reports, and the level and
    // charging it answers with.
    struct Mouse {
        uint16_t vid, pid;
        const wchar_t* product;
        uint8_t level;
        bool charging;
    };
    // A named desk of mice and the readings the whole chain must give for it.
    struct Desk {
        const char* what;
        std::vector<Mouse> mice;
        std::vector<ExpectedReading> wants;
    } desks[] = {
        {"VXE and Redragon receivers",
         {{0x3554, 0xF505, L"2.4G Wireless Receiver", 70, false},
          {0x3554, 0xF55D, L"2.4G Wireless Receiver", 40, true}},
         {{L"kysona:3554:F505", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 70, false},
          {L"kysona:3554:F55D", L"Redragon wireless mouse", DeviceKind::Mouse, L"2.4 GHz receiver", 40, true}}},
        {"two G-Wolves receivers",
         {{0x33E4, 0x3517, L"USB Receiver", 65, true}, {0x33E4, 0x5717, L"USB Receiver", 35, false}},
         {{L"kysona:33E4:3517", L"G-Wolves Fenrir", DeviceKind::Mouse, L"2.4 GHz receiver", 65, true},
          {L"kysona:33E4:5717", L"G-Wolves HTX", DeviceKind::Mouse, L"2.4 GHz receiver", 35, false}}},
        {"Hitscan beside G-Wolves",
         {{0x3770, 0x1000, L"Wireless Receiver", 20, false}, {0x33E4, 0x5717, L"Wireless Receiver", 90, true}},
         {{L"kysona:3770:1000", L"Hitscan Hyperlight", DeviceKind::Mouse, L"2.4 GHz receiver", 20, false},
          {L"kysona:33E4:5717", L"G-Wolves HTX", DeviceKind::Mouse, L"2.4 GHz receiver", 90, true}}},
        {"one mouse on its receiver and its cable",
         {{0x3554, 0xF58A, L"VXE Dragonfly R1 2.4G Receiver", 70, false},
          {0x3554, 0xF58C, L"VXE Dragonfly R1", 71, true}},
         {{L"kysona:3554:F58A", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 70, true}}},
        {"one G-Wolves mouse on its cable and its receiver",
         {{0x33E4, 0x5708, L"HTX", 100, true}, {0x33E4, 0x5717, L"HTX Receiver", 99, false}},
         {{L"kysona:33E4:5708", L"G-Wolves HTX", DeviceKind::Mouse, L"USB cable", 100, true}}},
        {"two Dragonfly R1 receivers",
         {{0x3554, 0xF505, L"2.4G Wireless Receiver", 70, false},
          {0x3554, 0xF58A, L"2.4G Wireless Receiver", 40, true}},
         {{L"kysona:3554:F505", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 70, false},
          {L"kysona:3554:F58A", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 40, true}}},
        {"two Redragon receivers",
         {{0x3554, 0xF55D, L"2.4G Wireless Receiver", 30, true},
          {0x3554, 0xF5D5, L"2.4G Wireless Receiver", 85, false}},
         {{L"kysona:3554:F55D", L"Redragon wireless mouse", DeviceKind::Mouse, L"2.4 GHz receiver", 30, true},
          {L"kysona:3554:F5D5", L"Redragon wireless mouse", DeviceKind::Mouse, L"2.4 GHz receiver", 85, false}}},
        {"two Dragonfly R1 mice, each on its receiver and its cable",
         {{0x3554, 0xF505, L"VXE Dragonfly R1 Receiver", 62, false},
          {0x3554, 0xF506, L"VXE Dragonfly R1", 63, false},
          {0x3554, 0xF58A, L"VXE Dragonfly R1 Receiver", 30, false},
          {0x3554, 0xF58C, L"VXE Dragonfly R1", 31, true}},
         {{L"kysona:3554:F505", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 62, false},
          {L"kysona:3554:F58A", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 30, true}}},
        {"a VXE mouse outside the cable table on its receiver and its cable",
         {{0x3554, 0xF5A0, L"VXE Mad R Dongle", 55, false}, {0x3554, 0xF5A1, L"VXE Mad R", 56, true}},
         {{L"kysona:3554:F5A0", L"VXE Mad R", DeviceKind::Mouse, L"2.4 GHz receiver", 55, true}}},
        {"one X2 whose receiver and cable both give the bare name",
         {{0x3710, 0x1000, L"X2", 70, true}, {0x3710, 0x1001, L"X2", 71, false}},
         {{L"kysona:3710:1000", L"X2", DeviceKind::Mouse, L"2.4 GHz receiver", 70, true}}},
        {"two X2 receivers",
         {{0x3710, 0x1000, L"X2 Dongle", 70, false}, {0x3710, 0x1001, L"X2 Dongle", 40, true}},
         {{L"kysona:3710:1000", L"X2", DeviceKind::Mouse, L"2.4 GHz receiver", 70, false},
          {L"kysona:3710:1001", L"X2", DeviceKind::Mouse, L"2.4 GHz receiver", 40, true}}},
        {"three ends of one bare name",
         {{0x3710, 0x1000, L"X2", 70, false}, {0x3710, 0x1001, L"X2", 71, false}, {0x3710, 0x1002, L"X2", 30, true}},
         {{L"kysona:3710:1000", L"X2", DeviceKind::Mouse, L"2.4 GHz receiver", 70, false},
          {L"kysona:3710:1002", L"X2", DeviceKind::Mouse, L"2.4 GHz receiver", 30, true}}},
        {"VXE and Redragon receivers of one bare stock string",
         {{0x3554, 0xF505, L"Mouse", 70, false}, {0x3554, 0xF55D, L"Mouse", 40, true}},
         {{L"kysona:3554:F505", L"VXE Dragonfly R1", DeviceKind::Mouse, L"2.4 GHz receiver", 70, false},
          {L"kysona:3554:F55D", L"Redragon wireless mouse", DeviceKind::Mouse, L"2.4 GHz receiver", 40, true}}},
    };
    // In the "three ends of one bare name" desk, 0x1000 and 0x1001 merge into one mouse. 0x1002
    // stays apart because a mouse has two ends at most, so it gives a second reading with its own
    // 30 and charging.
    for (const Desk& desk : desks) {
        SCOPED_TRACE(desk.what);
        // Each desk gets a fresh bus, registry and folder, so no device or claim carries over from
        // the desk before.
        SimBus bus;
        ScratchRegistry registry;
        ScratchFolder folder;
        bus.addWineVirtualDevices();
        // Held through unique_ptr so each simulated mouse keeps its address while the vector
        // grows.
        std::vector<std::unique_ptr<SimSum55Mouse>> sims;
        for (const Mouse& m : desk.mice) {
            sims.push_back(std::make_unique<SimSum55Mouse>(bus, m.vid, m.pid, m.product, SimSum55Mouse::Channel::Output,
                                                           static_cast<int>(sims.size())));
            sims.back()->level = m.level;
            sims.back()->charging = m.charging;
        }

        const ScanContext ctx = scanWholeChain();

        expectReadings(ctx, desk.wants);
        // Every pid must be claimed, including ends merged into another mouse's reading.
        for (const Mouse& m : desk.mice) EXPECT_TRUE(ctx.isClaimed(m.vid, m.pid));
    }
}

}  // namespace
