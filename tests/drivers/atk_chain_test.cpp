// The whole chain over a desk of ATK devices: an N9 Pro receiver on its
// serial port beside its own HID collections, an NK mouse receiver, and a
// V75X keyboard on cable and dongle. One reading per device, and steps 5, 6
// and 8 claim their pairs before the 17-byte command mice of step 9 could ask.
#include "drivers/atk_hid_devices.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/atk_hid_responders.h"
#include "tests/sim/atk_serial_receiver.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(AtkChain, OneReadingPerDeviceAndTheirPairsClaimedEarly) {
    resetAtkV75xState();
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    // The N9 Pro receiver: its serial port, and the HID collections of the same pair.
    SimAtkSerialReceiver n9(bus, 0x11CB, L"COM6");
    n9.battery = 0x80 | 70;
    bus.add(simHidPath(0x373B, 0x11CB, 0), 0x373B, 0x11CB, 0x01, 0x02, 8, 0, 0);
    auto& n9Vendor = bus.add(simHidPath(0x373B, 0x11CB, 1), 0x373B, 0x11CB, 0xFF02, 0x02, 17, 17, 0);

    SimAtkNkMouse nk(bus);
    nk.level = 45;

    SimAtkV75x cable(bus, 0x5055, L"ATK V75X");
    SimAtkV75x dongle(bus, 0x5088, L"ATK V75X 2.4G Dongle");
    cable.level = 66;

    const std::vector<DeviceReading> readings = scanAllDevices();
    std::vector<std::wstring> keys;
    for (const DeviceReading& r : readings) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"atk-serial:11CB", L"atk_keyboard:5088", L"atknk:1216"}));
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[0].percent, 70);
    EXPECT_TRUE(readings[0].charging);
    EXPECT_EQ(readings[1].percent, 66);
    EXPECT_EQ(readings[1].connection, L"USB cable");
    EXPECT_EQ(readings[2].percent, 45);

    // Nothing but the NK exchange reached the NK collection, nothing at all the
    // N9's own HID collection, and the dongle was never asked.
    for (const Bytes& sent : nk.collection.sent(SimRequest::Write)) {
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0], 0x08);
        EXPECT_EQ(sent[2], 0x72);
    }
    EXPECT_EQ(nk.collection.count(SimRequest::Write), 2);
    EXPECT_EQ(n9Vendor.count(SimRequest::Write) + n9Vendor.count(SimRequest::SetFeature) +
                  n9Vendor.count(SimRequest::SetOutputReport),
              0);
    EXPECT_TRUE(dongle.sequences.empty());
    EXPECT_EQ(n9.commands, (std::vector<uint8_t>{0x04, 0x03}));
    resetAtkV75xState();
}

}  // namespace
