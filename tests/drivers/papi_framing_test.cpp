// PaPi framing against a simulated receiver: the carriers' bytes and check
// value, carrier B's busy resends, PI frames reassembled from pieces, and the
// channel's sequence numbers.
#include "drivers/papi_framing.h"
#include "tests/sim/bytes.h"
#include "tests/sim/papi_responder.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using Carrier = SimPaPiReceiver::Carrier;

// Copies a fixed-size report into Bytes so it compares against the results of report(...).
Bytes bytesOf(const PaReport& report) {
    return Bytes(report.begin(), report.end());
}

TEST(PaPiFraming, CrcIsXmodem) {
    constexpr std::string_view check = "123456789";
    // 0x31C3 is the standard CRC-16/XMODEM check value for the nine digits. An empty input leaves
    // the initial value of zero.
    EXPECT_EQ(crc16Xmodem(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0x31C3);
    EXPECT_EQ(crc16Xmodem({}), 0x0000);
}

TEST(PaPiFraming, CarriersAndTheFixedReport) {
    const uint8_t payload[] = {0x03, 0x21, 0x00, 0x00};
    // The frame is 50 41, then the two given bytes, then the payload: 8 bytes in all. That is the
    // length carrier A writes after 01 80.
    const Bytes frame = buildPaFrame(0x08, 0x01, payload);
    EXPECT_EQ(toHex(frame), "50 41 08 01 03 21 00 00");
    EXPECT_EQ(bytesOf(buildCarrierA(frame)), report(64, "01 80 08 50 41 08 01 03 21 00 00"));
    // The check value covers all 64 bytes, taken while its own two are 0.
    const PaReport b = buildCarrierB(frame);
    // Zeroes the two check bytes, recomputes the CRC, and compares it with the stored value, read
    // low byte first from offsets 3 and 4.
    PaReport zeroed = b;
    zeroed[3] = zeroed[4] = 0;
    EXPECT_EQ(b[3] | b[4] << 8, crc16Xmodem(zeroed));
    EXPECT_EQ(bytesOf(b), report(64, "02 80 08 BE AE 50 41 08 01 03 21 00 00"));
    // Without a check value and with sequence 0, as some receivers take it.
    EXPECT_EQ(bytesOf(buildPaReport64(8, 0x08, 0x03, 0x21, 0x00)), report(64, "02 80 08 00 00 50 41 08 00 03 21 00"));
    EXPECT_EQ(bytesOf(buildPaReport64(7, 0x0E, 0x02, 0xE1, 0x01)), report(64, "02 80 07 00 00 50 41 0E 00 02 E1 01"));
}

TEST(PaPiFraming, PiFramesAreReassembledFromPieces) {
    Bytes stream, frame;
    // Garbage, then the start of a frame.
    EXPECT_TRUE(appendReplyPiece(hex("01 80 06 AA BB 50 49 08 00"), true, stream));
    EXPECT_FALSE(takePiFrame(stream, frame));
    EXPECT_EQ(toHex(stream), "50 49 08 00");
    // The second piece's length 0x0A adds ten bytes, for 14 in all. The byte at offset 8 is 4, and
    // a frame is ten bytes plus that value, so all 14 bytes form one frame and the stream empties.
    EXPECT_TRUE(appendReplyPiece(report(64, "01 80 0A 00 00 00 00 04 00 21 01 01 4B"), true, stream));
    ASSERT_TRUE(takePiFrame(stream, frame));
    EXPECT_EQ(toHex(frame), "50 49 08 00 00 00 00 00 04 00 21 01 01 4B");
    EXPECT_TRUE(stream.empty());

    // "PI" with L = 3 and only 12 of its 13 bytes: wait for the next piece.
    stream = hex("11 22 50 49 08 00 00 00 00 00 03 00 21 01");
    EXPECT_FALSE(takePiFrame(stream, frame));
    EXPECT_EQ(stream.size(), 12u);

    // A "PI" cut between two pieces keeps its 'P'.
    stream = hex("AA 50");
    EXPECT_FALSE(takePiFrame(stream, frame));
    EXPECT_EQ(toHex(stream), "50");
    // Now 10 bytes with 0 at offset 8: exactly one frame.
    stream.insert(stream.end(), {0x49, 0x0E, 0, 0, 0, 0, 0, 0x00, 0x00});
    EXPECT_TRUE(takePiFrame(stream, frame));

    // Carrier B pieces are 02 n payload; short or foreign reports add nothing.
    stream.clear();
    // false selects carrier B pieces. n = 2 takes 50 49 and ignores the trailing FF. An n larger
    // than the bytes present, or a report in the other carrier's format, returns false and adds
    // nothing.
    EXPECT_TRUE(appendReplyPiece(hex("02 02 50 49 FF"), false, stream));
    EXPECT_EQ(toHex(stream), "50 49");
    EXPECT_FALSE(appendReplyPiece(hex("02 05 50 49"), false, stream));
    EXPECT_FALSE(appendReplyPiece(hex("01 80 02 50 49"), false, stream));
    EXPECT_FALSE(appendReplyPiece(hex("02 80 02 50 49"), true, stream));
    EXPECT_EQ(stream.size(), 2u);
}

class PaPiChannel : public ::testing::Test {
protected:
    SimBus bus;

    // Finds the enumerated interface whose path is the receiver's and opens it for reading and
    // writing. carrierA follows the receiver's carrier, so requests are framed to match.
    RazerHeadsetChannel open(SimPaPiReceiver& receiver) {
        RazerHeadsetChannel channel;
        channel.carrierA = receiver.carrier == Carrier::A;
        HidInterfaceInfo info;
        for (const auto& i : enumerateHidInterfaces())
            if (i.path == receiver.collection.path) info = i;
        EXPECT_TRUE(channel.device.openReadWrite(info));
        return channel;
    }
};

TEST_F(PaPiChannel, PropertiesThroughEitherCarrierAfterStrayBytesAndSmallPieces) {
    for (Carrier carrier : {Carrier::A, Carrier::B}) {
        SCOPED_TRACE(carrier == Carrier::A ? "A" : "B");
        // Carrier A and B receivers use pids 0x0552 and 0x0550. Stray bytes ahead of replies and
        // 5-byte pieces force the channel to resync and reassemble.
        SimPaPiReceiver receiver(bus, carrier == Carrier::A ? 0x0552 : 0x0550, carrier);
        receiver.level = 64;
        receiver.charging = true;
        receiver.strayBytes = hex("00 50 13 37");
        receiver.pieceSize = 5;
        RazerHeadsetChannel channel = open(receiver);
        EXPECT_TRUE(channel.setQueryMode(1));
        EXPECT_EQ(channel.queryProperty(kPaPropertyLevel), 64);
        EXPECT_EQ(channel.queryProperty(kPaPropertyCharging), 1);
        EXPECT_TRUE(channel.setQueryMode(0));
        EXPECT_FALSE(receiver.queryMode);
        // Four frames for the four calls. The second, the level query, carries sequence 2 at byte
        // 3, after the first call's 1.
        ASSERT_EQ(receiver.frames.size(), 4u);
        EXPECT_EQ(toHex(receiver.frames[1]), "50 41 08 02 03 21 00 00");
    }
}

TEST_F(PaPiChannel, CarrierBResendsWhileBusy) {
    SimPaPiReceiver receiver(bus, 0x0550, Carrier::B);
    // Two 'F' acks make the channel resend the identical report, and the third write succeeds.
    // There is one input read per write, and the whole exchange takes 100 to 120 ms.
    receiver.acks = {'F', 'F'};
    RazerHeadsetChannel channel = open(receiver);
    const uint64_t start = bus.now();
    const uint8_t payload[] = {0x03, 0x21, 0x00, 0x00};
    EXPECT_TRUE(channel.transact(kPaCommandProperty, payload));
    const std::vector<Bytes> writes = receiver.writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], writes[1]);
    EXPECT_EQ(writes[1], writes[2]);
    EXPECT_EQ(receiver.collection.count(SimRequest::GetInputReport), 3);
    EXPECT_GE(bus.now() - start, 100u);
    EXPECT_LT(bus.now() - start, 120u);

    // Busy five times: given up after the fifth send.
    receiver.acks = {'F', 'F', 'F', 'F', 'F', 'F'};
    EXPECT_FALSE(channel.transact(kPaCommandProperty, payload));
    EXPECT_EQ(receiver.writes().size(), 3u + 5u);
    // A refused check value is no acknowledgement.
    receiver.acks = {'E'};
    EXPECT_FALSE(channel.transact(kPaCommandProperty, payload));
    EXPECT_EQ(receiver.writes().size(), 3u + 5u + 1u);
}

