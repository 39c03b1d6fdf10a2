// AULA and MCHOSE keyboard receivers: the polled 0x13 protocol with its
// resends, reply rules and model names, and the framed 0x09 0x66 exchange
// byte for byte.
#include "drivers/aula_protocol.h"
#include "tests/drivers/coarse_tick.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/aula_receivers.h"
#include "tests/sim/bytes.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Returns the time of each write, in request order and relative to from, skipping every other
// request kind.
std::vector<uint64_t> writeTimes(const SimCollection& c, uint64_t from) {
    std::vector<uint64_t> times;
    for (const SimRequest& r : c.requests)
        if (r.kind == SimRequest::Write) times.push_back(r.time - from);
    return times;
}

// Adds receivers in the two shapes the keyboard scan handles and runs that scan through scanWith.
class AulaDesk : public MouseDesk {
protected:
    // Each polled receiver gets a keyboard collection that is never asked, plus the vendor-page
    // collection with 20-byte reports that is returned; instance keeps two receivers of one VID
    // and PID apart.
    SimCollection& addPolled(uint16_t vid, uint16_t pid, const wchar_t* product, int instance = 0) {
        bus.add(simHidPath(vid, pid, 0, 0, instance), vid, pid, 0x01, 0x06, 9, 2, 0).product = product;
        auto& c = bus.add(simHidPath(vid, pid, 1, 0, instance), vid, pid, 0xFF02, 0x02, 20, 20, 0);
        c.product = product;
        return c;
    }
    // Same shape for the framed receiver, on vendor page 0xFF60, usage 0x61.
    SimCollection& addFramed() {
        bus.add(simHidPath(0x372E, 0x106C, 0), 0x372E, 0x106C, 0x01, 0x06, 9, 2, 0);
        return bus.add(simHidPath(0x372E, 0x106C, 1), 0x372E, 0x106C, 0xFF60, 0x61, 20, 20, 0);
    }
    void scan() { scanWith(&ScanContext::scanAulaKeyboards); }
};

TEST_F(AulaDesk, PolledReceiverAnswersTheBatteryQuery) {
    SimAulaPolledReceiver receiver(addPolled(0x3554, 0xFA09, L"AULA 2.4G"));
    // Byte 5, 0x55, is the 85 percent; byte 6, 0x10, marks charging, as state 0x10 does elsewhere.
    receiver.batteryReply = hex("13 CA 00 00 00 55 10 00 00 00 00 00 00 00 00 00 00 00 00 42");
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"aula:3554:FA09");
    EXPECT_EQ(r.name, L"AULA wireless keyboard");
    EXPECT_EQ(r.kind, DeviceKind::Keyboard);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 85);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x3554);
    EXPECT_TRUE(ctx.isClaimed(0x3554, 0xFA09));
    EXPECT_EQ(receiver.sends(0x05), 0);  // the product string does not ask for the model
}

TEST_F(AulaDesk, SilentReceiverIsAskedAgainEvery1300MsWithAlternatingParity) {
    auto& c = addPolled(0x3554, 0xFB40, L"AULA 2.4G");
    SimAulaPolledReceiver receiver(c);
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x3554, 0xFB40));
    // Sent on the 1300 ms beat while the 4000 ms battery window lasts: at 0,
    // 1300, 2600 and 3900 ms, parity 0, 1, 0, 1.
    const auto writes = c.sent(SimRequest::Write);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], hex("13 4A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5D"));
    EXPECT_EQ(writes[1], hex("13 4A 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5E"));
    EXPECT_EQ(writes[2], writes[0]);
    EXPECT_EQ(writes[3], writes[1]);
    // A millisecond or two of device calls on top of the beat.
    const auto times = writeTimes(c, started);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(static_cast<double>(times[i]), 1300.0 * i, 2.0) << i;
    // The scan ends at the window's 4000 ms, not a full 1300 ms after the 3900 ms send.
    EXPECT_NEAR(static_cast<double>(elapsed()), 4000.0, 2.0);
}

