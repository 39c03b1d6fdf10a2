#pragma once
// A point on the seam's tick-count clock that bounds how long something may
// take; tests run it on virtual time.
//
// What holds for a scan: every device wait has its own time-out, and each
// driver waits exactly as its protocol says, per write, read window, try,
// collection, service and slot. Nothing on top of those cuts a device short,
// so a device that answers at any moment its protocol still waits for is
// read, and one that never answers costs its protocol's worst case.
#include "devices/win32_api.h"

#include <algorithm>
#include <cstdint>

class Deadline {
public:
    explicit Deadline(uint64_t tick) : at_(tick) {}
    static Deadline after(uint64_t ms) { return Deadline(win32().GetTickCount64() + ms); }

    bool passed() const { return win32().GetTickCount64() >= at_; }
    // Milliseconds left, 0 once passed; fits a wait's DWORD time-out.
    uint32_t remainingMs() const {
        const uint64_t now = win32().GetTickCount64();
        return now >= at_ ? 0 : static_cast<uint32_t>(std::min<uint64_t>(at_ - now, 0x7FFFFFFF));
    }
    // The earlier of this deadline and ms from now.
    Deadline within(uint64_t ms) const { return Deadline(std::min(at_, win32().GetTickCount64() + ms)); }
    uint64_t tick() const { return at_; }

private:
    uint64_t at_;
};
