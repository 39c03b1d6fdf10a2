// HyperX headsets and the Haste 2 mouse through the model table, answering
// through the simulated firmware of each protocol family.
#include "drivers/hyperx.h"
#include "devices/scan_context.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hyperx_responder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds interface info with only the capability fields set: page, usage and the three report
// lengths, which are what the matcher cases vary.
HidInterfaceInfo collection(uint16_t page, uint16_t usage, uint16_t input, uint16_t output, uint16_t feature = 0) {
    HidInterfaceInfo info;
    info.caps.UsagePage = page;
    info.caps.Usage = usage;
    info.caps.InputReportByteLength = input;
    info.caps.OutputReportByteLength = output;
    info.caps.FeatureReportByteLength = feature;
    return info;
}

// Counts only opens that asked for write access, so read-only opens are left out of the tally.
int readWriteOpens(const SimCollection& c) {
    int n = 0;
    for (const auto& r : c.requests)
        if (r.kind == SimRequest::Open && (r.access & GENERIC_WRITE)) ++n;
    return n;
}

// Resets the HyperX driver state before and after each test, since that state outlives a scan, as
// the Haste 2 first-seen tick shows. scan runs the HyperX table alone over the desk's context.
class HyperXDesk : public MouseDesk {
protected:
    void SetUp() override { resetHyperXDriverState(); }
    void TearDown() override { resetHyperXDriverState(); }
    void scan() { scanWith(&ScanContext::scanHyperXTable); }
};

