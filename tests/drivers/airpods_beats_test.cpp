// AirPods and Beats: candidates from simulated BTHENUM nodes, the simulated
// advertisement watcher's life across scans, and the readings made from the
// cache.
#include "devices/scan_context.h"
#include "drivers/airpods_beats.h"
#include "tests/sim/advertisement_watcher.h"
#include "tests/sim/bluetooth_nodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <deque>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Status = SimAdvertisementWatcher::Status;

// What the handler would have stored from one broadcast heard just now.
void heard(uint64_t address, uint16_t model, uint64_t now, uint8_t levels = 0x86, uint8_t flags = 0x04) {
    // Builds a proximity record, decodes it as the broadcast handler would, and stores it under
    // address with -50 and time now; levels and flags default to a two-bud reading. A failed
    // ASSERT here returns from heard only, not from the calling test.
    AppleAdvertisement a;
    const Bytes record = simProximityRecord(model, 0x00, levels, flags);
    ASSERT_TRUE(decodeAppleManufacturerData(record.data(), record.size(), a));
    storeAppleAdvertisement(address, a, -50, now);
}

// bus is declared before watcher, so it is built first and destroyed last. The watcher and the
// advertisement cache are process-wide, so SetUp and TearDown reset both to keep each test from
// seeing another's state.
class AirPods : public ::testing::Test {
protected:
    SimBus bus;
    SimAdvertisementWatcher watcher{bus};

    void SetUp() override {
        resetAirPodsWatcher();
        resetAppleAdvertisements();
    }
    void TearDown() override {
        resetAirPodsWatcher();
        resetAppleAdvertisements();
    }

    // Scans once; how much virtual time it took.
    uint64_t scan(std::vector<DeviceReading>& readings) {
        ScanContext ctx;
        // The scan's length is measured on the bus's virtual clock, which moves only when the scan
        // waits.
        const uint64_t t0 = bus.now();
        ctx.scanAirPodsBeats();
        readings = ctx.readings;
        return bus.now() - t0;
    }
    std::vector<std::wstring> keys() {
        std::vector<DeviceReading> readings;
        scan(readings);
        std::vector<std::wstring> out;
        for (const auto& r : readings) out.push_back(r.key);
        return out;
    }
    // A paired device: the Apple ids on a profile node, the name and the
    // connection on the device node.
    SimBluetoothDevice& pair(const std::wstring& name, uint64_t address, bool connected, const wchar_t* vendorIds) {
        // devices_ is a deque, so the reference returned here stays valid when later pairs are
        // added.
        devices_.emplace_back(bus, name, address);
        SimBluetoothDevice& d = devices_.back();
        d.withConnected(connected);
        // A null vendorIds gives the device no Apple ids, only its audio sink profile, so it can
        // match by name alone.
        if (vendorIds) d.addVendorProfile(kSimHandsFree, L" Hands-Free", vendorIds);
        d.addProfile(kSimAudioSink, L" Stereo");
        return d;
    }

private:
    std::deque<SimBluetoothDevice> devices_;
};

TEST_F(AirPods, PairedAirPodsProReadFromTheirBudsBroadcasts) {
    pair(L"Ann's AirPods Pro", 0xA1B2C3D4E5F6, true, L"_VID&0001004c_PID&2014");
    SimAirPods pods(watcher, 0x2014);
    pods.levels = {.left = 8, .right = 6, .caseLevel = 4, .leftCharging = true};
    pods.broadcast(300, 1000, 10);

    std::vector<DeviceReading> readings;
    // Fifteen empty passes take 3000, so a pass is 200; the scan stops after the second pass, at
    // 400, once the first broadcast is heard.
    EXPECT_EQ(scan(readings), 400u);  // waited two passes, until the first broadcast
    ASSERT_EQ(readings.size(), 1u);
    const DeviceReading& r = readings[0];
    EXPECT_EQ(r.key, L"airpods:2014:Ann's AirPods Pro");
    EXPECT_EQ(r.name, L"Ann's AirPods Pro");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    // Levels 8, 6 and 4 read as 80%, 60% and 40%. The left bud is charging, so the percent is the
    // idle right bud's 60 and charging is false.
    EXPECT_EQ(r.percent, 60);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.connection, L"Bluetooth \u00B7 L 80%\u26A1  R 60%  case 40%");
    // A connected device gets a grace of 300 seconds; the unconnected reads in the reading table
    // get 0.
    EXPECT_EQ(r.graceSeconds, 300);
    EXPECT_EQ(r.vid, 0);

    // The watcher runs on: later scans neither create it again nor wait.
    EXPECT_EQ(scan(readings), 0u);
    EXPECT_EQ(readings.size(), 1u);
    EXPECT_EQ(watcher.activations, 1);
    EXPECT_EQ(watcher.registrations, 1);
    EXPECT_EQ(watcher.starts, 1);
}

