// What one device that gives nothing usable costs each step of the chain.
//
// One row per driver step: a device that matches the step's filters, every
// collection (slot, service) of it present, once silent and once streaming
// junk, each scanned alone by that step on the virtual clock. The step must
// end within the bound its chain row declares, a silent device must give no
// level, and junk may give only a level within -1..100. A chain row without a
// row here fails the table.
#include "devices/win32_api.h"
#include "drivers/driver_chain.h"
#include "tests/drivers/chain_rows.h"
#include "tests/drivers/driver_scan.h"
#include "tests/drivers/driver_state_guards.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/advertisement_watcher.h"
#include "tests/sim/atk_serial_receiver.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/hidpp_responder.h"
#include "tests/sim/phone_link_file.h"
#include "tests/sim/quiet_device.h"
#include "tests/sim/rfcomm_peers.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_serial.h"
#include "tests/sim/xbox_sources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Designated initialisers name only the fields a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Mode = SimQuietDevice::Mode;
using Feature = SimQuietDescriptor::SilentFeature;

// Collections Windows lists beside a vendor one: interface, collection,
// usage page, usage, input, output and feature lengths.
constexpr SimQuietCollection kMouse{0, 0, 0x01, 0x02, 8, 0, 0};
// A keyboard on interface 0 that is not also the vendor interface, for rows whose vendor
// collection sits on interface 2 or later.
constexpr SimQuietCollection kKeyboard{0, 0, 0x01, 0x06, 9, 2, 0};
// A mouse receiver's keyboard and consumer collections on interface 1.
constexpr SimQuietCollection kKeyboardCol1{1, 1, 0x01, 0x06, 9, 2, 0};
// The consumer collection's 3-byte input report sits beside kKeyboardCol1 on the same interface 1.
constexpr SimQuietCollection kConsumerCol2{1, 2, 0x0C, 0x01, 3, 0, 0};

// The 0x83 feature mice: mouse, keyboard, consumer, then the vendor feature collection.
SimQuietDescriptor feature83Mouse(uint16_t vid, uint16_t pid, const wchar_t* product) {
    // The fourth collection is usage page 0xFFFF, usage 0, on interface 1 with a 65-byte feature
    // report and no input or output; the descriptor asks the quiet device for Feature::Zeros on
    // its silent feature reads.
    return {vid, pid, product, {kMouse, kKeyboardCol1, kConsumerCol2, {1, 3, 0xFFFF, 0x00, 0, 0, 65}}, Feature::Zeros};
}

// The Sum55 frame as a feature report: a reply collection and a command collection.
SimQuietDescriptor sum55FeatureMouse(uint16_t vid, uint16_t pid, const wchar_t* product) {
    // The reply collection, 0xFF01, has a 17-byte input report; the command collection, 0xFF02,
    // has a 17-byte feature report and nothing else.
    return {vid,
            pid,
            product,
            {kMouse, kKeyboardCol1, {1, 2, 0xFF01, 0x00, 17, 0, 0}, {1, 3, 0xFF02, 0x02, 0, 0, 17}},
            Feature::Zeros};
}

// Sources beside the HID list are set up by hand; keep holds what must live
// through the scan, and the HID collections it adds are returned.
using Keep = std::vector<std::shared_ptr<void>>;
using Arrange = std::vector<SimCollection*> (*)(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise);

// One test row: step and subStep must match a ChainStep. When arrange is null, scanAlone builds a
// SimQuietDevice from device; otherwise arrange sets the sources up and device is not used.
struct BudgetRow {
    uint8_t step;
    uint8_t subStep;
    const char* name;
    SimQuietDescriptor device;  // HID steps
    Arrange arrange = nullptr;  // other sources
};

// --- Sources beside the HID list ---------------------------------------------

std::vector<SimCollection*> atkSerialPort(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    // Silent: a serial receiver on COM3 that never answers, kept alive through keep. No HID
    // collection is returned, so scanAlone does not check that the device was asked.
    if (mode == Mode::Silent) {
        auto receiver = std::make_shared<SimAtkSerialReceiver>(bus, 0x11CB, L"COM3");
        receiver->silent = true;
        keep.push_back(receiver);
        return {};
    }
    // Junk: the port starts with 64 chunks of 64 noise bytes already queued before the driver
    // opens it.
    SimSerialPort& port = addSimSerialPort(bus, L"USB\\VID_373B&PID_11CB\\7&2F3A&0&1", L"COM3");
    for (int i = 0; i < 64; ++i) port.send(noise.next(64));
    // Each write gets a noise reply whose first three bytes copy the request, then one more noise
    // chunk, so a reply that looks like an answer still carries junk. Port and noise are captured
    // by reference; the bus owns the port and scanAlone owns noise, and both outlive the scan.
    port.onWrite = [&port, &noise](const Bytes& request) {
        Bytes answer = noise.next(64);
        for (size_t i = 0; i < 3 && i < request.size(); ++i) answer[i] = request[i];
        port.send(answer);
        port.send(noise.next(64));
    };
    return {};
}

