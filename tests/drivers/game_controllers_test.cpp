// PlayStation, Switch Pro and Steam controllers: the drivers only listen to
// reports the simulated controllers stream on the virtual clock.
#include "devices/path_hash.h"
#include "devices/scan_context.h"
#include "drivers/playstation_controllers.h"
#include "drivers/toolkit.h"
#include "tests/sim/controller_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using K = SimRequest::Kind;

struct Scan {
    ScanContext ctx;
    uint64_t deviceMs = 0;
};

// A listening window costs its length, plus the I/O cost of its last read.
void expectWindow(uint64_t deviceMs, uint64_t windowMs) {
    EXPECT_GE(deviceMs, windowMs);
    EXPECT_LE(deviceMs, windowMs + 1);
}

template <typename Driver>
Scan run(SimBus& bus, Driver driver) {
    Scan s;
    s.ctx.interfaces = enumerateHidInterfaces();
    const uint64_t start = bus.now();
    (s.ctx.*driver)();
    s.deviceMs = bus.now() - start;
    return s;
}

TEST(PathHash, IsFnv1aOverUtf16AsUnsignedDecimal) {
    EXPECT_EQ(fnv1a32(L"abc"), 0x1A47E90Bu);
    EXPECT_EQ(pathHashText(L"abc"), L"440920331");
    EXPECT_EQ(fnv1a32(L""), 0x811C9DC5u);
}

TEST(PlayStationControllers, DualShock4Pids) {
    for (uint16_t pid : {0x05C4, 0x09CC, 0x0BA0}) EXPECT_TRUE(isDualShock4Pid(pid)) << pid;
    for (uint16_t pid : {0x0CE6, 0x0DF2, 0x0000}) EXPECT_FALSE(isDualShock4Pid(pid)) << pid;
}

struct PadCase {
    uint16_t pid;
    SimPadLink link;
    uint8_t battery;
    int32_t percent;
    bool charging;
    const wchar_t* name;
    const wchar_t* connection;
};

TEST(PlayStationControllers, BatteryByteByFamilyAndTransport) {
    using L = SimPadLink;
    const PadCase cases[] = {
        {0x09CC, L::Cable, 0x1B, 100, false, L"DualShock 4", L"USB cable"},
        {0x09CC, L::Cable, 0x16, 60, true, L"DualShock 4", L"USB cable"},
        {0x09CC, L::Cable, 0x06, 65, false, L"DualShock 4", L"USB cable"},
        {0x05C4, L::Cable, 0x10, 0, true, L"DualShock 4", L"USB cable"},
        // 12..15 while plugged are error codes: no level, not "full".
        {0x09CC, L::Cable, 0x1E, -1, false, L"DualShock 4", L"USB cable"},
        {0x09CC, L::Cable, 0x1F, -1, false, L"DualShock 4", L"USB cable"},
        {0x09CC, L::Cable, 0x1C, -1, false, L"DualShock 4", L"USB cable"},
        {0x05C4, L::Bluetooth, 0x08, 85, false, L"DualShock 4", L"Bluetooth"},
        {0x0BA0, L::Adapter, 0x04, 45, false, L"DualShock 4", L"Wireless adapter"},
        // A battery byte of 0 on the adapter is a nearly empty pad.
        {0x0BA0, L::Adapter, 0x00, 5, false, L"DualShock 4", L"Wireless adapter"},
        {0x0CE6, L::Bluetooth, 0x23, 100, true, L"DualSense", L"Bluetooth"},
        {0x0CE6, L::Bluetooth, 0x13, 35, true, L"DualSense", L"Bluetooth"},
        {0x0CE6, L::Cable, 0x09, 95, false, L"DualSense", L"USB cable"},
        {0x0DF2, L::Cable, 0x0C, 100, false, L"DualSense Edge", L"USB cable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << " battery " << int(c.battery));
        SimBus bus;
        SimPlayStationPad pad(bus, c.pid, c.link);
        pad.battery = c.battery;
        Scan s = run(bus, &ScanContext::scanPlayStationControllers);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        const DeviceReading& r = s.ctx.readings[0];
        EXPECT_EQ(r.key, L"ps:" + std::wstring(c.pid == 0x09CC ? L"09CC" : c.pid == 0x05C4 ? L"05C4"
                                                              : c.pid == 0x0BA0 ? L"0BA0"
                                                              : c.pid == 0x0CE6 ? L"0CE6" : L"0DF2") +
                             L":" + pathHashText(pad.collection.path));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.kind, DeviceKind::Controller);
        EXPECT_EQ(r.graceSeconds, 0);
        EXPECT_EQ(r.vid, 0);  // appended as it is
        EXPECT_TRUE(s.ctx.isClaimed(0x054C, c.pid));
        EXPECT_LT(s.deviceMs, 20u);  // the first usable report ends the listening
        EXPECT_EQ(pad.collection.count(K::Write), 0);
    }
}