// A keyboard may answer only a resend: the receiver has the model query and
// the whole battery request once, up to the read after its last send.
TEST_F(AulaDesk, KeyboardsThatAnswerAResendAreRead) {
    // Traced: the third send goes at 2600 ms, and an 8 ms reply gives 2608. A product that asks
    // the model first spends the model's unanswered 1300 ms, which is why the MCHOSE cases add
    // 1300 to their send times.
    struct Case {
        const char* what;
        uint16_t vid, pid;
        const wchar_t* product;
        int answerFromSend;
        uint64_t replyDelayMs;
        int modelSends, batterySends;
        const wchar_t* name;
        uint64_t readAfterMs;  // the answered send plus the reply's delay
    } cases[] = {
        {"AULA answering the third send", 0x3554, 0xFA09, L"AULA 2.4G", 3, 8, 0, 3, L"AULA wireless keyboard", 2608},
        {"MCHOSE answering the second send after an unanswered model query", 0x41E4, 0x2001, L"MCHOSE 2.4G Wireless",
         2, 8, 1, 2, L"MCHOSE wireless keyboard", 1300 + 1308},
        {"MCHOSE answering the third send 150 ms later after an unanswered model query", 0x41E4, 0x2001,
         L"MCHOSE 2.4G Wireless", 3, 150, 1, 3, L"MCHOSE wireless keyboard", 1300 + 2600 + 150},
        {"MCHOSE answering the last send just before the battery request ends", 0x41E4, 0x2001,
         L"MCHOSE 2.4G Wireless", 4, 96, 1, 4, L"MCHOSE wireless keyboard", 1300 + 3900 + 96},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimBus desk;
        desk.add(simHidPath(k.vid, k.pid, 0), k.vid, k.pid, 0x01, 0x06, 9, 2, 0).product = k.product;
        auto& vendor = desk.add(simHidPath(k.vid, k.pid, 1), k.vid, k.pid, 0xFF02, 0x02, 20, 20, 0);
        vendor.product = k.product;
        SimAulaPolledReceiver receiver(vendor);
        receiver.level = 55;
        receiver.state = 0x10;
        // answerFromSend is the 1-based number of the first send the keyboard answers.
        receiver.answerFromSend = k.answerFromSend;
        receiver.replyDelayMs = k.replyDelayMs;
        const DriverScan s = scanOnce(desk, &ScanContext::scanAulaKeyboards);
        EXPECT_EQ(receiver.sends(0x05), k.modelSends);
        EXPECT_EQ(receiver.sends(0x4A), k.batterySends);
        EXPECT_EQ(s.ctx.readings.size(), 1u);
        // Skips the rest so a failed count never indexes an empty vector.
        if (s.ctx.readings.size() != 1) continue;
        EXPECT_EQ(s.ctx.readings[0].name, k.name);
        EXPECT_EQ(s.ctx.readings[0].percent, 55);
        EXPECT_TRUE(s.ctx.readings[0].charging);
        EXPECT_NEAR(static_cast<double>(s.spentMs), static_cast<double>(k.readAfterMs), 3.0);
    }
}

// Every matching collection has both queries in turn, each write taking its
// whole 500 ms: a keyboard behind the second collection that answers only a
// late send of its battery request, as that send's reads end, is read.
TEST_F(AulaDesk, SecondCollectionAnsweringTheLastSendIsRead) {
    // The 5700 ms is the first, silent collection's model query and its full battery window. The
    // receiver then answers the 4th send 500 ms after its write, or the 3rd send at 1299 ms, one
    // millisecond before the next send.
    struct Case {
        const char* what;
        int answerFromSend;
        uint64_t replyDelayMs;  // from the answered send's write
        uint64_t readAfterMs;   // the first collection's both queries, the model query, then the reply
    } cases[] = {
        {"the last send, as its write is taken", 4, 500, 5700 + 1300 + 3900 + 500},
        {"the third send, as its reads end", 3, 1299, 5700 + 1300 + 2600 + 1299},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimBus desk;
        const wchar_t* product = L"2.4G Wireless Receiver";
        desk.add(simHidPath(0x3554, 0xFA09, 0), 0x3554, 0xFA09, 0x01, 0x06, 9, 2, 0).product = product;
        auto& first = desk.add(simHidPath(0x3554, 0xFA09, 1), 0x3554, 0xFA09, 0xFF02, 0x02, 20, 20, 0);
        auto& second = desk.add(simHidPath(0x3554, 0xFA09, 2), 0x3554, 0xFA09, 0xFF04, 0x02, 20, 20, 0);
        SimAulaPolledReceiver silent(first);
        SimAulaPolledReceiver receiver(second);
        // Both collections take 500 ms per write and share the product string.
        for (SimCollection* c : {&first, &second}) {
            c->product = product;
            c->writeDelayMs = 500;
        }
        receiver.level = 40;
        receiver.answerFromSend = k.answerFromSend;
        receiver.replyDelayMs = k.replyDelayMs;
        const DriverScan s = scanOnce(desk, &ScanContext::scanAulaKeyboards);
        // The silent collection gets its one model query and all four battery sends before the
        // second collection is tried.
        EXPECT_EQ(silent.sends(0x05), 1);
        EXPECT_EQ(silent.sends(0x4A), 4);
        EXPECT_EQ(receiver.sends(0x05), 1);
        EXPECT_EQ(receiver.sends(0x4A), k.answerFromSend);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        EXPECT_EQ(s.ctx.readings[0].key, L"aula:3554:FA09");
        EXPECT_EQ(s.ctx.readings[0].percent, 40);
        EXPECT_NEAR(static_cast<double>(s.spentMs), static_cast<double>(k.readAfterMs), 20.0);
    }
}

