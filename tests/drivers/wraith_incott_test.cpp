// Wraith W1 and Incott mice on one simulated chip: model query, wake-up and
// status report, the battery feature, and the model id kept per link.
#include "drivers/more_mice.h"
#include "drivers/toolkit.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/wraith_mouse.h"

#include <gtest/gtest.h>

namespace {

class WraithIncott : public MouseDesk {
protected:
    WraithIncott() { resetWraithModelIds(); }
    ~WraithIncott() override { resetWraithModelIds(); }
    // Both drivers in chain order on one context.
    void scanBoth() { scanWith(&ScanContext::scanWraithW1, &ScanContext::scanIncottMice); }
};

TEST_F(WraithIncott, ModelIdDecidesTheDriver) {
    struct Case {
        uint8_t modelId;
        const wchar_t* key;
        const wchar_t* name;
    } cases[] = {
        {20, L"wraithw1:522C", L"Wraith W1 Freestyle"},
        {18, L"wraithw1:522C", L"Wraith W1"},
        {19, L"incott:522C", L"Incott mouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelId);
        resetWraithModelIds();
        SimWraithMouse mouse(bus, 0x522C, c.modelId, c.modelId);
        mouse.statusReport = hex("09 CB");
        mouse.battery = hex("09 89 E4 00");
        scanBoth();
        const DeviceReading& r = only();
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.percent, c.modelId == 19 ? 100 : 75);
        EXPECT_TRUE(r.charging);
        EXPECT_TRUE(r.connected);
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        if (c.modelId == 19) EXPECT_TRUE(mouse.wakes.empty());
        else EXPECT_EQ(mouse.wakes, (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x04, 0x03}));
        // The mouse's collection, listed last, is asked first and answers.
        EXPECT_EQ(mouse.settings.count(SimRequest::SetFeature), 0);
        mouse.unplug();
    }
}

TEST_F(WraithIncott, StatusByteOnReceiverAndCable) {
    struct Case {
        uint16_t pid;
        const char* status;
        bool connected;
        int32_t percent;
        bool charging;
    } cases[] = {
        {0x522C, "09 00", false, -1, false},
        {0x622C, "09 00", true, 0, false},
        {0x522C, "09 80", true, 0, true},
        {0x622C, "09 E4", true, 100, true},
    };
    int instance = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SimWraithMouse mouse(bus, c.pid, 18, ++instance);
        mouse.statusReport = hex(c.status);
        scanWith(&ScanContext::scanWraithW1);
        const DeviceReading& r = only();
        EXPECT_EQ(r.key, L"wraithw1:" + formatHex4(c.pid));
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.graceSeconds, c.pid == 0x522C ? 1800 : 0);
        EXPECT_TRUE(ctx.isClaimed(0x093A, c.pid));
        mouse.unplug();
    }
}

TEST_F(WraithIncott, AsleepMouseIsWokenAgainAndAgain) {
    SimWraithMouse mouse(bus, 0x522C, 18);
    mouse.statusReport = hex("09 4B");
    mouse.wakesBeforeStatus = 7;  // answers only after the second retry
    scanWith(&ScanContext::scanWraithW1);
    EXPECT_EQ(only().percent, 75);
    EXPECT_EQ(mouse.wakes, (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x04, 0x03, 0x00, 0x00}));

    mouse.statusReport.clear();  // never answers: four retries, then a reading without a level
    mouse.wakes.clear();
    scanWith(&ScanContext::scanWraithW1);
    EXPECT_FALSE(only().connected);
    EXPECT_EQ(mouse.wakes.size(), 9u);
    EXPECT_LE(elapsed(), 5000u);
}

// The longest wake-up: the model named only at the tenth poll, every
// wake-up taken only at its second read, the status asked four more times and
// sent as the last of those waits ends. It is read, at the end of that path.
TEST_F(WraithIncott, StatusAtTheLastReadOfTheLastRetryIsRead) {
    SimWraithMouse mouse(bus, 0x522C, 18);
    mouse.modelLatePolls = 9;
    mouse.wakeLatePolls = 1;
    mouse.statusReport = hex("09 CB");
    mouse.wakesBeforeStatus = 5 + 4;
    // From the last wake-up: its two reads, then the whole wait.
    mouse.statusDelayMs = 150 + 20 + 550;
    scanWith(&ScanContext::scanWraithW1);
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(only().percent, 75);
    EXPECT_TRUE(only().charging);
    EXPECT_EQ(mouse.wakes.size(), 9u);
    // The path's sleeps and waits, and a millisecond for each feature request
    // and read on the bus.
    constexpr uint64_t kPathMs = 10 * 50 + 200 + 5 * (150 + 20) + 400 + 4 * (150 + 20 + 550);
    EXPECT_GE(elapsed(), kPathMs);
    EXPECT_LE(elapsed(), kPathMs + 50);
}

