// MCHOSE mice under two vendor ids, whose receivers speak four unrelated
// protocols, told apart by pid:
//  - 0x12 status feature report with a bit-inverted payload (every 5253 pid,
//    five 3837 pids); an all-zero payload is a receiver whose mouse sleeps;
//  - the G3 V2's output report answered by AA 30 (cable and receiver pids of
//    one mouse give one reading);
//  - output report 0x4D with an XOR check byte (3837, five pids);
//  - the V9 Pro 2's 55 AA frame with an XOR check byte.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/ajazz_reply.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

constexpr uint16_t kMchose5253 = 0x5253;
constexpr uint16_t kMchose3837 = 0x3837;
// Replies from the 3837 status receivers may carry either this word or 0x3837 as their vendor
// word, so both are passed to readMchoseMouse as the two accepted values.
constexpr uint16_t kMchose3837Word = 0x41E4;  // the other vendor word 3837 receivers answer with

// Read with the 0x12 status protocol under vendor 3837; the 5253 pids are found from the
// enumerated interfaces instead.
constexpr uint16_t mchoseFixedPids[] = {0x100C, 0x100B, 0x100A, 0x1001, 0x1012};
constexpr uint16_t mchoseG3v2Pids[] = {
    0x418C,  // G3 V2 on its cable
    0x4245,  // G3 V2 receiver
};
constexpr uint16_t mchose4dPids[] = {0x1014, 0x1018, 0x1016, 0x102C, 0x102D};
constexpr uint16_t kV9Pro2 = 0x6011;  // V9 Pro 2

// Only the usage page, usage and feature length are fixed; readMchoseMouse sizes its request from
// the collection's feature report length.
constexpr CollectionSelector kStatusCollection = {.usagePage = 0xFF01, .usage = 0x0001, .featureLength = 65};
constexpr CollectionSelector kG3v2Collection = {
    .usagePage = 0xFF01, .usage = 0x0010, .inputLength = 65, .outputLength = 65};
constexpr CollectionSelector k4dCollectionA = {.usagePage = 0xFF01, .inputLength = 21, .outputLength = 64};
constexpr CollectionSelector k4dCollectionB = {.usagePage = 0xFF0B, .inputLength = 21, .outputLength = 64};
constexpr CollectionSelector kV9Collection = {
    .usagePage = 0xFF07, .usage = 0x0222, .inputLength = 64, .outputLength = 64};

constexpr wchar_t kMouseName[] = L"MCHOSE mouse";

// --- 0x12 status feature report --------------------------------------------------

constexpr uint8_t kStatusReport = 0x12;
constexpr uint8_t kStatusCommand = 0xF9;
constexpr int kStatusTries = 5;
constexpr DWORD kStatusAnswerMs = 120;
constexpr DWORD kStatusRetryMs = 100;

using StatusPayload = std::array<uint8_t, 11>;

// -1 useless, 0 the receiver answers for a silent mouse, 1 a level.
int gradeStatusReply(const Bytes& reply, uint16_t acceptA, uint16_t acceptB, StatusPayload& d) {
    // Needs 13 bytes: report id, command and the 11 payload bytes at indexes 2 to 12. Each payload
    // byte is stored inverted, so a raw 0xAC becomes 0x53.
    if (reply.size() < 13 || reply[0] != kStatusReport || reply[1] != kStatusCommand) return -1;
    bool allZero = true;
    for (size_t i = 0; i < d.size(); ++i) {
        d[i] = static_cast<uint8_t>(~reply[i + 2]);
        allZero = allZero && d[i] == 0;
    }
    // Tested before the vendor word, so a raw payload of all 0xFF grades 0 whatever the accepted
    // words are.
    if (allZero) return 0;
    // Low byte first: for a 5253 receiver d[0] is 0x53 and d[1] is 0x52. d[9] holds the level and
    // must be at most 100.
    const uint16_t vendor = static_cast<uint16_t>(d[0] | d[1] << 8);
    if (vendor != acceptA && vendor != acceptB) return -1;
    return d[9] <= 100 ? 1 : -1;
}