// A connected Bluetooth device with a vendor hands-free profile; in silent mode it sends no
// advertisements at all, so only the pairing is there to be found.
std::vector<SimCollection*> airPods(SimBus& bus, Mode mode, Keep& keep, SimNoise& noise) {
    auto watcher = std::make_shared<SimAdvertisementWatcher>(bus);
    keep.push_back(watcher);
    SimBluetoothDevice pods(bus, L"AirPods Pro", 0x60F81DAA0001);
    pods.withConnected(true).addVendorProfile(kSimHandsFree, L" Hands-Free", L"_VID&0001004C_PID&2014");
    if (mode == Mode::Junk) {
        // Advertisements at 20, 60, 100 … 9980 ms, 250 in all, from three addresses chosen by at %
        // 3, each carrying a 25-byte Apple record of noise.
        for (uint64_t at = 20; at < 10000; at += 40) {
            SimAdvertisement a{.address = 0x5A1B2C3D4E01 + at % 3};
            Bytes record = noise.next(25);
            // Every other one framed as a proximity-pairing record of the paired model.
            if (at % 80 == 20) {
                // These five bytes are copied over the start of the record when at % 80 == 20,
                // that is at 20, 100, 180 …, so the driver gets past its header check and must
                // deal with noise after it.
                const Bytes head = hex("07 19 01 14 20");
                std::copy(head.begin(), head.end(), record.begin());
            }
            a.apple = {record};
            watcher->broadcast(a, at);
        }
    }
    return {};
}

// The scratch folder is kept so the file exists through the scan. Silent writes an empty file;
// junk puts 300 noise bytes ahead of valid JSON whose level of 250 is out of range, so any reading
// must still fall within -1..100.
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

// One RFCOMM service per GUID in kBudsServices on the connected buds. Silent services never talk;
// junk ones send 20 noise bytes starting with 0xFD at 20 ms, 40 more at 30 ms, then a 48-byte
// flood that never ends.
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
    // The table starts as a copy of the bus's API, with the real GetFileAttributesW and
    // SearchPathW so the executable is found on disk, and pacedSleep for Sleep. It is installed at
    // once and stays in force for the object's life.
    explicit HeadsetControlStandIn(SimBus& bus) : bus_(bus), table_(bus.api_) {
        table_.GetFileAttributesW = realWin32Api().GetFileAttributesW;
        table_.SearchPathW = realWin32Api().SearchPathW;
        table_.Sleep = &pacedSleep;
        installWin32Api(&table_);
    }
    // Clears the fixture variable and puts the bus's own table back; bus_ must still be alive
    // then, which scanAlone ensures by clearing keep before its bus goes.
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
        // 200 noise bytes, then JSON with two devices whose levels, 250 and -40, both fall outside
        // 0..100.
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
    // A connected headset with an audio-sink and a hands-free AG profile. Silent gives no battery;
    // junk puts 200 on the profile and 255 on the device.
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
    // A Mi mouse whose vendor collection has 8-byte input and feature reports; the quiet device
    // fills it with silence or noise according to mode.
    auto device = std::make_shared<SimQuietDevice>(
        bus, SimQuietDescriptor{0x2717, 0x5014, L"Mi Wireless Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 8, 0, 8}}}, mode,
        72);
    keep.push_back(device);
    // A battery strength of 0..100 in feature report 5, which noise overshoots.
    SimValueCap cap = kSimBatteryStrength;
    cap.logicalMax = 100;
    device->collections[1]->addValueCap(HidP_Feature, cap);
    // The device's collections are returned, so scanAlone checks that this step asked it.
    return device->collections;
}

