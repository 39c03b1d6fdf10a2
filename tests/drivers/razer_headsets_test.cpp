// Razer headsets through their simulated receivers: the six dialects of the
// headset driver, the Barracuda Pro, and the V3 families' five-minute cache.
#include "drivers/razer_headsets.h"
#include "devices/scan_context.h"
#include "tests/drivers/chain_rows.h"
#include "tests/sim/bytes.h"
#include "tests/sim/papi_responder.h"
#include "tests/sim/razer_headset_responders.h"

#include <gtest/gtest.h>

namespace {

using Carrier = SimPaPiReceiver::Carrier;
using K = SimRequest::Kind;

class RazerHeadsets : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    RazerHeadsets() { resetRazerHeadsetState(); }
    ~RazerHeadsets() override { resetRazerHeadsetState(); }

    void scan() {
        ctx = ScanContext{};
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanRazerHeadsets();
        ctx.scanRazerBarracudaPro();
    }
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
    int traffic(const SimCollection& c) const {
        int n = 0;
        for (const auto& r : c.requests)
            n += r.kind != K::Open && r.kind != K::Close;
        return n;
    }
};

TEST_F(RazerHeadsets, HyperSpeedTriesItsFF14CollectionFirst) {
    SimRazerHyperSpeed onFF00(bus, 0xFF00, 3);
    SimRazerHyperSpeed onFF14(bus, 0xFF14, 4);
    onFF14.level = 42;
    onFF14.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"blackshark:0565");
    EXPECT_EQ(r.name, L"Razer BlackShark V2 HyperSpeed");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 42);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x1532);
    EXPECT_EQ(traffic(onFF00.collection), 0);
    // The first request: sequence 0x60, property 0x21, XOR of bytes 0..61.
    ASSERT_FALSE(onFF14.collection.sent(K::Write).empty());
    const Bytes first = onFF14.collection.sent(K::Write).front();
    Bytes want = report(64, "02 00 60 00 00 00 04 00 00 80 21");
    want[62] = 0xC7;
    EXPECT_EQ(first, want);
}

TEST_F(RazerHeadsets, HyperSpeedSequenceWrapsAndTheReplyCheckLeavesOutItsId) {
    SimRazerHyperSpeed headset(bus, 0xFF14, 3);
    for (int i = 0; i < 17; ++i)
        scan();  // two requests per scan
    ASSERT_EQ(headset.sequences.size(), 34u);
    EXPECT_EQ(headset.sequences[0], 0x60);
    EXPECT_EQ(headset.sequences[31], 0x7F);
    EXPECT_EQ(headset.sequences[32], 0x60);

    headset.wrongCheckByte = true;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x0565));
}

TEST_F(RazerHeadsets, BarracudaXOnBothReceivers) {
    SimPaPiReceiver carrierB(bus, 0x0550, Carrier::B, 0xFF00, 0x0001);
    carrierB.level = 55;
    carrierB.charging = true;
    carrierB.acks = {'F'};
    SimPaPiReceiver carrierA(bus, 0x0552, Carrier::A, 0xFF00, 0x0000);
    carrierA.answersPresence = true;
    carrierA.level = 30;
    carrierA.pieceSize = 7;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"barracuda:0550");
    EXPECT_EQ(ctx.readings[0].name, L"Razer Barracuda X (2022)");
    EXPECT_EQ(ctx.readings[0].percent, 55);
    EXPECT_TRUE(ctx.readings[0].charging);
    EXPECT_EQ(ctx.readings[1].key, L"barracuda:0552");
    EXPECT_EQ(ctx.readings[1].percent, 30);
    EXPECT_FALSE(ctx.readings[1].charging);
    EXPECT_FALSE(carrierA.queryMode);  // switched off again
    EXPECT_EQ(carrierA.collection.count(K::GetInputReport), 0);
}

