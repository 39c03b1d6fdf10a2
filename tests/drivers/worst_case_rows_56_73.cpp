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

#include <iterator>
#include <string>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace worst_case_names;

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
            // Accepted only as the connect's time-out ends, then never a word.
            s.silent().connectMs = 4000;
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

// The stand-in headsetcontrol.exe beside the test executable, found on the
// real file system, and its environment; all undone when it goes. Junk is
// printed by a child that ends, so its sleeps pass in real time as well and
// the child gets to run; a silent child never ends, and its sleeps are
// virtual once it runs, so the 30 s pass at once and end a started program.
struct HeadsetControlStandIn {
    HeadsetControlStandIn(SimBus& bus, Mode mode) : bus_(bus), table_(bus.api_) {
        active = this;
        table_.GetFileAttributesW = realWin32Api().GetFileAttributesW;
        table_.SearchPathW = realWin32Api().SearchPathW;
        table_.Sleep = mode == Mode::Silent ? &sleepOnceStarted : &pacedSleep;
        counter_ = scratch.path() + L"\\starts.txt";
        SetEnvironmentVariableW(L"ZV_STANDIN_COUNTER", counter_.c_str());
        if (mode == Mode::Silent) SetEnvironmentVariableW(L"ZV_STANDIN_MODE", L"hang");
        installWin32Api(&table_);
    }
    ~HeadsetControlStandIn() {
        for (const wchar_t* name : {L"ZV_STANDIN_COUNTER", L"ZV_STANDIN_MODE", L"ZV_STANDIN_FIXTURE"})
            SetEnvironmentVariableW(name, nullptr);
        installWin32Api(&bus_.api_);
        active = nullptr;
    }
    static void WINAPI pacedSleep(DWORD ms) {
        ::Sleep(ms);
        active->bus_.advance(ms);
    }
    static void WINAPI sleepOnceStarted(DWORD ms) {
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        while (!active->started_ && ::GetTickCount64() < deadline) {
            active->started_ = readFileBytes(active->counter_).size() > 0;
            if (!active->started_) ::Sleep(5);
        }
        active->bus_.advance(ms);
    }
    static inline HeadsetControlStandIn* active = nullptr;
    SimBus& bus_;
    Win32Api table_;
    ScratchFolder scratch;
    std::wstring counter_;
    bool started_ = false;
};