std::vector<SimCollection*> xboxSources(SimBus& bus, Mode mode, Keep& keep, SimNoise&) {
    auto xbox = std::make_shared<SimXboxSources>(bus);
    keep.push_back(xbox);
    // Silent: one controller with status 0 and slot 0 connected, with no battery data.
    if (mode == Mode::Silent) {
        xbox->controllers.push_back({.displayName = L"Xbox Wireless Controller", .status = 0});
        xbox->slots[0] = {.connected = true};
    } else {
        // Junk: 9000 remaining against a full capacity of 10, a second pad with -40 against 0, and
        // XInput battery fields set past the levels XInput defines, so any reading must be held
        // within -1..100.
        xbox->controllers.push_back(
            {.displayName = L"Xbox Wireless Controller", .remaining = 9000, .full = 10, .status = 7});
        xbox->controllers.push_back({.pid = 0x0B12, .remaining = -40, .full = 0, .status = 1});
        xbox->slots[0] = {.connected = true,
                          .pad = XINPUT_BATTERY_INFORMATION{0xFF, 0xFF},
                          .headset = XINPUT_BATTERY_INFORMATION{0x7F, 0x09}};
    }
    return {};
}

// --- The table -----------------------------------------------------------------

const BudgetRow kRows[] = {
    {1, 0, "Feature83", feature83Mouse(0x258A, 0x2022, L"Glorious Model O Wireless")},
    // Its product string asks for the model first, within the same window.
    {2, 0, "AULA receiver",
     {0x3554, 0xFA09, L"2.4G Wireless Receiver",
      {kKeyboard, {1, 0, 0xFF02, 0x02, 20, 20, 0}, {2, 0, 0xFF04, 0x02, 20, 20, 0}}}, nullptr},
    {3, 0, "DAREU", sum55FeatureMouse(0x260D, 0x1090, L"DAREU EM901X")},
    {4, 0, "Darmoshark M3",
     {0x248A, 0xFF30, L"2.4G Receiver", {kMouse, {1, 0, 0x008C, 0x01, 33, 33, 1001}}, Feature::Zeros}},
    {5, 0, "ATK serial", {}, atkSerialPort},
    {6, 0, "ATK V75X", {0x320F, 0x5088, L"ATK V75X 2.4G Dongle", {kKeyboard, {2, 0, 0xFF1C, 0x92, 32, 32, 0}}}},
    {7, 0, "Pulsar",
     {0x3710, 0x5402, L"Pulsar 4K Dongle",
      {kMouse, {1, 1, 0xFF02, 0x02, 0, 0, 65}, {1, 2, 0xFF01, 0x01, 0, 0, 65}, {2, 0, 0xFF00, 0x01, 0, 0, 65}},
      Feature::Zeros}, nullptr},
    {8, 0, "ATK NK", {0x373B, 0x1216, L"ATK NK Receiver", {kMouse, {1, 0, 0xFF05, 0x01, 64, 64, 0}}}},
    {9, 0, "Kysona 17-byte",
     {0x3554, 0xF505, L"VXE Dragonfly R1 Receiver", {kMouse, kKeyboardCol1, {1, 2, 0xFF02, 0x02, 17, 17, 0}}}},
    {10, 0, "Keychron", {0x3434, 0xD026, L"Keychron Link", {kKeyboard, {1, 0, 0xFF60, 0x61, 33, 33, 0}}}},
    {11, 0, "CHERRY", {0x046A, 0x00EA, L"CHERRY Wireless", {kKeyboard, {2, 0, 0xFF1C, 0x92, 64, 64, 0}}}},
    {12, 0, "Arbiter", feature83Mouse(0x373E, 0x000A, L"Akitsu Receiver")},
    {13, 0, "LAMZU", feature83Mouse(0x37B0, 0x0054, L"LAMZU 4K Receiver")},
    {14, 0, "Endgame 4k",
     {0x3367, 0x1970, L"Endgame Gear 4k Dongle",
      {kMouse, {1, 1, 0xFF01, 0x02, 0, 0, 64}, {1, 2, 0xFF01, 0x02, 0, 0, 64}, {2, 0, 0xFF01, 0x02, 0, 0, 64}},
      Feature::Zeros}},
    {15, 0, "Endgame XM2we", sum55FeatureMouse(0x3367, 0x1961, L"XM2we")},
    {16, 0, "VAXEE",
     {0x3057, 0x2002, L"VAXEE 8K Wireless Receiver", {kMouse, {1, 0, 0xFF05, 0x01, 0, 0, 64}}, Feature::Zeros}},
    {17, 0, "WLMouse", feature83Mouse(0x36A7, 0xA885, L"Beast X Mini Receiver")},
    {18, 0, "Finalmouse",
     {0x361D, 0x0100, L"Finalmouse", {kMouse, {1, 1, 0xFF00, 0x01, 8, 8, 0}, {1, 2, 0xFF00, 0x02, 8, 8, 0}}}},
    {19, 0, "Ninjutso", {0x093A, 0xEB01, L"Ninjutso Ten", {kMouse, {1, 0, 0xFF01, 0x01, 0, 0, 16}}, Feature::Zeros}},
    {20, 0, "Sprime",
     {0x1915, 0xAC1C, L"Sprime PM1 Receiver", {kMouse, {1, 0, 0xFFA0, 0x01, 0, 0, 32}}, Feature::Zeros}},
    {21, 0, "Rongyuan",
     {0x3151, 0x5006, L"2.4G Receiver", {kKeyboard, {2, 0, 0xFFFF, 0x02, 0, 0, 65}}, Feature::Zeros}},
    {22, 0, "Sonix", {0x0C45, 0xFEFE, L"Gaming KB 2.4G", {kKeyboard, {3, 0, 0xFF60, 0x61, 33, 33, 0}}}},
    {23, 0, "Semico",
     {0x1A2C, 0xA034, L"Gaming Keyboard", {{0, 1, 0x01, 0x06, 9, 2, 0}, {0, 2, 0xFF02, 0x02, 65, 65, 0}}}},
    {24, 0, "INZONE",
     {0x054C, 0x0FA8, L"INZONE H9 II",
      {{3, 1, 0xFF04, 0x01, 64, 64, 0}, {3, 2, 0xFF04, 0x01, 64, 64, 0}, {3, 3, 0xFF04, 0x01, 64, 64, 0}}}, nullptr},
    {25, 0, "Fractal Scape",
     {0x36BC, 0x0001, L"Fractal Scape", {{4, 1, 0xFF00, 0x01, 64, 64, 0}, {4, 2, 0xFF00, 0x01, 64, 64, 0}}}},
    {26, 0, "Jabra Link",
     {0x0B0E, 0x24C7, L"Jabra Link 380", {{3, 1, 0x0B, 0x05, 3, 2, 0}, {3, 2, 0xFF00, 0x01, 64, 64, 0}}}},
    {27, 0, "JBL Quantum",
     {0x0ECB, 0x2125, L"JBL Quantum 650 Wireless",
      {{3, 1, 0x0C, 0x01, 3, 0, 0}, {3, 2, 0xFF12, 0x01, 64, 0, 64}, {3, 3, 0xFF12, 0x02, 64, 0, 64}},
      Feature::Zeros}},
    {28, 0, "ROG", {0x0B05, 0x1B84, L"ROG Pelta", {{3, 0, 0xFF00, 0x01, 64, 64, 0}}}},
    {29, 0, "ZOWIE", {0x04A5, 0x8006, L"ZOWIE EC-CW", {kMouse, {2, 0, 0xFF00, 0x01, 65, 65, 0}}}},
    {30, 0, "RK", {0x2E3C, 0x00A6, L"RK Gaming Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 65, 65, 0}}}},
    {31, 0, "MCHOSE status",
     {0x5253, 0x1001, L"MCHOSE 2.4G Receiver", {kMouse, {1, 0, 0xFF01, 0x01, 0, 0, 65}}, Feature::Zeros}},
    {32, 0, "Rapoo",
     {0x24AE, 0x1412, L"Rapoo Gaming Device", {kMouse, {1, 1, 0x01, 0x06, 9, 2, 0}, {1, 2, 0xFF00, 0x02, 16, 0, 0}}}, nullptr},
    {33, 0, "Areson",
     {0x25A7, 0xFA07, L"2.4G Wireless Receiver",
      {kMouse, kKeyboardCol1, {1, 2, 0xFF01, 0x00, 17, 0, 0}, {1, 3, 0xFF02, 0x02, 0, 0, 17},
       {1, 4, 0xFF01, 0x00, 17, 0, 0}},
      Feature::Zeros}, nullptr},
    {34, 0, "MCHOSE G3 V2", {0x3837, 0x4245, L"MCHOSE G3 V2", {kMouse, {1, 0, 0xFF01, 0x10, 65, 65, 0}}}},
    {35, 0, "MSI", {0x0DB0, 0x0D3C, L"MSI Wireless Mouse", {kMouse, {1, 0, 0xFF00, 0x01, 65, 65, 0}}}},
    {36, 0, "Machenike L7",
     {0x248A, 0xFF4C, L"L7 Mix", {kMouse, {1, 0, 0x008C, 0x01, 33, 33, 1001}}, Feature::Zeros}},
    {37, 0, "Niceboy", {0x248A, 0xFA02, L"MW400", {{0, 0, 0x0001, 0x0000, 33, 33, 0}}}},
    {38, 0, "MCHOSE 4D",
     {0x3837, 0x1016, L"MCHOSE 2.4G Receiver",
      {kMouse, {2, 1, 0xFF01, 0x01, 64, 64, 0}, {2, 2, 0xFF0B, 0x01, 64, 64, 0}}}, nullptr},
    {39, 0, "MCHOSE V9 Pro 2", {0x3837, 0x6011, L"V9 Pro 2", {kMouse, {3, 0, 0xFF07, 0x0222, 64, 64, 0}}}},
    {40, 1, "Motospeed X6", {0x0BDA, 0xFFE0, L"2.4G Wireless Receiver", {kMouse, {4, 0, 0xFF00, 0x01, 33, 33, 0}}}},
    {40, 2, "Xenta", {0x1D57, 0xFA65, L"2.4G Receiver", {kMouse, {1, 1, 0x0C, 0x01, 3, 0, 0}, {1, 2, 0x0A, 0x01, 5, 0, 0}}}, nullptr},
    {40, 3, "Delux M800", {0x248A, 0x5B2E, L"M800 Pro", {kMouse, {1, 0, 0xFF00, 0x01, 0, 0, 65}}, Feature::Zeros}},
    {40, 4, "Ajazz status", {0x249A, 0x5C2E, L"2.4G Receiver", {kMouse, {2, 0, 0xFF02, 0x02, 33, 33, 0}}}},
    {40, 5, "AJAZZ feature 5",
     {0x3151, 0x4011, L"AJ199 Max", {kMouse, {2, 3, 0xFFFF, 0x02, 0, 0, 65}}, Feature::Zeros}},
    {40, 6, "AJAZZ 2255", {0xA8A5, 0x2255, L"2.4G Receiver", {kMouse, {1, 0, 0xFF01, 0x10, 65, 65, 0}}}},
    {40, 7, "Wraith W1",
     {0x093A, 0x522C, L"Wraith W1 Receiver",
      {kMouse, {1, 1, 0xFF05, 0x01, 8, 0, 0}, {1, 2, 0xFF05, 0x02, 0, 0, 65}}, Feature::Zeros}},
    {40, 8, "Incott",
     {0x093A, 0x622C, L"Incott G23", {kMouse, {1, 1, 0xFF05, 0x01, 8, 0, 0}, {1, 2, 0xFF05, 0x02, 0, 0, 65}},
      Feature::Zeros}},
    {41, 0, "Redragon, Fantech", sum55FeatureMouse(0x25A7, 0xFA7E, L"2.4G Wireless Receiver")},
    {42, 0, "Razer headsets",
     {0x1532, 0x057D, L"Razer BlackShark V3 X HyperSpeed", {{0, 0, 0x000C, 0x0001, 0, 0, 64}}, Feature::Zeros}},
    {43, 0, "Razer Barracuda Pro",
     {0x1532, 0x053A, L"Razer Barracuda Pro", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFF00, 0x01, 64, 64, 0}}}, nullptr},
    {44, 0, "HyperX", {0x03F0, 0x05B7, L"HyperX Cloud III Wireless", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFF00, 0x01, 62, 62, 0}}}},
    {45, 0, "Logitech G435", {0x046D, 0x0ADF, L"G435 Wireless Gaming Headset", {{3, 0, 0xFF00, 0x01, 65, 65, 0}}}},
    {46, 0, "ASTRO",
     {0x9886, 0x002C, L"ASTRO A50",
      {{-1, 1, 0xFF00, 0x01, 65, 65, 0}, {-1, 2, 0x0000, 0x00, 0, 0, 65}, {-1, 3, 0x0C, 0x01, 3, 0, 0}}}},
    {47, 0, "Logitech HID++",
     {0x046D, 0xC539, L"USB Receiver",
      {kKeyboard, {1, 1, 0x01, 0x02, 8, 0, 0}, {2, 1, 0xFF00, 0x0001, 7, 7, 0}, {2, 2, 0xFF00, 0x0002, 20, 20, 0}}}, nullptr},
    {48, 0, "Razer peripherals",
     {0x1532, 0x007B, L"Razer Viper Ultimate Dongle", {{0, 0, 0x01, 0x02, 8, 0, 91}, {1, 0, 0x0C, 0x01, 3, 0, 0}},
      Feature::Zeros}},
    {49, 0, "SteelSeries Nova Elite",
     {0x1038, 0x2244, L"Arctis Nova Elite",
      {{3, 1, 0x0C, 0x01, 64, 0, 0}, {3, 2, 0xFF00, 0x01, 64, 64, 0}, {3, 3, 0xFFC0, 0x01, 64, 64, 0}}}},
    {50, 0, "SteelSeries", {0x1038, 0x2202, L"Arctis Nova 7", {{0, 0, 0x0C, 0x01, 3, 0, 0}, {3, 0, 0xFFC0, 0x01, 65, 65, 0}}}},
    {51, 0, "Audeze Maxwell", {0x3329, 0x4B19, L"Maxwell", {{3, 0, 0xFF13, 0x01, 62, 62, 0}}}},
    {52, 0, "NZXT Lift Elite", {0x1E71, 0x2129, L"NZXT Lift Elite", {{0, 0, 0xFFCA, 0x01, 65, 65, 0}}}},
    {53, 0, "Plantronics BT600", {0x047F, 0x02EE, L"Plantronics BT600", {{3, 0, 0xFFA2, 0x03, 64, 64, 0}}}},
    {54, 0, "Corsair",
     {0x1B1C, 0x1BA6, L"CORSAIR SLIPSTREAM WIRELESS USB Receiver", {kMouse, {1, 0, 0xFF42, 0x01, 64, 64, 0}}}},
    {55, 0, "Cooler Master", {0x2516, 0x01B7, L"MM712", {kMouse, {3, 0, 0xFF0A, 0x01, 65, 65, 0}}}},
    {56, 0, "PlayStation", {0x054C, 0x0CE6, L"DualSense Wireless Controller", {{3, 0, 0x01, 0x05, 64, 32, 64}}}},
    {57, 0, "Switch Pro", {0x057E, 0x2009, L"Pro Controller", {{-1, 0, 0x01, 0x04, 64, 64, 0}}}},
    {58, 0, "Steam",
     {0x28DE, 0x1142, L"Valve Software Wired Controller",
      {{1, 0, 0xFF00, 0x01, 65, 65, 65}, {2, 0, 0xFF00, 0x01, 65, 65, 65}, {3, 0, 0xFF00, 0x01, 65, 65, 65},
       {4, 0, 0xFF00, 0x01, 65, 65, 65}},
      Feature::Zeros}, nullptr},
    {59, 0, "GameSir Nova", {0x3537, 0x1098, L"GameSir Nova", {{0, 0, 0x01, 0x05, 20, 0, 0}, {1, 0, 0xFF7A, 0x01, 32, 32, 0}}}},
    {60, 0, "Flydigi Vader", {0x37D7, 0x2401, L"Flydigi Vader 5 Pro", {{0, 0, 0x01, 0x05, 20, 0, 0}, {2, 0, 0xFFA0, 0x01, 32, 32, 0}}}},
    {61, 0, "GameSir Cyclone 2", {0x3537, 0x100B, L"GameSir Cyclone 2", {{0, 0, 0x01, 0x05, 20, 0, 0}, {2, 0, 0xFFF0, 0x40, 64, 64, 0}}}},
    {62, 0, "8BitDo",
     {0x2DC8, 0x6012, L"8BitDo Receiver",
      {{0, 0, 0x01, 0x05, 64, 0, 0}, {2, 1, 0xFFA0, 0x01, 64, 64, 0}, {2, 2, 0xFF7A, 0x01, 64, 64, 0}}}},
    {63, 0, "BEITONG KP20", {0x20BC, 0x5128, L"KP20", {{0, 0, 0x01, 0x05, 20, 0, 0}, {1, 0, 0x00FF, 0x03, 32, 32, 0}}}},
    {64, 0, "AirPods, Beats", {}, airPods},
    {65, 0, "Phone Link", {}, phoneLinkFile},
    {66, 0, "Galaxy Buds", {}, galaxyBuds},
    {67, 0, "MOONDROP GM01",
     {0x35D8, 0x0133, L"GM01 Pro", {{3, 1, 0x000C, 0x0001, 3, 0, 0}, {3, 2, 0x000C, 0x0002, 64, 64, 0}}}},
    {68, 0, "Alienware AW920H", {0x413C, 0xA515, L"Alienware AW920H", {{5, 0, 0xFF13, 0x01, 62, 62, 0}}}},
    {69, 0, "MAONO PD200W", {0x352F, 0x040E, L"PD200W", {{3, 0, 0x000C, 0x0001, 64, 64, 0}}}},
    {70, 0, "HeadsetControl", {}, headsetControl},
    {71, 0, "Bluetooth battery", {}, bluetoothBattery},
    {72, 0, "generic HID battery", {}, hidBattery},
    {73, 0, "Xbox", {}, xboxSources},
};

