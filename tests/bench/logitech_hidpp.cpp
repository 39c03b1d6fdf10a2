// Logitech gear of the benchmark: two Lightspeed receivers, a Bolt and a
// Unifying receiver with their devices (one of them switched off, one an
// older HID++ 1.0 mouse), a mouse on its cable, a Bluetooth keyboard and a
// headset on its dongle.
#include "tests/sim/bytes.h"
#include "tests/sim/hidpp_responder.h"

#include <memory>
#include <vector>

void addLogitechHidppDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimHidppEndpoint>> endpoints;
    using Link = SimHidppDirect::Link;

    auto lightspeed = std::make_unique<SimHidppReceiver>(bus, 0xC539);
    lightspeed->pair(1).withName("G502 X", 3).withBattery(0x1004, hex("5A 00 00")).withUnitId(hex("4A 11 20 01"));
    lightspeed->pair(2).withName("G915 TKL", 0).withBattery(0x1001, hex("0F A0 00")).withUnitId(hex("4A 11 20 02"));
    auto lightspeedOff = std::make_unique<SimHidppReceiver>(bus, 0xC547);
    SimHidppDevice& offMouse = lightspeedOff->pair(1);
    offMouse.withName("PRO X SUPERLIGHT", 3).withBattery(0x1004, hex("40 00 00"));
    offMouse.power = SimHidppDevice::Power::Off;

    auto bolt = std::make_unique<SimHidppReceiver>(bus, 0xC548);
    bolt->pair(1).withName("MX Master 3S", 3).withBattery(0x1004, hex("28 00 00")).withUnitId(hex("4A 11 20 03"));
    bolt->pair(2).withName("MX Keys S", 0).withBattery(0x1004, hex("14 00 02")).withUnitId(hex("4A 11 20 04"));

    auto unifying = std::make_unique<SimHidppReceiver>(bus, 0xC52B);
    SimHidppDevice& oldMouse = unifying->pair(1);
    oldMouse.protocolMajor = 1;
    oldMouse.withRegister(0x07, hex("05 00 00"));

    auto cable = std::make_unique<SimHidppDirect>(bus, 0xC08B, Link::Cable, L"G502 HERO Gaming Mouse");
    cable->device.withName("G502 HERO", 3).withBattery(0x1000, hex("64 00 03")).withUnitId(hex("4A 11 20 05"));
    auto keyboard = std::make_unique<SimHidppDirect>(bus, 0xB35B, Link::BluetoothLe, L"MX Keys");
    keyboard->device.withName("MX Keys", 0).withBattery(0x1004, hex("50 00 00")).withUnitId(hex("4A 11 20 06"));
    auto headset = std::make_unique<SimHidppDirect>(bus, 0x0AFE, Link::HeadsetDongle, L"PRO X 2 LIGHTSPEED");
    headset->device.withName("PRO X 2", 8).withBattery(0x1F20, hex("0F A0 01")).withUnitId(hex("FF FF FF FF"));

    endpoints.push_back(std::move(lightspeed));
    endpoints.push_back(std::move(lightspeedOff));
    endpoints.push_back(std::move(bolt));
    endpoints.push_back(std::move(unifying));
    endpoints.push_back(std::move(cable));
    endpoints.push_back(std::move(keyboard));
    endpoints.push_back(std::move(headset));
}
