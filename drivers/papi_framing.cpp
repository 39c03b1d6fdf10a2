/*
 * Builds PA request frames, wraps them in the two 64-byte carrier reports, and reassembles PI
 * replies from input report pieces. RazerHeadsetChannel ties these together. transact numbers and
 * sends a frame, and awaitReply feeds replyStream through appendReplyPiece and takePiFrame to a
 * caller's test. setQueryMode and queryProperty pair one request with its matching reply.
 * replyStream and sequence persist between requests, so reply bytes left over from one request are
 * seen by the next awaitReply.
 */
#include "drivers/papi_framing.h"

#include <algorithm>

namespace {

constexpr int32_t kWriteTimeoutMs = 500;
constexpr uint32_t kQueryModeReplyMs = 800;
constexpr uint32_t kPropertyReplyMs = 1000;
constexpr int kCarrierBSends = 5;
constexpr DWORD kBusyPauseMs = 50;
constexpr DWORD kModeSwitchMs = 35;
constexpr uint8_t kCarrierMarker = 0x80;
constexpr uint8_t kAccepted = 'O';
constexpr uint8_t kBusy = 'F';

// The frame starts at offset, so carrier B leaves bytes 3..4 zero for its check value. A frame too
// long for the report is cut at byte 63, while lengthByte keeps the caller's value.
PaReport placeFrame(uint8_t reportId, size_t offset, uint8_t lengthByte, std::span<const uint8_t> frame) {
    PaReport report{};
    report[0] = reportId;
    report[1] = kCarrierMarker;
    report[2] = lengthByte;
    std::copy_n(frame.begin(), std::min(frame.size(), report.size() - offset), report.begin() + offset);
    return report;
}

Bytes toBytes(const PaReport& report) {
    return Bytes(report.begin(), report.end());
}

}  // namespace

