// Each chain step's worst case, by the device shaped as its longest path
// (tests/drivers/worst_case_rows.h): every step has one row, its device costs
// exactly its worst case within its transfers, one whose writes hang or that
// streams junk no more,
// and a long worst case has a desk whose device answers at its last read.
#include "devices/win32_api.h"
#include "drivers/driver_chain.h"
#include "tests/drivers/chain_rows.h"
#include "tests/drivers/driver_scan.h"
#include "tests/drivers/driver_state_guards.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/drivers/worst_case_rows.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hidpp_responder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Mode = SimQuietDevice::Mode;

std::vector<WorstCaseRow> allRows() {
    std::vector<WorstCaseRow> rows;
    for (auto part : {worstCaseRows01to20(), worstCaseRows21to40(), worstCaseRows41to55(), worstCaseRows56to73()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

std::optional<WorstCaseRow> tableRow(const std::vector<WorstCaseRow>& rows, uint8_t step, uint8_t subStep) {
    for (const WorstCaseRow& row : rows)
        if (row.step == step && row.subStep == subStep) return row;
    return std::nullopt;
}

const ChainStep* chainRow(uint8_t step, uint8_t subStep) {
    for (const ChainStep& row : driverChain())
        if (row.step == step && row.subStep == subStep) return &row;
    return nullptr;
}

uint64_t allowanceOf(const WorstCaseRow& row) { return uint64_t{row.transfers} * kTransferAllowanceMs; }

bool testExists(const std::string& fullName) {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            if (fullName == std::string(suite.name()) + "." + suite.GetTestInfo(t)->name()) return true;
    }
    return false;
}

// Requests past enumeration of the kinds counts takes.
int requestsSince(const std::vector<SimCollection*>& collections, const std::vector<size_t>& before,
                  bool (*counts)(SimRequest::Kind)) {
    int n = 0;
    for (size_t i = 0; i < collections.size(); ++i)
        for (size_t r = before[i]; r < collections[i]->requests.size(); ++r)
            n += counts(collections[i]->requests[r].kind);
    return n;
}

// What the driver asked the device.
int askedSince(const std::vector<SimCollection*>& collections, const std::vector<size_t>& before) {
    return requestsSince(collections, before,
                         [](SimRequest::Kind kind) { return kind != SimRequest::Open && kind != SimRequest::Close; });
}

// What the device had to answer or be waited for: not the writes, which go
// out even when the device has no time left.
int waitedSince(const std::vector<SimCollection*>& collections, const std::vector<size_t>& before) {
    return requestsSince(collections, before, [](SimRequest::Kind kind) {
        return kind != SimRequest::Open && kind != SimRequest::Close && kind != SimRequest::Write &&
               kind != SimRequest::Flush;
    });
}

// What the row puts on the bus: its silent device, the same with writes that
// never complete, its junk device, or the device shaped as its longest path
// or as the junk's.
enum class Shape { Silent, HangingWrites, Junk, LongestPath, JunkPath };

// The row's device alone on a bus of its own, scanned by its step (twice for a
// row that warms up: only the second scan is measured).
uint64_t scanAlone(const WorstCaseRow& row, const ChainStep& step, Shape shape) {
    SimBus bus;
    ChainStateGuard state;
    SimNoise noise(row.step * 100u + row.subStep);
    WorstCaseKeep keep;
    std::unique_ptr<SimQuietDevice> device;
    std::vector<SimCollection*> collections;
    const Mode mode = shape == Shape::Junk || shape == Shape::JunkPath ? Mode::Junk : Mode::Silent;
    const WorstCaseArrange arrange = shape == Shape::LongestPath ? row.longestPath
                                     : shape == Shape::JunkPath  ? row.junkPath
                                                                 : row.arrange;
    if (arrange) {
        collections = arrange(bus, mode, keep, noise);
    } else {
        device = std::make_unique<SimQuietDevice>(bus, row.device, mode, row.step * 100u + row.subStep);
        collections = device->collections;
    }
    // Every write takes the whole time-out the step gives it, and is taken;
    // or it never completes. Noise comes as fast as it likes.
    if (shape != Shape::Junk)
        for (SimCollection* c : collections)
            c->writeDelayMs = shape == Shape::HangingWrites ? SimCollection::kNever : row.writeMs;

    if (row.warmUp) {
        ScanContext earlier = freshScan();
        step.run(earlier);
    }
    ScanContext ctx = freshScan();
    std::vector<size_t> before;
    for (SimCollection* c : collections) before.push_back(c->requests.size());
    const uint64_t start = bus.now();
    step.run(ctx);
    const uint64_t spent = bus.now() - start;

    // A row whose device the step never asks proves nothing.
    if (!collections.empty()) {
        EXPECT_GT(askedSince(collections, before), 0) << "the step never asked the device";
    }
    for (const DeviceReading& r : ctx.readings) {
        EXPECT_GE(r.percent, -1) << "reading " << testing::PrintToString(r.key);
        EXPECT_LE(r.percent, 100) << "reading " << testing::PrintToString(r.key);
        if (mode == Mode::Silent) {
            EXPECT_EQ(r.percent, -1) << "a silent device gave a level: " << testing::PrintToString(r.key);
        }
    }
    // Driver state first: it may hold objects the simulated sources count.
    ChainStateGuard::reset();
    keep.clear();
    device.reset();
    return spent;
}

// What a transfer costs on the simulated bus, whose tick shows every
// millisecond, with a millisecond to spare. The allowance a real tick needs
// would hide a stated path that leaves out a short wait: a 30 ms drain, or
// a silent collection's 500 ms of polls behind fifty transfers.
constexpr uint32_t kSimTransferMs = 2;

// Cost within [worstMs, worstMs + transfers x what the bus takes for them].
void expectExactly(uint64_t spent, uint32_t worstMs, uint32_t transfers, const char* path) {
    EXPECT_GE(spent, worstMs) << path << " cut at " << spent << " ms of a worst case of " << worstMs << " ms";
    EXPECT_LE(spent, worstMs + uint64_t{transfers} * kSimTransferMs)
        << path << " waited " << spent << " ms, longer than the worst case of " << worstMs << " ms and " << transfers
        << " transfers";
}

TEST(WorstCases, EveryStepHasOneRowAndEveryRowOneStep) {
    const std::vector<WorstCaseRow> rows = allRows();
    expectOneRowPerChainStep(std::span<const WorstCaseRow>(rows));
}

TEST(WorstCases, TheLongestPathCostsTheWorstCaseAndHangingWritesOrJunkNoMore) {
    const std::vector<WorstCaseRow> rows = allRows();
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        const std::optional<WorstCaseRow> row = tableRow(rows, step.step, step.subStep);
        if (!row) continue;  // the coverage test names it
        SCOPED_TRACE(chainStepName(row->step, row->subStep) + " " + row->name);
        const uint64_t bound = row->worstMs + allowanceOf(*row);
        if (row->longestPath) {
            expectExactly(scanAlone(*row, step, Shape::LongestPath), row->worstMs, row->transfers, "the longest path");
            const uint64_t silent = scanAlone(*row, step, Shape::Silent);
            EXPECT_LE(silent, bound) << "silence cost " << silent << " ms";
        } else {
            expectExactly(scanAlone(*row, step, Shape::Silent), row->worstMs, row->transfers, "the longest path");
        }
        const uint64_t hung = scanAlone(*row, step, Shape::HangingWrites);
        EXPECT_LE(hung, bound) << "with writes that hang it cost " << hung << " ms";
        const uint64_t junk = scanAlone(*row, step, Shape::Junk);
        const uint64_t junkBound =
            row->junkWorstMs ? row->junkWorstMs + uint64_t{row->junkTransfers} * kTransferAllowanceMs : bound;
        EXPECT_LE(junk, junkBound) << "junk cost " << junk << " ms";
        if (row->junkPath) {
            expectExactly(scanAlone(*row, step, Shape::JunkPath), row->junkWorstMs, row->junkTransfers,
                          "the junk's path");
        }
    }
}

TEST(WorstCases, ALongWorstCaseHasADeskAnsweringAtItsLastRead) {
    for (const WorstCaseRow& row : allRows()) {
        SCOPED_TRACE(chainStepName(row.step, row.subStep) + " " + row.name);
        const struct {
            const char* path;
            uint32_t worstMs;
            const char* desk;
        } paths[] = {{"the longest path", row.worstMs, row.lastReadDesk},
                     {"the junk's path", row.junkWorstMs, row.junkLastReadDesk}};
        for (const auto& p : paths) {
            if (p.worstMs <= kLongWorstCaseMs) continue;
            ASSERT_NE(p.desk, nullptr) << "no desk answers at the last read of " << p.path;
            EXPECT_TRUE(testExists(p.desk)) << p.desk << " is no test of this program";
        }
    }
}

// Two devices of one model are two devices: with the first one silent, a
// second that the step opens is still asked and waited for, and the pair
// costs the step at most its worst case each.
TEST(WorstCases, TheSecondOfTwoIdenticalSilentDevicesIsStillAsked) {
    const std::vector<WorstCaseRow> rows = allRows();
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        const std::optional<WorstCaseRow> row = tableRow(rows, step.step, step.subStep);
        if (!row || row->arrange) continue;
        SCOPED_TRACE(chainStepName(row->step, row->subStep) + " " + row->name);
        SimBus bus;
        ChainStateGuard state;
        {
            SimQuietDevice first(bus, row->device, Mode::Silent, 1, 0);
            SimQuietDevice second(bus, row->device, Mode::Silent, 2, 1);
            ScanContext ctx = freshScan();
            std::vector<size_t> before;
            for (SimCollection* c : second.collections) before.push_back(c->requests.size());
            const uint64_t start = bus.now();
            step.run(ctx);
            int opened = 0;
            for (SimCollection* c : second.collections) opened += transferOpens(*c);
            if (opened > 0) {
                EXPECT_GT(waitedSince(second.collections, before), 0) << "the second device was starved";
            }
            EXPECT_LE(bus.now() - start, 2 * (row->worstMs + allowanceOf(*row)));
            ChainStateGuard::reset();
        }
    }
}