std::vector<SimCollection*> headsetControl(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    auto standIn = std::make_shared<HeadsetControlStandIn>(bus, mode);
    keep.push_back(standIn);
    // Silent: the program prints nothing and never ends.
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
    // The 500 ms listen of a controller over Bluetooth (input reports longer than 64 bytes),
    // after feature report 5: the feature read and the listen.
    {56, 0, "PlayStation", {0x054C, 0x0CE6, L"DualSense Wireless Controller", {{-1, 0, 0x01, 0x05, 78, 79, 64}}}, nullptr,
     500, 2},
    // The 350 ms listen.
    {57, 0, "Switch Pro", {0x057E, 0x2009, L"Pro Controller", {{-1, 0, 0x01, 0x04, 64, 64, 0}}}, nullptr, 350, 1},
    // An adapter's four slots, one after another, each listened to for its own 5000 ms: each
    // collection's listen.
    {58, 0, "Steam",
     {0x28DE, 0x1142, L"Valve Software Wired Controller",
      {{1, 0, 0xFF00, 0x01, 65, 65, 65}, {2, 0, 0xFF00, 0x01, 65, 65, 65}, {3, 0, 0xFF00, 0x01, 65, 65, 65},
       {4, 0, 0xFF00, 0x01, 65, 65, 65}},
      Feature::Zeros}, nullptr, 4 * 5000, 4, "GameControllersChain.SteamBatteryFrameAtTheLastReadOfItsWindow"},
    // The request's 500 ms write, then its 800 ms reply window: the write and the listen.
    {59, 0, "GameSir Nova", {0x3537, 0x1098, L"GameSir Nova", {{0, 0, 0x01, 0x05, 20, 0, 0}, {1, 0, 0xFF7A, 0x01, 32, 32, 0}}}, nullptr,
     500 + 800, 2},
    // The mode query's 500 ms write and 800 ms unanswered, then the status query's: two writes,
    // two listens.
    {60, 0, "Flydigi Vader", {0x37D7, 0x2401, L"Flydigi Vader 5 Pro", {{0, 0, 0x01, 0x05, 20, 0, 0}, {2, 0, 0xFFA0, 0x01, 32, 32, 0}}}, nullptr,
     2 * (500 + 800), 4, "GamepadDesk.FlydigiStatusAtTheLastReadAfterAnUnansweredModeQuery"},
    // The request's 500 ms write, then its 1500 ms reply window: the write and the listen.
    {61, 0, "GameSir Cyclone 2", {0x3537, 0x100B, L"GameSir Cyclone 2", {{0, 0, 0x01, 0x05, 20, 0, 0}, {2, 0, 0xFFF0, 0x40, 64, 64, 0}}}, nullptr,
     500 + 1500, 2},
    // Per vendor collection the status, battery and device commands, each a 500 ms write and a
    // 300 ms reply window; two vendor collections; then the game-pad report's 600 ms listen.
    {62, 0, "8BitDo",
     {0x2DC8, 0x6012, L"8BitDo Receiver",
      {{0, 0, 0x01, 0x05, 64, 0, 0}, {2, 1, 0xFFA0, 0x01, 64, 64, 0}, {2, 2, 0xFF7A, 0x01, 64, 64, 0}}}, nullptr,
     2 * 3 * (500 + 300) + 600, 2 * 3 * 2 + 1, "EightBitDo.GamePadReportAtTheLastReadAfterSilentVendorCollections"},
    // The request's 500 ms write, then its 800 ms reply window: the write and the listen.
    {63, 0, "BEITONG KP20", {0x20BC, 0x5128, L"KP20", {{0, 0, 0x01, 0x05, 20, 0, 0}, {1, 0, 0x00FF, 0x03, 32, 32, 0}}}, nullptr,
     500 + 800, 2},
    // A freshly started watcher's fifteen 200 ms pauses; its activation, its start and the
    // advertisement looked up after them.
    {64, 0, "AirPods, Beats", {}, airPods, 15 * 200, 3, "EarbudsChain.AirPodsHeardOnlyAsTheWatchEnds"},
    // No wait: the file is opened and read.
    {65, 0, "Phone Link", {}, phoneLinkFile, 0, 2},
    // Per service a connect of up to 4000 ms and 3000 ms of listening; three services.
    {66, 0, "Galaxy Buds", {}, galaxyBuds, 3 * (4000 + 3000), 3 * 2, "EarbudsChain.EarbudsAreReadWhileAServiceIsStillWaitedFor"},
    // Per matching collection the level query's 500 ms write and 400 ms unanswered, then the
    // power query's: two writes and two reads.
    {67, 0, "MOONDROP GM01",
     {0x35D8, 0x0133, L"GM01 Pro", {{3, 1, 0x000C, 0x0001, 3, 0, 0}, {3, 2, 0x000C, 0x0002, 64, 64, 0}}}, nullptr,
     2 * (500 + 400), 4},
    // Three tries of a 20 ms set-and-read and 180 ms of input report 7 every 15 ms, within 600 ms.
    {68, 0, "Alienware AW920H", {0x413C, 0xA515, L"Alienware AW920H", {{5, 0, 0xFF13, 0x01, 62, 62, 0}}}, nullptr,
     3 * (20 + 180), 3 * (1 + 180 / 15)},
    // 1000 ms from the open, the request's write (at most 250 ms) within it: the write and the listen.
    {69, 0, "MAONO PD200W", {0x352F, 0x040E, L"PD200W", {{3, 0, 0x000C, 0x0001, 64, 64, 0}}}, nullptr, 1000, 2, nullptr, 250},
    // The first scan waits for the program inline, until it ends or 30000 ms after its start while
    // it prints nothing: its start and its output.
    {70, 0, "HeadsetControl", {}, headsetControl, 30000, 2, "HeadsetControlBridge.AListPrintedAtTheLastLookBeforeThirtySecondsIsRead"},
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
