// Controllers that answer a vendor command: a GameSir Nova on its receiver, a
// GameSir Cyclone 2, a Flydigi Vader 5 Pro on its receiver and a BEITONG KP20.
#include "tests/bench/population.h"

// Designated initialisers name only the fields a device sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "tests/sim/gamepad_vendors.h"

void addGamepadVendorDevices(SimBus& bus) {
    addSimGameSirNova(bus, 0x1098, 72);
    addSimGameSirCyclone2(bus, 55, false);
    addSimFlydigiVader(bus, {.mode7 = true, .m = 1, .d = 0x04});
    addSimBeitongKp20(bus, 90, true);
}
