/*
 * Builds and checks the 20-byte reports of two keyboard protocols and runs their exchanges over a
 * HidDevice. On the polled path, aulaRawHidTransact writes buildAulaPolledRequest, flips the
 * parity byte with each resend, and keeps the first report that isAulaPolledReply accepts. On the
 * framed path, buildAulaCommandFrames splits a fixed 56-byte command into four sequenced chunks
 * plus a closing frame. AulaSession::transact writes each frame until isAulaAckOf matches, while
 * readReport acknowledges the keyboard's status reports and notifications and keeps level, state
 * and completion in the session's fields. All of a session's waits share the one deadline set when
 * it is constructed.
 */
#include "drivers/aula_protocol.h"

#include "devices/win32_api.h"
#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr int32_t kFrameWriteMs = 500;
constexpr uint32_t kAckWindowMs = 150;

// Each chunk frame carries 14 payload bytes at offsets 5..18, and byte 19 holds its checksum.
constexpr uint8_t kChunkPayload = 14;
constexpr uint8_t kChunks = 4;
constexpr uint8_t kClosingIndex = 5;
constexpr uint8_t kClosingLength = 8;
constexpr size_t kCommandLength = kChunks * kChunkPayload;  // 56
constexpr uint8_t kStatusRecordClass = 1;
constexpr uint8_t kRecordLive = 0x87;
constexpr uint8_t kRecordStored = 0xFE;
constexpr uint8_t kStoredBattery = 0x05;
constexpr uint8_t kStateCharging = 0x10;

// Low byte of sumBytes over the half-open range [first, last).
uint8_t sum8(const Bytes& bytes, size_t first, size_t last) {
    return static_cast<uint8_t>(sumBytes(bytes, first, last));
}

bool isFramed(const Bytes& r) {
    return r.size() >= kAulaFrameLength && r[0] == kAulaFramedReportId && r[1] == kAulaFramedMarker;
}

bool validLevel(int32_t level) { return level >= 1 && level <= 100; }

}  // namespace

Bytes buildAulaPolledRequest(uint8_t command, uint8_t parity) {
    Bytes request(kAulaFrameLength, 0);
    request[0] = kAulaPolledReportId;
    request[1] = command;
    request[2] = parity;
    // The checksum is the low byte of the sum of bytes 0..18. For example, id 0x13 with command
    // 0x4A and parity 1 gives 0x5E.
    request[19] = sum8(request, 0, 19);
    return request;
}

bool isAulaPolledReply(const Bytes& r, uint8_t command) {
    // Bit 7 of the echoed command byte is ignored.
    if (r.size() < kAulaFrameLength || r[0] != kAulaPolledReportId || (r[1] & 0x7F) != command) return false;
    // A reply whose data bytes 4..18 are all zero carries no answer and is rejected.
    if (std::all_of(r.begin() + 4, r.begin() + 19, [](uint8_t b) { return b == 0; })) return false;
    const bool unchecked = r[19] == 0 && r[2] == 1 && r[3] == 0;
    return r[19] == sum8(r, 0, 19) || unchecked;
}

bool aulaRawHidTransact(HidDevice& device, uint8_t command, Bytes& reply, uint32_t timeoutMs) {
    const uint64_t t0 = win32().GetTickCount64();
    const uint64_t end = t0 + timeoutMs;
    // Drops stale input so that a reply left over from an earlier exchange is not taken.
    device.flush();
    uint32_t sends = 0;
    while (win32().GetTickCount64() < end) {
        // The nth request, counting from 0, is due at t0 + n*1300 ms, so the first goes out at
        // once. Parity follows sends & 1, so it runs 0, 1, 0, 1 and so on.
        if (win32().GetTickCount64() >= t0 + uint64_t{sends} * kAulaResendMs) {
            if (!device.writeOutput(buildAulaPolledRequest(command, sends & 1), kRequestWriteTimeoutMs)) return false;
            ++sends;
        }
        // Each read waits only until the next resend is due or the overall end, whichever comes
        // first.
        const uint64_t until = std::min(t0 + uint64_t{sends} * kAulaResendMs, end);
        const uint64_t now = win32().GetTickCount64();
        Bytes report;
        // At least 1 ms, so the loop never spins; the handle tells a read
        // that failed from one that timed out.
        switch (device.tryReadInput(report, static_cast<int32_t>(until > now ? until - now : 1))) {
        case ReadResult::Failed: return false;
        case ReadResult::TimedOut: continue;
        case ReadResult::Report: break;
        }
        if (isAulaPolledReply(report, command)) {
            reply = std::move(report);
            return true;
        }
    }
    // With timeoutMs of 0 the loop never runs and no request is written.
    return false;
}

Bytes buildAulaRequest(uint8_t sequence, uint8_t index, uint8_t length) {
    Bytes frame(kAulaFrameLength, 0);
    frame[0] = kAulaFramedReportId;
    frame[1] = kAulaFramedMarker;
    // Example: sequence 5 (binary 101) sets bit 7 of bytes 2 and 4 but not byte 3, giving byte 2 =
    // 0x85.
    frame[2] = static_cast<uint8_t>(0x05 | ((sequence & 4) ? 0x80 : 0));
    frame[3] = static_cast<uint8_t>(index | ((sequence & 2) ? 0x80 : 0));
    frame[4] = static_cast<uint8_t>(length | ((sequence & 1) ? 0x80 : 0));
    return frame;
}

