// Game controllers of the benchmark: a DualSense on its cable and one over
// Bluetooth, a DualShock 4 behind its wireless adapter, a Switch Pro
// Controller, a Steam Controller adapter with one idle slot (which holds
// every scan for its whole listening window), an 8BitDo Ultimate 2 on its
// receiver and a Pro 2 over Bluetooth.
#include "tests/bench/population.h"
#include "tests/sim/controller_streams.h"
#include "tests/sim/eightbitdo_responder.h"

#include <memory>

void addGameControllers(SimBus& bus) {
    // The controllers stream for the bus's whole life: the benchmark's.
    static std::vector<std::shared_ptr<void>> controllers;
    auto keep = [](auto pointer) { controllers.push_back(std::move(pointer)); };

    auto cable = std::make_shared<SimPlayStationPad>(bus, 0x0CE6, SimPadLink::Cable, 0);
    cable->battery = 0x16;
    auto bluetooth = std::make_shared<SimPlayStationPad>(bus, 0x0CE6, SimPadLink::Bluetooth, 1);
    bluetooth->battery = 0x05;
    auto adapter = std::make_shared<SimPlayStationPad>(bus, 0x0BA0, SimPadLink::Adapter);
    adapter->battery = 0x07;
    auto switchPro = std::make_shared<SimSwitchProPad>(bus);
    auto steam = std::make_shared<SimSteamController>(bus, 0x1142, 1);
    auto idle = std::make_shared<SimSteamController>(bus, 0x1142, 2, true);
    auto ultimate = std::make_shared<SimEightBitDoVendor>(bus, 0x6012);
    ultimate->batteryByte = 0x4B;
    auto pro2 = std::make_shared<SimEightBitDoGamePad>(bus, 0x6006, true, true);
    keep(cable), keep(bluetooth), keep(adapter), keep(switchPro), keep(steam), keep(idle), keep(ultimate), keep(pro2);
}
