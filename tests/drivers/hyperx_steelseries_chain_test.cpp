// HyperX and SteelSeries gear on one desk, through the whole driver chain:
// one reading per device, and the pairs claimed that the readings stand for.
#include "devices/scan_context.h"
#include "drivers/driver_chain.h"
#include "drivers/hyperx.h"
#include "tests/drivers/driver_scan.h"
#include "tests/drivers/expected_readings.h"
#include "tests/sim/hyperx_responder.h"
#include "tests/sim/scratch.h"
#include "tests/sim/steelseries_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace {

using Model = SimSteelSeriesDevice::Model;

// Seven devices give five readings and six claimed pairs. The Rival under 172B and 1726 gives one
// reading, the cable one, yet both of its pairs are claimed. The Nova Elite base, with its battery
// off, gives no reading, and 1038:2244 is checked to stay unclaimed. Each HyperX device other than
// the Stinger is built from its product id alone and reads under vendor 03F0. The Stinger answers
// busy twice and is still read.
TEST(HyperXSteelSeriesChain, OneReadingPerDeviceAndTheOffNovaEliteLeftUnclaimed) {
    resetHyperXDriverState();
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    SimHyperXCloudIII cloudIII(bus, 0x05B7);
    cloudIII.battery = {true, 72, true, 3950};
    SimHyperXStinger stinger(bus, 0x0951, 0x1713);
    stinger.battery.millivolts = 4000;
    stinger.busyReplies = 2;
    SimHyperXShort haste(bus, 0x0F98, SimHyperXShort::Model::Haste2);
    haste.battery = {true, 58, false, 3850};
    SimSteelSeriesDevice nova7(bus, 0x2202, Model::Nova7);
    nova7.fourSteps = true;
    nova7.battery = {true, 50, true};
    SimSteelSeriesDevice rivalCable(bus, 0x172B, Model::Rival);
    rivalCable.battery = {true, 90, true};
    SimSteelSeriesDevice rivalReceiver(bus, 0x1726, Model::Rival);
    rivalReceiver.battery = {true, 85, false};
    SimNovaEliteBase novaElite(bus);
    novaElite.battery.on = false;

    // Runs every driver of the chain over the bus and returns the readings together with the pairs
    // they claimed.
    const ScanContext ctx = scanWholeChain();

    const ExpectedReading wants[] = {
        {L"hyperx:05B7", L"HyperX Cloud III Wireless", DeviceKind::Headset, L"2.4 GHz receiver", 72, true, 0x03F0},
        {L"hyperx:0F98", L"HyperX Pulsefire Haste 2 Wireless", DeviceKind::Mouse, L"2.4 GHz receiver", 58, false,
         0x03F0},
        {L"hyperx:1713", L"HyperX Cloud Stinger Core Wireless", DeviceKind::Headset, L"2.4 GHz receiver", 85, false,
         0x0951},
        {L"steelseries:172B", L"SteelSeries Rival 650 Wireless", DeviceKind::Mouse, L"USB cable", 90, true, 0x1038},
        {L"steelseries:2202", L"SteelSeries Arctis Nova 7", DeviceKind::Headset, L"2.4 GHz receiver", 50, true, 0x1038},
    };
    ASSERT_EQ(ctx.readings.size(), std::size(wants));
    expectReadings(ctx, wants);
    for (const DeviceReading& r : ctx.readings) EXPECT_TRUE(r.connected);
    const std::set<VidPid> claimed = {{0x03F0, 0x05B7}, {0x03F0, 0x0F98}, {0x0951, 0x1713},
                                      {0x1038, 0x1726}, {0x1038, 0x172B}, {0x1038, 0x2202}};
    // Compared as a whole set, so an extra claim fails as surely as a missing one.
    EXPECT_EQ(ctx.claimed, claimed);
    EXPECT_FALSE(ctx.isClaimed(0x1038, 0x2244));
    // Resets again so the driver state left by this scan does not reach later tests.
    resetHyperXDriverState();
}

}  // namespace