TEST(PlayStationControllers, BluetoothReadsFeature5FirstAndIgnoresReducedReports) {
    SimBus bus;
    SimPlayStationPad pad(bus, 0x09CC, SimPadLink::Bluetooth);
    pad.battery = 0x08;
    Scan s = run(bus, &ScanContext::scanPlayStationControllers);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 85);
    const auto& asked = pad.collection.requests;
    const auto feature = std::find_if(asked.begin(), asked.end(), [](const SimRequest& q) { return q.kind == K::GetFeature; });
    const auto read = std::find_if(asked.begin(), asked.end(), [](const SimRequest& q) { return q.kind == K::Read; });
    ASSERT_NE(feature, asked.end());
    EXPECT_EQ(feature->bytes.at(0), 5);
    EXPECT_LT(feature - asked.begin(), read - asked.begin());

    // A pad that never switches to its full report gives nothing: its
    // reduced reports carry no battery and cost the whole window.
    SimBus quiet;
    SimPlayStationPad reduced(quiet, 0x0CE6, SimPadLink::Bluetooth);
    reduced.collection.onGetFeature = [](uint8_t, Bytes&) { return false; };
    Scan q = run(quiet, &ScanContext::scanPlayStationControllers);
    EXPECT_TRUE(q.ctx.readings.empty());
    expectWindow(q.deviceMs, 500);
    EXPECT_FALSE(q.ctx.isClaimed(0x054C, 0x0CE6));
}

TEST(PlayStationControllers, AdapterWithoutPadEndsAtOnceWithoutReading) {
    SimBus bus;
    SimPlayStationPad adapter(bus, 0x0BA0, SimPadLink::Adapter);
    adapter.battery = 0x00;
    adapter.padPaired = false;
    Scan s = run(bus, &ScanContext::scanPlayStationControllers);
    EXPECT_TRUE(s.ctx.readings.empty());
    EXPECT_FALSE(s.ctx.isClaimed(0x054C, 0x0BA0));
    EXPECT_LT(s.deviceMs, 20u);
}

TEST(PlayStationControllers, TwoIdenticalPadsGetTwoKeysAndSilenceCostsTheWindow) {
    SimBus bus;
    SimPlayStationPad first(bus, 0x0CE6, SimPadLink::Cable, 0);
    SimPlayStationPad second(bus, 0x0CE6, SimPadLink::Cable, 1);
    first.battery = 0x05;
    second.battery = 0x08;
    // A third, unplugged at once, and a collection of another usage.
    SimPlayStationPad gone(bus, 0x0DF2, SimPadLink::Cable);
    gone.collection.unplug();
    bus.add(simHidPath(0x054C, 0x0CE6, 4), 0x054C, 0x0CE6, 0x000C, 0x0001, 64, 0, 0);
    Scan s = run(bus, &ScanContext::scanPlayStationControllers);
    ASSERT_EQ(s.ctx.readings.size(), 2u);
    EXPECT_NE(s.ctx.readings[0].key, s.ctx.readings[1].key);
    EXPECT_EQ(s.ctx.readings[0].percent, 55);
    EXPECT_EQ(s.ctx.readings[1].percent, 85);

    SimBus silent;
    SimCollection& mute = silent.add(simHidPath(0x054C, 0x05C4, 3), 0x054C, 0x05C4, 0x0001, 0x0005, 64, 32, 64);
    Scan q = run(silent, &ScanContext::scanPlayStationControllers);
    EXPECT_TRUE(q.ctx.readings.empty());
    expectWindow(q.deviceMs, 500);
    EXPECT_EQ(mute.openHandles(), 0);
}

TEST(SwitchProController, LevelsStatusAndCharging) {
    struct Case {
        uint8_t d;
        int32_t percent;
        const wchar_t* status;
        bool charging;
    } cases[] = {
        {0x8E, 100, L"Full", false}, {0x70, 75, L"Medium", true}, {0x9F, 100, L"Full", false},
        {0x40, 50, L"Low", false},   {0x30, 25, L"Critical", true}, {0x00, 0, L"Empty", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.d));
        SimBus bus;
        SimSwitchProPad pad(bus);
        pad.battery = c.d;
        Scan s = run(bus, &ScanContext::scanSwitchProController);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        const DeviceReading& r = s.ctx.readings[0];
        EXPECT_EQ(r.key, L"switchpro:" + pathHashText(pad.collection.path));
        EXPECT_EQ(r.name, L"Pro Controller");
        EXPECT_EQ(r.connection, L"Switch mode");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.graceSeconds, 300);
        EXPECT_EQ(r.vid, 0x057E);
        EXPECT_TRUE(s.ctx.isClaimed(0x057E, 0x2009));
        // Opened for reading only: nothing is ever sent to it.
        for (const SimRequest& q : pad.collection.requests) {
            if (q.kind == K::Open) {
                EXPECT_EQ(q.access & GENERIC_WRITE, 0u);
            }
        }
    }
}

