#pragma once
// The device side of the standard HID battery usages: a collection that
// declares one battery value and answers its report with a raw value.
#include "tests/sim/sim_bus.h"

// Battery Strength (Generic Device Controls), 0..255 in byte 1 of feature report 5.
inline constexpr SimValueCap kSimBatteryStrength = {0x06, 0x20, 0, 0x05, 0, 255, 8, 1};
// Absolute State Of Charge (Battery System), 0..100 in byte 1 of input report 3.
inline constexpr SimValueCap kSimStateOfCharge = {0x85, 0x65, 0, 0x03, 0, 100, 8, 1};

// A collection (8-byte input and feature reports, no output) on usagePage
// whose value cap is answered with raw, little-endian at the cap's place, in
// a feature or an input report of the cap's report id.
SimCollection& addSimBatteryCollection(SimBus& bus, uint16_t vid, uint16_t pid, int interfaceNumber,
                                       HIDP_REPORT_TYPE type, const SimValueCap& cap, uint32_t raw,
                                       uint16_t usagePage = 0xFF00);