// Linear search of the driver chain; returns null when no chain step has that step and subStep.
const ChainStep* chainRow(uint8_t step, uint8_t subStep) {
    for (const ChainStep& row : driverChain())
        if (row.step == step && row.subStep == subStep) return &row;
    return nullptr;
}

// Same search over kRows; null means the chain step has no budget row.
const BudgetRow* tableRow(uint8_t step, uint8_t subStep) {
    for (const BudgetRow& row : kRows)
        if (row.step == step && row.subStep == subStep) return &row;
    return nullptr;
}

// Requests past enumeration of the kinds counts takes.
int requestsSince(const std::vector<SimCollection*>& collections, const std::vector<size_t>& before,
                  bool (*counts)(SimRequest::Kind)) {
    // before[i] is collection i's request count taken before the step ran, so before must have the
    // same length and order as collections. Only later requests are counted, and only those whose
    // kind passes counts.
    int n = 0;
    for (size_t i = 0; i < collections.size(); ++i)
        for (size_t r = before[i]; r < collections[i]->requests.size(); ++r)
            n += counts(collections[i]->requests[r].kind);
    return n;
}

// What the driver asked the device.
int askedSince(const std::vector<SimCollection*>& collections, const std::vector<size_t>& before) {
    // Every request except Open and Close counts as asking.
    return requestsSince(collections, before,
                         [](SimRequest::Kind kind) { return kind != SimRequest::Open && kind != SimRequest::Close; });
}