// Each case gets its own bus and watcher. Two broadcasts are cached first: a single-battery 0x200A
// at address 1 and a two-bud 0x2014 at address 2. A device found only by its name has pid 0000 in
// its key and takes any model. A name alone needs a connection, but a known Apple model id does
// not. The watcher is activated exactly when some candidate is found.
TEST(AirPodsCandidates, AppleModelsOrConnectedDevicesNamedLikeThem) {
    struct Case {
        const char* what;
        const wchar_t* name;
        bool connected;
        const wchar_t* vendorIds;
        std::vector<std::wstring> keys;
    } cases[] = {
        {"Beats by name", L"My Beats Solo", true, nullptr, {L"airpods:0000:My Beats Solo"}},
        {"AirPods by name, any case", L"Bob's airpods", true, nullptr, {L"airpods:0000:Bob's airpods"}},
        {"named, not connected", L"My Beats Solo", false, nullptr, {}},
        {"Apple id of another family", L"Magic Keyboard", true, L"_VID&0001004C_PID&0220", {}},
        {"Apple model, not connected", L"AirPods Max", false, L"_VID&0001004C_PID&200A",
         {L"airpods:200A:AirPods Max"}},
        {"another maker named Buds", L"Galaxy Buds2", true, L"_VID&00010075_PID&A013", {}},
        {"Apple id, no name", L"", true, L"_VID&0001004C_PID&2014", {L"airpods:2014:AirPods"}},
    };
    for (const Case& c : cases) {
        SimBus caseBus;
        SimAdvertisementWatcher caseWatcher(caseBus);
        resetAirPodsWatcher();
        SimBluetoothDevice d(caseBus, c.name, 0xC0FFEE000001, false);
        d.withConnected(c.connected);
        if (c.vendorIds) d.addVendorProfile(kSimHandsFree, L" Hands-Free", c.vendorIds);
        resetAppleAdvertisements();
        heard(1, 0x200A, caseBus.now(), 0x70, 0x00);  // a single battery; pid 0 takes any model
        heard(2, 0x2014, caseBus.now());
        ScanContext ctx;
        ctx.scanAirPodsBeats();
        std::vector<std::wstring> got;
        for (const auto& r : ctx.readings) got.push_back(r.key);
        EXPECT_EQ(got, c.keys) << c.what;
        EXPECT_EQ(caseWatcher.activations, c.keys.empty() ? 0 : 1) << c.what;
        resetAirPodsWatcher();
        resetAppleAdvertisements();
    }
}

// Addresses 1 and FFFFFFFFFFF0 fix the order. Once the connected AirPods Pro has been reported as
// model 2014, the disconnected twin with the same model is dropped rather than given a second key.
TEST_F(AirPods, ADisconnectedTwinOfAReportedModelIsSkipped) {
    // The disconnected pair sorts first by container, the connected one is read first.
    pair(L"Old AirPods Pro", 0x000000000001, false, L"_VID&0001004C_PID&2014");
    pair(L"AirPods Pro", 0xFFFFFFFFFFF0, true, L"_VID&0001004C_PID&2014");
    heard(1, 0x2014, bus.now());
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"airpods:2014:AirPods Pro"});
}

TEST_F(AirPods, NodesWithoutAContainerAreLeftOut) {
    SimBluetoothDevice& d = pair(L"AirPods Pro", 0xA1B2C3D4E5F6, true, nullptr);
    // The Apple ids on a node Windows gives no container: they join nothing.
    bus.addNode(L"BTHENUM\\{0000111E-0000-1000-8000-00805F9B34FB}_VID&0001004C_PID&2014\\7&1&0&A1B2C3D4E5F6_C00000001");
    (void)d;
    heard(1, 0x2014, bus.now());
    // Named like AirPods and connected: still found by its name.
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"airpods:0000:AirPods Pro"});
}

// Without a candidate the scan neither creates the watcher nor waits, so no virtual time passes.
TEST_F(AirPods, NoCandidateCreatesNoWatcher) {
    pair(L"WH-1000XM4", 0x38184C0A1B2C, true, nullptr);
    std::vector<DeviceReading> readings;
    EXPECT_EQ(scan(readings), 0u);
    EXPECT_TRUE(readings.empty());
    EXPECT_EQ(watcher.activations, 0);
}

TEST_F(AirPods, WatcherIsStartedAgainWhenItIsNotRunning) {
    pair(L"AirPods Pro", 0xA1B2C3D4E5F6, true, L"_VID&0001004C_PID&2014");
    std::vector<DeviceReading> readings;
    EXPECT_EQ(scan(readings), 3000u);  // fifteen passes, nothing heard
    EXPECT_EQ(watcher.starts, 1);

    // Started and Stopping leave the watcher alone, and the scan returns at once. Stopped, Aborted
    // and Created start it again and wait the full fifteen passes. Every restart reuses the one
    // activated object, so activations stays 1.
    struct Case {
        Status status;
        bool startsAgain;
    } cases[] = {
        {Status::Started, false}, {Status::Stopping, false}, {Status::Stopped, true},
        {Status::Aborted, true},  {Status::Created, true},  // its first start failed
    };
    for (const Case& c : cases) {
        watcher.setStatus(c.status);
        const int starts = watcher.starts;
        EXPECT_EQ(scan(readings), c.startsAgain ? 3000u : 0u) << int(c.status);
        EXPECT_EQ(watcher.starts - starts, c.startsAgain ? 1 : 0) << int(c.status);
    }
    EXPECT_EQ(watcher.activations, 1);
}

