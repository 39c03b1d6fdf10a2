// Motospeed X6 and Delux M800 Pro mice on the simulated bus and the virtual clock.
#include "devices/scan_context.h"
#include "drivers/more_mice.h"
#include "drivers/toolkit.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/bytes.h"
#include "tests/sim/delux_mouse.h"
#include "tests/sim/exchange_mouse.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Enumerates the bus as it stands, so call this only after every device has been added.
ScanContext freshScan() {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    return ctx;
}

// --- Motospeed X6 ------------------------------------------------------------------

Bytes motospeedStatus(uint8_t byte20, size_t length = 33) {
    Bytes r(length, 0);
    r[0] = 0xB4;
    if (length > 20) r[20] = byte20;
    return r;
}

// A Motospeed collection on interface 4, usage page 0xFF00, that answers the B5 06 request with
// the given reply. The unique_ptr keeps the device alive through the scan.
std::unique_ptr<SimExchangeDevice> addMotospeed(SimBus& bus, uint16_t pid, const Bytes& answer,
                                                uint16_t inputLength = 33) {
    return std::make_unique<SimExchangeDevice>(bus, simHidPath(0x0BDA, pid, 4), 0x0BDA, pid, 0xFF00, 0x0001,
                                               inputLength, 33, hex("B5 06"), answer);
}

// As the cases show, byte 20 carries the charge flag in its top bit and the level in its low seven
// bits: 0xD5 is 128 + 85. A level of 127 is clamped to 100.
TEST(MotospeedX6, ReceiverByte20GivesLevelAndCharge) {
    struct Case {
        uint16_t pid;
        uint8_t byte20;
        int percent;
        bool charging;
    } cases[] = {
        {0xFFE0, 0xD5, 85, true},
        {0xFFF2, 0x7F, 100, false},  // 127 clamped
        {0xFFE0, 0x00, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte20);
        SimBus bus;
        auto mouse = addMotospeed(bus, c.pid, motospeedStatus(c.byte20));
        ScanContext ctx = freshScan();
        ctx.scanMotospeedX6();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"motospeed:" + formatHex4(c.pid));
        EXPECT_EQ(r.name, L"Motospeed X6");
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.vid, 0x0BDA);
        // The request goes out as a 33-byte report beginning B5 06.
        EXPECT_EQ(mouse->collection.sent(SimRequest::Write).at(0), report(33, "B5 06"));
    }
}

// Three collections give nothing: a 20-byte reply that starts right but lacks byte 20, a silent
// receiver, and a collection on interface 2 that is never written to.
TEST(MotospeedX6, ShortReplySilenceAndOtherInterfacesGiveNothing) {
    SimBus bus;
    // Starts B4 but is only 20 bytes long: byte 20 does not exist.
    auto shortReply = addMotospeed(bus, 0xFFE0, motospeedStatus(0xD5, 20), 20);
    auto silent = addMotospeed(bus, 0xFFF2, {});
    // Realtek's other devices share the vendor id; only interface 4 is the mouse.
    auto other = std::make_unique<SimExchangeDevice>(bus, simHidPath(0x0BDA, 0xFFE0, 2), 0x0BDA, 0xFFE0, 0xFF00,
                                                     0x0001, 33, 33, hex("B5 06"), motospeedStatus(0x50));
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanMotospeedX6();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x0BDA, 0xFFE0));
    EXPECT_FALSE(ctx.isClaimed(0x0BDA, 0xFFF2));
    EXPECT_EQ(other->collection.count(SimRequest::Write), 0);
    // Each of the two interface-4 collections may cost up to 1500 ms, so 3100 ms bounds the whole
    // step.
    EXPECT_LE(bus.now() - start, 2u * 1500 + 100);
}

