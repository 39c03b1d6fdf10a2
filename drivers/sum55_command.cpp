/*
 * Builds the Sum55 frame, checks a report's byte sum, and runs one output-report exchange through
 * requestReply, whose predicate picks the answering report out of any others.
 */
#include "drivers/sum55_command.h"

#include "drivers/toolkit.h"

#include <numeric>
#include <utility>

namespace {

constexpr uint32_t kSum55ReplyWindowMs = 500;
constexpr uint8_t kSum55Total = 0x55;

uint8_t sumOf(const Bytes& bytes, size_t count) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.begin() + count, 0u));
}

}  // namespace

Bytes sum55Frame(uint8_t command) {
    Bytes frame(kSum55FrameLength, 0);
    frame[0] = kSum55ReportId;
    frame[1] = command;
    // The check byte makes all 17 bytes total 0x55 modulo 256: with id 0x08 and command 0x04 the
    // rest sum to 0x0C, so byte 16 is 0x49.
    frame[16] = static_cast<uint8_t>(kSum55Total - sumOf(frame, 16));
    return frame;
}

bool sum55Valid(const Bytes& report) {
    return report.size() >= kSum55FrameLength && sumOf(report, kSum55FrameLength) == kSum55Total;
}

bool transactSum55Command(HidDevice& device, uint8_t command, Bytes& reply) {
    Bytes report;
    const bool got = requestReply(
        device, sum55Frame(command),
        [&](const Bytes& r) {
            // A short report is no answer of this protocol's, and none will follow.
            return r.size() < kSum55FrameLength || (r[0] == kSum55ReportId && r[1] == command && sum55Valid(r));
        },
        report, kSum55ReplyWindowMs);
    // The short-report branch of the predicate also ends the wait with got true, so the length is
    // checked again here.
    if (!got || report.size() < kSum55FrameLength) return false;
    reply = std::move(report);
    return true;
}
