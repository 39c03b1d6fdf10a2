// The polling thread run on the test's own thread: its waits are answered
// from a script, so the cadence costs no time; and the ownership of each
// poll's vector across a post that succeeds or fails.
#include "app/poll_results.h"
#include "app/poll_thread.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

// WAIT_OBJECT_0 + 1, what a wait returns when its second handle is signalled; the scripts feed it
// wherever a refresh ends a wait.
constexpr DWORD kRefresh = WAIT_OBJECT_0 + 1;

// The constructor aims mainWindow at the message window and turns on demoMode, so every poll posts
// the sixteen demo rows unless a test switches it off.
class PollThreadTest : public ::testing::Test {
protected:
    SimBus bus;  // an empty bus: a real scan finds nothing
    AppStateScope state;
    MessageWindow window;
    RecordingApi api;

    PollThreadTest() {
        mainWindow = window.get();
        demoMode = true;
    }
    // Frees whatever a test left posted while the window still exists, so no poll result leaks
    // into the next test.
    ~PollThreadTest() override { drainQueue(); }
};

// Fields outside the table must be the same in every row: connection "demo", no detail or status,
// awake, connected, and zero millivolts and grace seconds.
TEST_F(PollThreadTest, DemoReadingsAreTheSixteenFixedRows) {
    ReadingVector demo;
    makeDemoReadings(demo);
    struct Row {
        const wchar_t* key;
        const wchar_t* name;
        DeviceKind kind;
        int32_t percent;
        uint16_t vid;
        bool charging;
    };
    using K = DeviceKind;
    const Row rows[] = {
        {L"razer:demo", L"Razer DeathAdder V3 Pro", K::Mouse, 78, 0x1532, false},
        {L"demo:logi", L"Logitech G PRO X 2 LIGHTSPEED", K::Headset, 64, 0x046D, false},
        {L"steelseries:demo", L"SteelSeries Arctis Nova 7", K::Headset, 55, 0, false},
        {L"hsc:1b1c:0a6b", L"Corsair HS80 RGB Wireless", K::Headset, 81, 0x1B1C, false},
        {L"hyperx:demo", L"HyperX Cloud III Wireless", K::Headset, 47, 0, false},
        {L"rog:demo", L"ROG Harpe Ace", K::Mouse, 90, 0, false},
        {L"zowie:demo", L"ZOWIE EC2-CW", K::Mouse, 66, 0x04A5, false},
        {L"bt:demo-ps", L"Wireless Controller", K::Controller, 38, 0x054C, false},
        {L"xbox:demo", L"Xbox Wireless Controller", K::Controller, 72, 0x045E, false},
        {L"bt:demo-buds", L"Galaxy Buds3 Pro", K::Headset, 59, 0, false},
        {L"airpods:demo", L"AirPods Pro", K::Headset, 85, 0, false},
        {L"jabra:demo", L"Jabra Evolve2 65", K::Headset, 23, 0x0B0E, false},
        {L"jbl:demo", L"JBL Quantum 910", K::Headset, 70, 0x0ECB, false},
        {L"coolermaster:demo", L"Cooler Master MM712", K::Mouse, 12, 0x2516, false},
        {L"steam:demo", L"Steam Controller", K::Controller, 50, 0x28DE, true},
        {L"bt:demo-plain", L"Bluetooth Headphones", K::Headset, 100, 0, false},
    };
    ASSERT_EQ(demo.size(), std::size(rows));
    for (size_t i = 0; i < demo.size(); ++i) {
        const DeviceReading& r = demo[i];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(r.key, rows[i].key);
        EXPECT_EQ(r.name, rows[i].name);
        EXPECT_EQ(r.kind, rows[i].kind);
        EXPECT_EQ(r.percent, rows[i].percent);
        EXPECT_EQ(r.vid, rows[i].vid);
        EXPECT_EQ(r.charging, rows[i].charging);
        EXPECT_EQ(r.connection, L"demo");
        EXPECT_TRUE(r.detail.empty() && r.status.empty());
        EXPECT_FALSE(r.asleep);
        EXPECT_TRUE(r.connected);
        EXPECT_EQ(r.millivolts, 0);
        EXPECT_EQ(r.graceSeconds, 0);
    }
}