TEST_F(RazerHeadsets, BarracudaXWhoseHeadsetIsAwayIsNotAskedFurther) {
    SimPaPiReceiver receiver(bus, 0x0552, Carrier::A, 0xFF00, 0x0000);
    receiver.answersPresence = true;
    receiver.headsetOn = false;  // presence reply 01 40 01 00
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x0552));
    EXPECT_TRUE(receiver.frames.empty());
    EXPECT_EQ(receiver.writes().size(), 1u);
}

TEST_F(RazerHeadsets, V2Pro2020StatusReplies) {
    const Bytes junk = report(64, "FF 00");
    struct Case {
        const char* what;
        std::vector<Bytes> replies;
        bool reported;
        bool connected;
        int percent;
        bool charging;
        int millivolts;
    } cases[] = {
        {"charging hides the level", {SimRazerV2Pro2020::online(4000, 0x09, 0x55)}, true, true, -1, true, 4000},
        {"discharging", {junk, SimRazerV2Pro2020::online(3900, 0x00, 0x55)}, true, true, 85, false, 3900},
        {"level above 100", {SimRazerV2Pro2020::online(3900, 0x00, 0x65)}, true, true, -1, false, 3900},
        {"offline on every try", {SimRazerV2Pro2020::offline()}, true, false, -1, false, 0},
        {"offline once, then nothing", {SimRazerV2Pro2020::offline(), junk}, false, false, -1, false, 0},
        {"never a status", {junk}, false, false, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus caseBus;
        SimRazerV2Pro2020 headset(caseBus);
        headset.replies = c.replies;
        ScanContext caseCtx;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanRazerHeadsets();
        ASSERT_EQ(caseCtx.readings.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(caseCtx.isClaimed(0x1532, 0x0528), c.reported);
        EXPECT_LE(headset.reads, 5);
        if (!c.reported) continue;
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"blackshark:0528");
        EXPECT_EQ(r.name, L"Razer BlackShark V2 Pro (2020)");
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.millivolts, c.millivolts);
    }
}

TEST_F(RazerHeadsets, V2Pro2023InFixedFrames) {
    // Its receiver takes carrier B without a check value and no acknowledgement.
    SimPaPiReceiver receiver(bus, 0x0555, Carrier::B, 0xFF00, 0x0003);
    receiver.requireCheckValue = false;
    receiver.level = 91;
    receiver.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"blackshark:0555");
    EXPECT_EQ(r.name, L"Razer BlackShark V2 Pro (2023)");
    EXPECT_EQ(r.percent, 91);
    EXPECT_TRUE(r.charging);
    EXPECT_FALSE(receiver.queryMode);
    EXPECT_EQ(toHex(receiver.frames.at(2)), "50 41 08 00 03 21 00 00");
}

TEST_F(RazerHeadsets, V2Pro2023AnsweringTheLastReadOfItsLastAttemptIsRead) {
    SimPaPiReceiver receiver(bus, 0x0555, Carrier::B, 0xFF00, 0x0003);
    receiver.requireCheckValue = false;
    receiver.level = 62;
    receiver.charging = true;
    // Two level queries go unanswered; every write takes the receiver the
    // whole 500 ms, and the third query is answered just before its 150 ms
    // read ends.
    receiver.levelQueriesUnanswered = 2;
    receiver.collection.writeDelayMs = 500;
    receiver.replyDelayMs = 500 + 150 - 1;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"blackshark:0555");
    EXPECT_EQ(r.percent, 62);
    EXPECT_TRUE(r.charging);
}

TEST_F(RazerHeadsets, V2Pro2023ShortReportEndsOnlyItsAttempt) {
    // A receiver with 16-byte input reports and no report ids: a report of
    // zeros reads as 15 bytes. It comes during the first level query, which
    // the headset leaves unanswered; the second attempt is answered.
    SimPaPiReceiver receiver(bus, 0x0555, Carrier::B, 0xFF00, 0x0003);
    receiver.collection.caps.InputReportByteLength = 16;
    receiver.requireCheckValue = false;
    receiver.level = 48;
    receiver.levelQueriesUnanswered = 1;
    receiver.collection.queueInput(Bytes(16, 0), 100);
    scan();
    EXPECT_EQ(only().percent, 48);
}

