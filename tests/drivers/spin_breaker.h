#pragma once
// For tests of loops that must end when a device's scan time is spent.
#include "devices/win32_api.h"
#include "tests/sim/sim_bus.h"

#include <cstdint>

// Turns a loop that would spin forever on the virtual clock into a failure:
// every 100000th tick-count read moves the clock on a minute, so every
// deadline passes and the time taken shows the spin.
class SpinBreaker {
public:
    explicit SpinBreaker(SimBus& bus) : bus_(bus), table_(bus.api_) {
        current_ = this;
        table_.GetTickCount64 = &ticks;
        installWin32Api(&table_);
    }
    SpinBreaker(const SpinBreaker&) = delete;
    SpinBreaker& operator=(const SpinBreaker&) = delete;
    ~SpinBreaker() {
        installWin32Api(&bus_.api_);
        current_ = nullptr;
    }

private:
    static ULONGLONG WINAPI ticks() {
        if (++current_->reads_ % 100000 == 0) current_->bus_.advance(60000);
        return current_->bus_.api_.GetTickCount64();
    }
    static inline SpinBreaker* current_ = nullptr;
    SimBus& bus_;
    Win32Api table_;
    uint64_t reads_ = 0;
};
