// The scan benchmark: scanAllDevices run again and again over the simulated
// population, printing per scan what a real machine would spend. It measures
// and asserts nothing.
//
//   cpu ms     CPU time of the scanning thread (the simulation's own share
//              included; Wine counts it in scheduler ticks, so single scans
//              round and the mean is the figure to read)
//   wall ms    real time of the scan here
//   device ms  virtual time: what the drivers would wait for devices
//   opens      device handles opened, enumeration's included
//   reports    reports exchanged (feature gets and sets, input reports,
//              output reports and writes, completed reads)
#include "drivers/rapoo_mice.h"
#include "drivers/scan_dispatcher.h"
#include "tests/bench/population.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

double threadCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000.0;
}

double wallMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Figures {
    size_t readings = 0;
    double cpuMs = 0, wallMs = 0;
    uint64_t deviceMs = 0;
    int opens = 0, reports = 0, enumerations = 0;
};

void print(const char* label, const Figures& f) {
    printf("%-6s %8zu %8.2f %8.2f %10llu %6d %8d %6d\n", label, f.readings, f.cpuMs, f.wallMs,
           static_cast<unsigned long long>(f.deviceMs), f.opens, f.reports, f.enumerations);
}

}  // namespace

int main(int argc, char** argv) {
    const int scans = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 20;

    // No setting or file of the developer's may change what is scanned.
    ScratchRegistry registry;
    ScratchFolder folder;
    SimBus bus;
    bus.failOnProblems = false;
    for (const BenchFamily& family : benchFamilies()) {
        const size_t before = bus.collections().size();
        family.add(bus);
        printf("population: %-20s %3zu collections\n", family.name, bus.collections().size() - before);
    }
    printf("population: %-20s %3zu collections\n\n", "in all", bus.collections().size());

    printf("%-6s %8s %8s %8s %10s %6s %8s %6s\n", "scan", "readings", "cpu ms", "wall ms", "device ms", "opens",
           "reports", "enums");
    Figures total;
    for (int i = 1; i <= scans; ++i) {
        const SimStats stats = bus.stats;
        const uint64_t deviceStart = bus.now();
        const double cpuStart = threadCpuMs(), wallStart = wallMs();
        const size_t readings = scanAllDevices().size();
        Figures f;
        f.wallMs = wallMs() - wallStart;
        f.cpuMs = threadCpuMs() - cpuStart;
        f.readings = readings;
        f.deviceMs = bus.now() - deviceStart;
        f.opens = bus.stats.opens - stats.opens;
        f.reports = bus.stats.reports - stats.reports;
        f.enumerations = bus.stats.enumerations - stats.enumerations;
        char label[16];
        snprintf(label, sizeof label, "%d", i);
        print(label, f);
        total.readings += f.readings;
        total.cpuMs += f.cpuMs;
        total.wallMs += f.wallMs;
        total.deviceMs += f.deviceMs;
        total.opens += f.opens;
        total.reports += f.reports;
        total.enumerations += f.enumerations;
    }
    Figures mean = total;
    mean.readings /= scans;
    mean.cpuMs /= scans;
    mean.wallMs /= scans;
    mean.deviceMs /= scans;
    mean.opens /= scans;
    mean.reports /= scans;
    mean.enumerations /= scans;
    print("mean", mean);

    // Handles a driver keeps across scans are closed before the bus they belong to goes.
    resetRapooHandles();
    for (const auto& p : bus.problems) printf("simulated bus: %s\n", p.c_str());
    return 0;
}
