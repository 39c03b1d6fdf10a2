#pragma once
// One scan of every device: the HID collections, then every driver in its
// fixed order of precedence on one scan context.
#include "devices/device_reading.h"

#include <vector>

std::vector<DeviceReading> scanAllDevices();
