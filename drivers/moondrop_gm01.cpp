// MOONDROP GM01 Pro (35D8:0133): commands 4B 80 <cmd> 00 on the consumer-page
// collections of interface 3. Command 27 gives the level through the
// receiver; command 31 says whether the receiver sees the headset off. On its
// USB cable the headset shows one collection there (no "&col" in its path)
// and is reported as charging without a level. The pair is always settled
// once such a collection exists, so no later driver reads it.
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <cwctype>

namespace {

constexpr uint16_t kMoondrop = 0x35D8;
constexpr uint16_t kGm01Pro = 0x0133;
constexpr int32_t kInterface = 3;
constexpr CollectionSelector kSelector{0x000C, kAnyField, kInterface};
constexpr CollectionSelector kInterfaceOnly{kAnyField, kAnyField, kInterface};
constexpr uint32_t kAnswerWindowMs = 400;
constexpr size_t kShortestAnswer = 5;
constexpr uint8_t kCommandLevel = 0x27;
constexpr uint8_t kCommandPower = 0x31;
constexpr int32_t kGraceSeconds = 1800;

// The first report that begins 4B 80 <command>; one shorter than five bytes
// ends the wait without an answer.
bool moondropTransact(HidDevice& device, uint8_t command, Bytes& answer) {
    const auto ends = [command](const Bytes& r) {
        return r.size() < kShortestAnswer || (r[0] == 0x4B && r[1] == 0x80 && r[2] == command);
    };
    return requestReply(device, Bytes{0x4B, 0x80, command, 0x00}, ends, answer, kAnswerWindowMs) &&
           answer.size() >= kShortestAnswer;
}

bool isLevelAnswer(const Bytes& a) { return a.size() > 9 && a[3] > 5 && a[8] != 0 && a[9] <= 100; }

bool saysHeadsetOff(const Bytes& a) { return a[3] != 0 && a[4] == 0; }

bool hasCollectionNumber(const std::wstring& path) {
    std::wstring lower(path);
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    return lower.find(L"&col") != std::wstring::npos;
}

}  // namespace

void ScanContext::scanMoondropGm01() {
    if (isClaimed(kMoondrop, kGm01Pro)) return;
    DeviceReading reading;
    reading.key = L"moondrop:" + formatHex4(kGm01Pro);
    reading.name = L"MOONDROP GM01 Pro";
    reading.kind = DeviceKind::Headset;
    reading.graceSeconds = kGraceSeconds;

    const auto collections = findCollections(interfaces, kMoondrop, kGm01Pro, kSelector);
    if (collections.empty()) return;
    bool headsetOff = false;
    for (const HidInterfaceInfo* info : collections) {
        if (info->caps.OutputReportByteLength <= 3 || info->caps.InputReportByteLength <= 9) continue;
        HidDevice device;
        if (!device.openReadWrite(*info)) continue;
        Bytes answer;
        if (moondropTransact(device, kCommandLevel, answer) && isLevelAnswer(answer)) {
            reading.connection = L"2.4 GHz receiver";
            reading.percent = answer[9];
            addReading(reading, kMoondrop, kGm01Pro);
            return;
        }
        if (moondropTransact(device, kCommandPower, answer) && saysHeadsetOff(answer)) headsetOff = true;
    }

    bool onCable = false;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kMoondrop, kGm01Pro, kInterfaceOnly))
        onCable |= !hasCollectionNumber(info->path);
    if (onCable) {
        reading.connection = L"USB cable";
        reading.charging = true;
        addReading(reading, kMoondrop, kGm01Pro);
    } else if (headsetOff) {
        reading.connection = L"2.4 GHz receiver";
        reading.connected = false;
        addReading(reading, kMoondrop, kGm01Pro);
    } else {
        claim(kMoondrop, kGm01Pro);
    }
}
