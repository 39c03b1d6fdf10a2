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
#include "tests/drivers/chain_rows.h"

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
    // Hitscan's 200 ms settle; a waking mouse's "asleep" answer, 400 ms, and the second send's settle.
    {1, 0, "Feature83 mice", 200 + 400 + 200, 2 * 2},
    // The model query's one send and 1300 ms, then the battery request sent at 0, 1300, 2600, 3900 ms until 4000 ms.
    {2, 0, "AULA, MCHOSE keyboard receivers", 1300 + 4000, 1 + 4 + 1, "AulaDesk.KeyboardsThatAnswerAResendAreRead"},
    // The battery frame set, then 1000 ms of reads.
    {3, 0, "DAREU EM901X", 1000, 2},
    // One 1000 ms deadline from the open holds both tries of both commands, their transfers included.
    {4, 0, "Darmoshark M3", 1000, 0},
    // The link-state frame's 800 ms, and a read begun as they end that waits the port's 300 ms.
    {5, 0, "ATK N9 Pro / N9 Ultra over their serial port", 800 + 300, 2},
    // The status request, then 1000 ms of reads.
    {6, 0, "ATK V75X", 1000, 2},
    // Three sends of the request, each read back six times 50 ms apart.
    {7, 0, "Pulsar", 3 * 6 * 50, 3 * (1 + 6)},
    // The battery request's 700 ms.
    {8, 0, "ATK / VXE NK", 700, 2},
    // The online query's 500 ms unanswered, then the battery query's 500 ms.
    {9, 0, "17-byte command mice", 2 * 500, 2 + 1},
    // The status command's 600 ms unanswered, then the wireless status command's (the other passes are shorter).
    {10, 0, "Keychron", 2 * 600, 2 + 1},
    // Two tries, each a request and 400 ms of reads.
    {11, 0, "CHERRY MX 3.0S Wireless", 2 * 400, 2 + 1},
    // Two sends, each read after 100 ms and twice more 60 ms apart.
    {12, 0, "Arbiter Studio", 2 * (100 + 2 * 60), 2 * (1 + 3)},
    // One send, read after 100 ms.
    {13, 0, "LAMZU", 100, 2},
    // Battery, the wake-up pair and battery again, each sent and read back after 150, 250 and 350 ms.
    {14, 0, "Endgame Gear 4k receiver", 4 * (150 + 250 + 350), 4 * (1 + 3),
     "EndgameDesk.MouseThatAnswersOnlyAfterTheWakeUpPairIsRead"},
    // The battery command's 400 ms, then the online command's 400 ms.
    {15, 0, "Endgame Gear XM2we", 2 * 400, 2 * 2},
    // The battery command read after 100 ms, and once more after a miss.
    {16, 0, "VAXEE / ZYGEN", 2 * 100, 2 * 2},
    // Two sends, each read six times 60 ms apart.
    {17, 0, "WLMouse model table", 2 * 6 * 60, 2 * (1 + 6)},
    // Two requests that start the status stream, then 1000 ms of listening.
    {18, 0, "Finalmouse", 1000, 2 + 1},
    // The Sora V2's four attempts, each read after 15 ms, 90 ms apart (the Ten's register reads are shorter).
    {19, 0, "Ninjutso", 4 * 15 + 3 * 90, 4 * 2},
    // Four attempts, each read after 15 ms, 90 ms apart.
    {20, 0, "Sprime PM1", 4 * 15 + 3 * 90, 4 * 2},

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
    // The battery command set as a feature, 500 ms of input reports, then feature report 8.
    {41, 0, "Redragon, Fantech", 500, 2},
    // A HyperSpeed headset on two collections: one write and a 650 ms read each.
    {42, 0, "Razer headsets", 2 * 650, 2 + 1},
    // The query-mode drain, write and settle, then four level queries of one drain, one write and six 150 ms reads.
    {43, 0, "Razer Barracuda Pro", 20 + 50 + 4 * (20 + 6 * 150), 1 + 4 + 1,
     "RazerHeadsets.BarracudaProAnsweringTheLastReadOfItsLastLevelQueryIsRead"},
    // The Pulsefire Haste 2: the connection request, then the battery request, 1000 ms each.
    {44, 0, "HyperX model table", 1000 + 1000, 2 + 1},
    // The two reporting-mode packets, the start packet, three mode requests, then the 250 ms voltage request.
    {45, 0, "Logitech G435", 50 + 50 + 450 + 3 * 120 + 250, 7 + 1},
    // An older base station: the status register asked twice, 500 ms each.
    {46, 0, "ASTRO A50", 2 * 500, 2 + 1},
    // A receiver: its own 400 ms ping, then the ping of each of its six slots, all the receiver's time.
    {47, 0, "Logitech HID++, every unclaimed 046D", 7 * 400, 7 + 1,
     "LogitechDesk.ReceiverWhoseOnlyDeviceAnswersTheLastPingIsRead"},
    // An unlisted pid: five transaction ids of eight cycles, pausing 15 ms, then 40 ms, between set and get.
    {48, 0, "Razer, every unclaimed 1532", 5 * (15 + 7 * 40), 5 * 8 * 2,
     "RazerPeripherals.MouseAnsweringOnlyTheLastCycleOfTheLastTransactionIdIsRead"},
    // The status request and one second of reports.
    {49, 0, "SteelSeries Arctis Nova Elite", 1000, 1 + 1},
    // The Arctis Pro Wireless: the status request in its two forms, 1000 ms each.
    {50, 0, "SteelSeries model table", 1000 + 1000, 2 + 1},
    // The level request, then three input report 7 fetches 60 ms apart.
    {51, 0, "Audeze Maxwell", 3 * 60, 1 + 3},
    // The status request and its first 150 ms read.
    {52, 0, "NZXT Lift Elite", 150, 1 + 1},
    // The two opening packets and their replies, 1000 ms each.
    {53, 0, "Poly / Plantronics BT600", 1000 + 1000, 3 + 1},
    // The level of slots 9, 10, 11 and 8, each asked in both request layouts with a 300 ms wait.
    {54, 0, "Corsair", 4 * 2 * 300, 4 * 2 + 1, "Corsair.HeadsetAnsweringOnlyForItselfAtTheLastWaitIsRead"},
    // The status request and its 500 ms wait.
    {55, 0, "Cooler Master MM712 / MM731", 500, 1 + 1},

    // --- Steps 56 to 73 ---
    // The 500 ms listen; over Bluetooth feature report 5 first, then the read.
    {56, 0, "DualShock 4, DualSense", 500, 2},
    // The 350 ms listen and its read.
    {57, 0, "Switch Pro Controller", 350, 1},
    // The 5 s listen; on the newer adapter the read that shows a controller, then the battery read.
    {58, 0, "Steam controllers", 5000, 2, "GameControllersChain.SteamBatteryFrameAtTheEndOfTheListen"},
    // The 800 ms reply window after the request's write.
    {59, 0, "GameSir Nova", 800, 2},
    // The mode query's 800 ms unanswered, then the status query's 800 ms: two writes and the reply.
    {60, 0, "Flydigi Vader 5 Pro", 2 * 800, 3},
    // The 1500 ms reply window after the request's write.
    {61, 0, "GameSir Cyclone 2", 1500, 2},
    // Status, battery and device commands of 300 ms each on the vendor collection, then the
    // game-pad report's 600 ms: three writes, feature report 6 and the read.
    {62, 0, "8BitDo model table", 3 * 300 + 600, 5},
    // The 800 ms reply window after the request's write.
    {63, 0, "BEITONG KP20", 800, 2},
    // Fifteen 200 ms pauses of a freshly started watcher; its activation, its start and the
    // advertisement it hands over.
    {64, 0, "AirPods, Beats", 15 * 200, 3, "EarbudsChain.AirPodsHeardOnlyAsTheWatchEnds"},
    // No wait: the file is opened and read.
    {65, 0, "the Phone Link companion file", 0, 2},
    // One connect of up to 4 s, then 3 s of listening: the connect and the receive.
    {66, 0, "Galaxy Buds", 4000 + 3000, 2, "EarbudsChain.LateEarbudsAreReadWithinTheirWindow"},
    // The level query's 400 ms unanswered, then the power query's 400 ms: two writes and the reply.
    {67, 0, "MOONDROP GM01 Pro", 2 * 400, 3},
    // Three tries of a 20 ms set-and-read, then input report 7 every 15 ms for 180 ms.
    {68, 0, "Alienware AW920H", 3 * (20 + 12 * 15), 3 * (1 + 12)},
    // 1000 ms from the open: the request's write and the reply.
    {69, 0, "MAONO PD200W", 1000, 2},
    // The program's own 1500 ms read time-out: its start, its request and read, and its output read.
    {70, 0, "HeadsetControl program, every unclaimed pair", 1500, 4},
    // No wait: Windows keeps the level, read as one property.
    {71, 0, "Bluetooth battery property", 0, 1},
    // No wait: the battery usage as a feature report, then as an input report.
    {72, 0, "standard battery usages, every unclaimed collection", 0, 2},
    // The 300 ms pause after the first activation; the activation, the controller list and its
    // battery report, then XInput's state and battery information.
    {73, 0, "Windows.Gaming.Input, XInput", 300, 5},
};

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

TEST(FirstAnswerWindows, EveryStepHasOneRowAndEveryRowOneStep) { expectOneRowPerChainStep(kRows); }

TEST(FirstAnswerWindows, EveryStepsBoundIsItsWindow) {
    for (const ChainStep& step : driverChain()) {
        if (runsSubChain(step)) continue;
        const FirstAnswerRow* row = rowOf(step);
        if (!row) continue;  // the coverage test names it
        SCOPED_TRACE(chainStepName(row->step, row->subStep) + " " + row->name);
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
        SCOPED_TRACE(chainStepName(row.step, row.subStep) + " " + row.name);
        ASSERT_NE(row.lastReadDesk, nullptr) << "no desk answers at the last read";
        EXPECT_TRUE(testExists(row.lastReadDesk)) << row.lastReadDesk << " is no test of this program";
    }
}

}  // namespace
