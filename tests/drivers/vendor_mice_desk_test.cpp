// The whole chain over a desk of MCHOSE, Rapoo, RK and ZOWIE mice: MCHOSE
// pids of vendor 3837 each read by their own step, cable and receiver pairs
// giving one reading each.
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/driver_state_guards.h"
#include "tests/sim/mchose_responder.h"
#include "tests/sim/rapoo_mouse.h"
#include "tests/sim/rk_mouse.h"
#include "tests/sim/scratch.h"
#include "tests/sim/zowie_responder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using K = SimRequest::Kind;

// Each buffer must be at least as long as the prefix and begin with it; an empty list counts as
// true.
bool allStartWith(const std::vector<Bytes>& sent, std::initializer_list<uint8_t> prefix) {
    for (const Bytes& b : sent)
        if (b.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), b.begin())) return false;
    return true;
}

TEST(VendorMiceDesk, OneReadingPerMouseEachPidByItsOwnStep) {
    SimBus bus;
    // The guards and scratch objects are declared before the scan, so they live through all of it
    // and are torn down at the end of the test.
    KeptHandlesGuard kept;
    ZowieStateGuard trends;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    SimMchoseStatusReceiver m5253(bus, 0x5253, 0x1001);
    m5253.mouse.level = 55;
    SimMchoseStatusReceiver m100A(bus, 0x3837, 0x100A);
    m100A.vendorWord = 0x41E4;
    m100A.mouse.level = 20;
    SimMchoseG3v2 g3Cable(bus, 0x418C);
    g3Cable.mouse.level = 64;
    g3Cable.mouse.charging = true;
    SimMchoseG3v2 g3Receiver(bus, 0x4245);
    SimMchose4d m4d(bus, 0x102C);
    m4d.mouse.level = 30;
    SimMchoseV9Pro2 v9(bus);
    v9.mouse.level = 45;

    SimRapooMouse rapooReceiver(bus, 0x1410);
    // The receiver and the cable form one Rapoo pair. The pair's reading is expected to carry the
    // cable's 81 and charging, not the receiver's 80.
    rapooReceiver.sendEvery(80, SimRapooMouse::kOnBattery, 500, 1000);
    SimRapooMouse rapooCable(bus, 0x4610);
    rapooCable.connectionCode = 2;
    rapooCable.sendEvery(81, SimRapooMouse::kCharging, 700, 1000);

    SimRkMouse rk(bus, 0x00A6);
    rk.level = 66;
    SimZowieEcCw ecCw(bus, 0x8006);
    ecCw.level = 77;
    SimZowieU2 u2(bus, 0x8008);
    u2.millivolts = 3890;

    // The desk has eleven simulated mice. The G3 V2 and Rapoo cable and receiver pairs each
    // collapse to one reading, so nine readings are expected.
    const std::vector<DeviceReading> readings = scanAllDevices();
    std::map<std::wstring, const DeviceReading*> byKey;
    for (const auto& r : readings) byKey[r.key] = &r;
    // No two readings share a key.
    EXPECT_EQ(byKey.size(), readings.size());
    const std::map<std::wstring, std::pair<int32_t, uint16_t>> expected = {
        {L"mchose:1001", {55, 0x5253}},      {L"mchose:100A", {20, 0x3837}}, {L"mchose:g3v2", {64, 0x3837}},
        {L"mchose:3837:102C", {30, 0x3837}}, {L"mchose:v9pro2", {45, 0x3837}}, {L"rapoo:4610", {81, 0x24AE}},
        {L"rk:2E3C:00A6", {66, 0x2E3C}},     {L"zowie:8006", {77, 0x04A5}},  {L"zowie:8008", {50, 0x04A5}},
    };
    // Equal counts mean no reading appears beyond the expected keys.
    ASSERT_EQ(byKey.size(), expected.size());
    for (const auto& [key, want] : expected) {
        // Keys are narrowed character by character for the trace message.
        SCOPED_TRACE(testing::Message() << std::string(key.begin(), key.end()));
        // This check has to come first, because byKey[key] would otherwise insert a null pointer
        // and then dereference it.
        ASSERT_TRUE(byKey.count(key));
        EXPECT_EQ(byKey[key]->percent, want.first);
        EXPECT_EQ(byKey[key]->vid, want.second);
    }
    EXPECT_EQ(byKey[L"mchose:g3v2"]->connection, L"USB cable");
    EXPECT_EQ(byKey[L"rapoo:4610"]->connection, L"USB cable");
    EXPECT_TRUE(byKey[L"rapoo:4610"]->charging);

    // Each receiver was asked only in its own protocol.
    for (const SimCollection* c : {&g3Cable.collection, &g3Receiver.collection, &m4d.collection, &v9.collection})
        EXPECT_EQ(c->count(K::SetFeature), 0);
    // The 0x100A receiver with its vendor word is read without any writes, as is the G3 V2
    // receiver.
    EXPECT_EQ(m100A.collection.count(K::Write), 0);
    EXPECT_EQ(g3Receiver.collection.count(K::Write), 0);
    EXPECT_TRUE(allStartWith(g3Cable.collection.sent(K::Write), {0x00, 0x55, 0x30, 0xA5}));
    EXPECT_TRUE(allStartWith(m4d.collection.sent(K::Write), {0x4D, 0x01, 0x01}));
    EXPECT_TRUE(allStartWith(v9.collection.sent(K::Write), {0x55, 0xAA}));
    // Rapoo mice are only listened to.
    EXPECT_EQ(rapooReceiver.collection.count(K::Write) + rapooCable.collection.count(K::Write), 0);
}

}  // namespace
