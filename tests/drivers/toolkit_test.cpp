/*
 * These tests cover the driver toolkit's helpers. They check hex formatting, scaling a raw value
 * to a percent, interpolation along a voltage curve, and naming a device's kind from its name or
 * its HID usages. ScanContext claims and readings are exercised directly. Request/reply, feature
 * polling and collection selection run against the simulated bus, where time passes only through
 * the bus clock, so the timing bounds are exact.
 */
#include "drivers/toolkit.h"
#include "devices/scan_context.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

// The output is always four uppercase digits, padded with zeros.
TEST(Toolkit, FormatHex4) {
    EXPECT_EQ(formatHex4(0x046D), L"046D");
    EXPECT_EQ(formatHex4(0xFA02), L"FA02");
    EXPECT_EQ(formatHex4(0), L"0000");
    EXPECT_EQ(formatHex4(0xFFFF), L"FFFF");
}

// Scaling is (value - lo) * 100 / (hi - lo), truncated and clamped: 3900 in 3500..4100 gives 400 *
// 100 / 600 = 66. An empty or reversed range returns the value clamped to 0..100. The INT32_MAX
// case needs a wider product to land on 100.
TEST(Toolkit, ClampAndScale) {
    struct Case {
        int32_t value, lo, hi, expected;
    } cases[] = {
        {3900, 3500, 4100, 66}, {50, 100, 100, 50}, {-5, 10, 0, 0},   {4200, 3500, 4100, 100},
        {3400, 3500, 4100, 0},  {150, 0, 0, 100},   {255, 0, 255, 100}, {128, 0, 255, 50},
        {INT32_MAX, INT32_MIN, INT32_MIN + 1, 100},  // far beyond 32 bits once scaled
    };
    for (auto& c : cases)
        EXPECT_EQ(scaleToPercent(c.value, c.lo, c.hi), c.expected) << c.value << " in " << c.lo << ".." << c.hi;
    EXPECT_EQ(clampPercent(-1), 0);
    EXPECT_EQ(clampPercent(101), 100);
    EXPECT_EQ(clampPercent(42), 42);
}

// xs runs downward. x beyond either end gives that end's y, and 3950, halfway from 4200 to 3700,
// gives 75. A single point gives its y for any x.
TEST(Toolkit, InterpolateCurve) {
    const int32_t xs[] = {4200, 3700, 3300}, ys[] = {100, 50, 0};
    struct Case {
        int32_t x, expected;
    } cases[] = {{4300, 100}, {4200, 100}, {3950, 75}, {3700, 50}, {3500, 25}, {3300, 0}, {3299, 0}};
    for (auto& c : cases) EXPECT_EQ(interpolateCurve(c.x, xs, ys), c.expected) << c.x;

    const int32_t one[] = {4000}, oneY[] = {77};
    EXPECT_EQ(interpolateCurve(5000, one, oneY), 77);
    EXPECT_EQ(interpolateCurve(1000, one, oneY), 77);

    // With 4000 listed twice, the segment used starts at the second point (y 90). So 3500 gives
    // 45, and 3999 gives 89.91, truncated to 89.
    const int32_t flat[] = {4000, 4000, 3000}, flatY[] = {100, 90, 0};
    EXPECT_EQ(interpolateCurve(3500, flat, flatY), 45);
    EXPECT_EQ(interpolateCurve(3999, flat, flatY), 89);
}

// The word table and its order are deliberate, odd cases included: a change
// here changes the kind of devices users already see.
TEST(Toolkit, KindFromName) {
    // The table shows the order: "Keyboard and Mouse" is a mouse, and "Headset" after "Xbox" is a
    // controller. An empty name is Other.
    struct Case {
        const wchar_t* name;
        DeviceKind kind;
    } cases[] = {
        {L"Wireless Gaming Mouse Receiver", DeviceKind::Mouse},
        {L"Pro Keyboard and Mouse", DeviceKind::Mouse},
        {L"MX Keys", DeviceKind::Keyboard},
        {L"Arctis Nova 7", DeviceKind::Headset},
        {L"Endgame Gear", DeviceKind::Headset},
        {L"Xbox Wireless Headset", DeviceKind::Controller},
        {L"DualSense Wireless Controller", DeviceKind::Controller},
        {L"Galaxy Buds2", DeviceKind::Headset},
        {L"WH-1000XM5", DeviceKind::Headset},
        {L"USB Receiver", DeviceKind::Other},
        {L"", DeviceKind::Other},
    };
    for (auto& c : cases) EXPECT_EQ(kindFromName(c.name), c.kind) << c.name;
}

// Sets only VID, PID, usage page and usage, and leaves every other field at its default.
HidInterfaceInfo collection(uint16_t vid, uint16_t pid, uint16_t page, uint16_t usage) {
    HidInterfaceInfo info;
    info.vid = vid;
    info.pid = pid;
    info.caps.UsagePage = page;
    info.caps.Usage = usage;
    return info;
}