// --- G3 V2 -------------------------------------------------------------------------

const Bytes kG3v2Request = {0x00, 0x55, 0x30, 0xA5, 0x0B, 0x2E, 0x01, 0x01, 0x01, 0x00, 0x00};
constexpr uint32_t kReplyWindowMs = 1000;

// --- 0x4D protocol ------------------------------------------------------------------

constexpr int k4dTries = 3;
constexpr DWORD k4dRetryMs = 150;

// A default-built value is Skip, so every `return {}` in the decoders means an unusable report; an
// Asleep state keeps level at -1.
struct MouseState {
    enum Kind { Skip, Asleep, Level } kind = Skip;
    int32_t level = -1;
    bool charging = false;
};

// At least 9 bytes so the check byte at index 8 fits even if the collection reports a shorter
// output length; xorBytes computes it over the span that starts at byte 2.
Bytes request4d(size_t outputLength) {
    Bytes r(std::max<size_t>(outputLength, 9), 0);
    r[0] = 0x4D, r[1] = 0x01, r[2] = 0x01, r[4] = 0x00, r[5] = 0x09;
    r[8] = xorBytes(r, 2, 8);
    return r;
}

MouseState decode4dReply(const Bytes& r) {
    if (r.size() < 10 || r[0] != 0x4D || r[4] != 0x00 || r[5] != 0x09) return {};
    const size_t n = r[3];
    // n is the payload length in byte 3 and the check byte sits at n + 8; this keeps that index
    // inside the report.
    if (n + 8 >= r.size()) return {};
    // A payload of 13 bytes or fewer means a sleeping mouse and is accepted before the check byte
    // is tested.
    if (n <= 13) return {MouseState::Asleep};
    // Bytes 8 and 9 must be 0x37 0x38, the vendor id 3837 low byte first. With n at least 14, the
    // report has at least 23 bytes, so bytes 18 to 20 exist.
    if (r[n + 8] != xorBytes(r, 2, n + 8) || r[8] != 0x37 || r[9] != 0x38) return {};
    if (r[18] == 0) return {MouseState::Asleep};
    if (r[20] > 100) return {};
    return {MouseState::Level, r[20], r[19] == 1};
}

// --- V9 Pro 2 ------------------------------------------------------------------------

const Bytes kV9Request = {0x55, 0xAA, 0x01, 0x00, 0x01, 0x00, 0x01, 0x0B, 0x00};

MouseState decodeV9Reply(const Bytes& r) {
    if (r.size() <= 8 || r[0] != 0x55 || r[1] != 0xAA || r[2] != 0x01 || r[5] != 0x00) return {};
    // Accepts the echo of the request's 01 0B pair or a 04 22 pair.
    if (!((r[6] == 0x01 && r[7] == 0x0B) || (r[6] == 0x04 && r[7] == 0x22))) return {};
    const size_t n = r[4];
    if (n <= 2 || n + 7 >= r.size()) return {};
    // Byte 3 chooses the check: 0x01 needs the XOR from byte 3 up to the check byte at n + 7, any
    // other value needs that byte to be zero.
    const uint8_t check = r[3] == 0x01 ? xorBytes(r, 3, n + 7) : 0;
    if (r[n + 7] != check) return {};
    if (r[8] == 0) return {MouseState::Asleep};
    // Level in the low seven bits, charging in the top bit; n of at least 3 makes the report at
    // least 11 bytes, so byte 9 exists.
    const int32_t level = r[9] & 0x7F;
    if (level > 100) return {};
    return {MouseState::Level, level, (r[9] & 0x80) != 0};
}

