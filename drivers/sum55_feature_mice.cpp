// Mice that take the Sum55 frame as a feature report on a 0xFF02 collection
// and answer with an input report of id 0x09 on a sibling collection: the
// DAREU EM901X, the Endgame Gear XM2we, Areson-chip receivers sold as
// Redragon mice, and the Redragon Invader Pro and Fantech Helios Go XD5,
// whose answer may come on any readable collection, or only as feature
// report 8. Each firmware lays out its answer differently.
#include "devices/deadline.h"
#include "devices/device_properties.h"
#include "devices/scan_context.h"
#include "drivers/sum55_command.h"
#include "drivers/sum55_feature_mice.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kDareuVid = 0x260D;
constexpr uint16_t kDareuPids[] = {0x1090 /* cable */, 0x1074 /* dongle */};
constexpr uint16_t kEndgameVid = 0x3367;
constexpr uint16_t kXm2wePid = 0x1961;
constexpr uint16_t kAresonVid = 0x25A7;  // also Redragon and Fantech
constexpr uint16_t kAresonPids[] = {0xFA07, 0xFA08};
// A receiver gets a second try when its first read gives nothing usable.
constexpr uint32_t kAresonReadMs = 1800;
constexpr uint32_t kAresonRetryPauseMs = 200;
constexpr uint16_t kInvaderProPid = 0xFA7E;
constexpr uint16_t kRedragonFantechPids[] = {0xFA7B /* Helios Go XD5, cable */, 0xFA7C /* Helios Go XD5 */,
                                             kInvaderProPid};

// Command side: page 0xFF02, usage 2, 17-byte feature reports. Reply side: page 0xFF01, usage 0,
// 17-byte input reports. The Areson scan copies both and adds interface 1.
constexpr CollectionSelector kCommandSelector = {.usagePage = 0xFF02, .usage = 2, .featureLength = 17};
constexpr CollectionSelector kReplySelector = {.usagePage = 0xFF01, .usage = 0, .inputLength = 17};

template <size_t N>
bool listed(const uint16_t (&pids)[N], uint16_t pid) {
    return std::find(std::begin(pids), std::end(pids), pid) != std::end(pids);
}

// Header of a reply to a frame sent as a feature report: id 0x09, the echoed command and byte 2
// zero. At least 7 bytes are required so byte 6 can be read.
bool replyHead(const Bytes& r, uint8_t command) {
    return r.size() >= 7 && r[0] == kSum55FeatureReplyId && r[1] == command && r[2] == 0;
}

// Accepts a level of 1 to 100 and a charging byte of 0 or 1; anything else rejects this layout so
// the caller tries the next. Only chargingAt is bounds-checked, and each caller passes a smaller
// levelAt.
bool redragonReadLevel(const Bytes& r, size_t levelAt, size_t chargingAt, bool checksumOk, RedragonLevel& out) {
    if (chargingAt >= r.size() || r[levelAt] < 1 || r[levelAt] > 100 || r[chargingAt] > 1) return false;
    out = {r[levelAt], r[chargingAt] == 1, checksumOk};
    return true;
}

}  // namespace

// Tries three layouts in turn. First, id 0x04 with level at byte 5 and charging at 6; then id 0x04
// with level at 4 and charging at 5; then command 0x04 at byte 1 with level at 6 and charging at
// 7, which needs 8 bytes or more. checksumOk only marks the result and never rejects it. For
// example, 04 00 00 00 00 50 01 gives level 80, charging.
bool parseRedragonReport(const Bytes& r, RedragonLevel& out) {
    const bool checksumOk = sum55Valid(r);
    if (r.size() <= 6) return false;
    if (r[0] == 0x04 && (redragonReadLevel(r, 5, 6, checksumOk, out) || redragonReadLevel(r, 4, 5, checksumOk, out)))
        return true;
    return r.size() != 7 && r[1] == 0x04 && redragonReadLevel(r, 6, 7, checksumOk, out);
}

// Flushes first so a stale report is not taken as the answer, then waits up to 400 ms for a
// checked 17-byte reply. Its bytes 3 and 4 must be zero and byte 5 a length of 1 to 10; that many
// bytes from byte 6 on become the payload.
bool endgameTransact(HidDevice& command, HidDevice& reply, uint8_t commandByte, Bytes& payload) {
    reply.flush();
    if (!command.setFeature(sum55Frame(commandByte))) return false;
    return listenForInput(reply, Deadline::after(400), [&](const Bytes& r) {
        if (r.size() < kSum55FrameLength || !replyHead(r, commandByte) || r[3] || r[4] || !sum55Valid(r) ||
            r[5] < 1 || r[5] > 10)
            return false;
        payload.assign(r.begin() + 6, r.begin() + 6 + r[5]);
        return true;
    });
}

