// The whole chain over a desk of headsets, a ROG Omni receiver with a mouse
// whose own dongle is plugged in too, and a Logitech receiver: one reading
// per device, and the HID++ driver leaves the G435 dongle and the
// A50 X base station alone although they share its vendor id.
#include "drivers/astro_headsets.h"
#include "drivers/jabra_link.h"
#include "drivers/rog_devices.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/astro_base_station.h"
#include "tests/sim/bytes.h"
#include "tests/sim/g435_dongle.h"
#include "tests/sim/hidpp_responder.h"
#include "tests/sim/jabra_link.h"
#include "tests/sim/jbl_headset.h"
#include "tests/sim/rog_responder.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

namespace {

TEST(HeadsetsChain, OneReadingPerDeviceOnAHeadsetDesk) {
    resetAstroState();
    resetRogState();
    resetJabraState();
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    SimG435Dongle g435(bus);
    g435.headsetOn = false;
    SimA50xBaseStation a50x(bus, 0x0B0B);
    a50x.level = 64;
    a50x.charging = false;
    SimAstroBaseStation gen4(bus, 0x002C);
    gen4.status = 0x02;
    gen4.level = 0x46;
    SimJblQuantum jbl(bus, 0x2126);
    jbl.value = 0x5A;
    SimRogOmniReceiver omni(bus);
    omni.paired = {0x1A94};
    omni.mouse->level = 45;
    omni.mouse->charging = true;
    SimRogEndpoint harpeDongle(bus, 0x0B05, 0x1A92, 0, 0, 0, true, 5);
    SimJabraLink jabra(bus, 0x2E56);
    jabra.level = 30;
    jabra.flags = 0;
    SimHidppReceiver lightspeed(bus, 0xC539);
    lightspeed.pair(1).withName("G502 X", 3).withBattery(0x1004, hex("5A 00 00")).withUnitId(hex("00 00 00 01"));
    const std::vector<DeviceReading> readings = scanAllDevices();

    struct Want {
        std::wstring key;
        const wchar_t* name;
        int percent;
        bool charging, connected;
    } wants[] = {
        {L"jabra:2E56", L"Evolve2 65", 30, false, true},
        {L"jbl:2126", L"JBL Quantum 650 Wireless", 90, false, true},
        {L"rog:1A94:ms", L"ROG Harpe Ace Aim Lab Edition", 45, true, true},
        {L"g435:0ADF", L"Logitech G435", -1, false, false},
        {L"astro:" + a50x.collection.path, L"ASTRO A50 X", 64, false, true},
        {L"astro:002C", L"ASTRO A50 Gen 4", 70, false, true},
        {L"logi:unit:00000001", L"Logitech G502 X", 90, false, true},
    };
    ASSERT_EQ(readings.size(), std::size(wants));
    for (const auto& w : wants) {
        SCOPED_TRACE(testing::Message() << std::string(w.key.begin(), w.key.end()));
        auto r = std::find_if(readings.begin(), readings.end(), [&](const DeviceReading& x) { return x.key == w.key; });
        ASSERT_NE(r, readings.end());
        EXPECT_EQ(r->name, w.name);
        EXPECT_EQ(r->percent, w.percent);
        EXPECT_EQ(r->charging, w.charging);
        EXPECT_EQ(r->connected, w.connected);
    }
    // Nothing but the G435 driver wrote to the dongle, nothing but the ASTRO
    // driver to the base station.
    EXPECT_EQ(g435.collection.count(SimRequest::Write), 8);
    EXPECT_EQ(g435.rejected, 0);
    EXPECT_EQ(a50x.collection.count(SimRequest::Write), 1);
    resetAstroState();
    resetRogState();
    resetJabraState();
}

}  // namespace