DeviceReading mouseReading(const HidInterfaceInfo& info, std::wstring key, const wchar_t* fallback,
                           const wchar_t* connection, int32_t grace) {
    DeviceReading r;
    r.key = std::move(key);
    // The product string read from the device wins; the fallback name is used when
    // cleanDisplayName returns it.
    r.name = cleanDisplayName(readHidProductString(info), fallback);
    r.kind = DeviceKind::Mouse;
    r.connection = connection;
    r.graceSeconds = grace;
    return r;
}

// An asleep state sets only the asleep flag and leaves percent and charging unset.
void apply(DeviceReading& r, const MouseState& state, bool clamp) {
    if (state.kind == MouseState::Asleep) {
        r.asleep = true;
        return;
    }
    r.percent = clamp ? clampPercent(state.level) : state.level;
    r.charging = state.charging;
}

}  // namespace

void ScanContext::scanMchoseMice() {
    // A set so each 5253 pid is read once, in ascending order, however many interfaces it has.
    std::set<uint16_t> pids;
    for (const auto& info : interfaces)
        if (info.vid == kMchose5253 && !isClaimed(info.vid, info.pid)) pids.insert(info.pid);
    // 5253 receivers must answer with their own vendor word; both accepted values are the same.
    for (uint16_t pid : pids) readMchoseMouse(kMchose5253, pid, kMchose5253, kMchose5253);
    for (uint16_t pid : mchoseFixedPids)
        if (!isClaimed(kMchose3837, pid)) readMchoseMouse(kMchose3837, pid, kMchose3837Word, kMchose3837);
}

void ScanContext::readMchoseMouse(uint16_t vid, uint16_t pid, uint16_t acceptA, uint16_t acceptB) {
    for (const HidInterfaceInfo* info : findCollections(interfaces, vid, pid, kStatusCollection)) {
        HidDevice device;
        if (!device.openNoAccess(*info)) continue;
        // Bytes after the report id and command stay 0xFF.
        Bytes request(info->caps.FeatureReportByteLength, 0xFF);
        request[0] = kStatusReport;
        request[1] = kStatusCommand;
        int best = -1;
        // gradeStatusReply overwrites d even on replies it rejects, so the level payload is copied
        // out as soon as one grades 1.
        StatusPayload d{}, levelPayload{};
        // Up to five tries; a sleeping answer (grade 0) keeps trying in case the mouse wakes, and
        // only a level ends the loop early.
        for (int attempt = 1; attempt <= kStatusTries; ++attempt) {
            if (!device.setFeature(request)) break;
            win32().Sleep(kStatusAnswerMs);
            Bytes reply;
            if (device.getFeature(kStatusReport, reply)) {
                const int grade = gradeStatusReply(reply, acceptA, acceptB, d);
                if (grade == 1) levelPayload = d;
                best = std::max(best, grade);
            }
            if (best == 1) break;
            if (attempt < kStatusTries) win32().Sleep(kStatusRetryMs);
        }
        // No usable reply on this collection: the next collection of the same pid is tried.
        if (best < 0) continue;

        // Keyed by pid alone, with no grace period.
        DeviceReading r = mouseReading(*info, L"mchose:" + formatHex4(pid), kMouseName, L"2.4 GHz receiver", 0);
        if (best == 1) {
            r.percent = clampPercent(levelPayload[9]);
            r.charging = levelPayload[10] != 0;
            // A mouse off its receiver that charges is on its cable.
            if (levelPayload[8] == 0 && r.charging) r.connection = L"USB cable";
        } else {
            r.asleep = true;
        }
        addReading(r, vid, pid);
        return;
    }
}

