/*
 * Builds Razer control requests and runs one command through the feature report. A request puts
 * the transaction id in byte 2, data size 2 and command class 7 in bytes 6 and 7, the command id
 * in byte 8 and the XOR check in byte 89. razerFeatureTransact writes it with setFeature, sleeps,
 * reads the reply back with getFeature, and acts on the status only after echoes has matched the
 * reply against the request. Transaction ids come from a compile-time table indexed by pid, and
 * models not in it fall back to the default id list.
 */
#include "drivers/razer_control_report.h"

#include <array>
#include <iterator>

namespace {

constexpr int kCycles = 8;
// With every read answering busy, an unlisted model sleeps 15 + 7 × 40 = 295 ms in all, and a
// listed one 8 × 5 = 40 ms.
constexpr DWORD kListedWaitMs = 5;
constexpr DWORD kFirstWaitMs = 15;
constexpr DWORD kLaterWaitMs = 40;

constexpr uint8_t kDataSize = 0x02;
constexpr uint8_t kCommandClass = 0x07;
constexpr size_t kCheckByte = 89;

enum Status : uint8_t { kBusy = 1, kDone = 2, kFailedStatus = 3, kTimedOutStatus = 4, kNotSupported = 5 };

struct ListedModel {
    uint16_t pid;
    uint8_t transactionId;
};

constexpr ListedModel kListedModels[] = {
    {0x0258, 0x1F}, {0x0292, 0x1F}, {0x0298, 0x1F}, {0x02B9, 0x1F}, {0x02CD, 0x1F}, {0x02D4, 0x1F},
    {0x02D7, 0x1F}, {0x025A, 0x3F}, {0x025C, 0x9F}, {0x0271, 0x9F}, {0x0290, 0x9F}, {0x0296, 0x9F},
    {0x02BA, 0x9F}, {0x02C9, 0x9F}, {0x02D2, 0x9F}, {0x02D5, 0x9F},
};

constexpr uint16_t kFirstListedPid = 0x0258;

// Indexed by pid - 0x0258 for pids 0x0258..0x02D7; 0 = not listed.
constexpr std::array<uint8_t, 128> razerTransactionIds = [] {
    std::array<uint8_t, 128> ids{};
    for (const ListedModel& m : kListedModels)
        ids[m.pid - kFirstListedPid] = m.transactionId;
    return ids;
}();

constexpr uint8_t kDefaultTransactionIds[] = {0x1F, 0x3F, 0xFF, 0x08, 0x9F};

// The report id, the status and the transaction id (bytes 0..2) stay out of the check. The same
// XOR both builds the request and verifies the reply.
uint8_t checkByte(const Bytes& report) {
    uint8_t x = 0;
    for (size_t i = 3; i < kCheckByte; ++i)
        x ^= report[i];
    return x;
}

bool echoes(const Bytes& reply, const Bytes& request) {
    // Requiring 91 bytes also keeps the 80-byte copy from byte 9 inside the reply.
    return reply.size() > 90 && reply[2] == request[2] && reply[3] == 0 && reply[4] == 0 && reply[5] == 0 &&
           reply[6] == kDataSize && reply[7] == kCommandClass && reply[8] == request[8] &&
           reply[kCheckByte] == checkByte(reply);
}

}  // namespace

Bytes buildRazerControlRequest(uint8_t transactionId, uint8_t commandId) {
    Bytes request(kRazerReportLength, 0);
    request[2] = transactionId;
    request[6] = kDataSize;
    request[7] = kCommandClass;
    request[8] = commandId;
    request[kCheckByte] = checkByte(request);
    return request;
}

uint8_t razerTransactionIdFor(uint16_t pid) {
    // The subtraction is unsigned, so a pid below 0x0258 wraps to a huge index, fails the bound
    // and yields 0.
    const unsigned at = static_cast<unsigned>(pid) - kFirstListedPid;
    return at < razerTransactionIds.size() ? razerTransactionIds[at] : 0;
}

std::span<const uint8_t> razerDefaultTransactionIds() {
    return kDefaultTransactionIds;
}

int32_t razerFeatureTransact(HidDevice& device, uint8_t transactionId, uint8_t commandId, Bytes& data) {
    const Bytes request = buildRazerControlRequest(transactionId, commandId);
    const bool listed = razerTransactionIdFor(device.info.pid) != 0;
    bool send = true;
    int32_t result = kRazerNoAnswer;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // When the device last said it is busy, send is false, so the request is not written
        // again. A failed write ends the command at once.
        if (send && !device.setFeature(request)) return kRazerNoAnswer;
        win32().Sleep(listed ? kListedWaitMs : cycle == 0 ? kFirstWaitMs : kLaterWaitMs);
        Bytes reply;
        send = true;
        // The result is reset on every cycle, so kRazerTimedOut is returned only when the last of
        // the eight reads said so.
        result = kRazerNoAnswer;
        if (!device.getFeature(0x00, reply) || !echoes(reply, request)) continue;
        switch (reply[1]) {
            case kBusy:
                send = false;  // still working on it: read again without asking again
                break;
            case kDone:
                data.assign(reply.begin() + 9, reply.begin() + 9 + kRazerDataLength);
                return kRazerDone;
            case kFailedStatus:
            case kNotSupported:
                return kRazerFailed;
            case kTimedOutStatus:
                result = kRazerTimedOut;
                break;
            default:
                break;
        }
    }
    return result;
}