// Each matcher accepts its own collection and rejects one that differs in a single field. Examples
// are an input length of 64 instead of 62, usage 0304 instead of 0303, or a feature length of 31
// instead of 32.
TEST(HyperXTable, MatchersAcceptTheirCollectionsOnly) {
    const MatcherCase cases[] = {
        {"Io62", hyperXMatchIo62, collection(0x000C, 1, 62, 62), true},
        {"Io62 input 64", hyperXMatchIo62, collection(0xFF00, 1, 64, 62), false},
        {"VendorIo62", hyperXMatchVendorIo62, collection(0xFF00, 1, 62, 62), true},
        {"VendorIo62 on 000C", hyperXMatchVendorIo62, collection(0x000C, 1, 62, 62), false},
        {"VendorIo62 output 61", hyperXMatchVendorIo62, collection(0xFF00, 1, 62, 61), false},
        {"Io64", hyperXMatchIo64, collection(0xFF00, 1, 64, 64), true},
        {"Io64 output 65", hyperXMatchIo64, collection(0xFF00, 1, 64, 65), false},
        {"PageFF90", hyperXMatchPageFF90, collection(0xFF90, 0x0303, 20, 20), true},
        {"PageFF90 usage 0304", hyperXMatchPageFF90, collection(0xFF90, 0x0304, 20, 20), false},
        {"Out62", hyperXMatchOut62, collection(0x000C, 1, 0, 62), true},
        {"VendorOut3", hyperXMatchVendorOut3, collection(0xFF53, 3, 0, 3), true},
        {"VendorOut3 output 2", hyperXMatchVendorOut3, collection(0xFF53, 3, 20, 2), false},
        {"PageFF13", hyperXMatchPageFF13, collection(0xFF13, 0xFF00, 64, 64), true},
        {"PageFF13 usage 1", hyperXMatchPageFF13, collection(0xFF13, 0x0001, 64, 64), false},
        {"VendorOut2In8", hyperXMatchVendorOut2In8, collection(0xFF00, 1, 8, 2), true},
        {"VendorOut2In8 input 7", hyperXMatchVendorOut2In8, collection(0xFF00, 1, 7, 2), false},
        {"Feature32", hyperXMatchFeature32, collection(0xFF00, 1, 0, 0, 32), true},
        {"Feature32 feature 31", hyperXMatchFeature32, collection(0xFF00, 1, 0, 0, 31), false},
        {"Feature32 page FF01", hyperXMatchFeature32, collection(0xFF01, 1, 0, 0, 64), false},
        {"Feature32 usage 2", hyperXMatchFeature32, collection(0xFF00, 2, 0, 0, 64), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matcher(c.info), c.accepted) << c.name;
}

// Twelve rows hold 23 vendor and product pairs; a pair listed twice would make the set smaller
// than the count.
TEST(HyperXTable, TwelveRowsAndNoPairTwice) {
    ASSERT_EQ(HyperXModelTable.size(), 12u);
    std::set<std::pair<uint16_t, uint16_t>> pairs;
    size_t count = 0;
    for (const auto& row : HyperXModelTable)
        for (uint16_t pid : row.pids) {
            pairs.insert({row.vid, pid});
            ++count;
        }
    EXPECT_EQ(pairs.size(), count);
    EXPECT_EQ(count, 23u);
}

// Voltage alone gives the result. 4108 mV reads as charging with no level, and 4107 down to 3976
// read as 100. 3750 reads as 36, the level drops from 5 at 3649 to 4 at 3648 and reaches 2 at
// 2000, and 0 mV gives no level.
TEST(HyperXTable, CloudFlightLevels) {
    struct Case {
        int mv, percent;
        bool charging;
    } cases[] = {
        {4108, -1, true}, {4107, 100, false}, {3976, 100, false}, {3750, 36, false},
        {3649, 5, false}, {3648, 4, false},   {2000, 2, false},   {0, -1, false},  // no voltage: no level
    };
    for (const auto& c : cases) {
        const HyperXLevel level = hyperXCloudFlightLevel(c.mv);
        EXPECT_EQ(level.percent, c.percent) << c.mv;
        EXPECT_EQ(level.charging, c.charging) << c.mv;
    }
}

// The state byte picks the curve. State 3 reads 4000 mV as 85, 4200 as 100 and 3400 as 0. State 5
// is charging and reads 4000 as 70. State 6 gives 100 whatever the voltage, and state 4 gives no
// level. The reply checks look at the third byte: 00 is busy and 01 is not, and after 12 a 05
// counts as ready while 03 does not.
TEST(HyperXTable, StingerStatesAndCurves) {
    struct Case {
        uint8_t state;
        int mv, percent;
        bool charging;
    } cases[] = {
        {3, 4000, 85, false},  {5, 4000, 70, true}, {6, 3000, 100, false}, {4, 4000, -1, false},
        {3, 4200, 100, false}, {3, 3400, 0, false}, {5, 3410, 0, true},
    };
    for (const auto& c : cases) {
        const HyperXLevel level = hyperXStingerLevel(c.state, c.mv);
        EXPECT_EQ(level.percent, c.percent) << int(c.state) << " " << c.mv;
        EXPECT_EQ(level.charging, c.charging) << int(c.state) << " " << c.mv;
    }
    EXPECT_FALSE(hyperXStingerNotBusy(hex("FF 01 00")));
    EXPECT_TRUE(hyperXStingerNotBusy(hex("FF 01 01")));
    EXPECT_TRUE(hyperXStingerBatteryReady(hex("FF 12 05")));
    EXPECT_FALSE(hyperXStingerBatteryReady(hex("FF 12 03")));
}

// The two stray reports arrive before the answer and must be passed over, and the level 0x55 gives
// 85. Only one collection on the whole bus is opened for writing, the vendor one, and its first
// write starts with 66. The reading carries vendor 03F0 although the simulation was given only the
// product id.
TEST_F(HyperXDesk, CloudIIIDongleIsAskedThroughItsOneMatchingCollection) {
    SimHyperXCloudIII headset(bus, 0x05B7);
    headset.battery = {true, 0x55, true, 4000};
    // Volume and mute events, and another command's answer, come first.
    headset.strayReports = {hex("66 0B 01 00 00"), hex("0F 01 00 00 00 00")};
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"hyperx:05B7");
    EXPECT_EQ(r.name, L"HyperX Cloud III Wireless");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 85);
    EXPECT_EQ(r.millivolts, 4000);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.vid, 0x03F0);
    EXPECT_TRUE(ctx.isClaimed(0x03F0, 0x05B7));
    int opened = 0;
    for (const auto& c : bus.collections())
        opened += readWriteOpens(c);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(readWriteOpens(*headset.vendor), 1);
    EXPECT_EQ(headset.vendor->sent(SimRequest::Write).front()[0], 0x66);
}