TEST(SwitchProController, OutOfRangeBytePassedOverAndFirstReadingEndsTheDriver) {
    SimBus bus;
    SimSwitchProPad odd(bus, 0);
    odd.battery = 0xA0;
    odd.collection.product.clear();
    Scan s = run(bus, &ScanContext::scanSwitchProController);
    EXPECT_TRUE(s.ctx.readings.empty());
    expectWindow(s.deviceMs, 350);

    SimBus two;
    SimSwitchProPad a(two, 0), b(two, 1);
    a.collection.product.clear();
    Scan t = run(two, &ScanContext::scanSwitchProController);
    ASSERT_EQ(t.ctx.readings.size(), 1u);
    EXPECT_EQ(t.ctx.readings[0].name, L"Nintendo Switch Pro Controller");
    for (const SimRequest& q : b.collection.requests) {
        if (q.kind == K::Open) {
            EXPECT_EQ(q.access, 0u);  // enumeration's only
        }
    }
}

TEST(SteamControllers, FramesByPid) {
    struct Case {
        uint16_t pid;
        uint8_t level;
        bool charging;
        const wchar_t* name;
        const wchar_t* connection;
    } cases[] = {
        {0x1142, 72, false, L"Steam Controller", L"Wireless adapter"},
        {0x1302, 40, true, L"Steam Controller", L"USB cable"},
        {0x1303, 90, false, L"Steam Controller", L"Bluetooth"},
        {0x1305, 15, false, L"Steam Controller", L"Wireless adapter"},
        {0x1304, 55, true, L"Steam Controller", L"Wireless adapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        SimBus bus;
        SimSteamController pad(bus, c.pid);
        pad.level = c.level;
        pad.charging = c.charging;
        Scan s = run(bus, &ScanContext::scanSteamControllers);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        const DeviceReading& r = s.ctx.readings[0];
        EXPECT_EQ(r.key, L"steam:" + std::wstring(c.pid == 0x1142 ? L"1142" : c.pid == 0x1302 ? L"1302"
                                                 : c.pid == 0x1303 ? L"1303" : c.pid == 0x1305 ? L"1305" : L"1304") +
                             L":" + pathHashText(pad.collection.path));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.percent, c.level);
        // The adapter's frame says nothing about charging.
        EXPECT_EQ(r.charging, c.pid != 0x1142 && c.charging);
        EXPECT_EQ(r.vid, 0x28DE);
        EXPECT_TRUE(s.ctx.isClaimed(0x28DE, c.pid));
        // The battery frame comes 420 ms after the state frames began.
        expectWindow(s.deviceMs, 420);
    }
}

// Collections are read in the order Windows lists them, whatever their model.
TEST(SteamControllers, ReadingsComeInListOrder) {
    SimBus bus;
    SimSteamController bluetooth(bus, 0x1303);
    SimSteamController adapter(bus, 0x1142);
    Scan s = run(bus, &ScanContext::scanSteamControllers);
    ASSERT_EQ(s.ctx.readings.size(), 2u);
    EXPECT_TRUE(s.ctx.readings[0].key.starts_with(L"steam:1303:"));
    EXPECT_TRUE(s.ctx.readings[1].key.starts_with(L"steam:1142:"));
}