// On the Generic Desktop page, 0x02 is mouse, 0x05 gamepad and 0x06 keyboard. 1:1 has both a
// keyboard and a mouse and comes out Mouse; 3:3 has both a gamepad and a keyboard and comes out
// Controller. A vendor page alone, or a product with no collections, gives Other.
TEST(ScanContextTest, KindFromHidUsages) {
    ScanContext ctx;
    ctx.interfaces = {collection(1, 1, 0x01, 0x06), collection(1, 1, 0x01, 0x02), collection(2, 2, 0xFF00, 0x02),
                      collection(3, 3, 0x01, 0x05), collection(3, 3, 0x01, 0x06), collection(4, 4, 0x01, 0x06),
                      collection(1, 9, 0x01, 0x04)};
    EXPECT_EQ(ctx.kindFromHidUsages(1, 1), DeviceKind::Mouse);
    EXPECT_EQ(ctx.kindFromHidUsages(2, 2), DeviceKind::Other);
    EXPECT_EQ(ctx.kindFromHidUsages(3, 3), DeviceKind::Controller);
    EXPECT_EQ(ctx.kindFromHidUsages(4, 4), DeviceKind::Keyboard);
    EXPECT_EQ(ctx.kindFromHidUsages(5, 5), DeviceKind::Other);
}

// Products are packed as PID << 16 | VID, so 0x0099 under 0x1532 is 0x00991532. The list is
// ascending, holds one entry per product even with four collections, and leaves out other VIDs.
TEST(ScanContextTest, ClaimsAndUnclaimedProducts) {
    ScanContext ctx;
    for (int i = 0; i < 4; ++i) ctx.interfaces.push_back(collection(0x1532, 0x00B4, 0xFF00, 1));
    ctx.interfaces.push_back(collection(0x1532, 0x0099, 0xFF00, 1));
    ctx.interfaces.push_back(collection(0x046D, 0xC539, 0xFF00, 1));
    EXPECT_EQ(ctx.unclaimedProducts(0x1532), (std::vector<uint32_t>{0x00991532, 0x00B41532}));
    ctx.claim(0x1532, 0x0099);
    EXPECT_EQ(ctx.unclaimedProducts(0x1532), (std::vector<uint32_t>{0x00B41532}));

    DeviceReading r;
    r.key = L"x";
    r.vid = 0x1532;
    // addReading claims the VID and PID it is given, not r.vid. It fills r.vid from them only when
    // r.vid is 0.
    ctx.addReading(r, 0x1B1C, 0x0A6B);
    EXPECT_EQ(ctx.readings.back().vid, 0x1532);
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x0A6B));
    r.vid = 0;
    ctx.addReading(r, 0x1B1C, 0x0A6B);
    EXPECT_EQ(ctx.readings.size(), 2u);  // no de-duplication
    EXPECT_EQ(ctx.readings.back().vid, 0x1B1C);
}

}  // namespace

namespace {

// The stale report queued before opening is dropped. Each write then queues an unrelated report at
// 5 ms, and for id 0x0F the answer at 20 ms. The request is padded to the 9-byte output length.
// The reply has its id byte removed and is padded to 8 bytes, which is why isAnswer looks at r[0].
TEST(RequestReply, FlushesWritesAndTakesTheFirstMatchingReportInTime) {
    SimBus bus;
    auto& c = bus.add(simHidPath(0x1234, 0x0001, 1), 0x1234, 0x0001, 0xFF00, 1, 9, 9, 0);
    HidInterfaceInfo info;
    info.path = c.path;
    info.caps = c.caps;
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(info));
    c.queueInput(hex("00 0F 99"));  // stale: dropped before the request goes out
    c.onWrite = [&](const Bytes& request) {
        c.queueInput(hex("00 AA 01"), 5);  // a report of no interest
        if (request[1] == 0x0F) c.queueInput(hex("00 0F 20 37"), 20);
    };
    const auto isAnswer = [](const Bytes& r) { return r.size() > 1 && r[0] == 0x0F && r[1] == 0x20; };
    Bytes reply;
    ASSERT_TRUE(requestReply(dev, hex("00 0F 20"), isAnswer, reply, 1000));
    EXPECT_EQ(reply, hex("0F 20 37 00 00 00 00 00"));
    EXPECT_EQ(c.sent(SimRequest::Write).back(), hex("00 0F 20 00 00 00 00 00 00"));

    // No answer: false after the time-out.
    const uint64_t start = bus.now();
    // Only a 0x0F request gets an answer, so this one waits out its full 300 ms.
    EXPECT_FALSE(requestReply(dev, hex("00 10"), isAnswer, reply, 300));
    EXPECT_GE(bus.now() - start, 300u);
}

