// Two ATK devices with report protocols of their own.
// NK mouse receiver (373B:1216): a 64-byte output report 08 sum 72 02 00 01
// cmd 01, answered 08 72 status .. .. cmd .. value (0x07 level, 0x0F charging).
// V75X keyboard, cable (320F:5055) and dongle (320F:5088): 04 seq-lo seq-hi 1A,
// answered with the same sequence, the level in byte 8 and the charge state in
// byte 9. The dongle is asked at most every 600 s; both links share one key.
#include "drivers/atk_hid_devices.h"

#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <string>

namespace {

// --- NK mouse -------------------------------------------------------------------

constexpr uint16_t kAtkVid = 0x373B, kNkPid = 0x1216;
constexpr CollectionSelector kNkCollection{0xFF05, 0x0001, kAnyField, 8, 64};
constexpr size_t kNkRequestLength = 64;
constexpr uint8_t kNkReportId = 0x08, kNkMarker = 0x72, kNkFailed = 0xFF;
constexpr uint8_t kNkLevel = 0x07, kNkCharging = 0x0F;
constexpr uint32_t kNkReplyMs = 700;

// The value byte of the command's answer (0-255), or -1.
int16_t atkNkTransact(HidDevice& device, uint8_t command) {
    Bytes request(kNkRequestLength, 0);
    request[0] = kNkReportId;
    const uint8_t body[] = {kNkMarker, 0x02, 0x00, 0x01, command, 0x01};
    std::copy(std::begin(body), std::end(body), request.begin() + 2);
    request[1] = static_cast<uint8_t>(sumBytes(request, 2, kNkRequestLength));
    const auto answers = [command](const Bytes& r) {
        return r.size() >= 8 && r[0] == kNkReportId && r[1] == kNkMarker && r[5] == command;
    };
    Bytes reply;
    if (!requestReply(device, request, answers, reply, kNkReplyMs)) return -1;
    return reply[2] == kNkFailed ? int16_t{-1} : int16_t{reply[7]};
}

// --- V75X keyboard -------------------------------------------------------------------

constexpr uint16_t kV75xVid = 0x320F;
constexpr uint16_t kV75xDonglePid = 0x5088;
constexpr CollectionSelector kV75xCollection{0xFF1C, 0x0092};

struct V75xLink {
    uint16_t pid;
    const wchar_t* product;  // compared without case, trailing spaces dropped
    const wchar_t* connection;
    bool cable;
};

constexpr V75xLink kV75xLinks[] = {
    {0x5055, L"ATK V75X", L"USB cable", true},                        // cable
    {kV75xDonglePid, L"ATK V75X 2.4G Dongle", L"2.4 GHz receiver", false},  // 2.4 GHz dongle
};

constexpr size_t kV75xRequestLength = 32, kV75xReplyLength = 10;
constexpr uint8_t kV75xReportId = 0x04, kV75xBattery = 0x1A;
constexpr uint32_t kV75xListenMs = 1000;
constexpr int32_t kV75xReadMs = 100;
constexpr uint64_t kDongleQueryPeriodMs = 600000;

bool sameProduct(std::wstring product, const wchar_t* expected) {
    while (!product.empty() && product.back() == L' ') product.pop_back();
    const std::wstring wanted(expected);
    if (product.size() != wanted.size()) return false;
    for (size_t i = 0; i < product.size(); ++i)
        if (towlower(product[i]) != towlower(wanted[i])) return false;
    return true;
}

bool isV75xReply(const Bytes& r, uint16_t sequence) {
    return r.size() >= kV75xReplyLength && r[0] == kV75xReportId && r[1] == (sequence & 0xFF) &&
           r[2] == (sequence >> 8) && r[3] == kV75xBattery && r[5] == 0 && r[6] == 0;
}

// Level and charging from an answer; false when either is out of range.
bool decodeV75xReply(const Bytes& r, int32_t& level, bool& charging) {
    if (r[8] > 100 || r[9] > 2) return false;
    level = r[8];
    charging = r[9] != 0;
    return true;
}

bool queryV75x(const HidInterfaceInfo& info, uint16_t sequence, int32_t& level, bool& charging) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes request(kV75xRequestLength, 0);
    request[0] = kV75xReportId;
    request[1] = static_cast<uint8_t>(sequence & 0xFF);
    request[2] = static_cast<uint8_t>(sequence >> 8);
    request[3] = kV75xBattery;
    device.flush();
    if (!device.writeOutput(request, kRequestWriteTimeoutMs)) return false;
    // A keyboard that went away fails its read and ends the listen at once;
    // a read that only timed out goes on until the 1000 ms are up.
    Bytes answer;
    const bool answered = listenForInput(
        device, Deadline::after(kV75xListenMs),
        [&](const Bytes& reply) {
            if (!isV75xReply(reply, sequence)) return false;
            answer = reply;
            return true;
        },
        kV75xReadMs);
    return answered && decodeV75xReply(answer, level, charging);
}

