// Earbuds read without HID: AirPods Pro and Beats heard in their broadcasts,
// Galaxy Buds answering on the second RFCOMM service, and another maker's
// "Buds" that accept every connection and never send a frame, which costs
// each scan the full listening time on all three services.
#include "drivers/airpods_beats.h"
#include "tests/bench/population.h"
#include "tests/sim/advertisement_watcher.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/bytes.h"
#include "tests/sim/rfcomm_peers.h"

#include <memory>

// Designated initialisers name only the fields a device sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr GUID kBudsServices[] = {
    {0x2E73A4AD, 0x332D, 0x41FC, {0x90, 0xE2, 0x16, 0xBE, 0xF0, 0x65, 0x23, 0xF2}},
    {0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}},
    {0x00001102, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFD}},
};

}  // namespace

void addEarbuds(SimBus& bus) {
    // The watcher, the broadcasts and the peers answer for as long as the bus lives.
    static std::unique_ptr<SimAdvertisementWatcher> watcher;
    static std::unique_ptr<SimRfcommPeers> peers;
    static std::unique_ptr<SimAirPods> pro, beats;
    resetAirPodsWatcher();
    resetAppleAdvertisements();
    watcher = std::make_unique<SimAdvertisementWatcher>(bus);
    peers = std::make_unique<SimRfcommPeers>(bus);

    SimBluetoothDevice podsNodes(bus, L"AirPods Pro", 0x60F81DAA0001);
    podsNodes.withConnected(true).addVendorProfile(kSimHandsFree, L" Hands-Free", L"_VID&0001004C_PID&2014");
    pro = std::make_unique<SimAirPods>(*watcher, 0x2014, 0x5A1B2C3D4E01);
    pro->levels = {.left = 9, .right = 8, .caseLevel = 5};
    pro->broadcast(200, 1500, 2000);

    SimBluetoothDevice beatsNodes(bus, L"Beats Studio Pro", 0x60F81DAA0002);
    beatsNodes.withConnected(true).addVendorProfile(kSimHandsFree, L" Hands-Free", L"_VID&0001004C_PID&2017");
    beats = std::make_unique<SimAirPods>(*watcher, 0x2017, 0x5A1B2C3D4E11);
    beats->levels = {.left = 6, .right = 0, .caseLevel = 15, .leftCharging = true};  // one battery
    beats->broadcast(400, 1500, 2000);

    SimBluetoothDevice galaxy(bus, L"Galaxy Buds2 Pro", 0xB4C2E0A1B2C3);
    galaxy.withConnected(true);
    peers->add(galaxy.address(), kBudsServices[0]).refuses();
    peers->add(galaxy.address(), kBudsServices[1]).talks({{60, hex("00 11 22")}, {90, hex("FD 08 00 61 00 00 50 3C 00 8E 04 DD")}});

    SimBluetoothDevice other(bus, L"Pixel Buds Pro", 0x3C286D112233);
    other.withConnected(true);
    for (const GUID& service : kBudsServices) peers->add(other.address(), service).silent();
}