// What the device had to answer or be waited for: not the writes, which go
// out even when the device has no time left.
int waitedSince(const std::vector<SimCollection*>& collections, const std::vector<size_t>& before) {
    // Writes and flushes are left out as well, so a device counts as waited for only if the driver
    // read from it or exchanged a report with it.
    return requestsSince(collections, before, [](SimRequest::Kind kind) {
        return kind != SimRequest::Open && kind != SimRequest::Close && kind != SimRequest::Write &&
               kind != SimRequest::Flush;
    });
}

// One step over one device, alone on a bus of its own, within its bound.
void scanAlone(const BudgetRow& row, const ChainStep& step, Mode mode) {
    // Each call gets its own bus, driver-state guard and sources, so the silent and junk runs of a
    // row cannot affect each other.
    const char* modeName = mode == Mode::Silent ? "silent" : "junk";
    SCOPED_TRACE(chainStepName(row.step, row.subStep) + " " + row.name + ", " + modeName);
    SimBus bus;
    ChainStateGuard state;
    // The seed is step × 100 + subStep, for example 4003 for step 40.3, so each row's noise can be
    // reproduced and differs from the other rows'.
    SimNoise noise(row.step * 100u + row.subStep);
    Keep keep;
    std::unique_ptr<SimQuietDevice> device;
    std::vector<SimCollection*> collections;
    if (row.arrange) {
        collections = row.arrange(bus, mode, keep, noise);
    } else {
        device = std::make_unique<SimQuietDevice>(bus, row.device, mode, row.step * 100u + row.subStep);
        collections = device->collections;
    }

    ScanContext ctx = freshScan();
    std::vector<size_t> before;
    // The counts are taken after freshScan, so its enumeration requests are not counted as the
    // step asking.
    for (SimCollection* c : collections) before.push_back(c->requests.size());
    const uint64_t start = bus.now();
    step.run(ctx);
    // Measured on the bus's virtual clock, the same clock silentDeviceBoundMs is stated in.
    const uint64_t spent = bus.now() - start;

    // A row whose device the step never asks proves nothing.
    if (!collections.empty()) {
        EXPECT_GT(askedSince(collections, before), 0) << "the step never asked the device";
    }
    // In both modes every reading must lie within -1..100; in silent mode it must be exactly -1.
    for (const DeviceReading& r : ctx.readings) {
        EXPECT_GE(r.percent, -1) << "reading " << testing::PrintToString(r.key);
        EXPECT_LE(r.percent, 100) << "reading " << testing::PrintToString(r.key);
        if (mode == Mode::Silent) {
            EXPECT_EQ(r.percent, -1) << "a silent device gave a level: " << testing::PrintToString(r.key);
        }
    }
    // The one time bound applies to both modes: a device that floods junk may cost no more than
    // one that stays silent.
    EXPECT_LE(spent, step.silentDeviceBoundMs)
        << modeName << " device cost " << spent << " ms, bound " << step.silentDeviceBoundMs << " ms";
    // Driver state first: it may hold objects the simulated sources count.
    ChainStateGuard::reset();
    keep.clear();
    device.reset();
}

