#include "tests/sim/sim_replug.h"

void replugCollection(SimBus& bus, SimCollection& collection) {
    // The old handles now belong to a removed twin: its I/O fails, closing
    // them still counts, and enumeration never shows it.
    SimCollection& gone = bus.add(collection.path + L"#removed", collection.vid, collection.pid,
                                  collection.caps.UsagePage, collection.caps.Usage,
                                  collection.caps.InputReportByteLength, collection.caps.OutputReportByteLength,
                                  collection.caps.FeatureReportByteLength);
    gone.present = false;
    for (auto& [handle, open] : bus.handles_)
        if (open.target == &collection) open.target = &gone;
}
