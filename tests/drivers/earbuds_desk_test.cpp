// A desk with earbuds through the whole chain: AirPods Pro heard in their
// broadcasts, Galaxy Buds over RFCOMM, and a headset whose level only
// Windows keeps. Windows keeps a level for the earbuds too, under the same
// names, so the Bluetooth battery driver must stand back for them.
#include "drivers/airpods_beats.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/advertisement_watcher.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/bytes.h"
#include "tests/sim/rfcomm_peers.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr GUID kBudsService = {0x2E73A4AD, 0x332D, 0x41FC, {0x90, 0xE2, 0x16, 0xBE, 0xF0, 0x65, 0x23, 0xF2}};
constexpr GUID kSerialPort = {0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
constexpr GUID kFirstGeneration = {0x00001102, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFD}};

// A desk of its own for one test: a fresh bus with Wine's devices, scratch
// settings and folders, and the AirPods watcher, its cache reset around it.
struct AppleDesk {
    AppleDesk() {
        resetAirPodsWatcher();
        resetAppleAdvertisements();
        bus.addWineVirtualDevices();
    }
    ~AppleDesk() {
        resetAirPodsWatcher();
        resetAppleAdvertisements();
    }
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    SimAdvertisementWatcher watcher{bus};
};

TEST(EarbudsChain, OneReadingPerDevice) {
    AppleDesk desk;
    SimBus& bus = desk.bus;
    SimAdvertisementWatcher& watcher = desk.watcher;
    SimRfcommPeers peers(bus);

    SimBluetoothDevice pods(bus, L"Ann's AirPods Pro", 0x60F81DAA0001);
    pods.withClassOfDevice(0x240418).withConnected(true);
    pods.addVendorProfile(kSimHandsFree, L" Hands-Free", L"_VID&0001004C_PID&2014");
    pods.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(70);
    SimAirPods broadcasts(watcher, 0x2014);
    broadcasts.levels = {.left = 8, .right = 6, .caseLevel = 4, .leftCharging = true};
    broadcasts.broadcast(150, 1000, 20);

    SimBluetoothDevice buds(bus, L"Galaxy Buds2 Pro", 0xB4C2E0A1B2C3);
    buds.withClassOfDevice(0x240404).withConnected(true);
    buds.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(40);
    peers.add(0xB4C2E0A1B2C3, kSerialPort).talks({{80, hex("FD 08 00 61 00 00 50 3C 00 8E 04 DD")}});

    SimBluetoothDevice headset(bus, L"WH-1000XM4", 0x38184C0A1B2C);
    headset.withClassOfDevice(0x240404).withConnected(true);
    headset.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(80);

    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        const std::vector<DeviceReading> readings = scanAllDevices();
        struct Want {
            std::wstring key;
            const wchar_t* name;
            int percent;
        } wants[] = {
            {L"airpods:2014:Ann's AirPods Pro", L"Ann's AirPods Pro", 60},
            {L"galaxybuds:B4C2E0A1B2C3", L"Galaxy Buds2 Pro", 60},
            {L"bt:" + headset.containerText(), L"WH-1000XM4", 80},
        };
        ASSERT_EQ(readings.size(), std::size(wants));
        for (size_t i = 0; i < readings.size(); ++i) {
            EXPECT_EQ(readings[i].key, wants[i].key);
            EXPECT_EQ(readings[i].name, wants[i].name);
            EXPECT_EQ(readings[i].percent, wants[i].percent);
            EXPECT_EQ(readings[i].kind, DeviceKind::Headset);
        }
        EXPECT_EQ(readings[0].connection, L"Bluetooth \u00B7 L 80%\u26A1  R 60%  case 40%");
        EXPECT_EQ(readings[1].detail, L"L 80%, R 60%");
    }
    EXPECT_EQ(watcher.activations, 1);
    EXPECT_EQ(peers.openSockets(), 0);
}

