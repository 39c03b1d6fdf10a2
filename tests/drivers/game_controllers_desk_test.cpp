// A desk of controllers through the whole chain: one reading per controller,
// and the generic HID driver kept off their pairs by the claims.
#include "drivers/eightbitdo_controllers.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/controller_streams.h"
#include "tests/sim/eightbitdo_responder.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

namespace {

TEST(GameControllersChain, OneReadingPerController) {
    resetEightBitDoState();
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    SimPlayStationPad dualSense(bus, 0x0CE6, SimPadLink::Cable);
    dualSense.battery = 0x07;
    // A standard battery usage as well, which only the generic driver reads.
    dualSense.collection.addValueCap(HidP_Input, kSimStateOfCharge);
    dualSense.collection.onGetInputReport = [](uint8_t, Bytes& r) {
        r[1] = 12;
        return true;
    };
    SimPlayStationPad dualShock(bus, 0x05C4, SimPadLink::Bluetooth);
    dualShock.battery = 0x04;
    SimSwitchProPad switchPro(bus);
    switchPro.battery = 0x70;
    SimSteamController steam(bus, 0x1142, 1);
    steam.level = 72;
    SimSteamController idleSlot(bus, 0x1142, 2, true);
    // An Ultimate 2 charging on its cable, its dongle still plugged in.
    lastUltimate2Level = 66;
    SimEightBitDoVendor cable(bus, 0x6012);
    cable.behind = SimEightBitDoVendor::Behind::CableNoLevel;
    cable.runningAs = 0x6012;
    SimEightBitDoVendor dongle(bus, 0x6013);
    dongle.behind = SimEightBitDoVendor::Behind::ControllerOff;

    const std::vector<DeviceReading> readings = scanAllDevices();
    struct Want {
        const wchar_t* prefix;
        const wchar_t* name;
        int percent;
        bool charging;
        const wchar_t* connection;
    } wants[] = {
        {L"ps:0CE6:", L"DualSense", 75, false, L"USB cable"},
        {L"ps:05C4:", L"DualShock 4", 45, false, L"Bluetooth"},
        {L"switchpro:", L"Pro Controller", 75, true, L"Switch mode"},
        {L"steam:1142:", L"Steam Controller", 72, false, L"Wireless adapter"},
        {L"8bitdo:ultimate2", L"8BitDo Ultimate 2", 66, true, L"USB cable"},
    };
    ASSERT_EQ(readings.size(), std::size(wants));
    for (const auto& w : wants) {
        SCOPED_TRACE(testing::Message() << std::string(w.prefix, w.prefix + wcslen(w.prefix)));
        const auto r = std::find_if(readings.begin(), readings.end(),
                                    [&](const DeviceReading& x) { return x.key.starts_with(w.prefix); });
        ASSERT_NE(r, readings.end());
        EXPECT_EQ(r->name, w.name);
        EXPECT_EQ(r->kind, DeviceKind::Controller);
        EXPECT_EQ(r->percent, w.percent);
        EXPECT_EQ(r->charging, w.charging);
        EXPECT_EQ(r->connection, w.connection);
        EXPECT_TRUE(r->connected);
        EXPECT_FALSE(r->asleep);
    }
    resetEightBitDoState();
}

// The newer Steam adapter's controller streams state frames at once but its
// battery frame only as the 5 s listen ends: the adapter's window holds the
// read that shows the controller and the one that brings the battery.
TEST(GameControllersChain, SteamBatteryFrameAtTheEndOfTheListen) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    const uint64_t start = bus.now();
    SimSteamController late(bus, 0x1304, 1, false, 0, {.batteryFirstMs = 4995});
    late.level = 64;

    const std::vector<DeviceReading> readings = scanAllDevices();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_TRUE(readings[0].key.starts_with(L"steam:1304:"));
    EXPECT_EQ(readings[0].percent, 64);
    // The listen began with the scan, so the frame came at its end.
    const auto& asked = late.collection.requests;
    const auto listen = std::find_if(asked.begin(), asked.end(), [](const SimRequest& q) {
        return q.kind == SimRequest::Open && (q.access & GENERIC_WRITE);
    });
    ASSERT_NE(listen, asked.end());
    EXPECT_EQ(listen->time, start);
    EXPECT_GE(bus.now() - start, 4995u);
}

// An adapter's slots are listened to one after another, each for its own
// 5 s: behind three empty slots, the last slot's controller sends its battery
// frame during the last read of its own window, and is read.
TEST(GameControllersChain, SteamLastSlotBatteryFrameAtItsLastRead) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    const uint64_t start = bus.now();
    SimSteamController empty1(bus, 0x1142, 1, true);
    SimSteamController empty2(bus, 0x1142, 2, true);
    SimSteamController empty3(bus, 0x1142, 3, true);
    constexpr uint64_t kFrameAt = 3 * 5000 + 4990;
    SimSteamController last(bus, 0x1142, 4, false, 0, {.batteryFirstMs = kFrameAt});
    last.level = 37;

    const std::vector<DeviceReading> readings = scanAllDevices();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_TRUE(readings[0].key.starts_with(L"steam:1142:"));
    EXPECT_EQ(readings[0].percent, 37);
    // The last slot's window opened after the three others had run out, and
    // the frame came within its last 100 ms read.
    const auto& asked = last.collection.requests;
    const auto listen = std::find_if(asked.begin(), asked.end(), [](const SimRequest& q) {
        return q.kind == SimRequest::Open && (q.access & GENERIC_WRITE);
    });
    ASSERT_NE(listen, asked.end());
    EXPECT_GE(listen->time, start + 3 * 5000);
    EXPECT_GT(start + kFrameAt, listen->time + 5000 - 100);
    EXPECT_LT(start + kFrameAt, listen->time + 5000);
}

}  // namespace
