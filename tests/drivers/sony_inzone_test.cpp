// Sony INZONE receivers through the simulated receiver: the request and its
// sequence number, the reply checks (each broken reply followed by a good one
// in the same wait), single- and dual-level payloads and silent receivers.
#include "devices/scan_context.h"
#include "drivers/sony_inzone.h"
#include "drivers/toolkit.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/inzone_receiver.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;

constexpr uint16_t kSony = 0x054C;
constexpr uint16_t kH9 = 0x0FA8;
constexpr uint16_t kBuds = 0x0EC2;

DriverScan scanInzone(SimBus& bus) { return scanOnce(bus, &ScanContext::scanSonyInzone); }

class SonyInzone : public ::testing::Test {
protected:
    SonyInzone() { resetInzoneSequence(); }
    ~SonyInzone() override { resetInzoneSequence(); }
};

TEST_F(SonyInzone, H9IIReadingAndTheRequestSequence) {
    SimBus bus;
    SimInzoneReceiver receiver(bus, kH9, false);
    DriverScan s = scanInzone(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    const DeviceReading& r = s.ctx.readings[0];
    EXPECT_EQ(r.key, L"inzone:0FA8");
    EXPECT_EQ(r.name, L"Sony INZONE H9 II");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.percent, 80);
    EXPECT_FALSE(r.charging);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.vid, kSony);
    EXPECT_EQ(receiver.collection.sent(K::Write),
              std::vector<Bytes>{report(64, "02 0C 01 00 FC 08 96 C3 41 04 01 02 00 A1")});
    EXPECT_EQ(receiver.collection.count(K::Flush), 1);

    scanInzone(bus);  // the number lives on from scan to scan
    resetInzoneSequence(0xFFFE);
    scanInzone(bus);
    scanInzone(bus);  // after 0xFFFF: 2, never 0 or 1
    EXPECT_EQ(receiver.sequences, (std::vector<uint16_t>{2, 3, 0xFFFF, 2}));
    EXPECT_EQ(receiver.collection.sent(K::Write).back(), report(64, "02 0C 01 00 FC 08 96 C3 41 04 01 02 00 A1"));
}

