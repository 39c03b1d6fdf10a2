// JBL Quantum headsets of the benchmark: a Quantum 650 on its dongle.
#include "tests/sim/jbl_headset.h"

#include <memory>
#include <vector>

void addJblQuantumDevices(SimBus& bus) {
    // The responders answer for the bus's whole life: the benchmark's.
    static std::vector<std::unique_ptr<SimJblQuantum>> headsets;
    headsets.push_back(std::make_unique<SimJblQuantum>(bus, 0x2125));
}
