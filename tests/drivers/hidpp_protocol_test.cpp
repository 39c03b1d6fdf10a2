// The HID++ exchange at the byte boundary: what goes out on which collection,
// which reports count as the answer, and what a silent or vanished device costs.
#include "drivers/hidpp_protocol.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;

// Fixture with a simulated receiver offering two HID++ collections with the same ids on page FF00.
// Usage 1 has 7-byte reports for short requests and usage 2 has 20-byte reports for long ones.
// Members are built in declaration order, so the bus exists before the collections are added to
// it.
class HidppTransportTest : public ::testing::Test {
protected:
    SimBus bus;
    // A Lightspeed receiver's HID++ interface.
    SimCollection& shortCol = bus.add(simHidPath(0x046D, 0xC539, 2, 1), 0x046D, 0xC539, 0xFF00, 1, 7, 7, 0);
    SimCollection& longCol = bus.add(simHidPath(0x046D, 0xC539, 2, 2), 0x046D, 0xC539, 0xFF00, 2, 20, 20, 0);
    HidppDevicePair pair;

    // Opens for read and write only the collections asked for, matched by enumerated path. It then
    // asserts that each open flag equals the request, so a failed open stops the test.
    void open(bool shortToo, bool longToo) {
        for (const auto& info : enumerateHidInterfaces()) {
            if (shortToo && info.path == shortCol.path) pair.shortOpen = pair.shortDevice.openReadWrite(info);
            if (longToo && info.path == longCol.path) pair.longOpen = pair.longDevice.openReadWrite(info);
        }
        ASSERT_EQ(pair.shortOpen, shortToo);
        ASSERT_EQ(pair.longOpen, longToo);
    }

    // Answers every write with these reports, on the given collection, 3 ms later.
    void answerWith(SimCollection& on, std::vector<Bytes> replies) {
        // Both collections get the hook, so a write to either one queues the replies. The replies
        // are copied into the lambda, while the target collection is captured by reference and
        // stays alive as a fixture member. Every later write queues the whole list again.
        for (SimCollection* c : {&shortCol, &longCol})
            c->onWrite = [&on, replies](const Bytes&) {
                for (const auto& r : replies)
                    on.queueInput(r, 3);
            };
    }
};