TEST_F(WraithIncott, ReceiverPulledDuringTheWakeUpEndsTheWait) {
    SimWraithMouse mouse(bus, 0x522C, 18);
    mouse.statusReport = hex("09 4B");
    const auto answer = mouse.feature.onSetFeature;
    mouse.feature.onSetFeature = [&](const Bytes& request) {
        const bool taken = answer(request);
        if (request[1] == 0x86) mouse.unplug();
        return taken;
    };
    scanWith(&ScanContext::scanWraithW1);
    EXPECT_FALSE(only().connected);
    EXPECT_EQ(mouse.wakes.size(), 1u);
    EXPECT_LE(elapsed(), 1500u);
}

TEST_F(WraithIncott, RememberedModelOnlyWhileTheReceiverIsThere) {
    SimWraithMouse mouse(bus, 0x522C, 20);
    mouse.statusReport = hex("09 4B");
    scanBoth();
    EXPECT_EQ(only().percent, 75);

    mouse.modelId = 0;  // silent now: no model answer in ten polls
    mouse.wakes.clear();
    scanBoth();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"wraithw1:522C");
    EXPECT_EQ(r.name, L"Wraith W1 Freestyle");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(mouse.wakes.empty());
    EXPECT_EQ(mouse.feature.openHandles(), 0);

    mouse.unplug();
    scanBoth();
    EXPECT_TRUE(ctx.readings.empty());
}

TEST_F(WraithIncott, IncottBatteryReplies) {
    struct Case {
        uint16_t pid;
        const char* battery;
        int latePolls;
        bool read, connected;
        int32_t percent;
    } cases[] = {
        {0x522C, "09 89 00 01", 3, true, false, -1},  // level 0: the receiver's mouse is off
        {0x622C, "09 89 00 01", 3, true, true, 0},
        {0x522C, "09 89 32 00", 9, true, true, 50},   // the tenth poll still counts
        {0x522C, "09 89 32 00", 10, false, false, -1},
        {0x522C, "09 89 E5 00", 0, false, false, -1},  // 101 %
    };
    int instance = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.battery);
        SimWraithMouse mouse(bus, c.pid, 0, ++instance);  // no model answer: not a Wraith
        mouse.battery = hex(c.battery);
        mouse.batteryLatePolls = c.latePolls;
        scanWith(&ScanContext::scanIncottMice);
        ASSERT_EQ(ctx.readings.size(), c.read ? 1u : 0u);
        if (c.read) {
            EXPECT_EQ(only().key, L"incott:" + formatHex4(c.pid));
            EXPECT_EQ(only().connected, c.connected);
            EXPECT_EQ(only().percent, c.percent);
            EXPECT_EQ(only().graceSeconds, c.pid == 0x522C ? 1800 : 0);
        }
        EXPECT_LE(elapsed(), 10u * 50 + 20);
        mouse.unplug();
    }
}

// Each feature collection gets its ten polls: with one more of the page listed
// after the mouse's (so asked first) that takes every request and never
// answers, the mouse's own collection is still asked and read at its tenth poll.
TEST_F(WraithIncott, EveryFeatureCollectionIsPolledInTurn) {
    struct Case {
        const char* what;
        uint8_t modelId;
        void (ScanContext::*driver)();
        const wchar_t* key;
    } cases[] = {
        {"Wraith", 18, &ScanContext::scanWraithW1, L"wraithw1:522C"},
        {"Incott", 0, &ScanContext::scanIncottMice, L"incott:522C"},
    };
    int instance = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetWraithModelIds();
        SimWraithMouse mouse(bus, 0x522C, c.modelId, ++instance);
        mouse.modelLatePolls = 9;
        mouse.statusReport = hex("09 4B");
        mouse.battery = hex("09 89 4B 00");
        mouse.batteryLatePolls = 9;
        SimCollection& quiet =
            bus.add(simHidPath(0x093A, 0x522C, 1, 4, instance), 0x093A, 0x522C, 0xFF05, 0x0004, 0, 0, 65);
        quiet.onGetFeature = [](uint8_t, Bytes&) { return true; };  // zeros
        scanWith(c.driver);
        EXPECT_EQ(only().key, c.key);
        EXPECT_EQ(only().percent, 75);
        EXPECT_EQ(quiet.count(SimRequest::SetFeature), 1);
        EXPECT_EQ(quiet.count(SimRequest::GetFeature), 10);
        EXPECT_GE(elapsed(), 2 * 10 * 50u);
        mouse.unplug();
        quiet.unplug();
    }
}

}  // namespace
