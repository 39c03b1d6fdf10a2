#pragma once
// The status exchange of mice whose receivers and cables carry the Nordic
// vendor id 0x1915: a 32-byte feature request 05 15, answered in feature
// report 5 with level, charging, full and whether the mouse is online. A
// receiver may answer before it has heard from its mouse, so the request is
// repeated a few times before the mouse counts as off.
#include "devices/deadline.h"
#include "devices/hid_device.h"
#include "drivers/toolkit.h"

#include <cstdint>
#include <optional>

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
std::optional<Nordic0515Status> nordic0515Exchange(HidDevice& device, bool cable, const Deadline& budget);
