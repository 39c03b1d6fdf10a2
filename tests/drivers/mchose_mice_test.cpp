// MCHOSE mice over their four protocols, against the simulated receivers.
#include "devices/scan_context.h"
#include "tests/sim/bytes.h"
#include "tests/sim/mchose_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using K = SimRequest::Kind;

// Pairs the context a driver step filled with the virtual milliseconds that step took on the bus
// clock, so each test can check readings and claims from ctx and timing from deviceMs.
struct Scan {
    ScanContext ctx;
    uint64_t deviceMs = 0;
};

// Waits cost their length; every request adds the simulated bus's small I/O cost.
void expectAbout(uint64_t deviceMs, uint64_t waitedMs, uint64_t requests) {
    // The lower bound says every wait was really spent; the upper bound lets each request add at
    // most 2 ms. For example, a 120 ms wait over 2 requests passes anywhere from 120 to 124 ms.
    EXPECT_GE(deviceMs, waitedMs);
    EXPECT_LE(deviceMs, waitedMs + 2 * requests);
}

// Enumerates the bus's HID interfaces first, so every simulated device must be added before run is
// called. The clock is read only around the driver call, which leaves enumeration out of deviceMs.
// The member pointer picks which scan step runs.
Scan run(SimBus& bus, void (ScanContext::*driver)()) {
    Scan s;
    s.ctx.interfaces = enumerateHidInterfaces();
    const uint64_t start = bus.now();
    (s.ctx.*driver)();
    s.deviceMs = bus.now() - start;
    return s;
}

// A mouse that answers at once costs exactly one SetFeature. The request fills the whole 65-byte
// feature report, and the step takes about 120 ms over two requests.
TEST(MchoseStatusReport, ReceiverWithMouseStopsAtTheFirstLevel) {
    SimBus bus;
    SimMchoseStatusReceiver receiver(bus, 0x5253, 0x1001);
    receiver.mouse.level = 55;
    Scan s = run(bus, &ScanContext::scanMchoseMice);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    const DeviceReading& r = s.ctx.readings[0];
    EXPECT_EQ(r.key, L"mchose:1001");
    EXPECT_EQ(r.name, L"2.4G Wireless Receiver");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 55);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.vid, 0x5253);
    EXPECT_EQ(receiver.collection.count(K::SetFeature), 1);
    // The request is 12 F9 and 0xFF up to the feature length.
    Bytes request(65, 0xFF);
    // Only the first two bytes differ from the 0xFF fill.
    request[0] = 0x12, request[1] = 0xF9;
    EXPECT_EQ(receiver.collection.sent(K::SetFeature).at(0), request);
    expectAbout(s.deviceMs, 120, 2);
}

// Each vid accepts only some vendor words: 0x5253 takes only its own, while 0x3837 takes both
// 0x41E4 and its own but not 0x5253. A rejected word leaves no reading and no claim, and uses up
// all five tries.
TEST(MchoseStatusReport, VendorWordsPerVid) {
    struct Case {
        uint16_t vid, pid, word;
        bool read;
    } cases[] = {
        {0x5253, 0x2001, 0x5253, true},  {0x5253, 0x2001, 0x41E4, false}, {0x3837, 0x100C, 0x41E4, true},
        {0x3837, 0x100C, 0x3837, true},  {0x3837, 0x100C, 0x5253, false}, {0x3837, 0x1012, 0x3837, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vid << ":" << c.pid << " word " << c.word);
        SimBus bus;
        SimMchoseStatusReceiver receiver(bus, c.vid, c.pid);
        receiver.vendorWord = c.word;
        Scan s = run(bus, &ScanContext::scanMchoseMice);
        EXPECT_EQ(s.ctx.readings.size(), c.read ? 1u : 0u);
        EXPECT_EQ(s.ctx.isClaimed(c.vid, c.pid), c.read);
        // A rejected answer is asked five times: 5 x 120 ms and 4 pauses.
        EXPECT_EQ(receiver.collection.count(K::SetFeature), c.read ? 1 : 5);
        if (!c.read) {
            // Five 120 ms waits and four 100 ms pauses come to 1000 ms, and ten requests allow up
            // to 20 ms more, so 1000 to 1020 ms passes.
            expectAbout(s.deviceMs, 5 * 120 + 4 * 100, 10);
        }
    }
}

