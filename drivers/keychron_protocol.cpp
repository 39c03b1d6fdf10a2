/*
 * Builds and sends the two Keychron request kinds, each through requestReply with a
 * kKeychronReplyMs window and a matcher that picks the answer out of other input reports.
 */
#include "drivers/keychron_protocol.h"

#include "drivers/toolkit.h"

#include <algorithm>

namespace {

constexpr size_t kEchoReportLength = 33;
constexpr size_t kFrameLength = 64;
constexpr uint8_t kFrameSum = 0xA1;
constexpr uint8_t kFrameMarker = 0x81;

}  // namespace

Bytes keychronTransactFrame(uint8_t cmd, uint8_t arg) {
    Bytes report(1 + kFrameLength, 0);
    report[1] = cmd;
    report[3] = kFrameMarker;
    report[4] = arg;
    // For cmd 0x01 and arg 0x01, bytes 1 to 63 sum to 0x83, so the last byte is 0x1E and the 64
    // bytes sum to 0xA1.
    report[kFrameLength] = static_cast<uint8_t>(kFrameSum - sumBytes(report, 1, kFrameLength));
    return report;
}

bool keychronEchoCommand(HidDevice& device, std::span<const uint8_t> command, Bytes& reply) {
    Bytes request(kEchoReportLength, 0);
    // Byte 0 stays 0 as the report ID, and a command longer than 32 bytes is cut to fit.
    std::copy_n(command.begin(), std::min(command.size(), kEchoReportLength - 1), request.begin() + 1);
    const auto echoes = [&](const Bytes& report) {
        return report.size() > command.size() + 1 && std::equal(command.begin(), command.end(), report.begin());
    };
    return requestReply(device, request, echoes, reply, kKeychronReplyMs);
}

bool keychronTransact(HidDevice& device, uint8_t cmd, Bytes& reply, uint8_t arg) {
    const auto answers = [&](const Bytes& report) { return report.size() > 12 && report[0] == cmd && report[3] == arg; };
    return requestReply(device, keychronTransactFrame(cmd, arg), answers, reply, kKeychronReplyMs);
}