// Traced: a checksum of 1D accepts level 0x40 = 64, and 1E rejects it. Byte 2 set with a zero
// checksum is accepted, unless byte 3 is also set. Levels 0 and 101 are rejected, as is command
// byte 0x85.
TEST_F(AulaDesk, PolledReplyRules) {
    struct Case {
        const char* what;
        const char* reply;
        int answerFromSend;
        int percent;  // -1: no reading
    } cases[] = {
        {"checksum right", "13 CA 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 1D", 1, 64},
        {"answered to the resend", "13 CA 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 1D", 2, 64},
        {"unchecked form", "13 CA 01 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1, 64},
        {"wrong checksum", "13 CA 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 1E", 1, -1},
        {"zero checksum, byte 3 set", "13 CA 01 01 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 1, -1},
        {"level 0", "13 CA 00 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 ED", 1, -1},
        {"level 101", "13 CA 00 00 00 65 00 00 00 00 00 00 00 00 00 00 00 00 00 42", 1, -1},
        {"no data in bytes 4-18", "13 CA 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 DE", 1, -1},
        {"another command", "13 85 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 D8", 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        SimAulaPolledReceiver receiver(
            desk.add(simHidPath(0x3554, 0xFA09, 1), 0x3554, 0xFA09, 0xFF04, 0x02, 20, 20, 0));
        receiver.batteryReply = hex(c.reply);
        receiver.answerFromSend = c.answerFromSend;
        local.interfaces = enumerateHidInterfaces();
        local.scanAulaKeyboards();
        ASSERT_EQ(local.readings.size(), c.percent < 0 ? 0u : 1u);
        if (c.percent >= 0) {
            EXPECT_EQ(local.readings[0].percent, c.percent);
        }
        // No accepted reply here sets the charging byte, so any reading must be not charging.
        EXPECT_FALSE(local.readings.size() == 1 && local.readings[0].charging);
    }
}

// The model key may sit at byte 5 or only at byte 4. An unknown or missing key falls back to the
// vendor's generic name, and the "Keyboard" product is never asked for its model.
TEST_F(AulaDesk, ModelNames) {
    struct Case {
        const char* what;
        uint16_t vid, pid;
        const wchar_t* product;
        const char* key;
        size_t at;
        const wchar_t* name;
        int modelQueries;
    } cases[] = {
        {"key at byte 5", 0x3554, 0xFA09, L"2.4G Wireless Receiver", "03 00 00 00 02 1C", 5, L"MCHOSE G87", 1},
        {"key only at byte 4", 0x41E4, 0x2001, L"MCHOSE 2.4G Wireless", "0A 00 00 00 00 2B", 4, L"MCHOSE UT98", 1},
        {"unknown key, MCHOSE vendor", 0x41E4, 0x2001, L"MCHOSE 2.4G Wireless", "0A 00 00 00 00 77", 5,
         L"MCHOSE wireless keyboard", 1},
        {"unknown key, AULA vendor", 0x3554, 0xFB40, L"2.4G Wireless Receiver", "0A 00 00 00 00 77", 5,
         L"AULA wireless keyboard", 1},
        {"no model answer", 0x3554, 0xFA09, L"2.4G Wireless Receiver", "", 5, L"AULA wireless keyboard", 1},
        {"product that does not ask", 0x41E4, 0x2001, L"Keyboard", "03 00 00 00 02 1C", 5,
         L"MCHOSE wireless keyboard", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        auto& collection = desk.add(simHidPath(c.vid, c.pid, 1), c.vid, c.pid, 0xFF02, 0x02, 20, 20, 0);
        collection.product = c.product;
        SimAulaPolledReceiver receiver(collection);
        receiver.level = 50;
        receiver.modelKey = hex(c.key);
        receiver.modelKeyAt = c.at;
        local.interfaces = enumerateHidInterfaces();
        const uint64_t t0 = desk.now();
        local.scanAulaKeyboards();
        ASSERT_EQ(local.readings.size(), 1u);
        EXPECT_EQ(local.readings[0].name, c.name);
        EXPECT_EQ(receiver.sends(0x05), c.modelQueries);
        // An unanswered model query costs its whole window, and no more.
        if (c.key[0] == '\0') {
            EXPECT_GE(desk.now() - t0, 1300u);
        }
        // Every case, with or without a model answer, stays under 1400 ms.
        EXPECT_LT(desk.now() - t0, 1400u);
    }
}

TEST_F(AulaDesk, PolledPairsAreReadInTheirOwnCollectionsOnly) {
    // A collection of the right page but a short report, one of another page:
    // neither is asked; the second receiver of the vendor is read on its own.
    auto& shortOne = bus.add(simHidPath(0x3554, 0xFA09, 2), 0x3554, 0xFA09, 0xFF02, 0x02, 8, 8, 0);
    // The short collection has 8-byte reports instead of 20; the other is on page 0xFF00.
    auto& otherPage = bus.add(simHidPath(0x3554, 0xFA09, 3), 0x3554, 0xFA09, 0xFF00, 0x02, 20, 20, 0);
    SimAulaPolledReceiver a(addPolled(0x3554, 0xFA09, L""));
    a.level = 40;
    SimAulaPolledReceiver b(addPolled(0x3554, 0xFB40, L""));
    b.level = 70;
    b.state = 0x30;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"aula:3554:FA09");
    EXPECT_EQ(ctx.readings[1].key, L"aula:3554:FB40");
    EXPECT_EQ(ctx.readings[1].percent, 70);
    EXPECT_FALSE(ctx.readings[1].charging);  // high nibble 3 is not charging, bit 4 or not
    EXPECT_EQ(shortOne.count(SimRequest::Write), 0);
    EXPECT_EQ(otherPage.count(SimRequest::Write), 0);
}

// The level is 0x50 = 80 from byte 11 of the record, and 0x10 in byte 12 gives charging. The five
// data frames are compared byte for byte, so any change to the framing fails here.
TEST_F(AulaDesk, FramedExchangeByteForByte) {
    auto& c = addFramed();
    SimAulaFramedReceiver keyboard(c);
    keyboard.records = {hex("09 66 05 01 0E 87 00 00 00 00 00 50 10 00 00 00 00 00 00 61")};
    scan();
    const auto frames = keyboard.dataFrames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], hex("09 66 05 01 8E 09 87 00 00 01 00 00 00 00 00 00 00 00 00 8B"));
    EXPECT_EQ(frames[1], hex("09 66 05 82 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FB"));
    EXPECT_EQ(frames[2], hex("09 66 05 83 8E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7C"));
    EXPECT_EQ(frames[3], hex("09 66 85 04 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FD"));
    EXPECT_EQ(frames[4], hex("09 66 85 05 88 00 00 00 00 00 00 00 6E E6 00 00 00 00 00 00"));
    // The first acknowledgement the keyboard sent for the opening frame.
    EXPECT_EQ(keyboard.acksSent()[0], report(20, "09 66 05 01 80 EC"));
    // The status report and the notification are acknowledged.
    EXPECT_EQ(keyboard.hostAcks(), (std::vector<Bytes>{report(20, "09 66 05 01 00 6C"), report(20, "09 66 05 01 00 6C")}));

    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"aula:372E:106C");
    EXPECT_EQ(r.name, L"AULA wireless keyboard");
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_TRUE(ctx.isClaimed(0x372E, 0x106C));
    EXPECT_LT(elapsed(), 200u);  // the notification ends the session early
}