// A headset that is off still yields a reading and a claim, just not connected and with -1.
TEST_F(HyperXDesk, CloudIIIWithItsHeadsetOffIsKnownButNotConnected) {
    SimHyperXCloudIII headset(bus, 0x0C9D);
    headset.battery.on = false;
    scan();
    const DeviceReading& r = only();
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(ctx.isClaimed(0x03F0, 0x0C9D));
    // Nothing more is asked of a headset that is off.
    EXPECT_EQ(headset.vendor->count(SimRequest::Write), 1);
}

// With command 8A unanswered, no charging flag comes back. The level 101 is out of range, so the
// percent is -1, yet the reading stays connected with no voltage.
TEST_F(HyperXDesk, CloudIIIWithoutChargingOrLevelAnswers) {
    SimHyperXCloudIII headset(bus, 0x05B7);
    headset.deafTo = {0x8A};
    headset.battery.level = 101;  // out of range
    scan();
    const DeviceReading& r = only();
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_EQ(r.millivolts, 0);
    EXPECT_FALSE(r.charging);
}

// The extra 64-byte vendor collection sits under the same pid as the headset's own. It is opened
// once and stays silent through its window, and then the next matching collection answers; only
// one pair is claimed.
TEST_F(HyperXDesk, ASilentFirstCollectionGivesWayToTheNextOne) {
    // Row 2's matcher takes any vendor collection of 62 bytes or more.
    bus.add(simHidPath(0x03F0, 0x069F, 2, 0), 0x03F0, 0x069F, 0xFF00, 0x0001, 64, 64, 0);
    SimHyperXCloudIII headset(bus, 0x069F);
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.name, L"HyperX Cloud II Core Wireless");
    EXPECT_EQ(r.vid, 0x03F0);
    EXPECT_EQ(ctx.claimed.size(), 1u);
    EXPECT_EQ(readWriteOpens(*bus.find(simHidPath(0x03F0, 0x069F, 2, 0))), 1);
    EXPECT_GE(bus.now() - start, 800u);  // the silent one's window
    EXPECT_LT(bus.now() - start, 1000u);
}

TEST_F(HyperXDesk, AClaimedPairIsNotOpened) {
    SimHyperXCloudIII headset(bus, 0x05B7);
    // scan is not used here, so the interfaces are filled in by hand before the table scan runs.
    ctx.interfaces = enumerateHidInterfaces();
    ctx.claim(0x03F0, 0x05B7);
    ctx.scanHyperXTable();
    EXPECT_TRUE(ctx.readings.empty());
    for (const auto& c : bus.collections())
        EXPECT_EQ(readWriteOpens(c), 0);
}

// The same model under vendor 0951 and vendor 03F0 gives two readings, keyed by product id alone,
// each carrying its own vendor. 3750 mV gives 36, and 4108 mV gives charging with no level.
TEST_F(HyperXDesk, CloudFlightUnderBothVendors) {
    SimHyperXCloudFlight kingston(bus, 0x0951, 0x16C4);
    kingston.battery.millivolts = 3750;
    SimHyperXCloudFlight hp(bus, 0x03F0, 0x0E90);
    hp.battery.millivolts = 4108;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    const DeviceReading& k = ctx.readings[0];
    const DeviceReading& h = ctx.readings[1];
    EXPECT_EQ(k.key, L"hyperx:16C4");
    EXPECT_EQ(k.name, L"HyperX Cloud Flight");
    EXPECT_EQ(k.vid, 0x0951);
    EXPECT_EQ(k.percent, 36);
    EXPECT_EQ(k.millivolts, 3750);
    EXPECT_EQ(h.key, L"hyperx:0E90");
    EXPECT_EQ(h.vid, 0x03F0);
    EXPECT_EQ(h.percent, -1);
    EXPECT_TRUE(h.charging);
}

