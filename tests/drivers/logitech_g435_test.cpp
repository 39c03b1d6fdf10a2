// Logitech G435 headset: packets byte for byte, the voltage curve, and the
// dongle whose headset is off, on the simulated bus and the virtual clock.
#include "drivers/logitech_g435.h"
#include "drivers/papi_framing.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/bytes.h"
#include "tests/sim/g435_dongle.h"

#include <gtest/gtest.h>

namespace {

TEST(LogitechG435, PacketCarriesLengthAndCrcLowByteFirst) {
    // The nine ASCII digits 1 to 9 must give 0x31C3, the usual check value for this CRC, before
    // the CRC is trusted inside a packet.
    EXPECT_EQ(crc16Xmodem(hex("31 32 33 34 35 36 37 38 39")), 0x31C3);
    // The layout is the command byte, the payload length, the CRC low byte then high byte (0x55D1
    // here), the payload, then zeros out to 64 bytes.
    Bytes expected = hex("84 01 D1 55 01");
    expected.resize(64, 0);
    EXPECT_EQ(buildG435Packet(0x84, {0x01}), expected);
    // A payload past 60 bytes is cut; its length byte keeps the full length.
    const Bytes long_ = buildG435Packet(0x80, Bytes(70, 0xAA));
    // 64 bytes hold the four header bytes plus 60 payload bytes, so byte 63 is the 60th 0xAA and
    // the other ten are gone.
    EXPECT_EQ(long_.size(), 64u);
    EXPECT_EQ(long_[1], 70);
    EXPECT_EQ(long_[63], 0xAA);
}

TEST(LogitechG435, PaSequenceWrapsFrom127To1) {
    uint8_t seq = 127;
    // The sequence 127 goes out as 0x7F, then the counter skips 0 and lands on 1.
    EXPECT_EQ(buildPaRequest(seq, 0x0E, 0x01, {0xE0}), hex("50 41 0E 7F 01 E0"));
    EXPECT_EQ(seq, 1);
}

TEST(LogitechG435, VoltageSearchAndCurve) {
    struct Case {
        const char* reply;
        int32_t millivolts;
    } cases[] = {
        {"00 07 00 06 12 00 D6 0E", 3798},
        {"AA 00 07 00 06 12 00 C4 09", 2500},
        {"00 07 00 06 12 00 94 11", 4500},
        {"00 07 00 06 12 00 95 11", -1},        // above 4500 mV
        {"00 07 00 06 12 01 D6 0E", -1},        // byte 5 must be 0
        {"00 00 00 00 00 07 00 06 12 00 D6", -1},  // the record runs past the reply
        {"00 07 00 06 12 00 95 11 00 07 00 06 00 00 D6 0E", 3798},  // first valid position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each accepted record ends in a little-endian voltage: D6 0E is 0x0ED6 = 3798 mV. A
        // search with a leading byte still finds it, and 4501 mV (95 11) is turned down while 4500
        // mV is kept.
        EXPECT_EQ(findG435Millivolts(hex(c.reply)), c.millivolts);
    }
    const int32_t curve[][2] = {{3798, 55}, {2500, 0}, {4500, 100}, {4199, 100}, {3425, 1},
                                {3399, 0},  {3400, 0}, {4200, 100}, {3875, 66}};
    // At 3400 mV or less the percent is 0, and from 4199 mV up it is 100. The points between are
    // not linear: 3798 mV gives 55 where a straight line from 3400 to 4200 would give about 50.
    for (const auto& p : curve) EXPECT_EQ(g435PercentFromMillivolts(p[0]), p[1]) << p[0];
}

TEST(LogitechG435, FixedSequenceByteForByteAndReading) {
    SimBus bus;
    SimG435Dongle dongle(bus);
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanLogitechG435();
    const std::vector<Bytes> writes = dongle.collection.sent(SimRequest::Write);
    // Eight writes, with none rejected by the dongle, is the full fixed sequence.
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(dongle.rejected, 0);
    // Each write starts with a 0x00 byte before the packet's command and length, so packet offsets
    // shift up by one.
    const char* heads[] = {"00 84 01", "00 85 01", "00 80 13", "00 80 06", "00 80 07", "00 80 06", "00 80 07", "00 85 01"};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Bytes(writes[i].begin(), writes[i].begin() + 3), hex(heads[i])) << i;
    // Offset 5 skips the leading 0x00 and the four header bytes, so these are the PA requests with
    // sequences 1 to 4 in order.
    EXPECT_EQ(Bytes(writes[3].begin() + 5, writes[3].begin() + 11), hex("50 41 0E 01 01 E0"));
    EXPECT_EQ(Bytes(writes[4].begin() + 5, writes[4].begin() + 12), hex("50 41 0E 02 02 E1 01"));
    EXPECT_EQ(Bytes(writes[5].begin() + 5, writes[5].begin() + 11), hex("50 41 0E 03 01 E0"));
    EXPECT_EQ(Bytes(writes[6].begin() + 5, writes[6].begin() + 12), hex("50 41 06 04 01 00 31"));
    EXPECT_EQ(writes[7][5], 0x02);
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"g435:0ADF");
    EXPECT_EQ(r.name, L"Logitech G435");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.millivolts, 3798);
    EXPECT_EQ(r.percent, 55);
    // The reading claims the dongle's vendor and product pair.
    EXPECT_TRUE(ctx.isClaimed(0x046D, 0x0ADF));
    // 50 + 50 + 450 + 3 x 120, the voltage read ending early, + 50.
    EXPECT_GE(bus.now() - start, 960u);
    EXPECT_LE(bus.now() - start, 1250u);
}