// A receiver with two collections on interface 4, each taking the whole
// 500 ms to accept the request: the first stays silent, the second answers at
// the last moment of its 1500 ms, and the mouse is read.
TEST(MotospeedX6, ReceiverWhoseSecondCollectionAnswersLastIsRead) {
    SimBus bus;
    SimExchangeDevice silent(bus, simHidPath(0x0BDA, 0xFFE0, 4, 1), 0x0BDA, 0xFFE0, 0xFF00, 0x0001, 33, 33,
                             hex("B5 06"));
    SimExchangeDevice answering(bus, simHidPath(0x0BDA, 0xFFE0, 4, 2), 0x0BDA, 0xFFE0, 0xFF01, 0x0001, 33, 33,
                                hex("B5 06"), motospeedStatus(0x4B));
    silent.collection.writeDelayMs = answering.collection.writeDelayMs = 500;
    // The reply lands 1999 ms after the write starts, which is 1499 ms after the write is accepted
    // and so the last millisecond of the 1500 ms listen.
    answering.replyDelayMs = 500 + 1499;
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanMotospeedX6();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].percent, 75);
    EXPECT_EQ(silent.collection.count(SimRequest::Write), 1);
    // The silent collection costs 500 + 1500 ms and the answering one 500 + 1499 ms, 3999 ms in
    // all, with 64 ms of slack. Byte 0x4B gives 75%.
    EXPECT_NEAR(static_cast<double>(bus.now() - start), (500 + 1500) + (500 + 1499), 2 * 2 * 16);
}

// Pid FFF1 is a cable. It is reported as charging with an unknown level, and nothing is written to
// it or read from it.
TEST(MotospeedX6, CableReadsAsChargingWithoutAnyExchange) {
    SimBus bus;
    auto cable = addMotospeed(bus, 0xFFF1, motospeedStatus(0x50));
    ScanContext ctx = freshScan();
    ctx.scanMotospeedX6();
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"motospeed:FFF1");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(cable->collection.count(SimRequest::Write), 0);
    EXPECT_EQ(cable->collection.count(SimRequest::Read), 0);
}

// --- Delux M800 Pro ----------------------------------------------------------------

class DeluxM800 : public ::testing::Test {
protected:
    // The driver keeps a sequence number across scans, so each test starts and ends with it reset.
    DeluxM800() { resetDeluxSequence(); }
    ~DeluxM800() override { resetDeluxSequence(); }
};

// Each receiver case answers two requests in turn, and every case sends exactly two SetFeature
// requests of 65 bytes that begin 0C 01 20 00. In the last case a malformed second answer is
// ignored and the first answer's 0x32 gives 50%.
TEST_F(DeluxM800, ReceiverAsksTwiceWhileNoMouseIsLinked) {
    struct Case {
        Bytes first, second;
        int percent;
        bool charging, connected;
    } cases[] = {
        {SimDeluxMouse::status(0, 0, 0), SimDeluxMouse::status(0, 0, 0), -1, false, false},
        {SimDeluxMouse::status(0, 0, 0), SimDeluxMouse::status(1, 0x3C, 1), 60, true, true},
        {SimDeluxMouse::status(0, 0, 2), SimDeluxMouse::status(0, 0, 2), 100, true, false},  // full, mouse off
        {SimDeluxMouse::status(0, 0, 2), SimDeluxMouse::status(1, 0, 2), 100, true, true},  // full, mouse linked
        {SimDeluxMouse::status(0, 0x32, 0), Bytes{0x0C, 0x00, 0x21}, 50, false, true},  // bad second answer kept out
    };
    for (const auto& c : cases) {
        SimBus bus;
        SimDeluxMouse mouse(bus, 0x5B2F, {c.first, c.second});
        ScanContext ctx = freshScan();
        ctx.scanDeluxM800();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"delux:m800");
        EXPECT_EQ(r.name, L"Delux M800 Pro");
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(mouse.collection.count(SimRequest::SetFeature), 2);
        const Bytes request = mouse.collection.sent(SimRequest::SetFeature).at(0);
        EXPECT_EQ(request.size(), 65u);
        EXPECT_EQ(Bytes(request.begin(), request.begin() + 4), hex("0C 01 20 00"));
    }
}

