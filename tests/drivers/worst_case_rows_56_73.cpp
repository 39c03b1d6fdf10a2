// The worst cases of chain steps 56 to 73.
#include "tests/drivers/worst_case_rows.h"
#include "devices/win32_api.h"
#include "tests/sim/advertisement_watcher.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/phone_link_file.h"
#include "tests/sim/rfcomm_peers.h"
#include "tests/sim/scratch.h"
#include "tests/sim/xbox_sources.h"

#include <string>

#include <iterator>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Mode = SimQuietDevice::Mode;
using Feature = SimQuietDescriptor::SilentFeature;
using Keep = WorstCaseKeep;

std::vector<SimCollection*> airPods(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    auto watcher = std::make_shared<SimAdvertisementWatcher>(bus);
    keep.push_back(watcher);
    SimBluetoothDevice pods(bus, L"AirPods Pro", 0x60F81DAA0001);
    pods.withConnected(true).addVendorProfile(kSimHandsFree, L" Hands-Free", L"_VID&0001004C_PID&2014");
    if (mode == Mode::Junk) {
        for (uint64_t at = 20; at < 10000; at += 40) {
            SimAdvertisement a{.address = 0x5A1B2C3D4E01 + at % 3};
            Bytes record = noise.next(25);
            // Every other one framed as a proximity-pairing record of the paired model.
            if (at % 80 == 20) {
                const Bytes head = hex("07 19 01 14 20");
                std::copy(head.begin(), head.end(), record.begin());
            }
            a.apple = {record};
            watcher->broadcast(a, at);
        }
    }
    return {};
}

std::vector<SimCollection*> phoneLinkFile(SimBus&, Mode mode, Keep& keep, SimNoise& noise) {
    keep.push_back(std::make_shared<ScratchFolder>());
    if (mode == Mode::Silent) {
        writeSimPhoneLinkFile("");
    } else {
        const Bytes junk = noise.next(300);
        writeSimPhoneLinkFile(std::string(junk.begin(), junk.end()) + simPhoneLinkJson("Pixel 8", 250));
    }
    return {};
}

constexpr GUID kBudsServices[] = {
    {0x2E73A4AD, 0x332D, 0x41FC, {0x90, 0xE2, 0x16, 0xBE, 0xF0, 0x65, 0x23, 0xF2}},
    {0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}},
    {0x00001102, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFD}},
};

std::vector<SimCollection*> galaxyBuds(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    auto peers = std::make_shared<SimRfcommPeers>(bus);
    keep.push_back(peers);
    SimBluetoothDevice buds(bus, L"Galaxy Buds2 Pro", 0xB4C2E0A1B2C3);
    buds.withConnected(true);
    for (const GUID& service : kBudsServices) {
        SimRfcommService& s = peers->add(buds.address(), service);
        if (mode == Mode::Silent) {
            s.silent();
        } else {
            // A frame's start byte ahead of noise, then noise without end.
            Bytes framed = noise.next(20);
            framed[0] = 0xFD;
            s.talks({{20, framed}, {30, noise.next(40)}});
            s.flood = noise.next(48);
        }
    }
    return {};
}

// Sleeps pass in real time as well, so the stand-in program gets to run.
void WINAPI pacedSleep(DWORD ms) {
    ::Sleep(ms);
    SimBus::current()->advance(ms);
}

// The stand-in headsetcontrol.exe beside the test executable, found on the
// real file system, and its environment; all undone when it goes.
struct HeadsetControlStandIn {
    explicit HeadsetControlStandIn(SimBus& bus) : bus_(bus), table_(bus.api_) {
        table_.GetFileAttributesW = realWin32Api().GetFileAttributesW;
        table_.SearchPathW = realWin32Api().SearchPathW;
        table_.Sleep = &pacedSleep;
        installWin32Api(&table_);
    }
    ~HeadsetControlStandIn() {
        SetEnvironmentVariableW(L"ZV_STANDIN_FIXTURE", nullptr);
        installWin32Api(&bus_.api_);
    }
    SimBus& bus_;
    Win32Api table_;
    ScratchFolder scratch;
};

