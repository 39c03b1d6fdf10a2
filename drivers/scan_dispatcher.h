#pragma once
// One scan of every device: the HID collections, minus the pairs the user
// ignores, then every driver of the chain in its fixed order of precedence on
// one scan context.
#include "devices/device_reading.h"
#include "devices/scan_context.h"
#include "drivers/driver_chain.h"

#include <span>
#include <vector>

// The pairs the user excludes from every scan (the IgnoreDevices setting, read
// through the settings store), in stored order, duplicates kept; empty when the
// value is missing, not a plain string or longer than 1023 characters. Only
// the HID list is filtered by them: readings from Bluetooth, XInput and the
// HeadsetControl program are not.
std::vector<VidPid> readIgnoredDevices();

// The readings of one scan, in the order the drivers produced them.
std::vector<DeviceReading> scanAllDevices();

// The same over another chain (tests run drivers of their own).
std::vector<DeviceReading> scanAllDevices(std::span<const ChainStep> chain);