// Every vendor collection gets its request: a receiver whose first one stalls
// is read through its second.
TEST_F(DeluxM800, ReceiverWhoseFirstCollectionStallsIsReadThroughTheSecond) {
    SimBus bus;
    // Two receiver collections under the same pid, the first silent. Each gets exactly one
    // request, and the step spends at least 40 ms across the two.
    SimDeluxMouse stalled(bus, 0x5B2F, {}, 1);
    stalled.silent = true;
    SimDeluxMouse mouse(bus, 0x5B2F, {SimDeluxMouse::status(1, 60, 0)}, 2);
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanDeluxM800();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_EQ(stalled.sequences.size(), 1u);
    EXPECT_EQ(mouse.sequences.size(), 1u);
    EXPECT_GE(bus.now() - start, 2 * 20u);
}

// 257 scans drive the kept sequence through its wrap: it starts at 1, counts up to 255, goes to 0,
// then back to 1. That means zero is used after a wrap but not at the start.
TEST_F(DeluxM800, SequenceRunsOnAcrossScansAndWraps) {
    SimBus bus;
    SimDeluxMouse mouse(bus, 0x5B2F, {SimDeluxMouse::status(1, 40, 0)});
    for (int scan = 0; scan < 257; ++scan) {
        ScanContext ctx = freshScan();
        ctx.scanDeluxM800();
        ASSERT_EQ(ctx.readings.size(), 1u);
    }
    ASSERT_EQ(mouse.sequences.size(), 257u);
    EXPECT_EQ(mouse.sequences[0], 1);
    EXPECT_EQ(mouse.sequences[1], 2);
    EXPECT_EQ(mouse.sequences[254], 255);
    EXPECT_EQ(mouse.sequences[255], 0);
    EXPECT_EQ(mouse.sequences[256], 1);
}

// Level 101 on the cable and silence from the receiver both leave their pairs unclaimed.
TEST_F(DeluxM800, BadLevelOrSilenceLeavesThePairUnclaimed) {
    SimBus bus;
    SimDeluxMouse tooHigh(bus, 0x5B2E, {SimDeluxMouse::status(1, 101, 0)});
    SimDeluxMouse silent(bus, 0x5B2F, {});
    ScanContext ctx = freshScan();
    ctx.scanDeluxM800();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x248A, 0x5B2E));
    EXPECT_FALSE(ctx.isClaimed(0x248A, 0x5B2F));
}

// Reading the cable claims the receiver's pid, so the receiver is never asked. The cable is asked
// only once, even though its answer carries the first status value of 0 that makes the receiver
// ask a second time.
TEST_F(DeluxM800, ConnectedCableClaimsItsReceiver) {
    SimBus bus;
    SimDeluxMouse cable(bus, 0x5B2E, {SimDeluxMouse::status(0, 0x3C, 0)});
    SimDeluxMouse receiver(bus, 0x5B2F, {SimDeluxMouse::status(1, 0x3C, 0)});
    ScanContext ctx = freshScan();
    ctx.scanDeluxM800();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].connection, L"USB cable");
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_EQ(cable.collection.count(SimRequest::SetFeature), 1);  // the cable never asks twice
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0x5B2F));
    EXPECT_EQ(receiver.collection.count(SimRequest::SetFeature), 0);
}

// --- The whole chain ---------------------------------------------------------------

TEST_F(DeluxM800, DeskWithBothMiceOnCableAndReceiver) {
    // Through the whole dispatcher, Motospeed is read before Delux, and the Delux receiver is
    // never asked because its cable has already been read.
    SimBus bus;
    SimDeluxMouse cable(bus, 0x5B2E, {SimDeluxMouse::status(1, 0x50, 1)});
    SimDeluxMouse receiver(bus, 0x5B2F, {SimDeluxMouse::status(1, 0x50, 0)});
    auto motospeed = addMotospeed(bus, 0xFFE0, motospeedStatus(0x46));
    std::vector<std::wstring> keys;
    for (const auto& r : scanAllDevices()) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"motospeed:FFE0", L"delux:m800"}));
    EXPECT_EQ(receiver.collection.count(SimRequest::SetFeature), 0);
}

}  // namespace
