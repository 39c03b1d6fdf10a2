#pragma once
// The two 20-byte protocols of AULA and MCHOSE keyboard receivers.
//
// Polled (report id 0x13): one request, resent every 1300 ms with an
// alternating parity byte until a reply comes. Framed (report id 0x09, 0x66):
// a command written in sequenced chunks, each acknowledged by the keyboard,
// after which the keyboard pushes status reports and a notification that the
// host acknowledges in turn.
#include "devices/hid_device.h"

#include <cstdint>

inline constexpr size_t kAulaFrameLength = 20;

// Polled protocol.
inline constexpr uint8_t kAulaPolledReportId = 0x13;
inline constexpr uint8_t kAulaCommandModel = 0x05;
inline constexpr uint8_t kAulaCommandBattery = 0x4A;
inline constexpr uint32_t kAulaResendMs = 1300;

Bytes buildAulaPolledRequest(uint8_t command, uint8_t parity);
// Whether a report is a valid reply to command: checksum in byte 19, or the
// firmware's unchecked form (byte 19 = 0, byte 2 = 1, byte 3 = 0); some data.
bool isAulaPolledReply(const Bytes& reply, uint8_t command);
// Writes the request and listens for its reply, resending on the 1300 ms
// beat. False on a failed write, a read error or when timeoutMs passes.
bool aulaRawHidTransact(HidDevice& device, uint8_t command, Bytes& reply, uint32_t timeoutMs);

// Framed protocol.
inline constexpr uint8_t kAulaFramedReportId = 0x09;
inline constexpr uint8_t kAulaFramedMarker = 0x66;
inline constexpr uint8_t kAulaTypeNotification = 7;
inline constexpr uint8_t kAulaTypeStatus = 14;

// Bytes 0-4 of a zeroed frame: the sequence's bits 2, 1 and 0 ride in bit 7
// of bytes 2, 3 and 4.
Bytes buildAulaRequest(uint8_t sequence, uint8_t index, uint8_t length);
// The host's acknowledgement of a frame the keyboard sent, or the keyboard's
// of one the host sent.
Bytes buildAulaAck(const Bytes& frame);
// Whether ack acknowledges frame.
bool isAulaAckOf(const Bytes& ack, const Bytes& frame);
// The five frames that carry the 56-byte battery command: four chunks, then
// the closing frame; sequence is that of the first frame, advanced by one per
// frame (mod 8).
std::vector<Bytes> buildAulaCommandFrames(uint8_t firstSequence);

// One attempt at a framed receiver: what the keyboard has told so far.
struct AulaSession {
    explicit AulaSession(HidDevice& device);

    // Writes frame until it is acknowledged; false when a write or read fails
    // or the session's deadline passes.
    bool transact(const Bytes& frame);
    // Reads frames until one is taken, acknowledging and applying status
    // reports and notifications; false on a failed read or time-out.
    bool readReport(Bytes& report, int32_t timeoutMs);

    HidDevice& device;
    uint64_t deadline;
    int32_t level = -1;
    uint32_t state = 0;
    bool levelFresh = false;
    bool complete = false;
    bool readFailed = false;
};

// How long a session may take from its start.
inline constexpr uint32_t kAulaSessionMs = 1000;

// Bit 4 of a status record's state byte.
bool aulaChargingState(uint32_t state);
