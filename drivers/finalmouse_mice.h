#pragma once
// Finalmouse receivers report a battery voltage where they have no level.
#include <cstdint>

// Percent for a cell voltage in millivolts on the Finalmouse discharge
// curve, rounded half up.
int32_t finalmouseVoltageToPercent(int32_t millivolts);
