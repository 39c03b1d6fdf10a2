#pragma once
// Rapoo VT mice push status reports on their own and are never asked, so the
// driver keeps their collections open from one scan to the next: what arrives
// between scans queues up in the kept handle.
#include "devices/deadline.h"
#include "devices/hid_device.h"
#include "drivers/kept_handles.h"

#include <cstddef>
#include <cstdint>

struct RapooStatus {
    int32_t percent = -1;         // -1: charging with no level known
    bool charging = false;
    uint32_t connectionMode = 0;  // 0 not reported, 1 2.4 GHz receiver, 2 Bluetooth, 3 USB cable
    uint16_t reportedPid = 0;     // the pid the mouse gives of itself, 0 when none
};

// True when bytes are a status report of the format (long: id 07, short:
// BB B0); only then is status written.
bool parseRapooReport(const uint8_t* bytes, size_t length, RapooStatus& status, bool shortFormat);

// Reads input reports until one parses (true) or the deadline passes. A read
// that fails ends it at once, so the caller can tell a dead handle from a
// quiet mouse.
bool rapooReadUntil(HidDevice& device, RapooStatus& status, bool shortFormat, const Deadline& deadline);

// Collection path -> its kept handle. Destroyed at exit, which closes every
// handle still in it. Scanning thread only.
using RapooHandleMap = KeptHidHandles;
RapooHandleMap& initRapooHandleMap();

// Closes every kept handle, as the map's destruction at exit does (for tests).
void resetRapooHandles();
