// ASUS ROG devices (0B05): two headsets answer a CC 12 request; the Omni
// receiver lists the devices paired to it; mice and keyboards answer a
// three-byte command through their own dongle, cable or the Omni receiver.
// One device seen both through the Omni receiver and its own dongle gives one
// reading (by name). A sleeping device answers FF AA instead of its values;
// an Omni-receiver row is trusted asleep only once it has answered awake.
#include "devices/scan_context.h"
#include "drivers/rog_devices.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <cwctype>
#include <set>

namespace {

constexpr uint16_t kVid = 0x0B05;
constexpr uint16_t kOmniReceiverPid = 0x1ACE;
// The headsets' whole exchange (the set-report read, any fallback write and read, and the
// listening after them) must fit in this one window.
constexpr uint32_t kHeadsetWindowMs = 1200;
// Each mouse or keyboard command listens this long after its write.
constexpr uint32_t kCommandWindowMs = 500;
constexpr int32_t kWriteTimeoutMs = 500;
// judgeHeadsetReply reads up to byte 6 and the headset scan reads bytes 5 and 6, so 8 bytes keeps
// every read inside the reply.
constexpr size_t kHeadsetReplyMin = 8;
// fillRogReading reads bytes up to 11 (level bytes 5 to 11, charging at 9 or 10), so a reply needs
// 12 bytes once the report id byte is counted.
constexpr size_t kCommandReplyMin = 12;
constexpr uint8_t kCommandStatus = 0x12;
constexpr uint8_t kCommandPairedList = 0xA0;

// Exchange results.
constexpr int32_t kReplied = 0;
// judgeHeadsetReply uses -1 for a reply to read past, so these results must stay non-negative.
constexpr int32_t kAsleep = 1;
constexpr int32_t kNoAnswer = 2;

struct RogHeadsetRow {
    uint16_t pid;
    const wchar_t* name;
};
constexpr RogHeadsetRow RogHeadsetTable[] = {
    {0x1B84, L"ROG Pelta"},
    {0x1AFA, L"ROG Delta II"},
};
constexpr CollectionSelector kHeadsetSelector{0xFF00, 0x0001, 3, 8, 8, 0};

// One pid may have several rows. Each pass takes the first row that suits it, so the row order in
// the table decides which row is tried first.
struct RogModelRow {
    uint16_t pid;
    const wchar_t* name;
    bool mouse;              // false: keyboard
    bool omni;               // report id 1, the Omni receiver's protocol; else report id 0
    int32_t interfaceNumber; // -1: any
    const wchar_t* collection;  // text the lower-cased path must hold, or none
    int32_t levelByte;
    // The level byte is multiplied by this before the 1..100 check, e.g. a Chakram byte of 4 gives
    // 4 * 25 = 100 percent.
    int32_t scale;           // mice only
};
// Named flags so each table row reads as mouse or keyboard, Omni or own.
constexpr bool kMouse = true, kKeyboard = false, kOmni = true, kOwn = false;
// Table order matters: scanRogDevices walks it in order and claims a pid at its first reading, so
// a later row with the same pid is skipped. The Omni pass takes the first Omni row for a listed
// pid.
constexpr RogModelRow RogModelTable[] = {
    {0x1A85, L"ROG Azoth", kKeyboard, kOmni, 2, L"col02", 6, 1},
    {0x1A85, L"ROG Azoth", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1A83, L"ROG Azoth", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1B42, L"ROG Azoth Extreme", kKeyboard, kOmni, 2, L"col02", 6, 1},
    {0x1B3F, L"ROG Azoth Extreme", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1CF1, L"ROG Azoth Extreme SE", kKeyboard, kOmni, 2, L"col02", 6, 1},
    {0x1CEF, L"ROG Azoth Extreme SE", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1C25, L"ROG Azoth X", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1C24, L"ROG Azoth X", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x193E, L"ROG Falchion", kKeyboard, kOwn, 1, nullptr, 11, 1},
    {0x193C, L"ROG Falchion", kKeyboard, kOwn, 1, nullptr, 11, 1},
    {0x1B04, L"ROG Falchion RX", kKeyboard, kOwn, -1, nullptr, 11, 1},
    {0x1B06, L"ROG Falchion RX Low Profile", kKeyboard, kOmni, 2, L"col02", 11, 1},
    {0x1AB0, L"ROG Strix Scope II 96", kKeyboard, kOmni, 2, L"col02", 6, 1},
    {0x1AAE, L"ROG Strix Scope II 96", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1B7A, L"ROG Strix Scope II 96 RX", kKeyboard, kOmni, 2, L"col02", 6, 1},
    {0x1B78, L"ROG Strix Scope II 96 RX", kKeyboard, kOwn, 1, nullptr, 6, 1},
    {0x1A07, L"ROG Strix Scope RX TKL", kKeyboard, kOwn, -1, nullptr, 6, 1},
    {0x18E5, L"ROG Chakram", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x18E3, L"ROG Chakram", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1A1A, L"ROG Chakram X", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1A18, L"ROG Chakram X", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x18A0, L"ROG Gladius II Wireless", kMouse, kOwn, 2, nullptr, 5, 25},
    {0x197F, L"ROG Gladius III Wireless", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x197D, L"ROG Gladius III Wireless", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1A72, L"ROG Gladius III Aimpoint", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1A72, L"ROG Gladius III Aimpoint", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1A70, L"ROG Gladius III Aimpoint", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1B0C, L"ROG Gladius III Aimpoint EVA-02", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1B0A, L"ROG Gladius III Aimpoint EVA-02", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1A94, L"ROG Harpe Ace Aim Lab Edition", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1A94, L"ROG Harpe Ace Aim Lab Edition", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1A92, L"ROG Harpe Ace Aim Lab Edition", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1B68, L"ROG Harpe Ace Extreme", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1B69, L"ROG Harpe Ace Extreme", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1B67, L"ROG Harpe Ace Extreme", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1B65, L"ROG Harpe Ace Mini", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1B63, L"ROG Harpe Ace Mini", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1AD0, L"ROG Harpe II Ace", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1C69, L"ROG Harpe II Ace", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1960, L"ROG Keris Wireless", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x195E, L"ROG Keris Wireless", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1A59, L"ROG Keris Wireless EVA Edition", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1A57, L"ROG Keris Wireless EVA Edition", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1A68, L"ROG Keris Wireless Aimpoint", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1A6A, L"ROG Keris Wireless Aimpoint", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1A68, L"ROG Keris Wireless Aimpoint", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1A66, L"ROG Keris Wireless Aimpoint", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1B1A, L"ROG Keris II Ace", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1B18, L"ROG Keris II Ace", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1B16, L"ROG Keris II Ace", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1C0E, L"ROG Keris II Origin", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1C0C, L"ROG Keris II Origin", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1D4E, L"ROG Keris II Origin KJP", kMouse, kOmni, 2, L"col03", 5, 1},
    {0x1D4C, L"ROG Keris II Origin KJP", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1908, L"ROG Pugio II", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1906, L"ROG Pugio II", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1979, L"ROG Spatha X", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x1977, L"ROG Spatha X", kMouse, kOwn, 0, nullptr, 5, 1},
    {0x18B4, L"ROG Strix Carry", kMouse, kOwn, 1, nullptr, 7, 25},
    {0x1949, L"ROG Strix Impact II Wireless", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1947, L"ROG Strix Impact II Wireless", kMouse, kOwn, 0, nullptr, 5, 25},
    {0x1AD7, L"ROG Strix Impact III Wireless", kMouse, kOmni, 2, L"col03", 5, 1},
};
// Update the count whenever a row is added or removed.
static_assert(std::size(RogModelTable) == 63);

// Omni-receiver pids that have answered awake at least once in this process;
// scanning thread only.
std::set<uint16_t>& rogAwakePids() {
    // A function-local static, so it survives from one scan to the next until resetRogState clears
    // it.
    static std::set<uint16_t> pids;
    return pids;
}

bool isAsleepPattern(uint8_t a, uint8_t b) { return a == 0xFF && b == 0xAA; }

// Decides a headset reply: kReplied, kAsleep, or -1 for one to read past.
int32_t judgeHeadsetReply(const Bytes& r, uint8_t cmd) {
    // Headset replies start with the same 0xCC byte as the request; anything else is another
    // report.
    if (r[0] != 0xCC) return -1;
    // The asleep pattern is checked before the command echo, so a reply that shows FF AA counts as
    // asleep even if it also echoes the command.
    if (isAsleepPattern(r[1], r[2]) || (r[1] == 0x12 && isAsleepPattern(r[5], r[6]))) return kAsleep;
    if (r[1] == 0x12 && r[2] == cmd) return kReplied;
    return -1;
}

// The headsets' exchange: HidD_SetOutputReport first, a plain output write
// when the collection refuses it; 1200 ms in all.
int32_t rogTransact(HidDevice& device, uint8_t cmd, Bytes& reply) {
    // Drops queued input so an old reply is not taken as the answer to this request.
    device.flush();
    // One deadline is shared by the first read, the fallback path and the listening after it.
    const Deadline window = Deadline::after(kHeadsetWindowMs);
    const Bytes request{0xCC, 0x12, cmd};
    Bytes first;
    int32_t got = device.setOutputReportAndRead(request, first, static_cast<int32_t>(window.remainingMs()));
    // A negative count means the set-report path was refused or gave nothing; the plain output
    // write is then tried.
    if (got < 0) {
        // A failed write, or a window already spent on the first attempt, ends the exchange
        // unanswered.
        if (!device.writeOutput(request, kWriteTimeoutMs) || window.passed()) return kNoAnswer;
        got = device.readInput(first, static_cast<int32_t>(window.remainingMs()));
    }
    // Stays kNoAnswer unless decide accepts a reply.
    int32_t result = kNoAnswer;
    auto decide = [&](const Bytes& r) {
        if (r.size() < kHeadsetReplyMin) return true;  // a short read ends the exchange unanswered
        const int32_t verdict = judgeHeadsetReply(r, cmd);
        // Reports that are not headset replies are skipped, and listening goes on within the same
        // window.
        if (verdict < 0) return false;
        result = verdict;
        reply = r;
        return true;
    };
    // The first read is judged on its own; only if it is skipped does listening go on, until the
    // same deadline.
    if (got < 0 || decide(first)) return result;
    listenForInput(device, window, decide);
    return result;
}

// The mice's and keyboards' exchange; offsets count from the report id for
// report id 0 too, so a 0 byte goes back in front of those replies.
int32_t rogCommand(HidDevice& device, uint8_t reportId, uint8_t cmd, uint8_t sub, Bytes& reply) {
    device.flush();
    const uint8_t request[] = {reportId, cmd, sub};
    // Always exactly three bytes: report id, command, sub-command.
    if (!device.writeOutputBytes(request, std::size(request), kWriteTimeoutMs)) return kNoAnswer;
    int32_t result = kNoAnswer;
    listenForInput(device, Deadline::after(kCommandWindowMs), [&](const Bytes& read) {
        // A read of 10 bytes or less ends the listen, and result stays kNoAnswer.
        if (read.size() <= 10) return true;
        Bytes r = read;
        if (reportId == 0) r.insert(r.begin(), 0x00);
        // With report id 1 nothing is prepended, so an 11-byte read stays under the minimum and is
        // skipped. With report id 0 it grows to 12 and is judged.
        if (r.size() < kCommandReplyMin) return false;
        // Sleep is checked before the echo, so FF AA wins over any command match.
        if (isAsleepPattern(r[1], r[2])) {
            result = kAsleep;
        } else if (r[1] == cmd && r[2] == sub) {
            result = kReplied;
            reply = std::move(r);
        } else {
            return false;
        }
        return true;
    });
    return result;
}

bool pathContains(const HidInterfaceInfo& info, const wchar_t* text) {
    std::wstring lower = info.path;
    // Only the path is lower-cased, so the text searched for must already be lower-case, as the
    // table's col02 and col03 are.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    return lower.find(text) != std::wstring::npos;
}

// Level and charging of a mouse or keyboard reply; false when it gave no answer.
bool fillRogReading(HidDevice& device, const RogModelRow& row, DeviceReading& reading) {
    Bytes reply;
    // Omni rows speak with report id 1 and the rest with 0; the sub-command is 7 for mice and 1
    // for keyboards.
    const int32_t c = rogCommand(device, row.omni ? 1 : 0, kCommandStatus, row.mouse ? 7 : 1, reply);
    if (c == kNoAnswer) return false;
    // Cleared first so that only fields from this reply reach the caller.
    reading = {};
    // Rows that share a pid build the same key, so an Omni reading and a dongle reading of one
    // device match.
    reading.key = L"rog:" + formatHex4(row.pid) + (row.mouse ? L":ms" : L":kb");
    reading.name = row.name;
    reading.kind = row.mouse ? DeviceKind::Mouse : DeviceKind::Keyboard;
    reading.connection = row.omni ? L"ROG Omni Receiver" : L"2.4 GHz receiver / USB";
    if (c == kAsleep) {
        reading.asleep = true;
        return true;
    }
    // levelByte is at most 11 in the table and replies are at least 12 bytes, so this index stays
    // in range.
    const int32_t v = reply[row.levelByte];
    if (row.mouse) {
        const int32_t x = v * row.scale;
        // Out of range means asleep: with scale 25, a byte of 0 gives 0 and a byte of 5 gives 125,
        // and both mark the mouse asleep.
        if (x >= 1 && x <= 100)
            reading.percent = x;
        else
            reading.asleep = true;
        reading.charging = reply[10] != 0;
    } else {
        // A keyboard level above 100 leaves percent unset but does not mark the keyboard asleep.
        if (v <= 100) reading.percent = v;
        reading.charging = reply[9] == 1;
    }
    return true;
}

// Appends the reading unless one of the same name came first in this scan:
// a device seen through the Omni receiver and its own dongle is one device.
void addRogReadingOnce(ScanContext& ctx, std::vector<std::wstring>& names, const DeviceReading& reading) {
    // Only readings added through this helper are in names; the headset readings pushed directly
    // are not.
    if (std::find(names.begin(), names.end(), reading.name) != names.end()) return;
    names.push_back(reading.name);
    ctx.readings.push_back(reading);
}

// The receiver's interface 2 collections are told apart by path: col01 answers the paired list,
// and the table puts keyboards on col02 and mice on col03.
bool isOmniDeviceCollection(const HidInterfaceInfo& info, const wchar_t* text) {
    return info.vid == kVid && info.pid == kOmniReceiverPid && info.interfaceNumber == 2 &&
           info.caps.OutputReportByteLength > 11 && pathContains(info, text);
}

bool isModelCollection(const HidInterfaceInfo& info, const RogModelRow& row) {
    // -1 in the row accepts any interface number and a null collection skips the path check; only
    // usage pages from 0xFF00 up qualify.
    return info.vid == kVid && info.pid == row.pid && info.caps.OutputReportByteLength > 11 &&
           info.caps.UsagePage >= 0xFF00 && (row.interfaceNumber == -1 || info.interfaceNumber == row.interfaceNumber) &&
           (row.collection == nullptr || pathContains(info, row.collection));
}

// The pids the Omni receiver lists as paired, little-endian pairs at bytes
// 5-6, 9-10, ... up to the first 0.
std::vector<uint16_t> pairedPids(const Bytes& list) {
    std::vector<uint16_t> pids;
    // k walks 6, 10, 14 while k is below the size, so a pair cut off at the end is never read. For
    // example, 0x85 at byte 5 and 0x1A at byte 6 give pid 0x1A85.
    for (size_t k = 6; k < list.size(); k += 4) {
        const uint16_t p = static_cast<uint16_t>(list[k - 1] | list[k] << 8);
        if (p == 0) break;
        pids.push_back(p);
    }
    return pids;
}

}  // namespace

