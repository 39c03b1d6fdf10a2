// How long each step of the chain may wait for a device's first answer.
//
// One row per driver step, worked out from the step's protocol: the
// time-outs, tries and pauses it allows before the last read that can still
// bring a first answer, and the transfers of its exchanges up to that read.
// A step's silent-device bound is exactly that window, or kDeviceReadBudgetMs
// where the window is shorter, so a device that answers late but within its
// protocol is never cut, and no family waits longer than its protocol asks.
// A step whose window is longer than kDeviceReadBudgetMs names the desk test
// whose device answers at that last read and must still be read.
#include "devices/deadline.h"
#include "drivers/driver_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

struct FirstAnswerRow {
    uint8_t step;
    uint8_t subStep;
    const char* name;
    uint32_t waitsMs;    // time-outs, tries and pauses up to the last read that can bring a first answer
    uint32_t transfers;  // transfers up to and including that read
    // Suite.Test of the desk whose device answers at that last read; needed
    // where the window is longer than kDeviceReadBudgetMs.
    const char* lastReadDesk = nullptr;

    uint32_t windowMs() const { return firstAnswerWindowMs(waitsMs, transfers); }
};

// Not yet worked out from its protocol.
constexpr uint32_t kUnsurveyed = UINT32_MAX;

constexpr FirstAnswerRow kRows[] = {
    // --- Steps 1 to 20 ---
    {1, 0, "Feature83 mice", kUnsurveyed, 0},
    {2, 0, "AULA, MCHOSE keyboard receivers", kUnsurveyed, 0},
    {3, 0, "DAREU EM901X", kUnsurveyed, 0},
    {4, 0, "Darmoshark M3", kUnsurveyed, 0},
    {5, 0, "ATK N9 Pro / N9 Ultra over their serial port", kUnsurveyed, 0},
    {6, 0, "ATK V75X", kUnsurveyed, 0},
    {7, 0, "Pulsar", kUnsurveyed, 0},
    {8, 0, "ATK / VXE NK", kUnsurveyed, 0},
    {9, 0, "17-byte command mice", kUnsurveyed, 0},
    {10, 0, "Keychron", kUnsurveyed, 0},
    {11, 0, "CHERRY MX 3.0S Wireless", kUnsurveyed, 0},
    {12, 0, "Arbiter Studio", kUnsurveyed, 0},
    {13, 0, "LAMZU", kUnsurveyed, 0},
    {14, 0, "Endgame Gear 4k receiver", kUnsurveyed, 0},
    {15, 0, "Endgame Gear XM2we", kUnsurveyed, 0},
    {16, 0, "VAXEE / ZYGEN", kUnsurveyed, 0},
    {17, 0, "WLMouse model table", kUnsurveyed, 0},
    {18, 0, "Finalmouse", kUnsurveyed, 0},
    {19, 0, "Ninjutso", kUnsurveyed, 0},
    {20, 0, "Sprime PM1", kUnsurveyed, 0},

    // --- Steps 21 to 40 and the further mice ---
    // Three feature polls, each read 20 ms after its send, 100 ms apart.
    {21, 0, "Rongyuan-chip receivers", 3 * 20 + 2 * 100, 6},
    // The request sent twice, each read back for 500 ms.
    {22, 0, "Sonix keyboards", 2 * 500, 3},
    // One request, read back for 600 ms.
    {23, 0, "Semico keyboards", 600, 2},
    // One request, read back until 1500 ms after it.
    {24, 0, "Sony INZONE", 1500, 2},
    // The dongle's link query, read back for 1000 ms.
    {25, 0, "Fractal Scape", 1000, 2},
    // The battery command, read back for 700 ms.
    {26, 0, "Jabra Link dongles", 700, 2},
    // The status request, read back until 800 ms after it.
    {27, 0, "JBL Quantum", 800, 2},
    // A headset's level request: set output report, then a plain write, within 1200 ms.
    {28, 0, "ASUS ROG", 1200, 3},
    // The U2's request, read back on its reply collection until 1500 ms after it.
    {29, 0, "ZOWIE", 1500, 2},
    // Three requests, each read until 600 ms after it, 100 ms apart.
    {30, 0, "RK", 3 * 600 + 2 * 100, 4},
    // Five status polls, each read 120 ms after its send, 100 ms apart.
    {31, 0, "MCHOSE, first family", 5 * 120 + 4 * 100, 10},
    // A kept handle's empty 30 ms drain read, then 5 s of listening.
    {32, 0, "Rapoo", 30 + 5000, 1, "RapooMouse.MouseThatSpeaksAtTheEndOfTheWaitIsRead"},
    // Two sends, each read back for 1800 ms, 200 ms apart.
    {33, 0, "Areson-chip receivers", 1800 + 200 + 1800, 3, "FeatureMice.AresonMouseThatAnswersOnlyTheSecondTryIsRead"},
    // One request, read back until 1000 ms after it.
    {34, 0, "MCHOSE G3 V2", 1000, 2},
    // A GM41 is listened to for 2000 ms.
    {35, 0, "MSI", 2000, 1},
    // One send, then a feature poll every 10 ms for 200 ms.
    {36, 0, "Machenike L7", 20 * 10, 21},
    // One request, read back until 500 ms after it.
    {37, 0, "Niceboy MW400", 500, 2},
    // Three requests, each read until 1000 ms after it, 150 ms apart.
    {38, 0, "MCHOSE, second family", 3 * 1000 + 2 * 150, 4, "Mchose4d.MouseThatAnswersTheThirdTryLateIsRead"},
    // One request, read back until 1000 ms after it.
    {39, 0, "MCHOSE V9 Pro 2", 1000, 2},
    // A receiver's request, read back for 1500 ms.
    {40, 1, "Motospeed X6", 1500, 2},
    // 5 s of listening for a newly opened receiver's first two frames.
    {40, 2, "Xenta-chip receivers", 5000, 2, "XentaMice.NewMouseWhoseSecondFrameComesLastIsRead"},
    // One send, read 20 ms after it.
    {40, 3, "Delux M800 Pro", 20, 2},
    // One request, read back for 1500 ms.
    {40, 4, "Ajazz", 1500, 2},
    // One send, read 30 ms after it.
    {40, 5, "AJAZZ", 30, 2},
    // The first form read back for 700 ms, then the second for 800 ms.
    {40, 6, "AJAZZ PID 2255", 700 + 800, 3},
    // The model query, polled 10 times 50 ms apart.
    {40, 7, "Wraith W1", 10 * 50, 11},
    // The battery query, polled 10 times 50 ms apart.
    {40, 8, "Incott", 10 * 50, 11},

    // --- Steps 41 to 55 ---
    {41, 0, "Redragon, Fantech", kUnsurveyed, 0},
    {42, 0, "Razer headsets", kUnsurveyed, 0},
    {43, 0, "Razer Barracuda Pro", kUnsurveyed, 0},
    {44, 0, "HyperX model table", kUnsurveyed, 0},
    {45, 0, "Logitech G435", kUnsurveyed, 0},
    {46, 0, "ASTRO A50", kUnsurveyed, 0},
    {47, 0, "Logitech HID++, every unclaimed 046D", kUnsurveyed, 0},
    {48, 0, "Razer, every unclaimed 1532", kUnsurveyed, 0},
    {49, 0, "SteelSeries Arctis Nova Elite", kUnsurveyed, 0},
    {50, 0, "SteelSeries model table", kUnsurveyed, 0},
    {51, 0, "Audeze Maxwell", kUnsurveyed, 0},
    {52, 0, "NZXT Lift Elite", kUnsurveyed, 0},
    {53, 0, "Poly / Plantronics BT600", kUnsurveyed, 0},
    {54, 0, "Corsair", kUnsurveyed, 0},
    {55, 0, "Cooler Master MM712 / MM731", kUnsurveyed, 0},

    // --- Steps 56 to 73 ---
    {56, 0, "DualShock 4, DualSense", kUnsurveyed, 0},
    {57, 0, "Switch Pro Controller", kUnsurveyed, 0},
    {58, 0, "Steam controllers", kUnsurveyed, 0},
    {59, 0, "GameSir Nova", kUnsurveyed, 0},
    {60, 0, "Flydigi Vader 5 Pro", kUnsurveyed, 0},
    {61, 0, "GameSir Cyclone 2", kUnsurveyed, 0},
    {62, 0, "8BitDo model table", kUnsurveyed, 0},
    {63, 0, "BEITONG KP20", kUnsurveyed, 0},
    {64, 0, "AirPods, Beats", kUnsurveyed, 0},
    {65, 0, "the Phone Link companion file", kUnsurveyed, 0},
    {66, 0, "Galaxy Buds", kUnsurveyed, 0},
    {67, 0, "MOONDROP GM01 Pro", kUnsurveyed, 0},
    {68, 0, "Alienware AW920H", kUnsurveyed, 0},
    {69, 0, "MAONO PD200W", kUnsurveyed, 0},
    {70, 0, "HeadsetControl program, every unclaimed pair", kUnsurveyed, 0},
    {71, 0, "Bluetooth battery property", kUnsurveyed, 0},
    {72, 0, "standard battery usages, every unclaimed collection", kUnsurveyed, 0},
    {73, 0, "Windows.Gaming.Input, XInput", kUnsurveyed, 0},
};