// With the second frame's first acknowledgement wrong, that frame is written again, making six
// frames instead of five.
TEST_F(AulaDesk, WrongAcknowledgementIsIgnoredAndTheFrameResentAfter150Ms) {
    auto& c = addFramed();
    SimAulaFramedReceiver keyboard(c);
    keyboard.wrongFirstAck = {2};
    keyboard.records = {aulaLiveRecord(55, 0)};
    scan();
    const auto frames = keyboard.dataFrames();
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[1], frames[2]);
    std::vector<uint64_t> times;
    for (const SimRequest& r : c.requests)
        if (r.kind == SimRequest::Write && (r.bytes[4] & 0x7F) != 0) times.push_back(r.time);
    // The resend waits at least 150 ms and comes within 5 ms of that.
    EXPECT_GE(times[2] - times[1], 150u);
    EXPECT_LT(times[2] - times[1], 155u);
    EXPECT_EQ(only().percent, 55);
    EXPECT_FALSE(only().charging);
}

TEST_F(AulaDesk, FramedStatusRecords) {
    // A stored record counts only when no live one comes. With a notification, a live record ends
    // the session early; otherwise the scan waits the full 1000 ms. A live level of 0 and a bad
    // checksum (62 for 61) give no reading, and the bad record is not acknowledged.
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        bool notifies;
        int percent;  // -1: no reading
        bool charging;
        uint64_t elapsed;  // 0: ended by the notification, well before the deadline
        size_t hostAcks;   // status reports with a right checksum, and the notification
    } cases[] = {
        {"stored record does not replace the live one", {aulaLiveRecord(80, 0x10), aulaStoredRecord(30, 0)}, false,
         80, true, 1000, 2},
        {"stored record alone, no notification", {aulaStoredRecord(30, 0x30)}, false, 30, true, 1000, 1},
        {"live record after a stored one", {aulaStoredRecord(30, 0), aulaLiveRecord(45, 0)}, true, 45, false, 0, 3},
        {"stored record then notification waits for a live one", {aulaStoredRecord(30, 0)}, true, 30, false, 1000, 2},
        {"live record with level 0", {aulaLiveRecord(0, 0)}, true, -1, false, 1000, 2},
        {"bad checksum", {hex("09 66 05 01 0E 87 00 00 00 00 00 50 10 00 00 00 00 00 00 62")}, true, -1, false, 1000, 1},
        {"no records", {}, true, -1, false, 1000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        // A single vendor collection with no keyboard collection beside it.
        SimAulaFramedReceiver keyboard(desk.add(simHidPath(0x372E, 0x106C, 1), 0x372E, 0x106C, 0xFF60, 0x61, 20, 20, 0));
        keyboard.records = c.records;
        keyboard.notifies = c.notifies;
        local.interfaces = enumerateHidInterfaces();
        const uint64_t t0 = desk.now();
        local.scanAulaKeyboards();
        ASSERT_EQ(local.readings.size(), c.percent < 0 ? 0u : 1u);
        EXPECT_EQ(local.isClaimed(0x372E, 0x106C), c.percent >= 0);
        if (c.percent >= 0) {
            EXPECT_EQ(local.readings[0].percent, c.percent);
            EXPECT_EQ(local.readings[0].charging, c.charging);
        }
        // Zero means the notification ended the session, so only an early bound is checked.
        if (c.elapsed) {
            EXPECT_GE(desk.now() - t0, c.elapsed);
            EXPECT_LT(desk.now() - t0, c.elapsed + 10);
        } else {
            EXPECT_LT(desk.now() - t0, 200u);
        }
        // Counts acknowledgements sent to the keyboard: one for each status report with a right
        // checksum, plus one for the notification.
        EXPECT_EQ(keyboard.hostAcks().size(), c.hostAcks);
    }
}