// The Cloud II's voltage is passed through as given, 0x0F10 = 3856 mV, and the stray report before
// its answer is skipped. The 1718 device gets the Cloud II Wireless name and reads 42 % and not
// charging.
TEST_F(HyperXDesk, CloudIIFamilies) {
    SimHyperXCloudII cloudII(bus, 0x0696);
    cloudII.battery = {true, 64, true, 0x0F10};
    cloudII.strayReports = {hex("06 FF BB 09 00 00 00 00")};
    SimHyperXCloudII1718 kingston(bus);
    kingston.battery = {true, 42, false, 0};
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"hyperx:0696");
    EXPECT_EQ(ctx.readings[0].percent, 64);
    EXPECT_EQ(ctx.readings[0].millivolts, 0x0F10);
    EXPECT_TRUE(ctx.readings[0].charging);
    EXPECT_EQ(ctx.readings[1].key, L"hyperx:1718");
    EXPECT_EQ(ctx.readings[1].name, L"HyperX Cloud II Wireless");
    EXPECT_EQ(ctx.readings[1].percent, 42);
    EXPECT_FALSE(ctx.readings[1].charging);
    // The long request, as the dongle expects it.
    const Bytes first = kingston.vendor->sent(SimRequest::Write).front();
    EXPECT_EQ(toHex(Bytes(first.begin(), first.begin() + 17)), "06 00 02 00 9A 00 00 68 4A 8E 0A 00 00 00 BB 02 00");
}

// A level of 0xFF from either family gives no reading and no claim at all. This differs from the
// Cloud III, whose out-of-range level still left a connected reading.
TEST_F(HyperXDesk, CloudIIWithALevelOutOfRangeGivesNoReading) {
    SimHyperXCloudII cloudII(bus, 0x018B);
    cloudII.battery.level = 0xFF;
    SimHyperXCloudII1718 kingston(bus);
    kingston.battery.level = 0xFF;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(ctx.claimed.empty());
}

// Three models read in one table scan, with readings in this order; only the Alpha 2 reports a
// voltage.
TEST_F(HyperXDesk, CloudIIISAlphaAndAlpha2) {
    SimHyperXCloudIIIS s(bus, 0x06BE);
    s.battery = {true, 55, true, 0};
    SimHyperXAlpha alpha(bus, 0x098D);
    alpha.battery = {true, 90, false, 0};
    SimHyperXShort alpha2(bus, 0x08BE, SimHyperXShort::Model::CloudAlpha2);
    alpha2.battery = {true, 33, true, 3800};
    scan();
    ASSERT_EQ(ctx.readings.size(), 3u);
    struct Want {
        const wchar_t* key;
        const wchar_t* name;
        int percent;
        bool charging;
        int mv;
    } wants[] = {
        {L"hyperx:06BE", L"HyperX Cloud III S Wireless", 55, true, 0},
        {L"hyperx:098D", L"HyperX Cloud Alpha Wireless", 90, false, 0},
        {L"hyperx:08BE", L"HyperX Cloud Alpha 2 Wireless", 33, true, 3800},
    };
    for (size_t i = 0; i < std::size(wants); ++i) {
        EXPECT_EQ(ctx.readings[i].key, wants[i].key);
        EXPECT_EQ(ctx.readings[i].name, wants[i].name);
        EXPECT_EQ(ctx.readings[i].percent, wants[i].percent);
        EXPECT_EQ(ctx.readings[i].charging, wants[i].charging);
        EXPECT_EQ(ctx.readings[i].millivolts, wants[i].mv);
        EXPECT_TRUE(ctx.readings[i].connected);
    }
}