std::vector<SimCollection*> headsetControl(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    auto standIn = std::make_shared<HeadsetControlStandIn>(bus);
    keep.push_back(standIn);
    // Silent: the program prints nothing and ends.
    if (mode == Mode::Junk) {
        const Bytes junk = noise.next(200);
        const std::string text =
            std::string(junk.begin(), junk.end()) +
            "\n{\"devices\":[{\"status\":\"success\",\"device\":\"Junk\",\"id_vendor\":\"0x1b1c\",\"id_product\":"
            "\"0x0a6b\",\"battery\":{\"status\":\"BATTERY_AVAILABLE\",\"level\":250}},{\"status\":\"success\","
            "\"device\":\"Junk\",\"id_vendor\":\"0x1b1c\",\"id_product\":\"0x0a6c\",\"battery\":{\"status\":"
            "\"BATTERY_CHARGING\",\"level\":-40}}]}";
        const std::wstring fixture = standIn->scratch.write(L"junk.txt", text);
        SetEnvironmentVariableW(L"ZV_STANDIN_FIXTURE", fixture.c_str());
    }
    return {};
}

std::vector<SimCollection*> bluetoothBattery(SimBus& bus, Mode mode, Keep&, SimNoise&) {
    SimBluetoothDevice headset(bus, L"WH-1000XM4", 0x38184C0A1B2C);
    headset.withClassOfDevice(0x240404).withConnected(true);
    headset.addProfile(kSimAudioSink, L" Stereo");
    SimBluetoothProfile handsFree = headset.addProfile(kSimHandsFreeAg, L" Hands-Free AG");
    if (mode == Mode::Junk) {
        handsFree.withBattery(200);
        headset.withBattery(255);
    }
    return {};
}