TEST_F(RazerHeadsets, V3XRequestAndCache) {
    SimRazerV3X headset(bus);
    headset.level = 75;
    scan();
    EXPECT_EQ(only().key, L"blackshark:057D");
    EXPECT_EQ(only().name, L"Razer BlackShark V3 X");
    EXPECT_EQ(only().percent, 75);
    Bytes first = report(64, "07 00 41 00 00 00 02 07 80");
    first[62] = 0x85;
    EXPECT_EQ(headset.collection.sent(K::SetFeature).front(), first);

    // Fresh for 299999 ms: reported again without a word to the headset.
    headset.level = 20;
    const int before = traffic(headset.collection);
    const uint64_t readAt = initRazerHeadsetStateMap()[0x057D].lastTick;
    bus.advance(10'000);
    scan();
    EXPECT_EQ(only().percent, 75);
    bus.advanceTo(readAt + 299'999);
    scan();
    EXPECT_EQ(only().percent, 75);
    EXPECT_EQ(traffic(headset.collection), before);

    // Stale: read again; a level above 100 leaves the old entry and reports nothing.
    bus.advanceTo(readAt + 300'000);
    headset.level = 101;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x057D));
    EXPECT_EQ(initRazerHeadsetStateMap()[0x057D].reading.percent, 75);
    headset.level = 20;
    scan();
    EXPECT_EQ(only().percent, 20);
}

TEST_F(RazerHeadsets, V3AndV3Pro) {
    SimRazerV3 pro(bus, 0x0577);
    pro.level = 66;
    pro.charging = true;
    SimRazerV3 plain(bus, 0x057A);
    plain.headsetOn = false;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"blackshark:0577");
    EXPECT_EQ(r.name, L"Razer BlackShark V3 Pro");
    EXPECT_EQ(r.percent, 66);
    EXPECT_TRUE(r.charging);
    // Three waking requests, then the level request.
    const std::vector<Bytes> writes = pro.collection.sent(K::Write);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[3][9], 0x80);
    EXPECT_EQ(writes[3][10], 0x21);
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x057A));

    // The cached reading comes back while the headset stays untouched.
    const int before = traffic(pro.collection);
    bus.advance(60'000);
    scan();
    EXPECT_EQ(only().percent, 66);
    EXPECT_EQ(traffic(pro.collection), before);
}

TEST_F(RazerHeadsets, ClaimedPairsAreLeftAlone) {
    SimRazerV3X headset(bus);
    ctx = ScanContext{};
    ctx.interfaces = enumerateHidInterfaces();
    ctx.claim(0x1532, 0x057D);
    ctx.scanRazerHeadsets();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(traffic(headset.collection), 0);
}

TEST_F(RazerHeadsets, BarracudaPro) {
    SimPaPiReceiver receiver(bus, 0x053A, Carrier::A);
    receiver.level = 80;
    receiver.charging = true;
    receiver.pieceSize = 61;  // its receiver answers each query in one report
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"barracuda:053A");
    EXPECT_EQ(r.name, L"Razer Barracuda Pro");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(r.connected);
    const std::vector<Bytes> writes = receiver.writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], report(64, "01 80 07 50 41 0E 08 02 E1 01"));
    EXPECT_EQ(writes[1], report(64, "01 80 08 50 41 08 08 03 21 00 00"));
    EXPECT_EQ(writes[2], report(64, "01 80 08 50 41 08 08 03 2A 00 00"));
    EXPECT_EQ(writes[3], report(64, "01 80 07 50 41 0E 08 02 E1 00"));
    EXPECT_FALSE(receiver.queryMode);
}

