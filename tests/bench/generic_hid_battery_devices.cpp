// Devices only the generic HID battery driver reads: the standard battery
// usages in a feature report, in an input report, and an Apple mouse that
// reports its percentage as such.
#include "tests/bench/population.h"
#include "tests/sim/hid_battery.h"

void addGenericHidBatteryDevices(SimBus& bus) {
    bus.add(simHidPath(0x2717, 0x5014, 0), 0x2717, 0x5014, 0x01, 0x02, 8, 0, 0).product = L"Mi Wireless Mouse";
    addSimBatteryCollection(bus, 0x2717, 0x5014, 1, HidP_Feature, kSimBatteryStrength, 178).product =
        L"Mi Wireless Mouse";
    bus.add(simHidPath(0x12D1, 0x10B0, 0), 0x12D1, 0x10B0, 0x01, 0x06, 9, 1, 0).product = L"Wireless Keyboard";
    addSimBatteryCollection(bus, 0x12D1, 0x10B0, 1, HidP_Input, kSimStateOfCharge, 64, 0x0C).product =
        L"Wireless Keyboard";
    addSimBatteryCollection(bus, 0x05AC, 0x030D, -1, HidP_Feature, kSimBatteryStrength, 87).product = L"Magic Mouse";
}
