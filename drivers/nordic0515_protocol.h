#pragma once
// The status exchange of mice whose receivers and cables carry the Nordic
// vendor id 0x1915: a 32-byte feature request 05 15, answered in feature
// report 5 with level, charging, full and whether the mouse is online. A
// receiver may answer before it has heard from its mouse, so the request is
// repeated a few times before the mouse counts as off.
#include "devices/deadline.h"
#include "devices/device_reading.h"
#include "devices/hid_device.h"
#include "drivers/toolkit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr uint16_t kNordicVid = 0x1915;

// The collection both families talk to.
inline constexpr CollectionSelector kNordic0515Collection{0xFFA0, 0x0001, kAnyField, 0, 0, 32};

struct Nordic0515Status {
    bool online = false;  // false: a receiver whose mouse stayed off; no level
    uint8_t level = 0;    // 0..100
    bool charging = false;
    bool full = false;
};

// One exchange on a collection opened without access; cable skips the
// online test (a cable mouse is there by definition). Nothing when no usable
// reply came at all.
std::optional<Nordic0515Status> nordic0515Exchange(HidDevice& device, bool cable);

// The exchange on the first collection of 1915:pid that answers; nothing when
// none did.
std::optional<Nordic0515Status> readNordic0515(const std::vector<HidInterfaceInfo>& interfaces, uint16_t pid,
                                               bool cable);

// A mouse reading for 1915:pid keyed prefix + "1915:" + pid, its connection
// and whether the mouse is online filled in; level and charging are the
// caller's, as the families read "full" differently.
DeviceReading nordic0515Reading(const wchar_t* keyPrefix, const wchar_t* name, uint16_t pid, bool cable,
                                const Nordic0515Status& status);
