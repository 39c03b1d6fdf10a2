// ASUS ROG devices: the headsets' CC 12 exchange, level byte and scale per
// model, the Omni receiver's list with its name de-duplication and the rule
// that a sleeping Omni device is believed only once it has answered awake.
#include "drivers/rog_devices.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/rog_responder.h"

#include <gtest/gtest.h>

namespace {

// Both hooks call resetRogState, because the driver keeps state between scans, such as whether an
// Omni device has ever answered awake; without the reset, one test's scans would change what the
// next test sees.
class RogDevices : public ::testing::Test {
protected:
    void SetUp() override { resetRogState(); }
    void TearDown() override { resetRogState(); }
};

// Each case runs on its own bus. A level above 100 counts as asleep: a level of 101 gives percent
// -1 with asleep set. A headset that refuses SetOutputReport still gets the same CC 12 07 request,
// sent over a plain write.
TEST_F(RogDevices, HeadsetsAwakeAsleepAndOverThePlainWrite) {
    struct Case {
        const char* what;
        uint16_t pid;
        bool asleep, refusesSetOutputReport;
        uint8_t level;
        bool charging;
        int32_t percent;
        bool wantAsleep;
    } cases[] = {
        {"Pelta awake, charging", 0x1B84, false, false, 75, true, 75, false},
        {"Pelta asleep", 0x1B84, true, false, 75, false, -1, true},
        {"Delta II through the write", 0x1AFA, false, true, 40, false, 40, false},
        {"level above 100", 0x1AFA, false, false, 101, false, -1, true},
    };
    // A new SimBus, headset and ScanContext per case, so the only state that carries over is the
    // driver's own, which the fixture resets only around the whole test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimRogHeadset headset(bus, c.pid);
        headset.asleep = c.asleep;
        headset.refusesSetOutputReport = c.refusesSetOutputReport;
        headset.level = c.level;
        headset.charging = c.charging;
        ScanContext ctx = freshScan();
        ctx.scanRogDevices();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        // The key is "rog:", the PID as four upper-case hex digits, then ":hs"; for example 0x1AFA
        // gives "rog:1AFA:hs".
        EXPECT_EQ(r.key, L"rog:" + std::wstring(c.pid == 0x1B84 ? L"1B84" : L"1AFA") + L":hs");
        EXPECT_EQ(r.name, c.pid == 0x1B84 ? L"ROG Pelta" : L"ROG Delta II");
        EXPECT_EQ(r.kind, DeviceKind::Headset);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        // A sleeping Pelta has percent -1 and its charging flag comes back false, since every
        // asleep case here also sets charging false.
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.asleep, c.wantAsleep);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.vid, 0);  // appended as it is
        // The headset is claimed under ASUS's VID 0x0B05 in every case, including asleep and
        // out-of-range ones, so later chain steps leave it alone.
        EXPECT_TRUE(ctx.isClaimed(0x0B05, c.pid));
        // Which simulated request kind carries the query depends on the case: SetOutputReport when
        // the headset takes it, otherwise Write.
        const auto sent = headset.collection.sent(c.refusesSetOutputReport ? SimRequest::Write : SimRequest::SetOutputReport);
        ASSERT_FALSE(sent.empty());
        // The first request sent is a 64-byte report that begins CC 12 07.
        EXPECT_EQ(sent[0], report(64, "CC 12 07"));
    }
}

// The headset refuses SetOutputReport, and with onWrite cleared it answers no write either, so the
// driver never gets a level.
TEST_F(RogDevices, SilentHeadsetStaysUnclaimed) {
    SimBus bus;
    SimRogHeadset headset(bus, 0x1B84);
    headset.refusesSetOutputReport = true;
    headset.collection.onWrite = nullptr;
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanRogDevices();
    // A headset that never answered gives no reading and stays unclaimed, so a later step may
    // still try it.
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x0B05, 0x1B84));
    // On the virtual clock the silent headset may cost the scan at most 1250 ms.
    EXPECT_LE(bus.now() - start, 1250u);
}

// The level byte's position and scale depend on the model. Keris and Strix Carry levels are
// multiplied by 25: 3 gives 75, 4 gives 100, and 5 gives 125, which is read as asleep, as is 0.
// Azoth and Falchion levels are taken as they are: 0x55 gives 85 and 40 gives 40. An Azoth level
// of 0x65, which is 101, gives -1 but is not marked asleep.
TEST_F(RogDevices, LevelByteAndScalePerModel) {
    struct Case {
        const char* what;
        uint16_t pid;
        int interfaceNumber;
        bool mouse;
        size_t levelByte;
        uint8_t level;
        bool charging;
        const wchar_t* key;
        int32_t percent;
        bool asleep;
    } cases[] = {
        {"Keris Wireless, scale 25", 0x1960, 0, true, 5, 3, true, L"rog:1960:ms", 75, false},
        {"Keris Wireless, 125 is asleep", 0x1960, 0, true, 5, 5, false, L"rog:1960:ms", -1, true},
        {"Keris Wireless, 0 is asleep", 0x1960, 0, true, 5, 0, false, L"rog:1960:ms", -1, true},
        {"Strix Carry, byte 7", 0x18B4, 1, true, 7, 4, false, L"rog:18B4:ms", 100, false},
        {"Azoth keyboard", 0x1A83, 1, false, 6, 0x55, true, L"rog:1A83:kb", 85, false},
        {"Azoth keyboard above 100", 0x1A83, 1, false, 6, 0x65, false, L"rog:1A83:kb", -1, false},
        {"Falchion, byte 11", 0x193E, 1, false, 11, 40, false, L"rog:193E:kb", 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        // levelByte tells the simulated endpoint where to put the level in its reply, so each case
        // checks that the driver reads that same byte.
        SimRogEndpoint device(bus, 0x0B05, c.pid, c.interfaceNumber, 0, 0, c.mouse, c.levelByte);
        device.level = c.level;
        device.charging = c.charging;
        ScanContext ctx = freshScan();
        ctx.scanRogDevices();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.kind, c.mouse ? DeviceKind::Mouse : DeviceKind::Keyboard);
        // Every model here reports the same combined connection string, whatever its interface.
        EXPECT_EQ(r.connection, L"2.4 GHz receiver / USB");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_EQ(r.charging, c.charging);
        // A 65-byte write: mice are asked with 00 12 07, keyboards with 00 12 01.
        EXPECT_EQ(device.collection.sent(SimRequest::Write).at(0), report(65, c.mouse ? "00 12 07" : "00 12 01"));
        EXPECT_TRUE(ctx.isClaimed(0x0B05, c.pid));
    }
}