// No reading and no claim, at a cost of the 1000 ms session plus under 10 ms.
TEST_F(AulaDesk, SilentFramedReceiverCostsItsSessionOnly) {
    auto& c = addFramed();
    SimAulaFramedReceiver keyboard(c);
    keyboard.silent = true;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x372E, 0x106C));
    EXPECT_GE(elapsed(), 1000u);
    EXPECT_LT(elapsed(), 1010u);
    // The first chunk, written again every 150 ms until the deadline.
    EXPECT_EQ(c.count(SimRequest::Write), 7);
}

// On a coarse tick, a read that timed out can look shorter than its
// time-out, and one that failed late in its time-out can look as if it timed
// out. Answers late in their windows are read, and a receiver that went away
// ends the exchange when its read fails.
TEST(AulaCoarseTick, LateAnswersAreReadAndGoneReceiversLetGoAtOnce) {
    // Never lets the exchange run out. OnRequest unplugs after the receiver takes any write, and
    // OnStatusAck after the host acknowledges a status.
    enum Unplug { Never, OnRequest, OnStatusAck };
    struct Case {
        const char* what;
        bool framed;
        uint64_t lateMs;  // polled: the answer after the last send; framed: the status after the closing frame
        Unplug unplug;
        int percent;        // -1: no reading
        // atMostMs is measured from the scan's start when nothing is unplugged, and from the
        // unplug otherwise.
        uint64_t atMostMs;  // from the start, or else from the unplug
    } cases[] = {
        {"polled, the last send answered as the battery request ends", false, 80, Never, 55, 4000 + 16},
        {"framed, the status just before the session ends", true, 950, Never, 55, 1000 + 16},
        {"polled, unplugged once it took the request", false, 8, OnRequest, -1, 2},
        {"framed, unplugged once it took the first chunk", true, 10, OnRequest, -1, 2},
        // Its read has a few milliseconds of the session left, and fails at once.
        {"framed, unplugged as the host acknowledges a late status", true, 962, OnStatusAck, 55, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs through atEveryTickPhase, which is given the body that builds its own
        // collection on the desk passed in.
        atEveryTickPhase([&](SimBus& desk) {
            std::optional<SimAulaPolledReceiver> polled;
            std::optional<SimAulaFramedReceiver> framed;
            SimCollection* collection = nullptr;
            if (c.framed) {
                collection = &desk.add(simHidPath(0x372E, 0x106C, 1), 0x372E, 0x106C, 0xFF60, 0x61, 20, 20, 0);
                framed.emplace(*collection);
                framed->records = {aulaLiveRecord(55, 0)};
                framed->firstRecordMs = c.lateMs;
            } else {
                collection = &desk.add(simHidPath(0x3554, 0xFA09, 1), 0x3554, 0xFA09, 0xFF02, 0x02, 20, 20, 0);
                polled.emplace(*collection);
                polled->level = 55;
                polled->answerFromSend = 4;
                polled->replyDelayMs = c.lateMs;
            }
            uint64_t unpluggedAt = 0;
            if (c.unplug != Never) {
                // The receiver's handler is copied before onWrite is replaced; the new handler
                // calls that copy, not itself, and only then unplugs, so the write was already
                // taken.
                const auto keyboard = collection->onWrite;
                collection->onWrite = [&, keyboard](const Bytes& r) {
                    keyboard(r);
                    // Matches a host acknowledgement of the status report: zero in byte 4's low
                    // bits and 0x01 in byte 3.
                    const bool statusAck = r.size() > 5 && (r[4] & 0x7F) == 0 && r[3] == 0x01;
                    if (c.unplug == OnRequest || statusAck) {
                        collection->unplug();
                        unpluggedAt = desk.now();
                    }
                };
            }
            const DriverScan s = scanOnce(desk, &ScanContext::scanAulaKeyboards);
            ASSERT_EQ(s.ctx.readings.size(), c.percent < 0 ? 0u : 1u);
            if (c.percent >= 0) {
                EXPECT_EQ(s.ctx.readings[0].percent, c.percent);
            }
            if (c.unplug == Never) {
                EXPECT_LE(s.spentMs, c.atMostMs);
            } else {
                // A zero time means the unplug never happened, which would make the check below
                // meaningless.
                ASSERT_NE(unpluggedAt, 0u);
                EXPECT_LE(desk.now() - unpluggedAt, c.atMostMs);
            }
        });
    }
}

TEST_F(AulaDesk, ReceiverThatGoesAwayMidExchangeEndsAtOnce) {
    // A read that fails long before its time-out is an error, not a silence
    // to wait out.
    auto& polled = addPolled(0x3554, 0xFA09, L"2.4G Wireless Receiver");
    polled.onWrite = [&](const Bytes&) { polled.unplug(); };
    auto& framed = addFramed();
    framed.onWrite = [&](const Bytes&) { framed.unplug(); };
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(polled.count(SimRequest::Write), 2);  // one try per query, none resent
    EXPECT_EQ(framed.count(SimRequest::Write), 1);
    // Both receivers together cost under 50 ms, far less than one read time-out.
    EXPECT_LT(elapsed(), 50u);
}

}  // namespace
