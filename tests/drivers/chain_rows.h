#pragma once
// What a per-step table of the chain needs: naming a step, and holding one
// row for every step.
#include "drivers/driver_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

// What one transfer (a feature get or set, an output write, a read that
// completes, a socket connect or send) may take on top of the waits a protocol
// names: a few milliseconds on the bus, and the tick count moves in 15.6 ms
// steps, so one tick each.
inline constexpr uint32_t kTransferAllowanceMs = 16;

inline std::string chainStepName(uint8_t step, uint8_t subStep) {
    return subStep ? std::to_string(step) + "." + std::to_string(subStep) : std::to_string(step);
}

// A step that only runs its sub-chain: its sub-steps have rows of their own.
inline bool runsSubChain(const ChainStep& step) {
    if (step.subStep != 0) return false;
    for (const ChainStep& row : driverChain())
        if (row.step == step.step && row.subStep != 0) return true;
    return false;
}

// Every driver step has exactly one row of the table, and every row a step.
template <typename Row>
void expectOneRowPerChainStep(std::span<const Row> rows) {
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        int count = 0;
        for (const Row& row : rows) count += row.step == step.step && row.subStep == step.subStep;
        EXPECT_EQ(count, 1) << "chain step " << chainStepName(step.step, step.subStep) << " needs exactly one row";
    }
    for (const Row& row : rows) {
        bool found = false;
        for (const ChainStep& step : driverChain())
            found |= step.step == row.step && step.subStep == row.subStep && !runsSubChain(step);
        EXPECT_TRUE(found) << "row " << chainStepName(row.step, row.subStep) << " has no step";
    }
}