// RFCOMM connects of a few seconds are ordinary on Windows, and earbuds may
// refuse a service or open a channel and never speak on it: each service in
// turn gets its own connect and listen, and earbuds that speak while one is
// still waited for are read, up to the third service's last read.
TEST(EarbudsChain, EarbudsAreReadWhileAServiceIsStillWaitedFor) {
    const Bytes status = hex("FD 08 00 61 00 00 50 3C 00 8E 04 DD");
    const Bytes firstGenerationStatus = hex("FE 00 0B 61 00 00 50 3C 00 00 00 2D 98 11 EE");
    const auto speaks = [](uint64_t connectMs, uint64_t atMs, const Bytes& frame) {
        SimRfcommService s = SimRfcommService{}.talks({{atMs, frame}});
        s.connectMs = connectMs;
        return s;
    };
    const auto silentAfter = [](uint64_t connectMs) {
        SimRfcommService s = SimRfcommService{}.silent();
        s.connectMs = connectMs;
        return s;
    };
    const SimRfcommService refuses = SimRfcommService{}.refuses();
    const SimRfcommService silent = SimRfcommService{}.silent();
    struct Case {
        const char* what;
        SimRfcommService services[3];  // the Buds service, the serial port, the first generation's
        uint64_t spentMs;
    } cases[] = {
        {"serial port opens after 1.8 s, speaks 1 s later", {refuses, speaks(1800, 1000, status), refuses},
         40 + 1800 + 1000},
        {"serial-port connect takes 3 s", {refuses, speaks(3000, 80, status), refuses}, 40 + 3000 + 80},
        {"serial port opens at once, speaks at 2.8 s", {refuses, speaks(40, 2800, status), refuses},
         40 + 40 + 2800},
        {"refused, a silent serial port, the third speaks 200 ms after it opens",
         {refuses, silent, speaks(40, 200, firstGenerationStatus)}, 40 + (40 + 3000) + (40 + 200)},
        {"refused, a serial-port connect that never settles, the third speaks at once",
         {refuses, SimRfcommService{}.neverAnswers(), speaks(40, 10, firstGenerationStatus)},
         40 + 4000 + (40 + 10)},
        {"opens after 4 s and speaks 3 s later: the first service's last read",
         {speaks(4000, 3000, status), refuses, refuses}, 4000 + 3000},
        {"refused, the serial port opens after 2 s and stays silent, the third opens after 2 s and speaks 200 ms "
         "later",
         {refuses, silentAfter(2000), speaks(2000, 200, firstGenerationStatus)}, 40 + (2000 + 3000) + (2000 + 200)},
        {"two services open and stay silent, the third speaks 1 s after it opens",
         {silent, silent, speaks(40, 1000, firstGenerationStatus)}, 2 * (40 + 3000) + 40 + 1000},
        {"every connect takes 4 s, two services stay silent, the third speaks at its last read",
         {silentAfter(4000), silentAfter(4000), speaks(4000, 3000, firstGenerationStatus)}, 3 * (4000 + 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        ScratchRegistry registry;
        ScratchFolder folder;
        bus.addWineVirtualDevices();
        SimRfcommPeers peers(bus);
        SimBluetoothDevice buds(bus, L"Galaxy Buds2 Pro", 0xB4C2E0A1B2C3);
        buds.withClassOfDevice(0x240404).withConnected(true);
        peers.add(buds.address(), kBudsService) = c.services[0];
        peers.add(buds.address(), kSerialPort) = c.services[1];
        peers.add(buds.address(), kFirstGeneration) = c.services[2];

        const uint64_t start = bus.now();
        const std::vector<DeviceReading> readings = scanAllDevices();
        EXPECT_EQ(bus.now() - start, c.spentMs);
        EXPECT_EQ(peers.openSockets(), 0);
        EXPECT_EQ(readings.size(), 1u);
        if (readings.size() != 1) continue;
        EXPECT_EQ(readings[0].key, L"galaxybuds:B4C2E0A1B2C3");
        EXPECT_EQ(readings[0].percent, 60);
        EXPECT_EQ(readings[0].detail, L"L 80%, R 60%");
    }
}

// A freshly started watcher is waited for through fifteen pauses: AirPods
// whose first broadcast comes only as the last pause ends are still read.
TEST(EarbudsChain, AirPodsHeardOnlyAsTheWatchEnds) {
    AppleDesk desk;
    SimBus& bus = desk.bus;
    SimAdvertisementWatcher& watcher = desk.watcher;
    SimBluetoothDevice pods(bus, L"Ann's AirPods Pro", 0x60F81DAA0001);
    pods.withClassOfDevice(0x240418).withConnected(true);
    pods.addVendorProfile(kSimHandsFree, L" Hands-Free", L"_VID&0001004C_PID&2014");
    SimAirPods broadcasts(watcher, 0x2014);
    broadcasts.levels = {.left = 7, .right = 9, .caseLevel = 5};
    broadcasts.broadcast(3000, 1000, 5);

    const uint64_t start = bus.now();
    const std::vector<DeviceReading> readings = scanAllDevices();
    EXPECT_EQ(bus.now() - start, 3000u);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].key, L"airpods:2014:Ann's AirPods Pro");
    EXPECT_EQ(readings[0].percent, 70);
    EXPECT_EQ(watcher.starts, 1);
}

}  // namespace
