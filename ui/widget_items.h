#pragma once
// What the taskbar widget shows of each visible device, and its tooltip.
// Built from the readings the caller hands over; nothing here draws.
#include "devices/device_reading.h"

#include <cstdint>
#include <string>
#include <vector>

// One device on the widget.
struct WidgetItem {
    int32_t kind = 0;         // DeviceKind
    int32_t value = -1;       // live percent, else the last known one, -1 none
    std::wstring statusText;  // translated status word, only beside a live percent
    uint8_t charging = 0;
    uint8_t noLiveValue = 0;  // the reading has no percent now
    uint8_t low = 0;          // not charging and value 0..15
    uint8_t bluetooth = 0;    // connection is exactly "Bluetooth"
    std::wstring label;       // tells apart devices of one kind; "" when alone
    int32_t brand = 0;        // BrandId when brand colours are on, else None
    friend bool operator==(const WidgetItem&, const WidgetItem&) = default;
};

// A visible device as the widget needs it.
struct WidgetSource {
    const DeviceReading* reading;
    int32_t lastKnownPercent;
};

// Short labels of this length tell devices apart.
inline constexpr unsigned kWidgetLabelChars = 3;

// The item of one device, without its label.
WidgetItem makeWidgetItem(const DeviceReading& reading, int32_t lastKnownPercent, bool brandColors);

struct WidgetContent {
    std::vector<WidgetItem> items;
    std::wstring tooltip;
};

// Items with their labels and the tooltip, one line per device in the given
// order (or the no-devices line), in the active language.
WidgetContent buildWidgetContent(const std::vector<WidgetSource>& visible, bool brandColors);
