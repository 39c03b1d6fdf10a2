// Xbox controllers: one in Windows.Gaming.Input's raw-controller list, and one
// with a headset in XInput slot 1.
#include "drivers/xbox_controllers.h"
#include "tests/bench/population.h"

// Designated initialisers name only the fields a device sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "tests/sim/xbox_sources.h"

#include <memory>

void addXboxControllers(SimBus& bus) {
    // The sources answer for as long as the bus lives.
    static std::unique_ptr<SimXboxSources> xbox;
    xbox = std::make_unique<SimXboxSources>(bus);
    resetXboxControllerState();
    xbox->controllers.push_back({.vid = 0x045E, .pid = 0x0B13, .displayName = L"Xbox Wireless Controller",
                                 .remaining = 1800, .full = 2600, .status = 1});
    xbox->slots[1] = {.connected = true,
                      .pad = XINPUT_BATTERY_INFORMATION{BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM},
                      .headset = XINPUT_BATTERY_INFORMATION{BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_LOW}};
}