// The first start fails, so the watcher stays Created and the scan does not wait. The next scan
// starts it and hears the broadcast in its first pass, 200. Both buds are at 9, giving 90.
TEST_F(AirPods, AFailedStartIsRetriedAtTheNextScan) {
    pair(L"AirPods Pro", 0xA1B2C3D4E5F6, true, L"_VID&0001004C_PID&2014");
    SimAirPods pods(watcher, 0x2014);
    pods.levels = {.left = 9, .right = 9, .caseLevel = 15};
    watcher.startFailures = 1;
    std::vector<DeviceReading> readings;
    EXPECT_EQ(scan(readings), 0u);  // no wait for a watcher that did not start
    EXPECT_EQ(watcher.status(), Status::Created);
    pods.broadcast(100, 1000, 5);
    EXPECT_EQ(scan(readings), 200u);
    EXPECT_EQ(watcher.status(), Status::Started);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].percent, 90);
}

// A failed handler registration releases the watcher before it is started, leaving no live
// objects. The next scan activates a second one and keeps its handler.
TEST_F(AirPods, FailedRegistrationReleasesTheWatcherAndTriesAgain) {
    pair(L"AirPods Pro", 0xA1B2C3D4E5F6, true, L"_VID&0001004C_PID&2014");
    watcher.addReceivedFails = true;
    std::vector<DeviceReading> readings;
    EXPECT_EQ(scan(readings), 0u);
    EXPECT_EQ(SimAdvertisementWatcher::liveObjects(), 0);
    EXPECT_EQ(watcher.starts, 0);
    watcher.addReceivedFails = false;
    scan(readings);
    EXPECT_EQ(watcher.activations, 2);
    EXPECT_TRUE(watcher.hasHandler());
}

// Without the class nothing is activated. The scan reads only the cache, which is empty here, so
// it finds nothing and takes no time.
TEST_F(AirPods, WithoutTheWatcherClassTheCacheIsReadWithoutWaiting) {
    pair(L"AirPods Pro", 0xA1B2C3D4E5F6, true, L"_VID&0001004C_PID&2014");
    watcher.classRegistered = false;
    std::vector<DeviceReading> readings;
    EXPECT_EQ(scan(readings), 0u);
    EXPECT_TRUE(readings.empty());
    EXPECT_EQ(watcher.activations, 0);
}

// The percent comes from the lowest idle bud; if both buds charge, from the lowest charging bud;
// with no bud level, from the case. charging follows the one chosen. A level of -1 prints "?", a
// charging part gets the lightning mark, and a single battery shows only "Bluetooth".
TEST(AirPodsReading, PercentIsTheLowestIdleBudThenTheLowestChargingOneThenTheCase) {
    struct Case {
        AppleAdvertisement adv;
        int32_t percent;
        bool charging;
        const wchar_t* connection;
    } cases[] = {
        {{.left = 80, .right = 60, .caseLevel = 40, .leftCharging = true}, 60, false,
         L"Bluetooth \u00B7 L 80%\u26A1  R 60%  case 40%"},
        {{.left = 90, .right = 70, .caseLevel = -1, .leftCharging = true, .rightCharging = true}, 70, true,
         L"Bluetooth \u00B7 L 90%\u26A1  R 70%\u26A1  case ?"},
        {{.left = -1, .right = -1, .caseLevel = 30, .caseCharging = true}, 30, true,
         L"Bluetooth \u00B7 L ?  R ?  case 30%\u26A1"},
        {{.left = 20, .right = 50, .caseLevel = 100, .rightCharging = true}, 20, false,
         L"Bluetooth \u00B7 L 20%  R 50%\u26A1  case 100%"},
        {{.singleBattery = true, .left = 50}, 50, false, L"Bluetooth"},
        {{.singleBattery = true, .left = 0, .leftCharging = true}, 0, true, L"Bluetooth"},
    };
    for (const Case& c : cases) {
        // connected is false, so every reading here has a grace of 0.
        const DeviceReading r = airPodsReading({.name = L"Pods", .pid = 0x2014, .connected = false}, c.adv);
        EXPECT_EQ(r.percent, c.percent) << std::string(r.connection.begin(), r.connection.end());
        EXPECT_EQ(r.charging, c.charging) << c.percent;
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.graceSeconds, 0);
    }
}

// The real platform: Wine lists no Bluetooth node, so the scan ends at once.
TEST(AirPodsOnThisMachine, NoCandidateNoWatcherNoWait) {
    // Without a SimBus the clock is real, so steady_clock measures the two scans against a one
    // second bound.
    resetAirPodsWatcher();
    ScanContext ctx;
    const auto start = std::chrono::steady_clock::now();
    ctx.scanAirPodsBeats();
    ctx.scanGalaxyBuds();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(ctx.readings.empty());
}

}  // namespace