void ScanContext::scanDareuMouse() {
    for (uint16_t pid : kDareuPids) {
        if (isClaimed(kDareuVid, pid)) continue;
        const auto replies = findCollections(
            interfaces, kDareuVid, pid, {.usagePage = 0xFF01, .usage = 0, .interfaceNumber = 1, .inputLength = exactly(17)});
        const auto commands = findCollections(
            interfaces, kDareuVid, pid,
            {.usagePage = 0xFF02, .usage = 2, .interfaceNumber = 1, .featureLength = exactly(17)});
        // Exactly one reply and one command collection are needed; with none or several the pid is
        // skipped.
        if (replies.size() != 1 || commands.size() != 1) continue;
        HidDevice reply, command;
        // The command side is opened without access and used only to send the feature report; only
        // the reply side is read.
        if (!reply.openReadWrite(*replies[0]) || !command.openNoAccess(*commands[0])) continue;
        reply.flush();
        if (!command.setFeature(sum55Frame(kSum55Battery))) continue;
        int reads = 0;
        Bytes answer;
        // Listens for up to 1 s, stopping at the first 17-byte battery reply with a level of 100
        // or less, or after 32 reports without one.
        listenForInput(reply, Deadline::after(1000), [&](const Bytes& r) {
            ++reads;
            if (r.size() == kSum55FrameLength && replyHead(r, kSum55Battery) && r[6] <= 100) answer = r;
            return !answer.empty() || reads >= 32;
        });
        if (answer.empty()) continue;
        DeviceReading d;
        d.key = L"dareu:" + formatHex4(kDareuVid) + L":" + formatHex4(pid);
        d.name = L"DAREU EM901X";
        d.kind = DeviceKind::Mouse;
        d.connection = pid == 0x1090 ? L"USB cable" : L"2.4 GHz receiver";
        d.percent = answer[6];
        d.charging = answer[7] != 0;
        addReading(d, kDareuVid, pid);
        // One mouse: its dongle is not shown beside its cable by a later driver.
        for (uint16_t other : kDareuPids) claim(kDareuVid, other);
        return;
    }
}

void ScanContext::scanEndgameXm2we() {
    if (isClaimed(kEndgameVid, kXm2wePid)) return;
    const auto replies = findCollections(interfaces, kEndgameVid, kXm2wePid, kReplySelector);
    for (const HidInterfaceInfo* info : findCollections(interfaces, kEndgameVid, kXm2wePid, kCommandSelector)) {
        const std::wstring group = makeHidGroupKey(info->path);
        // The search runs from the end, so the last reply collection sharing the command's HID
        // group is taken.
        const auto partner = std::find_if(replies.rbegin(), replies.rend(),
                                          [&](const HidInterfaceInfo* r) { return makeHidGroupKey(r->path) == group; });
        if (partner == replies.rend()) continue;
        HidDevice command, reply;
        if (!command.openNoAccess(*info) || !reply.openReadWrite(**partner)) continue;
        Bytes battery, online;
        const bool batteryOk = endgameTransact(command, reply, kSum55Battery, battery);
        // The online query runs even when the battery query failed. Its payload byte 0 is reply
        // byte 6, which is 0 when the receiver has no mouse.
        const bool onlineOk = endgameTransact(command, reply, kSum55Online, online);
        if (!batteryOk || battery[0] > 100) continue;
        DeviceReading d;
        d.key = L"endgame:1961";
        d.name = L"Endgame Gear XM2we";
        d.kind = DeviceKind::Mouse;
        d.connection = L"2.4 GHz receiver";
        d.graceSeconds = 1800;
        // While charging the level is shown. Otherwise it is shown only when the online reply says
        // 1; else the mouse is marked asleep with no percent.
        if (battery.size() > 1 && battery[1] == 1) {
            d.charging = true;
            d.percent = battery[0];
        } else if (onlineOk && online[0] == 1) {
            d.percent = battery[0];
        } else {
            d.asleep = true;
        }
        addReading(d, kEndgameVid, kXm2wePid);
        return;
    }
}