// Three parts, each on its own bus. A mouse that is not online still gives a reading, marked
// asleep with percent -1. A level of 101 gives neither a reading nor a claim. The connection label
// depends on both flags, as the case table shows.
TEST(MchoseStatusReport, SilentMouseLevel101AndConnections) {
    SimBus bus;
    SimMchoseStatusReceiver silent(bus, 0x5253, 0x3001);
    silent.mouse.online = false;
    Scan s = run(bus, &ScanContext::scanMchoseMice);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_TRUE(s.ctx.readings[0].asleep);
    EXPECT_EQ(s.ctx.readings[0].percent, -1);
    EXPECT_EQ(s.ctx.readings[0].connection, L"2.4 GHz receiver");
    EXPECT_EQ(silent.collection.count(K::SetFeature), 5);  // asleep never stops the tries early

    SimBus high;
    SimMchoseStatusReceiver odd(high, 0x5253, 0x3001);
    odd.mouse.level = 101;
    Scan h = run(high, &ScanContext::scanMchoseMice);
    EXPECT_TRUE(h.ctx.readings.empty());
    EXPECT_FALSE(h.ctx.isClaimed(0x5253, 0x3001));

    struct Case {
        bool wireless, charging;
        const wchar_t* connection;
    } cases[] = {{false, true, L"USB cable"}, {true, true, L"2.4 GHz receiver"}, {false, false, L"2.4 GHz receiver"}};
    for (const auto& c : cases) {
        SimBus b;
        SimMchoseStatusReceiver m(b, 0x5253, 0x3001);
        m.mouse.wireless = c.wireless;
        m.mouse.charging = c.charging;
        Scan t = run(b, &ScanContext::scanMchoseMice);
        ASSERT_EQ(t.ctx.readings.size(), 1u);
        EXPECT_EQ(t.ctx.readings[0].connection, c.connection);
        EXPECT_EQ(t.ctx.readings[0].charging, c.charging);
    }
}

// Uses a bare collection with fixed reply bytes instead of the simulator, pinning the exact bytes
// the driver decodes to 55%. No product string is set here, and the reading is named "MCHOSE
// mouse".
TEST(MchoseStatusReport, GoldenReplyBytes) {
    SimBus bus;
    SimCollection& c = bus.add(simHidPath(0x5253, 0x1001, 1), 0x5253, 0x1001, 0xFF01, 0x0001, 0, 0, 65);
    // The golden bytes go into the front of the reply buffer, and the rest of the buffer keeps
    // whatever the bus gave it.
    c.onGetFeature = [](uint8_t, Bytes& r) {
        const Bytes golden = hex("12 F9 AC AD FF FF FF FF FF FF FE C8 FF");
        std::copy(golden.begin(), golden.end(), r.begin());
        return true;
    };
    Scan s = run(bus, &ScanContext::scanMchoseMice);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 55);
    EXPECT_EQ(s.ctx.readings[0].name, L"MCHOSE mouse");
}

// When both the cable and the receiver are present, only the cable's collection is read, yet both
// pids are claimed. The receiver is never written to, and the reading keeps a 30-minute grace.
TEST(MchoseG3v2, CableAndReceiverGiveOneReading) {
    SimBus bus;
    SimMchoseG3v2 cable(bus, 0x418C);
    SimMchoseG3v2 receiver(bus, 0x4245);
    cable.mouse.level = 64;
    cable.mouse.charging = true;
    Scan s = run(bus, &ScanContext::scanMchoseG3v2);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    const DeviceReading& r = s.ctx.readings[0];
    EXPECT_EQ(r.key, L"mchose:g3v2");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 64);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_TRUE(s.ctx.isClaimed(0x3837, 0x418C));
    EXPECT_TRUE(s.ctx.isClaimed(0x3837, 0x4245));
    EXPECT_EQ(receiver.collection.count(K::Write), 0);
    // The request is a 65-byte report whose first byte is zero.
    EXPECT_EQ(cable.collection.sent(K::Write).at(0), report(65, "00 55 30 A5 0B 2E 01 01 01 00 00"));

    // Level 0 ends that collection; the receiver alone then answers.
    SimBus zero;
    // Second part: a cable reporting level 0 gives no reading and stays unclaimed, so the
    // receiver's level 30 is what gets reported.
    SimMchoseG3v2 flat(zero, 0x418C);
    flat.mouse.level = 0;
    SimMchoseG3v2 dongle(zero, 0x4245);
    dongle.mouse.level = 30;
    Scan z = run(zero, &ScanContext::scanMchoseG3v2);
    ASSERT_EQ(z.ctx.readings.size(), 1u);
    EXPECT_EQ(z.ctx.readings[0].connection, L"2.4 GHz receiver");
    EXPECT_EQ(z.ctx.readings[0].percent, 30);
    EXPECT_FALSE(z.ctx.isClaimed(0x3837, 0x418C));
}

