// Devices whose level Windows keeps as a Bluetooth property: a headset with
// the level on its hands-free node, a keyboard and a mouse (its HID
// collection unclaimed), a Logitech mouse over Bluetooth that the Logitech
// driver reads first, and a phone in the Phone Link companion file.
#include "tests/bench/population.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hidpp_responder.h"
#include "tests/sim/phone_link_file.h"

#include <memory>

void addBluetoothDevices(SimBus& bus) {
    SimBluetoothDevice headset(bus, L"WH-1000XM4", 0x38184C0A1B2C);
    headset.withClassOfDevice(0x240404).withConnected(true);
    headset.addProfile(kSimAudioSink, L" Stereo");
    headset.addProfile(kSimAvrcpTarget, L" Avrcp Transport");
    headset.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(80);

    SimBluetoothDevice keyboard(bus, L"Keyboard K380", 0x34885D1E2F30);
    keyboard.withClassOfDevice(0x002540).withConnected(true).addProfile(kSimClassicHid, L"").withBattery(45);

    SimBluetoothDevice mouse(bus, L"Arc Mouse", 0x5C1A2B3C4D5E, true);
    mouse.withConnected(true).withBattery(64).withCategory(L"Input.Mouse");
    mouse.addProfile(kSimBatteryService, L"", L"Bluetooth LE Generic Attribute Service");
    mouse.linkCollection(
        bus.add(simBluetoothHidPath(0x1812, 0x045E, 0x0804, 1, 0), 0x045E, 0x0804, 0x01, 0x02, 8, 0, 0));

    // The endpoint answers for as long as the bus lives.
    static std::unique_ptr<SimHidppDirect> logitech;
    logitech = std::make_unique<SimHidppDirect>(bus, 0xB034, SimHidppDirect::Link::BluetoothLe, L"MX Master 3S");
    logitech->device.withBattery(0x1004, hex("4B 00 00")).withUnitId(hex("1A 2B 3C 4D"));
    SimBluetoothDevice logitechNodes(bus, L"MX Master 3S", 0xD0AA11223344, true);
    logitechNodes.withConnected(true).withBattery(70);
    logitechNodes.linkCollection(*logitech->longCollection);

    writeSimPhoneLinkFile(simPhoneLinkJson("Pixel 8", 54));
}