uint16_t nextV75xSequence() {
    uint16_t& sequence = atkV75xSequence();
    if (++sequence == 0) sequence = 1;
    return sequence;
}

}  // namespace

AtkV75xCache& atkV75xCache() {
    static AtkV75xCache cache;
    return cache;
}

uint16_t& atkV75xSequence() {
    static uint16_t sequence = 0;
    return sequence;
}

void resetAtkV75xState() {
    atkV75xCache() = AtkV75xCache{};
    atkV75xSequence() = 0;
}

void ScanContext::scanAtkNkMouse() {
    if (isClaimed(kAtkVid, kNkPid)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kAtkVid, kNkPid, kNkCollection)) {
        HidDevice device;
        if (!device.openReadWrite(*info)) continue;
        const int16_t level = atkNkTransact(device, kNkLevel);
        if (level < 1 || level > 100) continue;
        DeviceReading r;
        r.key = L"atknk:" + formatHex4(kNkPid);
        r.name = L"ATK / VXE NK mouse";
        r.connection = L"2.4 GHz receiver";
        r.kind = DeviceKind::Mouse;
        r.percent = level;
        r.charging = atkNkTransact(device, kNkCharging) == 1;
        r.graceSeconds = 1800;
        r.vid = kAtkVid;
        addReading(r, kAtkVid, kNkPid);
        return;
    }
}

void ScanContext::scanAtkV75xKeyboard() {
    AtkV75xCache& cache = atkV75xCache();
    for (const V75xLink& link : kV75xLinks) {
        if (isClaimed(kV75xVid, link.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kV75xVid, link.pid, kV75xCollection)) {
            if (!sameProduct(readHidProductString(*info), link.product)) continue;
            DeviceReading r;
            r.key = L"atk_keyboard:" + formatHex4(kV75xDonglePid);
            r.name = L"ATK V75X";
            r.connection = link.connection;
            r.kind = DeviceKind::Keyboard;
            r.graceSeconds = 1800;
            r.vid = kV75xVid;
            const uint64_t now = win32().GetTickCount64();
            if (link.cable || cache.lastQueryTick == 0 || now - cache.lastQueryTick >= kDongleQueryPeriodMs) {
                // The period restarts whatever the outcome: a sleeping dongle is not asked every scan.
                cache.lastQueryTick = now;
                int32_t level = -1;
                bool charging = false;
                if (queryV75x(*info, nextV75xSequence(), level, charging)) {
                    cache.level = level;
                    cache.charging = charging;
                    r.percent = level;
                    r.charging = charging;
                }
            } else {
                r.percent = cache.level;
                r.charging = cache.charging;
            }
            r.asleep = r.percent < 0;
            addReading(r, kV75xVid, link.pid);
            // The cable's answer stands for the dongle of the same keyboard.
            if (link.cable) claim(kV75xVid, kV75xDonglePid);
            return;
        }
    }
}
