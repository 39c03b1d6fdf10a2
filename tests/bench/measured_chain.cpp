#include "tests/bench/measured_chain.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

MeasuredChain* gActive = nullptr;

// A chain row is a plain function pointer, so each metered row is its own
// function, knowing its index.
template <size_t I>
void meteredRow(ScanContext& ctx) {
    gActive->runStep(I, ctx);
}

template <size_t... I>
constexpr std::array<ChainStep::Run, sizeof...(I)> meteredRows(std::index_sequence<I...>) {
    return {&meteredRow<I>...};
}

constexpr auto kMeteredRows = meteredRows(std::make_index_sequence<256>());

}  // namespace

MeasuredChain::MeasuredChain(const SimBus& bus) : bus_(bus) {
    gActive = this;
    const std::span<const ChainStep> chain = driverChain();
    for (const ChainStep& row : chain) {
        // A row with subStep 0 is a parent when some row of the same step has a nonzero subStep.
        const bool parent = row.subStep == 0 && std::any_of(chain.begin(), chain.end(), [&](const ChainStep& r) {
                                return r.step == row.step && r.subStep != 0;
                            });
        steps_.push_back({row, parent, {}});
    }
    for (size_t i = 0; i < steps_.size() && i < kMeteredRows.size(); ++i) {
        ChainStep metered = steps_[i].row;
        metered.run = kMeteredRows[i];
        rows_.push_back(metered);
    }
}

MeasuredChain::~MeasuredChain() {
    gActive = nullptr;
}

void MeasuredChain::runStep(size_t index, ScanContext& ctx) {
    Step& s = steps_[index];
    const Figures before = readMeters(bus_, ctx.readings.size());
    if (s.runsSubChain)
        runDriverChain(ctx, rows_, s.row.step);
    else
        s.row.run(ctx);
    s.cost += readMeters(bus_, ctx.readings.size()) - before;
}