TEST_F(PaPiChannel, SequenceWrapsFrom127To1AndTheEchoCarriesBit7) {
    SimPaPiReceiver receiver(bus, 0x0552, Carrier::A);
    RazerHeadsetChannel channel = open(receiver);
    // 126 transactions use sequences 1 to 126, the 127th carries 127, and the next wraps to 1,
    // skipping 0.
    for (int i = 1; i <= 126; ++i)
        ASSERT_TRUE(channel.transact(0x01, {}));
    EXPECT_TRUE(channel.setQueryMode(1));  // the 127th request
    EXPECT_EQ(receiver.frames.back()[3], 127);
    EXPECT_TRUE(channel.transact(0x01, {}));
    EXPECT_EQ(receiver.frames.back()[3], 1);

    // An echo without bit 7 answers nothing: the request times out.
    receiver.echoBit7 = false;
    const uint64_t start = bus.now();
    EXPECT_FALSE(channel.setQueryMode(1));
    // With no accepted echo, the call fails only after at least 800 ms.
    EXPECT_GE(bus.now() - start, 800u);
}

TEST_F(PaPiChannel, PropertyWithoutValueOrHeadsetIsMinusOne) {
    SimPaPiReceiver receiver(bus, 0x0552, Carrier::A);
    // The receiver answers the level query with no value, which reads as -1. Charging still reads
    // 0.
    receiver.withoutValue = {kPaPropertyLevel};
    RazerHeadsetChannel channel = open(receiver);
    ASSERT_TRUE(channel.setQueryMode(1));
    EXPECT_EQ(channel.queryProperty(kPaPropertyLevel), -1);
    EXPECT_EQ(channel.queryProperty(kPaPropertyCharging), 0);

    // With the headset off, the level query waits at least 1000 ms, and under 1100, before
    // returning -1.
    receiver.headsetOn = false;
    const uint64_t start = bus.now();
    EXPECT_EQ(channel.queryProperty(kPaPropertyLevel), -1);
    EXPECT_GE(bus.now() - start, 1000u);
    EXPECT_LT(bus.now() - start, 1100u);
}

}  // namespace
