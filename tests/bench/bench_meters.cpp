/*
 * Snapshots the scanning thread's CPU time, real time, the bus's virtual clock and the bus's
 * counters. A later snapshot minus an earlier one gives what that stretch cost, and += totals
 * several stretches.
 */
#include "tests/bench/bench_meters.h"

#include <windows.h>

namespace {

// Wine takes thread times from the kernel in scheduler ticks (10 ms), so a
// short stretch reads 0 or a whole tick; over many stretches the ticks average
// out to the time spent.
double threadCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    // FILETIME counts 100 ns units, so 10,000 of them make a millisecond: 250,000 units of kernel
    // plus user time read as 25 ms.
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000.0;
}

double wallMs() {
    // The frequency is queried once, on first use.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // 30,000,000 counts at 10 MHz read as 3000 ms; only differences between readings are used.
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

Figures& Figures::operator+=(const Figures& other) {
    readings += other.readings;
    cpuMs += other.cpuMs;
    wallMs += other.wallMs;
    deviceMs += other.deviceMs;
    opens += other.opens;
    reports += other.reports;
    enumerations += other.enumerations;
    return *this;
}

// Subtracts field by field, including the caller's readings count.
Figures Figures::operator-(const Figures& earlier) const {
    Figures d;
    d.readings = readings - earlier.readings;
    d.cpuMs = cpuMs - earlier.cpuMs;
    d.wallMs = wallMs - earlier.wallMs;
    d.deviceMs = deviceMs - earlier.deviceMs;
    d.opens = opens - earlier.opens;
    d.reports = reports - earlier.reports;
    d.enumerations = enumerations - earlier.enumerations;
    return d;
}

Figures readMeters(const SimBus& bus, size_t readings) {
    Figures f;
    f.readings = readings;
    f.cpuMs = threadCpuMs();
    f.wallMs = wallMs();
    f.deviceMs = bus.now();
    f.opens = bus.stats.opens;
    f.reports = bus.stats.reports;
    f.enumerations = bus.stats.enumerations;
    return f;
}