// A device streaming replies that never match costs every request its whole
// time-out, on each of its collections: nothing on top of the time-out ends
// it sooner, and the stream does not hold it longer.
TEST(RequestReply, AnUnmatchedStreamCostsEachRequestItsTimeOut) {
    // Three collections stream unmatched reports every 7 ms. Each request still costs its full
    // 2000 ms, between 6000 and 6048 ms in total.
    SimBus bus;
    for (int mi = 1; mi <= 3; ++mi) {
        auto& c = bus.add(simHidPath(0x1234, 0x0001, mi), 0x1234, 0x0001, 0xFF00, 1, 9, 9, 9);
        c.streamInputForever([] { return hex("00 EE"); }, 7, 7);
    }
    const auto isAnswer = [](const Bytes& r) { return r.size() > 1 && r[0] == 0x0F; };
    Bytes reply;
    const uint64_t start = bus.now();
    for (const HidInterfaceInfo& info : enumerateHidInterfaces()) {
        HidDevice dev;
        ASSERT_TRUE(dev.openReadWrite(info));
        EXPECT_FALSE(requestReply(dev, hex("00 0F"), isAnswer, reply, 2000));
    }
    EXPECT_GE(bus.now() - start, 3 * 2000u);
    EXPECT_LE(bus.now() - start, 3 * 2000u + 3 * 16u);
}

// Every wait is waited whole: a device that never gets ready costs all of
// them, and one that gets ready is taken.
TEST(PollFeatureReply, WaitsEveryWaitUntilTheReplyIsTaken) {
    // The collection has only 9-byte feature reports and is opened without access. judge skips a
    // reply whose second byte is 0. Three such replies use up all three 1000 ms waits before
    // Exhausted is returned.
    SimBus bus;
    auto& c = bus.add(simHidPath(0x1234, 0x0002, 1), 0x1234, 0x0002, 0xFF00, 1, 0, 0, 9);
    bool ready = false;
    c.onGetFeature = [&](uint8_t, Bytes& r) {
        r = ready ? hex("05 01") : hex("05 00");
        return true;
    };
    HidDevice dev;
    ASSERT_TRUE(dev.openNoAccess(enumerateHidInterfaces()[0]));
    const uint32_t waits[] = {1000, 1000, 1000};
    const auto judge = [](const Bytes& r) { return r.size() > 1 && r[1] ? PollVerdict::Take : PollVerdict::Skip; };
    Bytes reply;
    const uint64_t start = bus.now();
    EXPECT_EQ(pollFeatureReply(dev, hex("05"), 5, waits, judge, reply), PollResult::Exhausted);
    EXPECT_GE(bus.now() - start, 3000u);
    EXPECT_LT(bus.now() - start, 3100u);

    ready = true;
    EXPECT_EQ(pollFeatureReply(dev, hex("05"), 5, waits, judge, reply), PollResult::Taken);
}

}  // namespace

namespace {

// An empty selector matches everything. exactly(n) needs n itself, and a bare length is a minimum:
// output 32 against 33 matches, feature 10 against 9 does not. Positionally the third field is the
// interface number, and 1 or -1 fails against interface 0.
TEST(CollectionSelector, MatchesByDeclaredFieldsAndLengths) {
    HidInterfaceInfo info;
    info.vid = 0x248A;
    info.pid = 0xFA02;
    info.interfaceNumber = 0;
    info.caps.UsagePage = 0x0001;
    info.caps.Usage = 0x0000;
    info.caps.InputReportByteLength = 33;
    info.caps.OutputReportByteLength = 33;
    info.caps.FeatureReportByteLength = 9;
    struct Case {
        CollectionSelector selector;
        bool matches;
    } cases[] = {
        {{}, true},
        // An exact length holds only the length it names.
        {{.usagePage = 0x0001, .inputLength = exactly(33), .outputLength = exactly(33)}, true},
        {{.usagePage = 0x0001, .inputLength = exactly(33), .outputLength = exactly(32)}, false},
        {{.inputLength = exactly(34)}, false},
        {{.featureLength = exactly(9)}, true},
        {{.featureLength = exactly(0)}, false},
        {{0x0001, 0x0000, 0, 33, 32}, true},  // minimums
        {{0x0001, 0x0000, 0, 34}, false},
        {{.featureLength = 10}, false},
        {{0x0001, 0x0002}, false},
        {{kAnyField, kAnyField, 1}, false},
        {{kAnyField, kAnyField, -1}, false},
        {{0xFF00}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesCollection(info, c.selector), c.matches);

    HidInterfaceInfo other = info;
    other.pid = 0xFA03;
    // findCollections keeps list order and returns pointers into list. It skips the FA03 entry, so
    // the first match is &list[1].
    const std::vector<HidInterfaceInfo> list = {other, info, info};
    const auto found = findCollections(list, 0x248A, 0xFA02, {0x0001});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &list[1]);
}

}  // namespace