// Both pids share the key mchose:g3v2; once one pid gives a reading, the other is only claimed, so
// a single mouse yields one reading.
void ScanContext::scanMchoseG3v2() {
    bool reported = false;
    for (uint16_t pid : mchoseG3v2Pids) {
        if (isClaimed(kMchose3837, pid)) continue;
        const auto collections = findCollections(interfaces, kMchose3837, pid, kG3v2Collection);
        if (collections.empty()) continue;
        // The cable and receiver pids are one mouse.
        if (reported) {
            claim(kMchose3837, pid);
            continue;
        }
        for (const HidInterfaceInfo* info : collections) {
            HidDevice device;
            if (!device.openReadWrite(*info)) continue;
            device.flush();
            Bytes reply;
            if (!device.writeOutput(kG3v2Request, kRequestWriteTimeoutMs)) continue;
            if (!ajazzWaitReply(device, reply, kReplyWindowMs)) continue;
            // ajazzWaitReply guarantees at least 10 bytes, so bytes 8 and 9 exist; a level of 0 or
            // above 100 is skipped.
            if (reply[8] == 0 || reply[8] > 100) continue;
            DeviceReading r = mouseReading(*info, L"mchose:g3v2", L"MCHOSE G3 V2",
                                           pid == mchoseG3v2Pids[0] ? L"USB cable" : L"2.4 GHz receiver", 1800);
            r.percent = reply[8];
            r.charging = reply[9] == 0x01;
            addReading(r, kMchose3837, pid);
            reported = true;
            break;
        }
    }
}

void ScanContext::scanMchose4dMice() {
    // No claim test: no earlier driver reads these pids.
    for (uint16_t pid : mchose4dPids) {
        for (const auto& info : interfaces) {
            if (info.vid != kMchose3837 || info.pid != pid) continue;
            // Either vendor usage page is accepted as long as the input and output lengths match.
            if (!matchesCollection(info, k4dCollectionA) && !matchesCollection(info, k4dCollectionB)) continue;
            HidDevice device;
            if (!device.openReadWrite(info)) continue;
            const Bytes request = request4d(info.caps.OutputReportByteLength);
            // Flushed once only: a late answer to one try still counts in the next.
            device.flush();
            MouseState state;
            // At most three tries, each listening up to kReplyWindowMs; the loop stops on the
            // first state that is not Skip, including Asleep.
            for (int attempt = 1; attempt <= k4dTries && state.kind == MouseState::Skip; ++attempt) {
                if (device.writeOutput(request, kRequestWriteTimeoutMs))
                    listenForInput(device, Deadline::after(kReplyWindowMs), [&](const Bytes& r) {
                        state = decode4dReply(r);
                        return state.kind != MouseState::Skip;
                    });
                if (state.kind == MouseState::Skip && attempt < k4dTries) win32().Sleep(k4dRetryMs);
            }
            if (state.kind == MouseState::Skip) continue;
            DeviceReading r = mouseReading(info, L"mchose:" + formatHex4(kMchose3837) + L":" + formatHex4(pid),
                                           kMouseName, L"2.4 GHz receiver", 1800);
            apply(r, state, true);
            addReading(r, kMchose3837, pid);
            // One reading per pid: the other collections of that pid are left alone.
            break;
        }
    }
}

void ScanContext::scanMchoseV9Pro2() {
    if (isClaimed(kMchose3837, kV9Pro2)) return;
    for (const HidInterfaceInfo* info : findCollections(interfaces, kMchose3837, kV9Pro2, kV9Collection)) {
        HidDevice device;
        if (!device.openReadWrite(*info)) continue;
        Bytes reply;
        // The reply is decoded here to pick the answer and again below to fill the reading.
        const auto isReply = [](const Bytes& r) { return decodeV9Reply(r).kind != MouseState::Skip; };
        if (!requestReply(device, kV9Request, isReply, reply, kReplyWindowMs)) continue;
        DeviceReading r = mouseReading(*info, L"mchose:v9pro2", L"MCHOSE V9 Pro 2", L"2.4 GHz receiver", 1800);
        // Overrides the Mouse kind set by mouseReading.
        r.kind = DeviceKind::Headset;
        // No clamp needed: decodeV9Reply already keeps the level between 0 and 100.
        apply(r, decodeV9Reply(reply), false);
        addReading(r, kMchose3837, kV9Pro2);
        return;
    }
}