Bytes buildAulaAck(const Bytes& frame) {
    Bytes ack(kAulaFrameLength, 0);
    ack[0] = kAulaFramedReportId;
    ack[1] = kAulaFramedMarker;
    if (frame.size() < 5) return ack;
    ack[2] = frame[2];
    ack[3] = frame[3];
    // Only sequence bit 0 is kept from byte 4, so the ack's type and length bits are zero. Byte 5
    // is the checksum of bytes 1..4. A frame shorter than five bytes gets an ack with neither of
    // these filled in.
    ack[4] = frame[4] & 0x80;
    ack[5] = sum8(ack, 1, 5);
    return ack;
}

bool isAulaAckOf(const Bytes& ack, const Bytes& frame) {
    return isFramed(ack) && frame.size() >= 5 && (ack[4] & 0x7F) == 0 && ack[2] == frame[2] && ack[3] == frame[3] &&
           (ack[4] & 0x80) == (frame[4] & 0x80) && ack[5] == sum8(ack, 1, 5);
}

std::vector<Bytes> buildAulaCommandFrames(uint8_t firstSequence) {
    Bytes command(kCommandLength, 0);
    command[0] = 0x09;
    command[1] = 0x87;
    command[4] = 0x01;
    std::vector<Bytes> frames;
    uint8_t sequence = firstSequence;
    for (uint8_t chunk = 0; chunk < kChunks; ++chunk) {
        Bytes frame = buildAulaRequest(sequence, static_cast<uint8_t>(chunk + 1), kChunkPayload);
        // Chunk k copies command bytes 14k..14k+13 into frame bytes 5..18.
        std::copy_n(command.begin() + chunk * kChunkPayload, kChunkPayload, frame.begin() + 5);
        // The framed checksum covers bytes 1..18 and leaves out the report id.
        frame[19] = sum8(frame, 1, 19);
        frames.push_back(std::move(frame));
        // The sequence wraps mod 8. Starting at 6, the chunks get 6, 7, 0, 1 and the closing frame
        // gets 2.
        sequence = (sequence + 1) & 7;
    }
    Bytes closing = buildAulaRequest(sequence, kClosingIndex, kClosingLength);
    // Byte 12 of the closing frame is the complement of the whole command's byte sum. Byte 13 is
    // the checksum of bytes 1..12.
    closing[12] = static_cast<uint8_t>(~sum8(command, 0, command.size()));
    closing[13] = sum8(closing, 1, 13);
    frames.push_back(std::move(closing));
    return frames;
}

// The deadline is fixed here, so every transact and every ack window within this session is
// bounded by it.
AulaSession::AulaSession(HidDevice& dev) : device(dev), deadline(win32().GetTickCount64() + kAulaSessionMs) {}

bool AulaSession::readReport(Bytes& report, int32_t timeoutMs) {
    // A negative timeout counts as 0. The loop then never runs and false is returned without
    // setting readFailed.
    const uint64_t end = win32().GetTickCount64() + static_cast<uint64_t>(std::max(timeoutMs, 0));
    for (uint64_t now = win32().GetTickCount64(); now < end; now = win32().GetTickCount64()) {
        switch (device.tryReadInput(report, static_cast<int32_t>(end - now))) {
        case ReadResult::Failed: readFailed = true; return false;
        case ReadResult::TimedOut: return false;
        case ReadResult::Report: break;
        }
        // Reports that are not framed are skipped, and the read continues for whatever time
        // remains.
        if (!isFramed(report)) continue;
        const uint8_t type = report[4] & 0x7F;
        if (type == kAulaTypeStatus) {
            // A status frame with a bad checksum is dropped without being acknowledged.
            if (report[19] != sum8(report, 1, 19)) continue;
            device.writeOutput(buildAulaAck(report), kFrameWriteMs);
            // Status records of other classes are taken but leave level and state untouched.
            if ((report[3] & 0x7F) != kStatusRecordClass) return true;
            // Every class-1 record clears levelFresh. Only a live record with a level of 1..100
            // sets it again.
            levelFresh = false;
            if (report[5] == kRecordLive && validLevel(report[11])) {
                level = report[11];
                state = report[12];
                levelFresh = true;
            } else if (report[5] == kRecordStored && report[6] == kStoredBattery && validLevel(report[7]) &&
                       level < 0) {
                level = report[7];
                state = report[8];
            }
            return true;
        }
        if (type == kAulaTypeNotification) {
            device.writeOutput(buildAulaAck(report), kFrameWriteMs);
            // complete is set only when a notification follows a fresh live level. Each
            // notification then clears freshness.
            if (levelFresh) complete = true;
            levelFresh = false;
        }
        // Framed reports of any other type are returned without an ack.
        return true;
    }
    return false;
}

bool AulaSession::transact(const Bytes& frame) {
    while (win32().GetTickCount64() < deadline) {
        // The same frame is rewritten at the start of each ack window until it is acknowledged or
        // the deadline passes.
        if (!device.writeOutput(frame, kFrameWriteMs)) return false;
        // Each window lasts 150 ms but never reaches past the session deadline.
        const uint64_t windowEnd = std::min(win32().GetTickCount64() + kAckWindowMs, deadline);
        for (uint64_t now = win32().GetTickCount64(); now < windowEnd; now = win32().GetTickCount64()) {
            Bytes report;
            if (!readReport(report, static_cast<int32_t>(windowEnd - now))) {
                // A failed read ends the exchange, whereas a time-out only closes this window so
                // the frame is resent.
                if (readFailed) return false;
                break;
            }
            // Other reports, such as status frames, have already been handled inside readReport,
            // so listening simply goes on.
            if (isAulaAckOf(report, frame)) return true;
        }
    }
    return false;
}

// Charging is bit 4 (0x10) of the state byte.
bool aulaChargingState(uint32_t state) { return (state & kStateCharging) != 0; }