TEST_F(SonyInzone, BrokenRepliesAreSkippedAndTheWaitGoesOn) {
    // Each is the reply to the request, carrying level 11, with one thing wrong.
    struct Case {
        const char* what;
        void (*spoil)(Bytes& frame, uint16_t sequence);
    } cases[] = {
        {"an earlier sequence", [](Bytes& f, uint16_t seq) { f = SimInzoneReceiver::reply(seq - 1, {0, 11}); }},
        {"byte 10 neither 10 nor A0", [](Bytes& f, uint16_t) { f[10] = 0x20; SimInzoneReceiver::seal(f); }},
        {"the sum off by one", [](Bytes& f, uint16_t) { ++f[f[1] + 1]; }},
        {"len 11", [](Bytes& f, uint16_t) { f[1] = 0x0B; SimInzoneReceiver::seal(f); }},
        {"byte 8's high nibble 2", [](Bytes& f, uint16_t) { f[8] = 0x20; SimInzoneReceiver::seal(f); }},
        {"byte 2 not 04", [](Bytes& f, uint16_t) { f[2] = 0x05; SimInzoneReceiver::seal(f); }},
        {"payload too short", [](Bytes& f, uint16_t seq) { f = SimInzoneReceiver::reply(seq, {11}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The request carries 7D00: the sum of a len-11 frame, 7D, then lands
        // on its sequence's high byte, so that frame fails on its length alone.
        resetInzoneSequence(0x7CFF);
        SimBus bus;
        SimInzoneReceiver receiver(bus, kH9, false);
        receiver.strays = [&c](uint16_t sequence) {
            Bytes frame = SimInzoneReceiver::reply(sequence, {0, 11});
            c.spoil(frame, sequence);
            return std::vector<Bytes>{frame};
        };
        DriverScan s = scanInzone(bus);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        EXPECT_EQ(s.ctx.readings[0].percent, 80);
        EXPECT_LT(s.spentMs, 100u);
    }
}

TEST_F(SonyInzone, Payloads) {
    struct Case {
        const char* what;
        uint16_t pid;
        Bytes payload;
        int percent;
        bool connected;
        bool charging;
    } cases[] = {
        {"headset off, charging byte set", kH9, {0x01, 0xFF}, -1, false, true},
        {"headset charging", 0x0EBF, {0x01, 55}, 55, true, true},
        {"a level above 100 is no level", kH9, {0x00, 101}, -1, true, false},
        {"the lower earbud counts", kBuds, {0, 80, 0, 60, 0, 0}, 60, true, false},
        {"the right earbud absent", kBuds, {0, 80, 0, 255, 0, 0}, 80, true, false},
        {"the left earbud absent", kBuds, {0, 255, 0, 40, 0, 0}, 40, true, false},
        {"both earbuds absent", kBuds, {0, 255, 0, 255, 0, 0}, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimInzoneReceiver receiver(bus, c.pid, c.pid == kBuds);
        receiver.payload = c.payload;
        DriverScan s = scanInzone(bus);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        const DeviceReading& r = s.ctx.readings[0];
        EXPECT_EQ(r.key, L"inzone:" + formatHex4(c.pid));
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_TRUE(s.ctx.isClaimed(kSony, c.pid));
    }
}

TEST_F(SonyInzone, SilentReceivers) {
    SimBus bus;
    SimInzoneReceiver headset(bus, kH9, false);
    SimInzoneReceiver buds(bus, kBuds, true);
    headset.answers = false;
    buds.answers = false;
    DriverScan s = scanInzone(bus);
    // Only the earbuds' receiver stands for a device that is away.
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].key, L"inzone:0EC2");
    EXPECT_EQ(s.ctx.readings[0].name, L"Sony INZONE Buds");
    EXPECT_FALSE(s.ctx.readings[0].connected);
    EXPECT_EQ(s.ctx.readings[0].percent, -1);
    EXPECT_FALSE(s.ctx.isClaimed(kSony, kH9));
    EXPECT_GE(s.spentMs, 3000u);
    EXPECT_LT(s.spentMs, 3100u);
}

TEST_F(SonyInzone, AReportOfFourteenBytesEndsTheWait) {
    SimBus bus;
    SimInzoneReceiver receiver(bus, kH9, false);
    receiver.collection.caps.InputReportByteLength = 15;  // an id-less report of 14 bytes
    receiver.strays = [](uint16_t) { return std::vector<Bytes>{report(15, "00 02 0E 04 FF")}; };
    DriverScan s = scanInzone(bus);
    EXPECT_TRUE(s.ctx.readings.empty());
    EXPECT_LT(s.spentMs, 100u);
}

TEST_F(SonyInzone, TheSecondCollectionIsAskedWhenTheFirstIsSilent) {
    SimBus bus;
    SimInzoneReceiver silent(bus, kBuds, true, 1);
    SimInzoneReceiver answering(bus, kBuds, true, 2);
    silent.answers = false;
    DriverScan s = scanInzone(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 80);
    EXPECT_EQ(silent.sequences, std::vector<uint16_t>{2});
    EXPECT_EQ(answering.sequences, std::vector<uint16_t>{3});
}

// A receiver with three vendor collections, each taking the whole 500 ms to
// accept a request: the first two stay silent, the third answers at the last
// moment of its 1500 ms after the write, and the headset is read.
TEST_F(SonyInzone, ReceiverWhoseLastCollectionAnswersLastIsRead) {
    SimBus bus;
    SimInzoneReceiver first(bus, kH9, false, 1);
    SimInzoneReceiver second(bus, kH9, false, 2);
    SimInzoneReceiver third(bus, kH9, false, 3);
    first.answers = second.answers = false;
    for (SimInzoneReceiver* r : {&first, &second, &third}) r->collection.writeDelayMs = 500;
    third.answerMs = 500 + 1499;
    DriverScan s = scanInzone(bus);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 80);
    EXPECT_EQ(third.sequences.size(), 1u);
    EXPECT_NEAR(static_cast<double>(s.spentMs), 3 * 500 + 2 * 1500 + 1499, 3 * 2 * 16);
}

}  // namespace