// Each of an adapter's slots is listened to on its own: a controller that
// streams fast is read in the first or the last slot, beside three empty
// ones, before its handle's 32-report queue can drop the battery frame.
TEST(SteamControllers, AStreamingSlotBesideEmptyOnesIsReadAtEveryRate) {
    struct Case {
        uint16_t pid;
        uint64_t stateEveryMs;
        int liveSlot;
        uint8_t level;
        bool charging;
    } cases[] = {
        {0x1142, 4, 1, 72, false}, {0x1142, 4, 4, 31, false}, {0x1142, 8, 1, 64, false},
        {0x1142, 8, 4, 9, false},  {0x1305, 8, 4, 88, true},  {0x1305, 20, 1, 45, false},
        {0x1142, 20, 4, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << std::dec << " every " << c.stateEveryMs
                                        << " ms in slot " << c.liveSlot);
        SimBus bus;
        std::vector<std::unique_ptr<SimSteamController>> slots;
        for (int slot = 1; slot <= 4; ++slot)
            slots.push_back(std::make_unique<SimSteamController>(bus, c.pid, slot, slot != c.liveSlot, 0,
                                                                 SimSteamPace{.stateEveryMs = c.stateEveryMs}));
        SimSteamController& live = *slots[static_cast<size_t>(c.liveSlot - 1)];
        live.level = c.level;
        live.charging = c.charging;
        Scan s = run(bus, &ScanContext::scanSteamControllers);
        EXPECT_EQ(s.ctx.readings.size(), 1u);
        if (s.ctx.readings.size() != 1u) continue;
        const DeviceReading& r = s.ctx.readings[0];
        EXPECT_EQ(r.key, L"steam:" + formatHex4(c.pid) + L":" + pathHashText(live.collection.path));
        EXPECT_EQ(r.percent, c.level);
        EXPECT_EQ(r.charging, c.charging);
        // The empty slots each held the scan for their own window.
        EXPECT_GE(s.deviceMs, 3 * 5000u);
        for (const auto& slot : slots) EXPECT_EQ(slot->collection.openHandles(), 0);
    }
}

// Silence costs every slot its own 5 s of 100 ms reads, one slot after the
// other; reports without a level are heard and passed over for as long.
TEST(SteamControllers, EachSilentSlotCostsItsOwnWindow) {
    SimBus bus;
    std::vector<std::unique_ptr<SimSteamController>> slots;
    for (int slot = 1; slot <= 4; ++slot) slots.push_back(std::make_unique<SimSteamController>(bus, 0x1142, slot, true));
    Scan s = run(bus, &ScanContext::scanSteamControllers);
    EXPECT_TRUE(s.ctx.readings.empty());
    EXPECT_GE(s.deviceMs, 4 * 5000u);
    EXPECT_LE(s.deviceMs, 4 * 5000u + 4);
    uint64_t lastOpen = 0;
    for (const auto& slot : slots) {
        std::vector<uint64_t> reads;
        for (const SimRequest& q : slot->collection.requests)
            if (q.kind == K::Read) reads.push_back(q.time);
        const std::optional<uint64_t> open = slot->firstReadOpen();
        ASSERT_TRUE(open.has_value());
        // One slot after the other, never two at once.
        EXPECT_GE(*open, lastOpen + (lastOpen ? 5000 : 0));
        lastOpen = *open;
        ASSERT_GE(reads.size(), 2u);
        // Each read waits its 100 ms, after the transfer's own millisecond.
        size_t otherSpacing = 0;
        for (size_t i = 0; i + 2 < reads.size(); ++i) otherSpacing += reads[i + 1] - reads[i] != 101u;
        EXPECT_EQ(otherSpacing, 0u) << "the first two reads came " << reads[1] - reads[0] << " ms apart";
        EXPECT_EQ(slot->collection.openHandles(), 0);
    }

    // A level above 100 is no level: the frames are heard and passed over.
    SimBus odd;
    SimSteamController high(odd, 0x1304);
    high.level = 101;
    Scan h = run(odd, &ScanContext::scanSteamControllers);
    EXPECT_TRUE(h.ctx.readings.empty());
    expectWindow(h.deviceMs, 5000);
}

// The newer adapter's empty slot ends with its first read, whether that read
// waits its 250 ms for nothing or fails because the adapter went away; a
// slot whose controller streams is still read.
TEST(SteamControllers, AWaitModeSlotWhoseFirstReadBringsNothingEndsThere) {
    struct Case {
        const char* what;
        bool pulledOut;
        uint64_t costMs;
    } cases[] = {
        {"an empty slot", false, 250},
        {"an adapter pulled out", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimSteamController slot(bus, 0x1304, 1, true);
        SimSteamController live(bus, 0x1304, 2);
        live.level = 55;
        if (c.pulledOut) slot.pulledOutOnceOpened();
        ScanContext ctx;
        ctx.interfaces = enumerateHidInterfaces();
        const uint64_t start = bus.now();
        ctx.scanSteamControllers();
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].key, L"steam:1304:" + pathHashText(live.collection.path));
        EXPECT_EQ(ctx.readings[0].percent, 55);
        EXPECT_EQ(slot.collection.count(K::Read), 1);
        EXPECT_EQ(slot.collection.openHandles(), 0);
        // The live slot's window opened as soon as the empty one's first read ended.
        const std::optional<uint64_t> open = live.firstReadOpen();
        ASSERT_TRUE(open.has_value());
        expectWindow(*open - start, c.costMs);
    }
}

}  // namespace