void ScanContext::scanAresonMice() {
    for (uint32_t packed : unclaimedProducts(kAresonVid)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        if (!listed(kAresonPids, pid)) continue;
        CollectionSelector commandSelector = kCommandSelector, replySelector = kReplySelector;
        // Both command and reply collections are looked for on interface 1 only.
        commandSelector.interfaceNumber = replySelector.interfaceNumber = 1;
        const auto replies = findCollections(interfaces, kAresonVid, pid, replySelector);
        Bytes answer;
        for (const HidInterfaceInfo* commandInfo : findCollections(interfaces, kAresonVid, pid, commandSelector)) {
            // A receiver answers on its own interface: another receiver's reply
            // collections would only be waited on in vain.
            const std::wstring group = makeHidGroupKey(commandInfo->path);
            for (const HidInterfaceInfo* replyInfo : replies) {
                if (makeHidGroupKey(replyInfo->path) != group) continue;
                HidDevice command, reply;
                if (!command.openNoAccess(*commandInfo) || !reply.openReadWrite(*replyInfo)) continue;
                // At most two attempts, 200 ms apart; a failed feature write gives up on this pair
                // at once.
                for (int attempt = 0; attempt < 2 && answer.empty(); ++attempt) {
                    if (attempt > 0) win32().Sleep(kAresonRetryPauseMs);
                    reply.flush();
                    if (!command.setFeature(sum55Frame(kSum55Battery))) break;
                    listenForInput(reply, Deadline::after(kAresonReadMs), [&](const Bytes& r) {
                        // Only the first report of each attempt is judged. If it is not a checked
                        // battery reply with a level of 0 to 10, the attempt stays empty and the
                        // retry follows.
                        if (r.size() > 16 && sum55Valid(r) && replyHead(r, kSum55Battery) && r[6] <= 10) answer = r;
                        return true;  // one report per attempt
                    });
                }
                if (!answer.empty()) break;
            }
            if (!answer.empty()) break;
        }
        // Every listed pid is tried, so two receivers give two readings.
        if (answer.empty()) continue;
        DeviceReading d;
        d.key = L"areson:" + formatHex4(kAresonVid) + L":" + formatHex4(pid);
        d.name = L"Redragon wireless mouse";
        d.kind = DeviceKind::Mouse;
        d.connection = L"2.4 GHz receiver";
        // The level is in tenths: 7 becomes 70 %.
        d.percent = clampPercent(answer[6] * 10);
        d.charging = answer[7] != 0;
        d.graceSeconds = 1800;
        addReading(d, kAresonVid, pid);
    }
}

void ScanContext::scanRedragonFantechMice() {
    for (uint32_t packed : unclaimedProducts(kAresonVid)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        if (!listed(kRedragonFantechPids, pid)) continue;
        const auto collections = findCollections(interfaces, kAresonVid, pid, {});
        // The command goes to the first collection whose feature report holds 17 bytes or more.
        const auto commandInfo = std::find_if(collections.begin(), collections.end(), [](const HidInterfaceInfo* i) {
            return i->caps.FeatureReportByteLength >= 17;
        });
        if (commandInfo == collections.end()) continue;
        HidDevice command;
        // Read-write is tried first so the command collection can also be listened on; failing
        // that, a no-access handle still sends the feature report.
        const bool readable = command.openReadWrite(**commandInfo);
        if (!readable && !command.openNoAccess(**commandInfo)) continue;

        // A command device opened without access cannot be read.
        std::vector<std::unique_ptr<HidDevice>> others;
        std::vector<HidDevice*> readers;
        if (readable && (*commandInfo)->caps.InputReportByteLength >= 6) readers.push_back(&command);
        for (const HidInterfaceInfo* info : collections) {
            // Every other collection with input reports of 6 bytes or more is opened as a reader;
            // others owns these handles until the pid's iteration ends.
            if (info == *commandInfo || info->caps.InputReportByteLength < 6) continue;
            auto reader = std::make_unique<HidDevice>();
            if (!reader->openReadWrite(*info)) continue;
            readers.push_back(reader.get());
            others.push_back(std::move(reader));
        }

        command.flush();
        if (!command.setFeature(sum55Frame(kSum55Battery))) continue;
        RedragonLevel held;
        bool have = false;
        auto consider = [&](const Bytes& report) {
            RedragonLevel found;
            if (!parseRedragonReport(report, found)) return;
            // The first level found is kept. A later one replaces it only when it passes the
            // checksum and the held one does not.
            if (!have || (found.checksumOk && !held.checksumOk)) held = found, have = true;
        };
        listenForInput(
            readers, Deadline::after(500),
            [&](HidDevice&, const Bytes& report) {
                if (report.size() > 5) consider(report);
                // Only a checksum-valid level ends the wait early; an unchecked one keeps
                // listening for a better answer until 500 ms pass.
                return have && held.checksumOk;
            },
            40);
        // Feature report 8 is read last in every case. It can give the only level, or replace an
        // unchecked one.
        if (Bytes feature; command.getFeature(8, feature)) consider(feature);
        if (!have) continue;

        DeviceReading d;
        const bool invader = pid == kInvaderProPid;
        d.key = (invader ? L"redragon:" : L"fantech:") + formatHex4(pid);
        d.name = invader ? L"Redragon Invader Pro" : L"Fantech Helios Go XD5";
        // The Invader Pro reports tenths, so 8 becomes 80 %; the Helios Go XD5's level is used as
        // it stands.
        d.percent = invader ? clampPercent(held.level * 10) : held.level;
        d.kind = DeviceKind::Mouse;
        d.connection = pid == 0xFA7B ? L"USB cable" : L"2.4 GHz receiver";
        d.charging = held.charging;
        d.graceSeconds = 1800;
        addReading(d, kAresonVid, pid);
        return;
    }
}
