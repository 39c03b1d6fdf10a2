#pragma once
// PaPi framing, spoken by several wireless headsets' receivers.
//
// A request is a "PA" frame ("PA", command, sequence number, payload) in a
// 64-byte output report, in one of two carriers: A (report 0x01, 01 80 len
// frame) or B (report 0x02, 02 80 len crcLo crcHi frame, acknowledged through
// input report 0x02 with 'O' for accepted and 'F' for busy). The headset
// answers with "PI" frames ("PI", command, five unused bytes, payload length
// u16 little-endian, payload) cut into pieces over one or more input reports,
// possibly after stray bytes; the channel reassembles them.
#include "devices/hid_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

constexpr size_t kPaReportLength = 64;
constexpr uint8_t kPaCarrierAId = 0x01;
constexpr uint8_t kPaCarrierBId = 0x02;
constexpr uint8_t kPaCommandProperty = 0x08;
constexpr uint8_t kPaCommandQueryMode = 0x0E;
constexpr uint8_t kPaPropertyLevel = 0x21;     // battery level in percent
constexpr uint8_t kPaPropertyCharging = 0x2A;  // 1 while charging
constexpr size_t kPiHeaderLength = 10;         // a PI frame is this plus its payload length

using PaReport = std::array<uint8_t, kPaReportLength>;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit
// first, no final XOR.
uint16_t crc16Xmodem(std::span<const uint8_t> bytes);

// "PA", command, sequence, payload.
Bytes buildPaFrame(uint8_t command, uint8_t sequence, std::span<const uint8_t> payload);
// The frame in carrier A: 01 80 length frame, zero-filled.
PaReport buildCarrierA(std::span<const uint8_t> frame);
// The frame in carrier B with its check value: the CRC of all 64 bytes taken
// while bytes 3..4 are still 0, stored there little-endian.
PaReport buildCarrierB(std::span<const uint8_t> frame);

// Appends the payload bytes of a reply piece of the given carrier to stream;
// false (nothing appended) for any other report.
bool appendReplyPiece(const Bytes& report, bool carrierA, Bytes& stream);
// Takes the first complete PI frame out of stream. Bytes before the first "PI"
// are dropped (a trailing 'P' is kept: its 'I' may come in the next piece).
// False while no frame is complete.
bool takePiFrame(Bytes& stream, Bytes& frame);

// A carrier B report without check value and with sequence 0, as some
// receivers take it: 02 80 frameLength 00 00 50 41 command 00 p0 p1 p2.
PaReport buildPaReport64(uint8_t frameLength, uint8_t command, uint8_t p0, uint8_t p1, uint8_t p2);
// Query mode on (1) or off (0) in that fixed form; the write's result does
// not matter, and the receiver gets 35 ms to switch.
void razerSendModeRequest(HidDevice& device, uint8_t value);

// An open headset collection that speaks PaPi with sequence numbers and
// reassembly. One per collection tried, on the driver's stack.
class RazerHeadsetChannel {
public:
    HidDevice device;
    Bytes replyStream;     // reply payload bytes not yet consumed
    uint8_t sequence = 0;  // last sequence number used
    bool carrierA = true;  // false: carrier B

    // Sends one PA frame with the next sequence number (1..127, then 1 again).
    bool transact(uint8_t command, std::span<const uint8_t> payload);
    // Query mode on (1) or off (0): true when the headset confirmed it.
    bool setQueryMode(uint8_t on);
    // A property's value, or -1.
    int32_t queryProperty(uint8_t id);

private:
    // Feeds complete PI frames to decide (true: the request is answered) until
    // it decides or limitMs has passed; false on time-out or a failed read.
    bool awaitReply(uint32_t limitMs, const std::function<bool(const Bytes& frame)>& decide);
};