// Clears the set of awake pids so the next scan starts with no pid counted as awake.
void resetRogState() { rogAwakePids().clear(); }

void ScanContext::scanRogDevices() {
    std::vector<std::wstring> names;

    // Headsets come first; a pid already claimed, by this driver or another, is not opened.
    for (const RogHeadsetRow& row : RogHeadsetTable) {
        if (isClaimed(kVid, row.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kVid, row.pid, kHeadsetSelector)) {
            HidDevice device;
            Bytes reply;
            if (!device.openReadWrite(*info)) continue;
            // Command 7 asks for the level; command 8 asks for the charging state.
            const int32_t c = rogTransact(device, 7, reply);
            if (c == kNoAnswer) continue;
            DeviceReading reading;
            reading.key = L"rog:" + formatHex4(row.pid) + L":hs";
            reading.name = row.name;
            reading.kind = DeviceKind::Headset;
            reading.connection = L"2.4 GHz receiver";
            // A level above 100 is also treated as asleep, not as a percent.
            if (c == kAsleep || reply[6] > 100) {
                reading.asleep = true;
            } else {
                reading.percent = reply[6];
                Bytes charge;
                // Charging stays unset when the second exchange does not reply.
                if (rogTransact(device, 8, charge) == kReplied) reading.charging = charge[5] == 1;
            }
            readings.push_back(reading);
            claim(kVid, row.pid);
            // The first collection that answers gives the one reading for this headset.
            break;
        }
    }

    // The receiver is read only while its pid is unclaimed, so at most once per scan.
    if (!isClaimed(kVid, kOmniReceiverPid)) {
        auto receiver = std::find_if(interfaces.begin(), interfaces.end(),
                                     [](const HidInterfaceInfo& info) { return isOmniDeviceCollection(info, L"col01"); });
        HidDevice device;
        Bytes list;
        if (receiver != interfaces.end() && device.openReadWrite(*receiver) &&
            rogCommand(device, 1, kCommandPairedList, 0x00, list) == kReplied) {
            // The receiver is claimed as soon as its list replies, even if none of its paired
            // devices then reads.
            claim(kVid, kOmniReceiverPid);
            for (uint16_t p : pairedPids(list)) {
                const auto row = std::find_if(std::begin(RogModelTable), std::end(RogModelTable),
                                              [&](const RogModelRow& r) { return r.pid == p && r.omni; });
                // A paired pid with no Omni row in the table is passed over.
                if (row == std::end(RogModelTable)) continue;
                for (const HidInterfaceInfo& info : interfaces) {
                    if (!isOmniDeviceCollection(info, row->collection)) continue;
                    HidDevice paired;
                    DeviceReading reading;
                    if (!paired.openReadWrite(info) || !fillRogReading(paired, *row, reading)) continue;
                    // The paired pid is not claimed here, so the model pass below may open that
                    // device's own dongle too; addRogReadingOnce keeps that second reading out by
                    // name.
                    addRogReadingOnce(*this, names, reading);
                    break;
                }
            }
        }
    }

    // Model rows are tried in table order, after the headsets and the receiver list.
    for (const RogModelRow& row : RogModelTable) {
        if (isClaimed(kVid, row.pid)) continue;
        for (const HidInterfaceInfo& info : interfaces) {
            if (!isModelCollection(info, row)) continue;
            HidDevice device;
            DeviceReading reading;
            if (!device.openReadWrite(info) || !fillRogReading(device, row, reading)) continue;
            if (row.omni) {
                // A sleeping device behind the Omni receiver is only believed
                // once it has answered awake; until then its other rows try.
                if (!reading.asleep)
                    rogAwakePids().insert(row.pid);
                else if (!rogAwakePids().contains(row.pid))
                    continue;
            }
            addRogReadingOnce(*this, names, reading);
            // Claiming here makes any later row with the same pid skip.
            claim(kVid, row.pid);
            break;
        }
    }
}