uint16_t crc16Xmodem(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

Bytes buildPaFrame(uint8_t command, uint8_t sequence, std::span<const uint8_t> payload) {
    Bytes frame(4 + payload.size());
    frame[0] = 'P';
    frame[1] = 'A';
    frame[2] = command;
    frame[3] = sequence;
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

PaReport buildCarrierA(std::span<const uint8_t> frame) {
    return placeFrame(kPaCarrierAId, 3, static_cast<uint8_t>(frame.size()), frame);
}

PaReport buildCarrierB(std::span<const uint8_t> frame) {
    PaReport report = placeFrame(kPaCarrierBId, 5, static_cast<uint8_t>(frame.size()), frame);
    // The CRC is taken while bytes 3..4 are still zero; writing them before this call would change
    // the value.
    const uint16_t crc = crc16Xmodem(report);
    report[3] = static_cast<uint8_t>(crc & 0xFF);
    report[4] = static_cast<uint8_t>(crc >> 8);
    return report;
}

bool appendReplyPiece(const Bytes& report, bool carrierA, Bytes& stream) {
    // Carrier A pieces: 01 80 n payload; carrier B pieces: 02 n payload.
    const size_t header = carrierA ? 3 : 2;
    if (report.size() < header) return false;
    if (carrierA && (report[0] != kPaCarrierAId || report[1] != kCarrierMarker)) return false;
    if (!carrierA && report[0] != kPaCarrierBId) return false;
    // n is the byte just before the payload: index 2 for carrier A, index 1 for carrier B. A
    // report shorter than its stated payload adds nothing.
    const size_t n = report[header - 1];
    if (report.size() < n + header) return false;
    stream.insert(stream.end(), report.begin() + static_cast<std::ptrdiff_t>(header),
                  report.begin() + static_cast<std::ptrdiff_t>(header + n));
    return true;
}

bool takePiFrame(Bytes& stream, Bytes& frame) {
    if (stream.size() >= 2) {
        static constexpr uint8_t kPi[] = {'P', 'I'};
        auto at = std::search(stream.begin(), stream.end(), std::begin(kPi), std::end(kPi));
        // Without a "PI", a final 'P' may be the first half of one cut between
        // two pieces.
        if (at == stream.end() && stream.back() == 'P') at = stream.end() - 1;
        // With neither a "PI" nor a trailing 'P', at is end and the whole stream is dropped.
        stream.erase(stream.begin(), at);
    }
    if (stream.size() < kPiHeaderLength) return false;
    // Bytes 8..9 hold the payload length little-endian; for 03 00 the frame is 13 bytes long.
    const size_t length = kPiHeaderLength + (stream[8] | stream[9] << 8);
    if (stream.size() < length) return false;
    frame.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
    stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
}

PaReport buildPaReport64(uint8_t frameLength, uint8_t command, uint8_t p0, uint8_t p1, uint8_t p2) {
    const uint8_t payload[] = {p0, p1, p2};
    // frameLength is written as given, not computed: four frame header bytes plus three payload
    // bytes make the 7 that razerSendModeRequest passes.
    return placeFrame(kPaCarrierBId, 5, frameLength, buildPaFrame(command, 0, payload));
}

void razerSendModeRequest(HidDevice& device, uint8_t value) {
    device.writeOutput(toBytes(buildPaReport64(7, kPaCommandQueryMode, 0x02, 0xE1, value)), kWriteTimeoutMs);
    win32().Sleep(kModeSwitchMs);
}

bool RazerHeadsetChannel::transact(uint8_t command, std::span<const uint8_t> payload) {
    // Cycles through 1..127: 0 becomes 1 and 127 wraps to 1, so 0 is never sent.
    sequence = static_cast<uint8_t>(sequence % 127 + 1);
    const Bytes frame = buildPaFrame(command, sequence, payload);
    // Carrier A has no acknowledgement, so a successful write is the whole result.
    if (carrierA) return device.writeOutput(toBytes(buildCarrierA(frame)), kWriteTimeoutMs);

    const Bytes report = toBytes(buildCarrierB(frame));
    for (int send = 1; send <= kCarrierBSends; ++send) {
        Bytes ack;
        if (!device.writeOutput(report, kWriteTimeoutMs) || !device.getInputReport(kPaCarrierBId, ack)) return false;
        if (ack.size() < 2) return false;
        if (ack[1] == kAccepted) return true;
        // Only 'F' is retried, after a 50 ms pause. The send fails after the fifth busy answer or
        // on any other byte.
        if (ack[1] != kBusy || send == kCarrierBSends) return false;
        win32().Sleep(kBusyPauseMs);
    }
    return false;
}

bool RazerHeadsetChannel::awaitReply(uint32_t limitMs, const std::function<bool(const Bytes& frame)>& decide) {
    auto decided = [&] {
        Bytes frame;
        while (takePiFrame(replyStream, frame))
            if (decide(frame)) return true;
        return false;
    };
    // Frames left in replyStream by an earlier request are tried before anything new is read.
    if (decided()) return true;
    bool answered = false;
    listenForInput(device, Deadline::after(limitMs), [&](const Bytes& report) {
        if (report.size() < 2) return true;  // a broken read ends the request
        // Pieces of the other carrier are skipped, and frames that decide rejects are consumed and
        // lost.
        if (appendReplyPiece(report, carrierA, replyStream)) answered = decided();
        return answered;
    });
    return answered;
}

bool RazerHeadsetChannel::setQueryMode(uint8_t on) {
    const uint8_t payload[] = {0x02, 0xE1, on};
    if (!transact(kPaCommandQueryMode, payload)) return false;
    // The confirmation echoes the sequence number with the top bit set, so sequence 5 expects 0x85
    // at byte 11.
    const uint8_t echo = static_cast<uint8_t>(sequence | 0x80);
    bool done = false;
    const bool answered = awaitReply(kQueryModeReplyMs, [&](const Bytes& frame) {
        if (frame.size() <= 12 || frame[10] != kPaCommandQueryMode || frame[11] != echo) return false;
        done = frame[12] == 0;
        return true;
    });
    return answered && done;
}

int32_t RazerHeadsetChannel::queryProperty(uint8_t id) {
    const uint8_t payload[] = {0x03, id, 0x00, 0x00};
    if (!transact(kPaCommandProperty, payload)) return -1;
    int32_t value = -1;
    awaitReply(kPropertyReplyMs, [&](const Bytes& frame) {
        if (frame.size() < 13 || frame[2] != kPaCommandProperty || frame[10] != id || frame[11] != 0x01) return false;
        // A nonzero byte 12 with a byte 13 present gives the value. Otherwise the request counts
        // as answered but value stays -1, the same result as a time-out.
        if (frame[12] != 0 && frame.size() >= 14) value = frame[13];
        return true;
    });
    return value;
}
