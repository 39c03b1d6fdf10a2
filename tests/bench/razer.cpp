// Razer gear of the benchmark: a mouse on its receiver and its cable, a
// keyboard, a Barracuda Pro and a BlackShark V3 X.
#include "tests/sim/papi_responder.h"
#include "tests/sim/razer_control_responder.h"
#include "tests/sim/razer_headset_responders.h"

#include <memory>
#include <vector>

void addRazerDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimRazerControlDevice>> peripherals;
    static std::unique_ptr<SimPaPiReceiver> barracuda;
    static std::unique_ptr<SimRazerV3X> blackshark;

    auto cable = std::make_unique<SimRazerControlDevice>(bus, 0x007A, L"Razer Viper Ultimate (Wired)");
    cable->statuses[0x1F] = {2};
    cable->levelByte = 204;
    auto receiver = std::make_unique<SimRazerControlDevice>(bus, 0x007B, L"Razer Viper Ultimate Dongle");
    receiver->statuses[0x1F] = {1, 2};
    receiver->levelByte = 204;
    auto keyboard = std::make_unique<SimRazerControlDevice>(bus, 0x025A, L"Razer BlackWidow V3 Pro (Wireless)",
                                                            SimRazerControlDevice::Keyboard);
    keyboard->statuses[0x3F] = {2};
    keyboard->levelByte = 160;
    peripherals.push_back(std::move(cable));
    peripherals.push_back(std::move(receiver));
    peripherals.push_back(std::move(keyboard));

    barracuda = std::make_unique<SimPaPiReceiver>(bus, 0x053A, SimPaPiReceiver::Carrier::A);
    barracuda->level = 70;
    blackshark = std::make_unique<SimRazerV3X>(bus, 0x057D);
    blackshark->level = 55;
}