// The receiver lists one paired PID, 0x1A94, and the mouse behind it reports level 64. A second
// endpoint, 0x1A92, stands for the same mouse's own dongle.
TEST_F(RogDevices, OmniReceiverListsAMouseWhoseOwnDongleAddsNothing) {
    SimBus bus;
    SimRogOmniReceiver omni(bus);
    omni.paired = {0x1A94};
    omni.mouse->level = 64;
    SimRogEndpoint ownDongle(bus, 0x0B05, 0x1A92, 0, 0, 0, true, 5);
    ScanContext ctx = freshScan();
    ctx.scanRogDevices();
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    // The reading takes the paired PID, not the receiver's, for its key and name.
    EXPECT_EQ(r.key, L"rog:1A94:ms");
    EXPECT_EQ(r.name, L"ROG Harpe Ace Aim Lab Edition");
    EXPECT_EQ(r.connection, L"ROG Omni Receiver");
    EXPECT_EQ(r.percent, 64);
    // The receiver's list is asked for with 01 A0 00, then each listed device is asked for its
    // level with 01 12 07, both as 65-byte writes.
    EXPECT_EQ(omni.list.sent(SimRequest::Write).at(0), report(65, "01 A0 00"));
    EXPECT_EQ(omni.mouse->collection.sent(SimRequest::Write).at(0), report(65, "01 12 07"));
    // The own dongle was read and claimed, its reading dropped by name.
    EXPECT_EQ(ownDongle.collection.count(SimRequest::Write), 1);
    // The receiver itself is claimed under 0x1ACE, along with the dongle whose reading was
    // dropped.
    EXPECT_TRUE(ctx.isClaimed(0x0B05, 0x1ACE));
    EXPECT_TRUE(ctx.isClaimed(0x0B05, 0x1A92));
}

// A zero PID ends the list, so 0x1A94, which comes after it, is never asked: the mouse gets no
// write and there is no reading. The receiver is still claimed.
TEST_F(RogDevices, OmniListEndsAtAZeroPid) {
    SimBus bus;
    SimRogOmniReceiver omni(bus);
    omni.paired = {0x0000, 0x1A94};
    ScanContext ctx = freshScan();
    ctx.scanRogDevices();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(ctx.isClaimed(0x0B05, 0x1ACE));
    EXPECT_EQ(omni.mouse->collection.count(SimRequest::Write), 0);
}

// The two endpoints share PID 0x1A85 on different interfaces: one reached through the Omni
// receiver, one through the keyboard's own connection. The rows run in order on one bus, and the
// driver's memory of an awake answer carries from scan to scan, so the order of the rows is what
// the test checks.
TEST_F(RogDevices, SleepingOmniRowBelievedOnlyAfterItWasOnceAwake) {
    SimBus bus;
    SimRogEndpoint omniSide(bus, 0x0B05, 0x1A85, 2, 2, 1, false, 6);
    SimRogEndpoint ownSide(bus, 0x0B05, 0x1A85, 1, 0, 0, false, 6);
    struct Scan {
        bool omniAsleep, ownSilent;
        const wchar_t* connection;  // nullptr: no reading
        int32_t percent;
        bool asleep;
    } scans[] = {
        {true, false, L"2.4 GHz receiver / USB", 80, false},  // never awake: the next row reads it
        {true, true, nullptr, -1, false},
        {false, true, L"ROG Omni Receiver", 80, false},
        {true, true, L"ROG Omni Receiver", -1, true},  // once awake, its sleep is reported
    };
    // Each row gets a fresh ScanContext but not a driver reset, so row 3's asleep report relies on
    // row 2 having seen the Omni side awake.
    for (size_t i = 0; i < std::size(scans); ++i) {
        SCOPED_TRACE(i);
        const Scan& s = scans[i];
        omniSide.asleep = s.omniAsleep;
        ownSide.silent = s.ownSilent;
        ScanContext ctx = freshScan();
        ctx.scanRogDevices();
        // When neither side can be believed, there is no reading and PID 0x1A85 stays unclaimed.
        if (s.connection == nullptr) {
            EXPECT_TRUE(ctx.readings.empty());
            EXPECT_FALSE(ctx.isClaimed(0x0B05, 0x1A85));
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_EQ(ctx.readings[0].key, L"rog:1A85:kb");
        EXPECT_EQ(ctx.readings[0].name, L"ROG Azoth");
        EXPECT_EQ(ctx.readings[0].connection, s.connection);
        EXPECT_EQ(ctx.readings[0].percent, s.percent);
        EXPECT_EQ(ctx.readings[0].asleep, s.asleep);
    }
}

}  // namespace
