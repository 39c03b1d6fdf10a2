#pragma once
// AirPods and Beats: what the scan makes of one cached advertisement, and the
// driver's process-wide watcher.
#include "devices/device_reading.h"
#include "drivers/apple_advertisements.h"

#include <string>

// "?" for a missing level, else "N%".
std::wstring airPodsPercentText(int32_t level);

// The reading of a candidate whose advertisement was found.
DeviceReading airPodsReading(const AirPodsCandidate& candidate, const AppleAdvertisement& advertisement);

// Releases the advertisement watcher, so the next scan creates one again; for tests only.
void resetAirPodsWatcher();
