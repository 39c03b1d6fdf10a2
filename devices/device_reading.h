#pragma once
// One device's battery reading, as every source reports it.
#include <cstdint>
#include <string>

enum class DeviceKind : int32_t {
    Other = 0,
    Mouse = 1,
    Headset = 2,  // also earbuds, headphones and speakers
    Keyboard = 3,
    Controller = 4,
    Phone = 5,
};

struct DeviceReading {
    std::wstring key;         // lower-case source prefix, ":" and a stable id
    std::wstring name;
    std::wstring connection;  // "USB cable", "2.4 GHz receiver", "Bluetooth", ...
    DeviceKind kind = DeviceKind::Other;
    int32_t percent = -1;     // 0..100, -1 when no level is reported
    std::wstring detail;      // extra text after the level in the listing
    std::wstring status;      // shown instead of the percentage when not empty
    bool charging = false;
    bool asleep = false;      // known, but reports no level now
    bool connected = true;    // false: known but not connected; no icon, no grace period
    int32_t millivolts = 0;
    int32_t graceSeconds = 0; // how long the entry outlives polls that miss it
    uint16_t vid = 0;
};