std::string stepName(uint8_t step, uint8_t subStep) {
    return subStep ? std::to_string(step) + "." + std::to_string(subStep) : std::to_string(step);
}

// A step that only runs its sub-chain: its sub-steps have rows of their own.
bool runsSubChain(const ChainStep& step) {
    if (step.subStep != 0) return false;
    for (const ChainStep& row : driverChain())
        if (row.step == step.step && row.subStep != 0) return true;
    return false;
}

const FirstAnswerRow* rowOf(const ChainStep& step) {
    for (const FirstAnswerRow& row : kRows)
        if (row.step == step.step && row.subStep == step.subStep) return &row;
    return nullptr;
}

bool testExists(const std::string& fullName) {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (fullName == std::string(suite.name()) + "." + info.name()) return true;
        }
    }
    return false;
}

TEST(FirstAnswerWindows, EveryStepHasOneRowAndEveryRowOneStep) {
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        int rows = 0;
        for (const FirstAnswerRow& row : kRows) rows += row.step == step.step && row.subStep == step.subStep;
        EXPECT_EQ(rows, 1) << "chain step " << stepName(step.step, step.subStep) << " needs exactly one row";
    }
    for (const FirstAnswerRow& row : kRows) {
        bool found = false;
        for (const ChainStep& step : driverChain())
            found |= step.step == row.step && step.subStep == row.subStep && !runsSubChain(step);
        EXPECT_TRUE(found) << "row " << stepName(row.step, row.subStep) << " has no step";
    }
}

TEST(FirstAnswerWindows, EveryStepsBoundIsItsWindow) {
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        const FirstAnswerRow* row = rowOf(step);
        if (!row) continue;  // the coverage test names it
        SCOPED_TRACE(stepName(row->step, row->subStep) + " " + row->name);
        if (row->waitsMs == kUnsurveyed) {
            ADD_FAILURE() << "not worked out";
            continue;
        }
        EXPECT_EQ(step.silentDeviceBoundMs, std::max(kDeviceReadBudgetMs, row->windowMs()))
            << row->waitsMs << " ms of waits and " << row->transfers << " transfers";
    }
}

TEST(FirstAnswerWindows, AWindowLongerThanTheBudgetHasADeskAnsweringAtItsLastRead) {
    for (const FirstAnswerRow& row : kRows) {
        if (row.waitsMs == kUnsurveyed || row.windowMs() <= kDeviceReadBudgetMs) continue;
        SCOPED_TRACE(stepName(row.step, row.subStep) + " " + row.name);
        ASSERT_NE(row.lastReadDesk, nullptr) << "no desk answers at the last read";
        EXPECT_TRUE(testExists(row.lastReadDesk)) << row.lastReadDesk << " is no test of this program";
    }
}

}  // namespace