// Fails when a chain step has no row, or a row matches no step.
TEST(ScanBudget, EveryStepHasOneRowAndEveryRowOneStep) { expectOneRowPerChainStep(kRows); }

TEST(ScanBudget, ADeviceThatGivesNothingUsableCostsAStepAtMostItsBound) {
    for (const ChainStep& step : driverChain()) {
        // Steps for which runsSubChain holds are skipped. Their parts are listed by subStep, as
        // the 40.1 to 40.8 rows are, and there is no 40.0 row.
        if (runsSubChain(step)) continue;
        const BudgetRow* row = tableRow(step.step, step.subStep);
        if (!row) continue;  // the coverage test names it
        // Silent first, then junk, each in a fresh scanAlone.
        scanAlone(*row, step, Mode::Silent);
        scanAlone(*row, step, Mode::Junk);
    }
}

// Two devices of one model are two devices: with the first one silent, a
// second that the step opens is still asked and waited for, and the pair
// costs the step at most its bound each.
TEST(ScanBudget, TheSecondOfTwoIdenticalSilentDevicesIsStillAsked) {
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        const BudgetRow* row = tableRow(step.step, step.subStep);
        // Only rows with a HID descriptor are used; sources set up by arrange are not duplicated.
        if (!row || row->arrange) continue;
        SCOPED_TRACE(chainStepName(row->step, row->subStep) + " " + row->name);
        SimBus bus;
        ChainStateGuard state;
        {
            // Two silent copies of the same descriptor, built with different extra arguments so
            // that both exist on the bus at once.
            SimQuietDevice first(bus, row->device, Mode::Silent, 1, 0);
            SimQuietDevice second(bus, row->device, Mode::Silent, 2, 1);
            ScanContext ctx = freshScan();
            std::vector<size_t> before;
            // Only the second device's requests are counted, since the first may take the whole
            // wait.
            for (SimCollection* c : second.collections) before.push_back(c->requests.size());
            const uint64_t start = bus.now();
            step.run(ctx);
            int opened = 0;
            // If the step never opened the second device, nothing about starving it can be
            // checked.
            for (SimCollection* c : second.collections) opened += transferOpens(*c);
            if (opened > 0) {
                EXPECT_GT(waitedSince(second.collections, before), 0) << "the second device was starved";
            }
            // Two silent devices may cost twice the single-device bound, and no more.
            EXPECT_LE(bus.now() - start, 2ull * step.silentDeviceBoundMs);
            // The driver state is reset inside the block, before the two devices are destroyed, as
            // scanAlone does.
            ChainStateGuard::reset();
        }
    }
}