// Only the short collection is open, so the request goes out as a 7-byte short report: 10, device
// 1, feature 00, byte 1D, then the first three of the five params. Nothing answers, so the result
// is Nothing once the 50 ms run out.
TEST_F(HidppTransportTest, ShortRequestCutsParamsToThreeBytes) {
    open(true, false);
    Bytes data;
    uint8_t error = 0;
    const uint8_t params[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(hidppTransact(pair, 1, 0x00, 0x1D, params, data, error, false, 50), HidppResult::Nothing);
    EXPECT_EQ(shortCol.sent(K::Write), std::vector<Bytes>{hex("10 01 00 1D 01 02 03")});
}

// Two param bytes with both collections open give a 20-byte long report on the long collection.
// The reply comes back as a short report on the other collection and matches device, feature and
// byte three. Its data is the three bytes after the header.
TEST_F(HidppTransportTest, LongRequestAcceptsAShortReplyOnTheShortCollection) {
    open(true, true);
    answerWith(shortCol, {hex("10 01 05 1D AA BB CC")});
    Bytes data;
    uint8_t error = 0;
    const uint8_t params[] = {0x10, 0x04};
    EXPECT_EQ(hidppTransact(pair, 1, 0x05, 0x1D, params, data, error, false, 400), HidppResult::Reply);
    EXPECT_EQ(data, hex("AA BB CC"));
    EXPECT_EQ(longCol.sent(K::Write), std::vector<Bytes>{report(20, "11 01 05 1D 10 04")});
    EXPECT_EQ(shortCol.count(K::Write), 0);
}

// Forcing the short form with only the long collection open writes nothing and returns Nothing.
TEST_F(HidppTransportTest, ForceShortNeedsTheShortCollection) {
    open(false, true);
    Bytes data;
    uint8_t error = 0;
    EXPECT_EQ(hidppTransact(pair, 1, 0x81, 0x0D, {}, data, error, true, 500), HidppResult::Nothing);
    EXPECT_EQ(longCol.count(K::Write), 0);
}

// The short form carries 8F and the long form FF in the feature byte, followed by the echoed
// feature and function and the error code 01. Both end as Error with that code within 50 ms, well
// inside the 400 ms time-out.
TEST_F(HidppTransportTest, ErrorRepliesOfBothVersionsEndAtOnce) {
    struct Case {
        const char* reply;
        SimCollection* on;
    } cases[] = {{"10 01 8F 00 1D 01 00", &shortCol}, {"11 01 FF 00 1D 01", &longCol}};
    open(true, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        answerWith(*c.on, {report(c.on == &shortCol ? 7 : 20, c.reply)});
        Bytes data;
        uint8_t error = 0;
        const uint64_t start = bus.now();
        EXPECT_EQ(hidppTransact(pair, 1, 0x00, 0x1D, {}, data, error, false, 400), HidppResult::Error);
        EXPECT_EQ(error, 1);
        EXPECT_LT(bus.now() - start, 50u);
    }
}

// A reply for slot 2 and one with another feature are passed over before the third report matches.
// The second exchange gets only slot 2's reply, so it waits out the whole 400 ms; the 440 ms bound
// leaves room for the read steps.
TEST_F(HidppTransportTest, RepliesOfOtherDevicesAndRequestsAreSkipped) {
    open(true, true);
    // Another slot's answer, a notification, then ours.
    answerWith(longCol, {report(20, "11 02 05 1D 01"), report(20, "11 01 04 00 01"), report(20, "11 01 05 1D 2A")});
    Bytes data;
    uint8_t error = 0;
    EXPECT_EQ(hidppTransact(pair, 1, 0x05, 0x1D, {}, data, error, false, 400), HidppResult::Reply);
    EXPECT_EQ(data.at(0), 0x2A);

    answerWith(shortCol, {hex("10 02 00 1D 04 05 5A")});
    const uint64_t start = bus.now();
    EXPECT_EQ(hidppTransact(pair, 1, 0x00, 0x1D, {}, data, error, false, 400), HidppResult::Nothing);
    EXPECT_GE(bus.now() - start, 400u);
    EXPECT_LE(bus.now() - start, 440u);
}

// The lookup asks feature 00 at byte 0D with the feature id 1004 as params, and takes the index
// from the first reply byte, 08. An error reply gives index 0.
TEST_F(HidppTransportTest, FeatureIndexLookupAsksTheRootFeature) {
    open(true, true);
    answerWith(longCol, {report(20, "11 01 00 0D 08 00 01")});
    EXPECT_EQ(hidppGetFeatureIndex(pair, 1, 0x1004), 8);
    EXPECT_EQ(longCol.sent(K::Write).back(), report(20, "11 01 00 0D 10 04"));

    answerWith(longCol, {report(20, "11 01 FF 00 0D 09")});
    EXPECT_EQ(hidppGetFeatureIndex(pair, 1, 0x1004), 0);
}

// Function 2 goes in the high nibble and D in the low one, giving 2D. The data returned is the 16
// bytes after the four header bytes of the 20-byte reply.
TEST_F(HidppTransportTest, CallPutsTheFunctionAndSoftwareIdInByteThree) {
    open(true, true);
    answerWith(longCol, {report(20, "11 03 07 2D 05")});
    Bytes data;
    EXPECT_TRUE(hidppCall(pair, 3, 0x07, 2, {}, data));
    EXPECT_EQ(data.size(), 16u);
    EXPECT_EQ(data[0], 0x05);
    EXPECT_EQ(longCol.sent(K::Write).back(), report(20, "11 03 07 2D"));
}

// Unplugging both collections inside the write hook makes every following read fail right away.
TEST_F(HidppTransportTest, AnUnpluggedDeviceEndsTheExchangeAtOnce) {
    open(true, true);
    longCol.onWrite = [&](const Bytes&) {
        shortCol.unplug();
        longCol.unplug();
    };
    Bytes data;
    uint8_t error = 0;
    const uint64_t start = bus.now();
    EXPECT_EQ(hidppTransact(pair, 1, 0x00, 0x1D, {}, data, error, false, 400), HidppResult::Nothing);
    // Its reads fail at once and nothing can come any more: one read of each
    // collection, neither a spin nor the rest of the time-out.
    EXPECT_LT(bus.now() - start, 15u);
    EXPECT_EQ(longCol.count(K::Read), 1);
    EXPECT_EQ(shortCol.count(K::Read), 1);
}

}  // namespace