// Each scan is posted, then the thread waits; a refresh ends a wait early but
// still counts as one, so the quick polls after start are not repeated.
TEST_F(PollThreadTest, WaitsFollowTheCadenceWhateverEndsThem) {
    struct Case {
        const char* what;
        std::vector<DWORD> answers;  // then quit
    };
    const Case cases[] = {
        {"time-outs", {WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT}},
        {"refreshes", {kRefresh, WAIT_TIMEOUT, kRefresh, kRefresh}},
    };
    for (const auto& c : cases) {
        api.waitTimeouts.clear();
        api.waitAnswers = c.answers;
        EXPECT_EQ(runPollThread(nullptr), 0u);
        // Four answers and the quit make five waits. Both scripts give the same list, so the
        // period steps from 3000 to 60000 and stays there, whether a wait timed out or was ended
        // by a refresh.
        EXPECT_EQ(api.waitTimeouts, (std::vector<DWORD>{3000, 7000, 15000, 60000, 60000})) << c.what;
        // Each entry is one posted vector's size: five scans of sixteen rows, one before each
        // wait; the quit after the fifth wait ends the loop.
        EXPECT_EQ(drainQueue(), std::vector<size_t>(5, 16)) << c.what;
        EXPECT_TRUE(api.sleeps.empty());
    }
}

TEST_F(PollThreadTest, AFailedWaitWaitsOutItsPeriodInsteadOfScanningAtOnce) {
    api.waitAnswers = {WAIT_FAILED, WAIT_FAILED};
    EXPECT_EQ(runPollThread(nullptr), 0u);
    // A failed wait is followed by a sleep of its own period, so the next scan comes no sooner
    // than after a time-out, and the cadence still advances.
    EXPECT_EQ(api.sleeps, (std::vector<DWORD>{3000, 7000}));
    EXPECT_EQ(api.waitTimeouts, (std::vector<DWORD>{3000, 7000, 15000}));
    EXPECT_EQ(drainQueue().size(), 3u);
}

TEST_F(PollThreadTest, OutsideDemoModeEachPollPostsTheScan) {
    demoMode = false;
    api.waitAnswers = {WAIT_TIMEOUT};
    EXPECT_EQ(runPollThread(nullptr), 0u);
    // One answer and then the quit give two scans, and each is posted even though it is empty.
    EXPECT_EQ(drainQueue(), (std::vector<size_t>{0, 0}));
}

// The window is gone while the thread scans (the program is closing): the
// thread frees what it could not hand over.
TEST_F(PollThreadTest, APollThatCannotBePostedIsFreedByTheThread) {
    for (bool demo : {true, false}) {
        // Destroyed before the run, so every post the thread tries fails.
        MessageWindow gone;
        DestroyWindow(gone.get());
        mainWindow = gone.get();
        demoMode = demo;
        api.waitAnswers = {WAIT_TIMEOUT, kRefresh};
        // Reserved before the count is taken, so recording the waits does not grow this vector
        // into a new live allocation.
        api.waitTimeouts.reserve(8);
        const int64_t before = liveAllocations();
        EXPECT_EQ(runPollThread(nullptr), 0u);
        // Equal counts show the thread freed each vector it could not post.
        EXPECT_EQ(liveAllocations(), before) << (demo ? "demo" : "scan");
        EXPECT_EQ(api.waitTimeouts.size(), demo ? 3u : 6u);
        EXPECT_TRUE(drainQueue().empty());
    }
}

TEST_F(PollThreadTest, ResultsStillQueuedAtExitAreFreed) {
    // The drain frees only what the polling thread handed over.
    ReadingVector notHandedOver(1);
    // Posted by hand rather than through postPollResults, so the drain must leave it alone; its
    // size is checked at the end.
    PostMessageW(window.get(), WM_POLL_RESULTS, 0, reinterpret_cast<LPARAM>(&notHandedOver));
    // An lParam the polling thread never handed over; the drain must drop the message without
    // using it.
    PostMessageW(window.get(), WM_POLL_RESULTS, 0, 0x10);
    const int64_t before = liveAllocations();
    for (int i = 0; i < 2; ++i) {
        auto readings = std::make_unique<ReadingVector>();
        makeDemoReadings(*readings);
        ASSERT_TRUE(postPollResults(window.get(), std::move(readings)));
    }
    PostMessageW(window.get(), WM_POLL_RESULTS, 0, 0);
    PostMessageW(window.get(), WM_APP + 9, 0, 0);
    EXPECT_GT(liveAllocations(), before);
    drainPollResults();
    EXPECT_EQ(liveAllocations(), before);
    MSG msg;
    // A null window peeks at any message of this thread. Only WM_APP + 9 is left, so the drain
    // removed every WM_POLL_RESULTS message, the stray ones too.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // other messages stay
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 9));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(notHandedOver.size(), 1u);
}

}  // namespace