// A 14-byte payload reads normally, and an offline mouse reads as asleep. A 13-byte payload is
// read as asleep even with a corrupt check byte. A 14-byte payload with a corrupt check byte gives
// no reading.
TEST(Mchose4d, LevelAsleepAndCheckByte) {
    struct Case {
        uint8_t payloadLength;
        bool online, corrupt;
        bool reading, asleep;
    } cases[] = {
        {14, true, false, true, false},
        {14, false, false, true, true},
        {13, true, true, true, true},  // short payload: asleep, no check byte test
        {14, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.payloadLength) << c.online << c.corrupt);
        SimBus bus;
        SimMchose4d mouse(bus, 0x1014, 0xFF0B);
        mouse.mouse.level = 75;
        mouse.mouse.charging = true;
        mouse.mouse.online = c.online;
        mouse.payloadLength = c.payloadLength;
        mouse.corruptCheck = c.corrupt;
        Scan s = run(bus, &ScanContext::scanMchose4dMice);
        ASSERT_EQ(s.ctx.readings.size(), c.reading ? 1u : 0u);
        // The first request is the same 64-byte report in every case, whatever the reply.
        EXPECT_EQ(mouse.collection.sent(K::Write).at(0), report(64, "4D 01 01 00 00 09 00 00 08"));
        if (!c.reading) {
            // Replies that never pass are listened to for all three tries.
            expectAbout(s.deviceMs, 3 * 1000 + 2 * 150, 3 * 3);
            EXPECT_EQ(mouse.collection.count(K::Write), 3);
            continue;
        }
        const DeviceReading& r = s.ctx.readings[0];
        EXPECT_EQ(r.key, L"mchose:3837:1014");
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_EQ(r.percent, c.asleep ? -1 : 75);
        EXPECT_EQ(r.charging, !c.asleep);
        EXPECT_EQ(r.graceSeconds, 1800);
    }
}

TEST(Mchose4d, GoldenReplyAndRetries) {
    SimBus bus;
    // Interface 2, with 64-byte input and output reports. The handler counts writes and queues the
    // reply 5 ms after only the third.
    SimCollection& c = bus.add(simHidPath(0x3837, 0x1014, 2), 0x3837, 0x1014, 0xFF01, 0x0001, 64, 64, 0);
    int writes = 0;
    c.onWrite = [&](const Bytes&) {
        if (++writes < 3) return;  // the first two requests go unanswered
        c.queueInput(hex("4D 01 01 0E 00 09 00 00 37 38 00 00 00 00 00 00 00 00 01 01 4B 00 42"), 5);
    };
    // Claimed by an earlier driver: this one reads it all the same.
    Scan s;
    s.ctx.interfaces = enumerateHidInterfaces();
    // The pair is claimed before the step runs, and the step must still read it.
    s.ctx.claim(0x3837, 0x1014);
    s.ctx.scanMchose4dMice();
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    EXPECT_EQ(s.ctx.readings[0].percent, 75);
    EXPECT_TRUE(s.ctx.readings[0].charging);
    EXPECT_EQ(writes, 3);
}

// A mouse that sleeps through two requests and answers the third late, up to
// the last read of that try, is read: each try reads until 1000 ms after its
// request.
TEST(Mchose4d, MouseThatAnswersTheThirdTryLateIsRead) {
    // 999 is the last millisecond inside a try's 1000 ms window. For example, 2 × 1000 + 2 × 150 +
    // 999 = 3299 ms are expected.
    for (uint64_t replyDelayMs : {400, 999}) {
        SCOPED_TRACE(replyDelayMs);
        SimBus bus;
        SimMchose4d mouse(bus, 0x1016);
        mouse.mouse.level = 42;
        // Two silent requests make the third try the one that gets answered.
        mouse.silentRequests = 2;
        mouse.replyDelayMs = replyDelayMs;
        Scan s = run(bus, &ScanContext::scanMchose4dMice);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        EXPECT_EQ(s.ctx.readings[0].percent, 42);
        EXPECT_EQ(mouse.collection.count(K::Write), 3);
        expectAbout(s.deviceMs, 2 * 1000 + 2 * 150 + replyDelayMs, 3 * 3);
    }
}

