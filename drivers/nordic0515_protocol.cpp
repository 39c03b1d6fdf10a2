/*
 * Sends the status feature request to a Nordic receiver or cable collection, retries while no
 * reply is usable or the mouse reports offline, and turns the first accepted reply into a
 * Nordic0515Status. readNordic0515 runs nordic0515Exchange on each matching collection, and
 * nordic0515Reading builds the reading shell from the resulting status.
 */
#include "drivers/nordic0515_protocol.h"

namespace {

constexpr size_t kRequestLength = 32;
constexpr uint8_t kReportId = 0x05;
constexpr uint8_t kCommand = 0x15;
constexpr int kAttempts = 4;
constexpr uint32_t kReplyWaitMs[] = {15};
constexpr uint32_t kBetweenAttemptsMs = 90;

constexpr size_t kLevel = 9, kCharging = 10, kFull = 11, kOnline = 12;

bool usable(const Bytes& reply) {
    // A size above 12 makes bytes 9..12 readable, and a level over 100 means the reply is not a
    // status.
    return reply.size() > kOnline && reply[0] == kReportId && reply[1] == kCommand && reply[kLevel] <= 100;
}

}  // namespace

std::optional<Nordic0515Status> nordic0515Exchange(HidDevice& device, bool cable) {
    Bytes request(kRequestLength, 0);
    request[0] = kReportId;
    request[1] = kCommand;
    request[4] = 0x01;
    bool seenOffline = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) win32().Sleep(kBetweenAttemptsMs);
        Bytes reply;
        const auto judge = [](const Bytes& r) { return usable(r) ? PollVerdict::Take : PollVerdict::Skip; };
        const PollResult result = pollFeatureReply(device, request, kReportId, kReplyWaitMs, judge, reply);
        // Failed stops all attempts; any other result that is not Taken (nothing usable within the
        // wait) moves on to the next attempt.
        if (result == PollResult::Failed) break;
        if (result != PollResult::Taken) continue;
        if (cable || reply[kOnline] != 0)
            return Nordic0515Status{true, reply[kLevel], reply[kCharging] != 0, reply[kFull] != 0};
        // An offline reply does not end the loop, so a later attempt may still find the mouse
        // awake.
        seenOffline = true;
    }
    // After four tries with at least one offline answer, the result is a status with online false
    // rather than nothing, so readNordic0515 stops at this collection.
    if (seenOffline) return Nordic0515Status{};
    return std::nullopt;
}

std::optional<Nordic0515Status> readNordic0515(const std::vector<HidInterfaceInfo>& interfaces, uint16_t pid,
                                               bool cable) {
    for (const HidInterfaceInfo* info : findCollections(interfaces, kNordicVid, pid, kNordic0515Collection)) {
        HidDevice dev;
        if (!dev.openNoAccess(*info)) continue;
        if (auto status = nordic0515Exchange(dev, cable)) return status;
    }
    return std::nullopt;
}

DeviceReading nordic0515Reading(const wchar_t* keyPrefix, const wchar_t* name, uint16_t pid, bool cable,
                                const Nordic0515Status& status) {
    DeviceReading r;
    r.key = std::wstring(keyPrefix) + formatHex4(kNordicVid) + L":" + formatHex4(pid);
    r.name = name;
    r.kind = DeviceKind::Mouse;
    r.connection = cable ? L"USB cable" : L"2.4 GHz receiver";
    r.connected = status.online;
    return r;
}
