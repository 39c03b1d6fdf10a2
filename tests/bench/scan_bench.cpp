// The scan benchmark: scanAllDevices run again and again over the simulated
// population, printing per scan what a real machine would spend, then the
// same per chain step as means per scan, so the cost of each driver family
// shows. It measures and asserts nothing.
//
// The scans run the chain in force through a copy that reads the meters
// around each step (tests/bench/measured_chain.h): the product's scan, and
// the steps add up to it. The reads cost a little CPU time themselves (under
// Wine mostly GetThreadTimes, some 0.07 ms each, two per step), which the
// figures include.
//
//   readings   readings the scan or step produced
//   cpu ms     CPU time of the scanning thread (the simulation's own share
//              included; Wine counts it in scheduler ticks, so single scans
//              and short steps round, and the mean over many is the figure to
//              read; a step's wall ms is the finer one where nothing else runs)
//   wall ms    real time of the scan here
//   device ms  virtual time: what the drivers would wait for devices
//   opens      device handles opened, enumeration's included
//   reports    reports exchanged (feature gets and sets, input reports,
//              output reports and writes, completed reads)
//   enums      device information sets asked for
#include "drivers/rapoo_mice.h"
#include "drivers/scan_dispatcher.h"
#include "drivers/xenta_mice.h"
#include "tests/bench/bench_meters.h"
#include "tests/bench/measured_chain.h"
#include "tests/bench/population.h"
#include "tests/bench/step_names.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <cstdio>
#include <cstdlib>

namespace {

void print(const char* label, const Figures& f) {
    printf("%-6s %8zu %8.2f %8.2f %10llu %6d %8d %6d\n", label, f.readings, f.cpuMs, f.wallMs,
           static_cast<unsigned long long>(f.deviceMs), f.opens, f.reports, f.enumerations);
}

void printStep(const char* step, const char* name, const Figures& total, int scans) {
    const double n = scans;
    printf("%-6s %-26s %10.1f %8.2f %8.2f %7.1f %8.1f %8.1f\n", step, name, static_cast<double>(total.deviceMs) / n,
           total.cpuMs / n, total.wallMs / n, total.opens / n, total.reports / n,
           static_cast<double>(total.readings) / n);
}

// Means per scan, one line per step in chain order. Sub-steps follow their
// step, whose line is their sum; "all" counts them once. What the scan spent
// outside the steps (enumeration, the ignore list) has its own line, so "all"
// is the per-scan mean again.
void printStepTable(const MeasuredChain& chain, const Figures& scansTotal, int scans) {
    printf("\nper step, mean per scan over %d scans\n", scans);
    printf("%-6s %-26s %10s %8s %8s %7s %8s %8s\n", "step", "driver", "device ms", "cpu ms", "wall ms", "opens",
           "reports", "readings");
    Figures steps;
    for (const MeasuredChain::Step& s : chain.steps())
        if (s.row.subStep == 0) steps += s.cost;
    printStep("-", "enumeration, ignore list", scansTotal - steps, scans);
    for (const MeasuredChain::Step& s : chain.steps()) {
        char step[16], name[40];
        if (s.row.subStep == 0)
            snprintf(step, sizeof step, "%d", s.row.step);
        else
            snprintf(step, sizeof step, "%d.%d", s.row.step, s.row.subStep);
        snprintf(name, sizeof name, "%s%s%s", s.row.subStep == 0 ? "" : "  ", stepName(s.row.run),
                 s.runsSubChain ? " (sum)" : "");
        printStep(step, name, s.cost, scans);
    }
    printStep("all", "", scansTotal, scans);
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

    MeasuredChain chain(bus);
    if (!chain.complete()) {
        printf("the chain has more rows than the benchmark meters\n");
        return 1;
    }

    printf("%-6s %8s %8s %8s %10s %6s %8s %6s\n", "scan", "readings", "cpu ms", "wall ms", "device ms", "opens",
           "reports", "enums");
    Figures total;
    for (int i = 1; i <= scans; ++i) {
        const Figures before = readMeters(bus, 0);
        const size_t readings = scanAllDevices(chain.rows()).size();
        const Figures f = readMeters(bus, readings) - before;
        char label[16];
        snprintf(label, sizeof label, "%d", i);
        print(label, f);
        total += f;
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
    printStepTable(chain, total, scans);

    // Handles a driver keeps across scans are closed before the bus they belong to goes.
    resetRapooHandles();
    resetXentaStates();
    for (const auto& p : bus.problems) printf("simulated bus: %s\n", p.c_str());
    return 0;
}