// Three requests, each answered 900 ms after its write, add up to at least 2700 ms, yet all three
// answers must land in the reading.
TEST_F(HyperXDesk, AHeadsetThatAnswersSlowlyIsReadToTheEnd) {
    // Each answer comes late in its window; the three of them take longer
    // than a silent device may, but this one answered.
    SimHyperXAlpha alpha(bus, 0x098D);
    alpha.battery = {true, 64, true, 0};
    alpha.replyDelayMs = 900;
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.percent, 64);
    EXPECT_TRUE(r.charging);
    EXPECT_GE(bus.now() - start, 2700u);
    EXPECT_LT(bus.now() - start, 3000u);
}

// Off headsets of all three families still give readings, each not connected and with -1.
TEST_F(HyperXDesk, HeadsetsThatAreOffAreNotConnected) {
    SimHyperXCloudIIIS s(bus, 0x02CC);
    SimHyperXAlpha alpha(bus, 0x098D);
    SimHyperXShort alpha2(bus, 0x08BE, SimHyperXShort::Model::CloudAlpha2);
    for (SimHyperXDevice* d : std::initializer_list<SimHyperXDevice*>{&s, &alpha, &alpha2})
        d->battery.on = false;
    scan();
    ASSERT_EQ(ctx.readings.size(), 3u);
    for (const auto& r : ctx.readings) {
        EXPECT_FALSE(r.connected);
        EXPECT_EQ(r.percent, -1);
    }
}

// Exactly one SetFeature and one GetFeature per request, two requests in all, shows there is no
// retry when the first reply is ready. The first twelve bytes of the battery request are pinned.
TEST_F(HyperXDesk, StingerCoreWithoutPollingReadsEachReplyOnce) {
    SimHyperXStinger stinger(bus, 0x0951, 0x170B);
    stinger.battery.millivolts = 4000;
    stinger.state = 3;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.name, L"HyperX Cloud Stinger Core Wireless");
    EXPECT_EQ(r.percent, 85);
    EXPECT_EQ(r.millivolts, 4000);
    EXPECT_EQ(stinger.vendor->count(SimRequest::SetFeature), 2);
    EXPECT_EQ(stinger.vendor->count(SimRequest::GetFeature), 2);
    const Bytes battery = stinger.vendor->sent(SimRequest::SetFeature).at(1);
    EXPECT_EQ(toHex(Bytes(battery.begin(), battery.begin() + 12)), "FF 07 00 FD 04 0C F1 02 01 04 F0 0C");
}

// Each case builds its own bus and context. After three busy replies the 1713 is still read,
// charging at 70. The 173F gets another name and reads full. The 03F0 variant in state 4 is
// connected with no level and keeps its own vendor id.
TEST(HyperXStinger, States) {
    struct Case {
        uint16_t vid, pid;
        int state, busy;
        int percent;
        bool charging;
        const wchar_t* name;
    } cases[] = {
        {0x0951, 0x1713, 5, 3, 70, true, L"HyperX Cloud Stinger Core Wireless"},  // busy three times first
        {0x0951, 0x173F, 6, 0, 100, false, L"HyperX Cloud Core Wireless"},
        {0x03F0, 0x0A93, 4, 0, -1, false, L"HyperX Cloud Stinger Core Wireless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        SimBus caseBus;
        SimHyperXStinger stinger(caseBus, c.vid, c.pid);
        stinger.battery.millivolts = 4000;
        stinger.state = c.state;
        stinger.busyReplies = c.busy;
        ScanContext caseCtx;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanHyperXTable();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].name, c.name);
        EXPECT_EQ(caseCtx.readings[0].percent, c.percent);
        EXPECT_EQ(caseCtx.readings[0].charging, c.charging);
        EXPECT_TRUE(caseCtx.readings[0].connected);
        EXPECT_EQ(caseCtx.readings[0].vid, c.vid);
    }
}

