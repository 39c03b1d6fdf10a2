#pragma once
// What a device's tray icon shows, decided from its state alone: the cache key
// of the drawn icon, its colours and text, the status line, and when the
// low-battery balloon is due. Nothing here touches the shell or GDI.
#include "devices/device_reading.h"
#include "ui/brand.h"

#include <string>

// Two icons with equal keys look the same. The pixel size is part of the key,
// so a change of display scaling redraws the icons.
std::wstring makeIconKey(int value, bool charging, bool live, bool light, BrandId brand, int size);

// value: the live percent, else the last known one, else -1.
Rgb pickBarColour(int value, bool charging, BrandId brand, bool light);
Rgb pickTextColour(int value, bool charging, bool light);
std::wstring iconText(int value);

// Whether the low-battery balloon is due now, updating the flag that keeps it
// to once per discharge: charging or a value above 25 re-arms it, and it fires
// when the live percent is 0..15.
bool lowBatteryBalloonDue(bool& lowBatteryNotified, int livePercent, int value, bool charging);

// The status line of tooltips and menu labels, in the active language.
std::wstring formatStatusText(const DeviceReading& reading, int lastKnownPercent);
