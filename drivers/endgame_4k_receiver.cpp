// The Endgame Gear 4 kHz receiver (3367:1970), which serves several mouse
// models. A 64-byte feature command with report id 0xA1 is answered "busy"
// until the receiver has the mouse's answer, so every command is read back
// up to three times at growing intervals. A mouse that does not answer is
// nudged with a wake-up pair before the battery is asked again. The model
// comes from the mouse only while it is awake, so its name is kept per
// receiver for the whole process and names the mouse while it sleeps.
#include "drivers/endgame_4k_receiver.h"

#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <iterator>
#include <map>
#include <string>

namespace {

constexpr uint16_t kEndgame = 0x3367;
constexpr uint16_t kReceiver4k = 0x1970;

constexpr uint8_t kReportA1 = 0xA1;
constexpr size_t kCommandLength = 64;
constexpr size_t kMinAnswerLength = 20;
// The receiver needs longer the longer it has been busy.
constexpr uint32_t kAnswerWaitsMs[] = {150, 250, 350};

constexpr int32_t kStatusFailed = -1;
constexpr int32_t kStatusDone = 1;
constexpr int32_t kStatusBusy = 3;
constexpr int32_t kStatusUnreachable = 8;
constexpr int32_t kStatusAsleep = 17;

constexpr uint8_t kCommandBattery = 0xB4;
constexpr uint8_t kCommandModel = 0x0E;
constexpr uint8_t kCommandWake = 0x0F;

constexpr size_t kDataOffset = 16;
constexpr uint8_t kModelTag[] = {0x67, 0x33};  // "g3"

constexpr CollectionSelector kCommandCollection{0xFF01, 0x0002, kAnyField, 0, 0, 64};

constexpr wchar_t kDefaultName[] = L"Endgame Gear 4k wireless mouse";

struct EndgameModel {
    uint16_t id;
    const wchar_t* name;
};

constexpr EndgameModel kEndgameModels[] = {
    {0x1968, L"Endgame Gear XM2w 4k"},     // XM2w 4k
    {0x1972, L"Endgame Gear OP1w 4k"},     // OP1w 4k
    {0x1982, L"Endgame Gear XM2w 4k v2"},  // XM2w 4k v2
    {0x1984, L"Endgame Gear OP1w 4k v2"},  // OP1w 4k v2
};

// Receiver path -> model name; touched only by the scanning thread.
std::map<std::wstring, const wchar_t*>& endgameModelCache() {
    static std::map<std::wstring, const wchar_t*> cache;
    return cache;
}

// The model name in an answer to the model command, or null.
const wchar_t* decodeModelName(const Bytes& answer) {
    if (answer.size() < kDataOffset + 4 || answer[kDataOffset] != kModelTag[0] ||
        answer[kDataOffset + 1] != kModelTag[1])
        return nullptr;
    const uint16_t id = static_cast<uint16_t>(answer[kDataOffset + 2] | answer[kDataOffset + 3] << 8);
    for (const auto& model : kEndgameModels)
        if (model.id == id) return model.name;
    return nullptr;
}

// Sends one command and reads its answer until the receiver is no longer
// busy: the answer's status, 3 when it stayed busy, -1 on any failure.
int32_t endgamePollFeatureA1(HidDevice& dev, uint8_t cmd, uint8_t arg, Bytes& answer) {
    Bytes request(kCommandLength, 0);
    request[0] = kReportA1;
    request[1] = cmd;
    request[2] = arg;
    const auto judge = [](const Bytes& a) {
        if (a.size() < kMinAnswerLength || a[0] != kReportA1) return PollVerdict::Fail;
        return a[1] == kStatusBusy ? PollVerdict::Skip : PollVerdict::Take;
    };
    switch (pollFeatureReply(dev, request, kReportA1, kAnswerWaitsMs, judge, answer)) {
    case PollResult::Taken: return answer[1];
    case PollResult::Exhausted: return kStatusBusy;
    case PollResult::Failed: break;
    }
    return kStatusFailed;
}

bool mouseUnreachable(int32_t status) { return status == kStatusUnreachable || status == kStatusAsleep; }

}  // namespace

void resetEndgameModelCache() { endgameModelCache().clear(); }

void ScanContext::scanEndgame4kReceiver() {
    if (isClaimed(kEndgame, kReceiver4k)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kEndgame, kReceiver4k, kCommandCollection)) {
        HidDevice dev;
        if (!dev.openNoAccess(*info)) continue;
        Bytes answer;
        int32_t status = endgamePollFeatureA1(dev, kCommandBattery, 0, answer);
        if (status != kStatusDone && !mouseUnreachable(status)) {
            Bytes ignored;
            endgamePollFeatureA1(dev, kCommandWake, 0x01, ignored);
            endgamePollFeatureA1(dev, kCommandWake, 0x0F, ignored);
            status = endgamePollFeatureA1(dev, kCommandBattery, 0, answer);
        }
        const bool levelValid = status == kStatusDone && answer[kDataOffset] <= 100;
        if (!levelValid && !mouseUnreachable(status)) continue;

        DeviceReading r;
        r.key = L"endgame:" + formatHex4(kReceiver4k);
        r.kind = DeviceKind::Mouse;
        r.connection = L"2.4 GHz receiver";
        r.asleep = !levelValid;
        if (levelValid) {
            r.percent = answer[kDataOffset];
            Bytes model;
            if (endgamePollFeatureA1(dev, kCommandModel, 0, model) == kStatusDone)
                if (const wchar_t* name = decodeModelName(model)) endgameModelCache()[info->path] = name;
        }
        const auto cached = endgameModelCache().find(info->path);
        r.name = cached != endgameModelCache().end() ? cached->second : kDefaultName;
        addReading(r, kEndgame, kReceiver4k);
        return;
    }
}