// A mouse is read whenever it answers a try the receiver still makes: on the
// receiver's second vendor collection after the first stayed silent through
// its three tries, and with requests the receiver takes long to accept, each
// try reading until 1000 ms after its write.
TEST(Mchose4d, MouseAnsweringWithinItsTriesOnAnyCollectionIsRead) {
    // writeMs is how long each write takes to be accepted, and replyAfterWriteMs counts from the
    // moment the write completes.
    struct Case {
        const char* what;
        bool silentCollectionFirst;
        uint64_t writeMs;
        int silentRequests;
        uint64_t replyAfterWriteMs;
    } cases[] = {
        {"the first collection silent, the second answering its first try", true, 0, 0, 400},
        {"each request accepted after 200 ms, the third answered late", false, 200, 2, 999},
        {"every write taking 500 ms, the second collection's last try answered last", true, 500, 2, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        std::unique_ptr<SimMchose4d> silent;
        if (c.silentCollectionFirst) {
            silent = std::make_unique<SimMchose4d>(bus, 0x1016, 0xFF01, 0, 1);
            // Silent through all three tries, so the step has to move on to the second collection.
            silent->silentRequests = 3;
            silent->collection.writeDelayMs = c.writeMs;
        }
        SimMchose4d mouse(bus, 0x1016, 0xFF0B, 0, 2);
        mouse.mouse.level = 42;
        mouse.silentRequests = c.silentRequests;
        mouse.collection.writeDelayMs = c.writeMs;
        // The reply delay counts from the start of the write, so adding writeMs places the reply
        // replyAfterWriteMs after the write completes.
        mouse.replyDelayMs = c.writeMs + c.replyAfterWriteMs;
        Scan s = run(bus, &ScanContext::scanMchose4dMice);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        EXPECT_EQ(s.ctx.readings[0].percent, 42);
        if (silent) EXPECT_EQ(silent->collection.count(K::Write), 3);
        EXPECT_EQ(mouse.collection.count(K::Write), c.silentRequests + 1);
        // Each try costs its write plus a 1000 ms listen, with 150 ms between tries. With writeMs
        // 500 that is 3 × 1500 + 300 = 4800 ms.
        const uint64_t silentTries = 3 * (c.writeMs + 1000) + 2 * 150;
        // Third case: 4800 + 2 × (500 + 1000 + 150) + 500 + 999 = 9599 ms. Up to 18 requests allow
        // 36 ms more.
        expectAbout(s.deviceMs,
                    (silent ? silentTries : 0) + c.silentRequests * (c.writeMs + 1000 + 150) + c.writeMs +
                        c.replyAfterWriteMs,
                    2 * 3 * 3);
    }
}

TEST(MchoseV9Pro2, StatusByteAndKind) {
    SimBus bus;
    // The vendor collection on interface 3, where each write queues the fixed reply 5 ms later.
    // The reading comes out as a headset.
    SimCollection& c = bus.add(simHidPath(0x3837, 0x6011, 3), 0x3837, 0x6011, 0xFF07, 0x0222, 64, 64, 0);
    c.onWrite = [&c](const Bytes&) { c.queueInput(hex("55 AA 01 01 03 00 01 0B 01 85 8C"), 5); };
    Scan s = run(bus, &ScanContext::scanMchoseV9Pro2);
    ASSERT_EQ(s.ctx.readings.size(), 1u);
    const DeviceReading& r = s.ctx.readings[0];
    EXPECT_EQ(r.key, L"mchose:v9pro2");
    EXPECT_EQ(r.name, L"MCHOSE V9 Pro 2");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.percent, 5);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(c.sent(K::Write).at(0), report(64, "55 AA 01 00 01 00 01 0B 00"));

    SimBus asleep;
    // The simulator parts check only how the mouse state maps: offline reads as asleep, and level
    // 90 with no charge passes through as given.
    SimMchoseV9Pro2 v9(asleep);
    v9.mouse.online = false;
    Scan a = run(asleep, &ScanContext::scanMchoseV9Pro2);
    ASSERT_EQ(a.ctx.readings.size(), 1u);
    EXPECT_TRUE(a.ctx.readings[0].asleep);

    SimBus live;
    SimMchoseV9Pro2 on(live);
    on.mouse.level = 90;
    Scan l = run(live, &ScanContext::scanMchoseV9Pro2);
    ASSERT_EQ(l.ctx.readings.size(), 1u);
    EXPECT_EQ(l.ctx.readings[0].percent, 90);
    EXPECT_FALSE(l.ctx.readings[0].charging);
}

}  // namespace