// A receiver's paired devices are devices of their own: a silent slot costs
// the receiver its ping time-out, and does not starve the slot that answers.
TEST(ScanBudget, AReceiverWithASilentAndAnAnsweringSlot) {
    struct Case {
        const char* what;
        int firstSilent, lastSilent, answering;
        uint64_t replyDelayMs;
    } cases[] = {
        {"a silent slot before the answering one", 1, 1, 2, 300},
        {"a silent slot after the answering one", 2, 2, 1, 300},
        {"five silent slots before the answering one", 1, 5, 6, 100},
    };
    // Step 47 is the Logitech HID++ row.
    const ChainStep* step = chainRow(47, 0);
    ASSERT_NE(step, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        ChainStateGuard state;
        SimHidppReceiver receiver(bus, 0xC539);
        receiver.replyDelayMs = c.replyDelayMs;
        // Slots from firstSilent through lastSilent stay paired but never answer; for example, the
        // third case makes slots 1 to 5 silent and slot 6 answers.
        for (int slot = c.firstSilent; slot <= c.lastSilent; ++slot)
            receiver.pair(slot).power = SimHidppDevice::Power::Silent;
        // The answering slot's battery feature 0x1000 returns 3C 00 00; 0x3C is 60, the percent
        // checked below.
        receiver.pair(c.answering).withName("G305", 3).withBattery(0x1000, hex("3C 00 00"));
        ScanContext ctx = freshScan();
        const uint64_t start = bus.now();
        step->run(ctx);
        const uint64_t spent = bus.now() - start;
        ASSERT_EQ(ctx.readings.size(), 1u);
        // Each paired slot is a separate reading keyed by the receiver's PID and the slot number,
        // here "logi:C539:" and the answering slot.
        EXPECT_EQ(ctx.readings[0].key, L"logi:C539:" + std::to_wstring(c.answering));
        EXPECT_EQ(ctx.readings[0].percent, 60);
        // The silent slots' ping time-outs on the receiver's account, and the
        // answering slot's whole exchange on its own.
        EXPECT_LE(spent, step->silentDeviceBoundMs + 10 * c.replyDelayMs);
    }
}

}  // namespace
