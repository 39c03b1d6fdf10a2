#pragma once
// The chain in force with a meter around every step: a copy of its rows, in
// its order, each running the same driver and adding what it cost to that
// step's total. Given to scanAllDevices(chain), it is the product's own scan
// (enumeration once, the ignore list, claims on one context) with nothing
// changed but the meters read between steps.
//
// A step whose sub-steps stand in the chain runs them as its row in the chain
// does, through runDriverChain, here over the metered rows; its total is the
// sum of theirs.
#include "devices/scan_context.h"
#include "drivers/driver_chain.h"
#include "tests/bench/bench_meters.h"
#include "tests/sim/sim_bus.h"

#include <span>
#include <vector>

class MeasuredChain {
public:
    struct Step {
        ChainStep row;  // the chain's own row
        bool runsSubChain = false;
        Figures cost;  // over every scan so far
    };

    // One at a time: its rows find it through a process-wide pointer.
    explicit MeasuredChain(const SimBus& bus);
    ~MeasuredChain();
    MeasuredChain(const MeasuredChain&) = delete;
    MeasuredChain& operator=(const MeasuredChain&) = delete;

    // False when the chain has more rows than there are metered stand-ins.
    bool complete() const { return rows_.size() == steps_.size(); }
    std::span<const ChainStep> rows() const { return rows_; }
    std::span<const Step> steps() const { return steps_; }

    // What the metered row `index` runs.
    void runStep(size_t index, ScanContext& ctx);

private:
    const SimBus& bus_;
    std::vector<Step> steps_;
    std::vector<ChainStep> rows_;
};