// A receiver's paired devices are devices of their own: silent slots cost
// the receiver their ping time-outs and do not starve the slot that answers.
TEST(WorstCases, AReceiverWithASilentAndAnAnsweringSlot) {
    struct Case {
        const char* what;
        int firstSilent, lastSilent, answering;
        uint64_t replyDelayMs;
    } cases[] = {
        {"a silent slot before the answering one", 1, 1, 2, 300},
        {"a silent slot after the answering one", 2, 2, 1, 300},
        {"five silent slots before the answering one", 1, 5, 6, 100},
    };
    const ChainStep* step = chainRow(47, 0);
    const std::optional<WorstCaseRow> row = tableRow(allRows(), 47, 0);
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(row.has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        ChainStateGuard state;
        SimHidppReceiver receiver(bus, 0xC539);
        receiver.replyDelayMs = c.replyDelayMs;
        for (int slot = c.firstSilent; slot <= c.lastSilent; ++slot)
            receiver.pair(slot).power = SimHidppDevice::Power::Silent;
        receiver.pair(c.answering).withName("G305", 3).withBattery(0x1000, hex("3C 00 00"));
        ScanContext ctx = freshScan();
        const uint64_t start = bus.now();
        step->run(ctx);
        const uint64_t spent = bus.now() - start;
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].key, L"logi:C539:" + std::to_wstring(c.answering));
        EXPECT_EQ(ctx.readings[0].percent, 60);
        // The receiver's worst case, and the answering slot's whole exchange.
        EXPECT_LE(spent, row->worstMs + allowanceOf(*row) + 10 * c.replyDelayMs);
    }
}

}  // namespace