std::vector<SimCollection*> hidBattery(SimBus& bus, Mode mode, Keep& keep, SimNoise&) {
    auto device = std::make_shared<SimQuietDevice>(
        bus, SimQuietDescriptor{0x2717, 0x5014, L"Mi Wireless Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 8, 0, 8}}}, mode,
        72);
    keep.push_back(device);
    // A battery strength of 0..100 in feature report 5, which noise overshoots.
    SimValueCap cap = kSimBatteryStrength;
    cap.logicalMax = 100;
    device->collections[1]->addValueCap(HidP_Feature, cap);
    return device->collections;
}

std::vector<SimCollection*> xboxSources(SimBus& bus, Mode mode, Keep& keep, SimNoise&) {
    auto xbox = std::make_shared<SimXboxSources>(bus);
    keep.push_back(xbox);
    if (mode == Mode::Silent) {
        xbox->controllers.push_back({.displayName = L"Xbox Wireless Controller", .status = 0});
        xbox->slots[0] = {.connected = true};
    } else {
        xbox->controllers.push_back(
            {.displayName = L"Xbox Wireless Controller", .remaining = 9000, .full = 10, .status = 7});
        xbox->controllers.push_back({.pid = 0x0B12, .remaining = -40, .full = 0, .status = 1});
        xbox->slots[0] = {.connected = true,
                          .pad = XINPUT_BATTERY_INFORMATION{0xFF, 0xFF},
                          .headset = XINPUT_BATTERY_INFORMATION{0x7F, 0x09}};
    }
    return {};
}

const WorstCaseRow kRows[] = {
    // The 500 ms listen; over Bluetooth feature report 5 first, then the read.
    {56, 0, "PlayStation", {0x054C, 0x0CE6, L"DualSense Wireless Controller", {{3, 0, 0x01, 0x05, 64, 32, 64}}}, nullptr, 500, 2},
    // The 350 ms listen and its read.
    {57, 0, "Switch Pro", {0x057E, 0x2009, L"Pro Controller", {{-1, 0, 0x01, 0x04, 64, 64, 0}}}, nullptr, 350, 1},
    // The 5 s listen; on the newer adapter the read that shows a controller, then the battery read.
    {58, 0, "Steam",
     {0x28DE, 0x1142, L"Valve Software Wired Controller",
      {{1, 0, 0xFF00, 0x01, 65, 65, 65}, {2, 0, 0xFF00, 0x01, 65, 65, 65}, {3, 0, 0xFF00, 0x01, 65, 65, 65},
       {4, 0, 0xFF00, 0x01, 65, 65, 65}},
      Feature::Zeros}, nullptr, 5000, 2, "GameControllersChain.SteamBatteryFrameAtTheEndOfTheListen"},
    // The 800 ms reply window after the request's write.
    {59, 0, "GameSir Nova", {0x3537, 0x1098, L"GameSir Nova", {{0, 0, 0x01, 0x05, 20, 0, 0}, {1, 0, 0xFF7A, 0x01, 32, 32, 0}}}, nullptr, 800, 2},
    // The mode query's 800 ms unanswered, then the status query's 800 ms: two writes and the reply.
    {60, 0, "Flydigi Vader", {0x37D7, 0x2401, L"Flydigi Vader 5 Pro", {{0, 0, 0x01, 0x05, 20, 0, 0}, {2, 0, 0xFFA0, 0x01, 32, 32, 0}}}, nullptr, 2 * 800, 3},
    // The 1500 ms reply window after the request's write.
    {61, 0, "GameSir Cyclone 2", {0x3537, 0x100B, L"GameSir Cyclone 2", {{0, 0, 0x01, 0x05, 20, 0, 0}, {2, 0, 0xFFF0, 0x40, 64, 64, 0}}}, nullptr, 1500, 2},
    // Status, battery and device commands of 300 ms each on the vendor collection, then the
    // game-pad report's 600 ms: three writes, feature report 6 and the read.
    {62, 0, "8BitDo",
     {0x2DC8, 0x6012, L"8BitDo Receiver",
      {{0, 0, 0x01, 0x05, 64, 0, 0}, {2, 1, 0xFFA0, 0x01, 64, 64, 0}, {2, 2, 0xFF7A, 0x01, 64, 64, 0}}}, nullptr, 3 * 300 + 600, 5},
    // The 800 ms reply window after the request's write.
    {63, 0, "BEITONG KP20", {0x20BC, 0x5128, L"KP20", {{0, 0, 0x01, 0x05, 20, 0, 0}, {1, 0, 0x00FF, 0x03, 32, 32, 0}}}, nullptr, 800, 2},
    // Fifteen 200 ms pauses of a freshly started watcher; its activation, its start and the
    // advertisement it hands over.
    {64, 0, "AirPods, Beats", {}, airPods, 15 * 200, 3, "EarbudsChain.AirPodsHeardOnlyAsTheWatchEnds"},
    // No wait: the file is opened and read.
    {65, 0, "Phone Link", {}, phoneLinkFile, 0, 2},
    // One connect of up to 4 s, then 3 s of listening: the connect and the receive.
    {66, 0, "Galaxy Buds", {}, galaxyBuds, 4000 + 3000, 2, "EarbudsChain.LateEarbudsAreReadWithinTheirWindow"},
    // The level query's 400 ms unanswered, then the power query's 400 ms: two writes and the reply.
    {67, 0, "MOONDROP GM01",
     {0x35D8, 0x0133, L"GM01 Pro", {{3, 1, 0x000C, 0x0001, 3, 0, 0}, {3, 2, 0x000C, 0x0002, 64, 64, 0}}}, nullptr, 2 * 400, 3},
    // Three tries of a 20 ms set-and-read, then input report 7 every 15 ms for 180 ms.
    {68, 0, "Alienware AW920H", {0x413C, 0xA515, L"Alienware AW920H", {{5, 0, 0xFF13, 0x01, 62, 62, 0}}}, nullptr, 3 * (20 + 12 * 15), 3 * (1 + 12)},
    // 1000 ms from the open: the request's write and the reply.
    {69, 0, "MAONO PD200W", {0x352F, 0x040E, L"PD200W", {{3, 0, 0x000C, 0x0001, 64, 64, 0}}}, nullptr, 1000, 2},
    // The program's own 1500 ms read time-out: its start, its request and read, and its output read.
    {70, 0, "HeadsetControl", {}, headsetControl, 1500, 4},
    // No wait: Windows keeps the level, read as one property.
    {71, 0, "Bluetooth battery", {}, bluetoothBattery, 0, 1},
    // No wait: the battery usage as a feature report, then as an input report.
    {72, 0, "generic HID battery", {}, hidBattery, 0, 2},
    // The 300 ms pause after the first activation; the activation, the controller list and its
    // battery report, then XInput's state and battery information.
    {73, 0, "Xbox", {}, xboxSources, 300, 5},
};

}  // namespace

std::span<const WorstCaseRow> worstCaseRows56to73() { return kRows; }