// The driver stops after ten busy reads, within 300 ms, and still yields a reading, though not
// connected.
TEST_F(HyperXDesk, StingerCoreBusyForEveryTryStillCountsAsAnswering) {
    SimHyperXStinger stinger(bus, 0x0951, 0x1713);
    stinger.busyReplies = 100;
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(stinger.vendor->count(SimRequest::GetFeature), 10);
    EXPECT_LT(bus.now() - start, 300u);
}

// The Stinger that is off still yields a reading, not connected; the silent one yields neither a
// reading nor a claim.
TEST_F(HyperXDesk, StingerCoreOffOrSilent) {
    SimHyperXStinger off(bus, 0x0951, 0x170B);
    off.battery.on = false;
    SimHyperXStinger silent(bus, 0x0951, 0x1713);
    silent.silent = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"hyperx:170B");
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(ctx.isClaimed(0x0951, 0x1713));
}

// The level shows at once on the first sighting in the process. Going off clears the first-seen
// tick. After the reconnect at 120 s the mouse is connected, but its level is held back as -1
// until 126 s.
TEST_F(HyperXDesk, Haste2HoldsItsLevelForSixSecondsAfterAReconnectOnly) {
    SimHyperXShort mouse(bus, 0x0AB5, SimHyperXShort::Model::Haste2);
    mouse.battery = {true, 70, true, 3900};
    const uint64_t t0 = bus.now();

    scan();  // first sight in the process: shown at once
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(only().name, L"HyperX Pulsefire Haste 2 Core Wireless");
    EXPECT_EQ(only().kind, DeviceKind::Mouse);
    EXPECT_EQ(only().percent, 70);
    EXPECT_TRUE(only().charging);
    EXPECT_EQ(only().millivolts, 3900);

    bus.advanceTo(t0 + 60'000);
    mouse.battery.on = false;
    scan();
    EXPECT_FALSE(only().connected);
    EXPECT_EQ(only().percent, -1);
    EXPECT_EQ(hyperXDriverState().hasteFirstSeenTick, 0u);

    bus.advanceTo(t0 + 120'000);
    mouse.battery.on = true;
    scan();
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(only().percent, -1);

    bus.advanceTo(t0 + 126'000);
    scan();
    EXPECT_EQ(only().percent, 70);
}

// With 01 unanswered the reading is still connected and keeps its level. With both 01 and 02
// unanswered there is no reading and no claim. With only 02 unanswered the mouse is connected with
// -1.
TEST_F(HyperXDesk, Haste2WithOneOrBothRequestsUnanswered) {
    SimHyperXShort mouse(bus, 0x0D97, SimHyperXShort::Model::Haste2);
    mouse.battery.level = 45;
    mouse.deafTo = {0x01};
    scan();
    EXPECT_EQ(only().name, L"HyperX Pulsefire Haste 2 Wireless");
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(only().percent, 45);

    mouse.deafTo = {0x01, 0x02};
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x03F0, 0x0D97));

    mouse.deafTo = {0x02};
    scan();
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(only().percent, -1);
}

// The battery reply lands 1499 ms after its write, so it is still taken, and 35 is read.
TEST_F(HyperXDesk, Haste2AnsweringOnlyItsBatteryRequestAtItsLastReadIsRead) {
    // The connection request goes unanswered; every write takes the receiver
    // the whole 500 ms, and the battery request is answered just before its
    // second ends.
    SimHyperXShort mouse(bus, 0x0D97, SimHyperXShort::Model::Haste2);
    mouse.battery.level = 35;
    mouse.deafTo = {0x01};
    mouse.vendor->writeDelayMs = 500;
    mouse.replyDelayMs = 500 + 1000 - 1;
    scan();
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(only().percent, 35);
}

}  // namespace