TEST_F(RazerHeadsets, BarracudaProSlowToGiveItsLevelStillGetsItsChargingAsked) {
    SimPaPiReceiver receiver(bus, 0x053A, Carrier::A);
    receiver.level = 70;
    receiver.charging = true;
    // Two level queries go unanswered; the third is answered 500 ms after its
    // write, in the fourth of its six reads, and the charging query as slowly.
    receiver.levelQueriesUnanswered = 2;
    receiver.replyDelayMs = 500;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.percent, 70);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(receiver.frames.size(), 6u);  // mode on, three level queries, charging, mode off
}

TEST_F(RazerHeadsets, BarracudaProThatAnswersOnlyItsFourthLevelQueryIsRead) {
    SimPaPiReceiver receiver(bus, 0x053A, Carrier::A);
    receiver.level = 45;
    receiver.levelQueriesUnanswered = 3;  // the fourth comes about 2.85 s in
    scan();
    EXPECT_EQ(only().percent, 45);
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(receiver.frames.size(), 7u);  // mode on, four level queries, charging, mode off
}

TEST_F(RazerHeadsets, BarracudaProAnsweringTheLastReadOfItsLastLevelQueryIsRead) {
    SimPaPiReceiver receiver(bus, 0x053A, Carrier::A);
    receiver.level = 35;
    receiver.charging = true;
    // Only the fourth level query is answered, at the end of the sixth of its
    // 150 ms reads; every write takes the receiver the whole 500 ms.
    receiver.levelQueriesUnanswered = 3;
    receiver.collection.writeDelayMs = 500;
    receiver.replyDelayMs = 500 + 6 * 150 - 1;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.percent, 35);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(receiver.frames.size(), 7u);  // mode on, four level queries, charging, mode off
}

// Reads of the collection between each write and the next.
std::vector<int> readsAfterEachWrite(const SimCollection& c) {
    std::vector<int> counts;
    for (const auto& r : c.requests) {
        if (r.kind == K::Write) counts.push_back(0);
        else if (r.kind == K::Read && !counts.empty()) ++counts.back();
    }
    return counts;
}

TEST_F(RazerHeadsets, BarracudaProReceiverPushingOtherPropertiesCostsOnlyItsSixReadsPerQuery) {
    // Each property query is met at once by five frames about other
    // properties, and never by its answer: each uses a read up.
    SimPaPiReceiver receiver(bus, 0x053A, Carrier::A);
    receiver.headsetOn = false;
    receiver.pushedProperties = {0x20, 0x22, 0x23, 0x24, 0x25};
    const uint64_t start = bus.now();
    scan();
    EXPECT_FALSE(only().connected);
    EXPECT_EQ(only().percent, -1);
    EXPECT_EQ(receiver.frames.size(), 6u);  // mode on, four level queries, mode off
    // After the mode write the first drain takes the mode reply; after each
    // query its six reads, then the next drain's silent one.
    EXPECT_EQ(readsAfterEachWrite(receiver.collection), (std::vector<int>{2, 7, 7, 7, 7, 0}));
    // Each drain's silent 20 ms read, the 50 ms settle, and per query five
    // reads that come at once and one silent 150 ms read. The transfers: six
    // writes, the mode reply and the twenty pushed frames.
    const uint64_t waits = 20 + 50 + 4 * (20 + 150) + 20;
    EXPECT_GE(bus.now() - start, waits);
    EXPECT_LE(bus.now() - start, waits + (6 + 1 + 4 * 5) * kTransferAllowanceMs);
}

TEST_F(RazerHeadsets, BarracudaProWhoseHeadsetIsOffIsKnownButNotConnected) {
    SimPaPiReceiver receiver(bus, 0x053A, Carrier::A);
    receiver.headsetOn = false;
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"barracuda:053A");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(ctx.isClaimed(0x1532, 0x053A));
    // The mode write and settle, four level queries of a drain and six 150 ms
    // reads each, and query mode is switched off.
    EXPECT_LE(bus.now() - start, 20 + 50 + 4 * (20 + 6 * 150) + 20 + 100u);
    EXPECT_EQ(receiver.writes().back(), report(64, "01 80 07 50 41 0E 08 02 E1 00"));
}

}  // namespace
