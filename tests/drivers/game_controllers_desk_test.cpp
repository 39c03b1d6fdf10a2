// A desk of controllers through the whole chain: one reading per controller,
// and the generic HID driver kept off their pairs by the claims.
#include "drivers/eightbitdo_controllers.h"
#include "drivers/scan_dispatcher.h"
#include "drivers/toolkit.h"
#include "tests/sim/controller_streams.h"
#include "tests/sim/eightbitdo_responder.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>
#include <vector>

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

// Each Steam collection is listened to for its own 5 s, one after another.
// A controller whose battery frame comes during the last read of its window
// is read: the newer adapter's, whose state frames come at once, and the
// last slot's of an adapter behind three empty slots.
TEST(GameControllersChain, SteamBatteryFrameAtTheLastReadOfItsWindow) {
    struct Case {
        uint16_t pid;
        int emptySlots;
        uint64_t frameAtMs;  // from the scan's start
        uint8_t level;
    } cases[] = {
        {0x1304, 0, 4995, 64},
        {0x1142, 3, 3 * 5000 + 4990, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid);
        SimBus bus;
        ScratchRegistry registry;
        ScratchFolder folder;
        bus.addWineVirtualDevices();
        const uint64_t start = bus.now();
        std::vector<std::unique_ptr<SimSteamController>> empty;
        for (int slot = 1; slot <= c.emptySlots; ++slot)
            empty.push_back(std::make_unique<SimSteamController>(bus, c.pid, slot, true));
        SimSteamController live(bus, c.pid, c.emptySlots + 1, false, 0, {.batteryFirstMs = c.frameAtMs});
        live.level = c.level;

        const std::vector<DeviceReading> readings = scanAllDevices();
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].key.substr(0, 11), L"steam:" + formatHex4(c.pid) + L":");
        EXPECT_EQ(readings[0].percent, c.level);
        // The live slot's window opened once the empty ones had run out, and
        // the frame came within its last 100 ms read.
        const std::optional<uint64_t> listen = live.firstReadOpen();
        ASSERT_TRUE(listen.has_value());
        EXPECT_GE(*listen, start + c.emptySlots * 5000u);
        EXPECT_GT(start + c.frameAtMs, *listen + 5000 - 100);
        EXPECT_LT(start + c.frameAtMs, *listen + 5000);
    }
}

}  // namespace
