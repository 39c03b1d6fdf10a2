#pragma once
// One scan of every device: the HID collections, minus the pairs the user
// ignores, then every driver of the chain in its fixed order of precedence on
// one scan context.
#include "devices/device_reading.h"
#include "drivers/driver_chain.h"

#include <span>
#include <vector>

// The readings of one scan, in the order the drivers produced them.
std::vector<DeviceReading> scanAllDevices();

// The same over another chain (tests run drivers of their own).
std::vector<DeviceReading> scanAllDevices(std::span<const ChainStep> chain);
