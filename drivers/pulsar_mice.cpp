// Pulsar mice (VID 0x3710) on their cable or receiver, through a 65-byte
// feature command 08 81 that carries a 16-bit byte sum. The receiver answers
// "asleep" (status 5) while its mouse is off and other statuses while it is
// still asking; the request is repeated until the reads run out, and only a
// receiver whose last word was "asleep" is reported without a level.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint16_t kPulsar = 0x3710;

struct PulsarModelRow {
    uint16_t pid;
    uint8_t wired;  // 1: the mouse on its USB cable
    const wchar_t* name;
};

constexpr PulsarModelRow PulsarModelTable[] = {
    {0x3402, 1, L"Pulsar X2 V3"},     // X2 V3, cable
    {0x3406, 1, L"Pulsar X2 V3 eS"},  // X2 V3 eS, cable
    {0x5402, 0, nullptr},             // receiver
    {0x5403, 0, nullptr},             // receiver
};

constexpr size_t kRequestLength = 65;
constexpr size_t kChecksumAt = 63;
constexpr uint8_t kCommand[] = {0x08, 0x81, 0x01};  // at bytes 2..4, echoed in the reply
constexpr size_t kStatus = 1, kLevel = 7;
constexpr uint8_t kStatusValid = 1, kStatusAsleep = 5;
constexpr int kSends = 3;
constexpr uint32_t kReadWaitsMs[] = {50, 50, 50, 50, 50, 50};

constexpr CollectionSelector kCommandCollection{kAnyField, kAnyField, kAnyField, 0, 0, 65};
constexpr wchar_t kDefaultName[] = L"Pulsar wireless mouse";

Bytes pulsarRequest() {
    Bytes request(kRequestLength, 0);
    std::copy(std::begin(kCommand), std::end(kCommand), request.begin() + 2);
    const uint32_t sum = sumBytes(request, 1, kChecksumAt);
    request[kChecksumAt] = static_cast<uint8_t>(sum);
    request[kChecksumAt + 1] = static_cast<uint8_t>(sum >> 8);
    return request;
}

struct PulsarAnswer {
    bool answered = false;  // a level, or a receiver that said its mouse sleeps
    int32_t level = -1;
};

PulsarAnswer askPulsar(HidDevice& dev) {
    const Bytes request = pulsarRequest();
    bool lastSkippedAsleep = false;
    const auto judge = [&](const Bytes& r) {
        if (r.size() < kRequestLength) return PollVerdict::Fail;
        if (!std::equal(std::begin(kCommand), std::end(kCommand), r.begin() + 2)) return PollVerdict::Skip;
        if (r[kStatus] == kStatusValid) return r[kLevel] <= 100 ? PollVerdict::Take : PollVerdict::Fail;
        lastSkippedAsleep = r[kStatus] == kStatusAsleep;
        return PollVerdict::Skip;
    };
    for (int send = 0; send < kSends; ++send) {
        Bytes reply;
        switch (pollFeatureReply(dev, request, 0, kReadWaitsMs, judge, reply)) {
        case PollResult::Taken: return {true, reply[kLevel]};
        case PollResult::Failed: return {};
        case PollResult::Exhausted: break;
        }
    }
    return {lastSkippedAsleep, -1};
}

std::wstring receiverName(const HidInterfaceInfo& info) {
    const std::wstring product = readHidProductString(info);
    if (product.empty() || product.find(L"Dongle") != std::wstring::npos ||
        product.find(L"Receiver") != std::wstring::npos)
        return kDefaultName;
    return product;
}

}  // namespace

void ScanContext::scanPulsarMice() {
    for (const PulsarModelRow& row : PulsarModelTable) {
        if (isClaimed(kPulsar, row.pid)) continue;
        auto candidates = findCollections(interfaces, kPulsar, row.pid, kCommandCollection);
        std::stable_sort(candidates.begin(), candidates.end(), [](const HidInterfaceInfo* a, const HidInterfaceInfo* b) {
            return a->interfaceNumber > b->interfaceNumber;
        });
        for (const HidInterfaceInfo* info : candidates) {
            HidDevice dev;
            if (!dev.openNoAccess(*info)) continue;
            const PulsarAnswer answer = askPulsar(dev);
            if (!answer.answered) continue;
            DeviceReading r;
            r.key = L"pulsar:" + formatHex4(row.pid);
            r.kind = DeviceKind::Mouse;
            if (row.wired) {
                r.name = row.name;
                r.connection = L"USB cable";
                r.charging = true;
            } else {
                r.name = receiverName(*info);
                r.connection = L"2.4 GHz receiver";
                r.connected = answer.level > 0;
            }
            if (answer.level > 0 || (answer.level == 0 && row.wired)) r.percent = answer.level;
            addReading(r, kPulsar, row.pid);
            break;
        }
    }
}