TEST(LogitechG435, HeadsetAnsweringAtTheLastReadOfTheVoltageRequestIsRead) {
    // Every write takes the dongle the whole 500 ms, and the voltage comes
    // just before the voltage request's 250 ms end.
    SimBus bus;
    SimG435Dongle dongle(bus);
    dongle.millivolts = 4000;
    dongle.collection.writeDelayMs = 500;
    dongle.voltageDelayMs = 500 + 250 - 1;
    ScanContext ctx = freshScan();
    ctx.scanLogitechG435();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_TRUE(ctx.readings[0].connected);
    // 4000 mV on the curve gives 80 percent, so the reply from the last read was used.
    EXPECT_EQ(ctx.readings[0].percent, 80);
    EXPECT_EQ(dongle.collection.sent(SimRequest::Write).size(), 8u);
}

TEST(LogitechG435, HeadsetOffStillEndsReportingModeAndClaimsTheDongle) {
    SimBus bus;
    SimG435Dongle dongle(bus);
    dongle.headsetOn = false;
    ScanContext ctx = freshScan();
    ctx.scanLogitechG435();
    const std::vector<Bytes> writes = dongle.collection.sent(SimRequest::Write);
    ASSERT_EQ(writes.size(), 8u);
    // The closing 0x85 write still goes out when the headset is off.
    EXPECT_EQ(writes[7][1], 0x85);
    EXPECT_EQ(writes[7][5], 0x02);
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_FALSE(ctx.readings[0].connected);
    // With no headset the percent stays at -1.
    EXPECT_EQ(ctx.readings[0].percent, -1);
    EXPECT_TRUE(ctx.isClaimed(0x046D, 0x0ADF));
}

TEST(LogitechG435, FailedFirstWriteAndUnopenableDongle) {
    {
        SimBus bus;
        SimG435Dongle dongle(bus);
        dongle.collection.writeDelayMs = SimCollection::kNever;
        ScanContext ctx = freshScan();
        ctx.scanLogitechG435();
        // A first write that never completes stops the sequence there, yet the dongle is still
        // reported as disconnected and still claimed.
        EXPECT_EQ(dongle.collection.count(SimRequest::Write), 1);
        ASSERT_EQ(ctx.readings.size(), 1u);
        EXPECT_FALSE(ctx.readings[0].connected);
        EXPECT_TRUE(ctx.isClaimed(0x046D, 0x0ADF));
    }
    {
        SimBus bus;
        SimG435Dongle dongle(bus);
        dongle.collection.openFailsWrite = true;
        ScanContext ctx = freshScan();
        ctx.scanLogitechG435();
        // A dongle that cannot be opened gives no reading and stays unclaimed.
        EXPECT_TRUE(ctx.readings.empty());
        EXPECT_FALSE(ctx.isClaimed(0x046D, 0x0ADF));
    }
}

}  // namespace
