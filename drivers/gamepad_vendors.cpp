// Wireless game controllers that answer one vendor command on a vendor HID
// collection: GameSir Nova and Cyclone 2, Flydigi Vader 5 Pro, BEITONG KP20.
// Each request is one output report; the reply is an input report found
// among whatever else the controller streams during a listening window.
// Flydigi replies may carry an extra leading 0x04; BEITONG encodes its reply
// bytes with a nibble permutation.
#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/gamepad_vendors.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <optional>
#include <iterator>

namespace {

// Vendor IDs. Each scan matches its controller by one of these together with a product ID.
constexpr uint16_t kGameSirVid = 0x3537;
constexpr uint16_t kFlydigiVid = 0x37D7;
constexpr uint16_t kBeitongVid = 0x20BC;

// scanGameSirNova only queries unclaimed GameSir products whose PID is in this list. Each PID gets
// its own reading.
constexpr uint16_t kNovaPids[] = {
    0x1098,  // GameSir Nova, receiver
    0x100F,  // GameSir Nova, cable
    0x1040,  // GameSir Nova, receiver
};
// Only this Nova PID is labelled "USB cable". The other Nova PIDs are labelled "2.4 GHz receiver".
constexpr uint16_t kNovaCablePid = 0x100F;
constexpr uint16_t kCyclone2Pid = 0x100B;    // GameSir Cyclone 2
constexpr uint16_t kVader5ProPid = 0x2401;   // Flydigi Vader 5 Pro
constexpr uint16_t kKp20Pid = 0x5128;        // BEITONG KP20

constexpr CollectionSelector kNovaCollection = {.usagePage = 0xFF7A, .outputLength = 3};
constexpr CollectionSelector kCyclone2Collection = {
    .usagePage = 0xFFF0, .usage = 0x0040, .inputLength = 37, .outputLength = 3};
constexpr CollectionSelector kVaderCollection = {
    .usagePage = 0xFFA0, .usage = 0x0001, .inputLength = 12, .outputLength = 6};
constexpr CollectionSelector kKp20Collection = {.usagePage = 0x00FF, .usage = 0x0003, .inputLength = 5, .outputLength = 3};

// How long each request waits for a matching reply among the reports the controller streams. The
// Cyclone 2 gets the longest window, at 1500 ms.
constexpr uint32_t kNovaListenMs = 800;
constexpr uint32_t kCyclone2ListenMs = 1500;
constexpr uint32_t kFlydigiListenMs = 800;
constexpr uint32_t kBeitongListenMs = 800;

// A Nova level byte of 255 means charging with no percentage, so the reading gets percent -1. Any
// other value above 100 rejects the reply.
constexpr uint8_t kNovaCharging = 255;
constexpr uint8_t kFlydigiPrefix = 0x04;
constexpr uint8_t kFlydigiModeCommand = 0x07;
constexpr uint8_t kFlydigiStatusCommand = 0x01;
constexpr uint8_t kFlydigiStatusMarker = 0x82;
constexpr uint8_t kBeitongBatteryCommand = 0x15;

// beitongDecodeNibble looks up a reply byte's high nibble in this table and uses the index where
// it is found as the decoded high nibble.
constexpr uint8_t kBeitongNibbles[16] = {0x0, 0xA, 0x6, 0xF, 0x1, 0xC, 0x2, 0x9,
                                          0xE, 0x3, 0x7, 0xD, 0x4, 0xB, 0x5, 0x8};

// Fills the fields every controller reading shares. Callers then set percent and charging and pass
// the reading to addReading.
DeviceReading controllerReading(std::wstring key, const wchar_t* name, const wchar_t* connection) {
    DeviceReading reading;
    reading.key = std::move(key);
    reading.name = name;
    reading.connection = connection;
    reading.kind = DeviceKind::Controller;
    return reading;
}

// The first collection of vid:pid whose reply (the first report that
// matches) decode turns into a reading; a reply decode rejects moves on to
// the next collection.
template <typename Matches, typename Decode>
void readFirstAnswering(const std::vector<HidInterfaceInfo>& interfaces, uint16_t vid, uint16_t pid,
                        const CollectionSelector& selector, const Bytes& request, uint32_t listenMs, Matches matches,
                        Decode decode) {
    for (const HidInterfaceInfo* info : findCollections(interfaces, vid, pid, selector)) {
        HidDevice device;
        // A collection that cannot be opened read-write is skipped, and the next one is tried.
        if (!device.openReadWrite(*info)) continue;
        Bytes reply;
        // decode must add its reading and return true to end the search. If it returns false, or
        // no reply matches within listenMs, the next collection is tried.
        if (requestReply(device, request, matches, reply, listenMs) && decode(reply))
            return;
    }
}

// Flydigi's status bits, from the status reply.
struct FlydigiStatus {
    // True when the mode byte equals the receiver mode for the numbering in use.
    bool receiver;
    int32_t percent;
    bool charging;
};

// Needs at least 12 bytes with the marker at [5]. Byte 11 holds state in its high nibble and
// fifths of charge in its low nibble. Values above 0x2F, or a low nibble above 5, are rejected.
// High nibble 2 reads as 100%, otherwise the level is lo*20, and high nibble 1 means charging. For
// example, 0x13 gives 60% charging and 0x20 gives 100% not charging.
std::optional<FlydigiStatus> decodeFlydigiStatus(const Bytes& reply, bool mode7) {
    if (reply.size() < 12 || reply[5] != kFlydigiStatusMarker) return std::nullopt;
    const uint8_t d = reply[11], hi = d >> 4, lo = d & 0x0F;
    if (d > 0x2F || lo > 5) return std::nullopt;
    const uint8_t m = reply[6];
    // Mode numbering shifts with mode7: receiver is 1 and cable is 0 when mode7 is set, otherwise
    // receiver is 2 and cable is 1. Any other mode byte rejects the reply.
    const uint8_t receiverMode = mode7 ? 1 : 2, cableMode = mode7 ? 0 : 1;
    if (m != receiverMode && m != cableMode) return std::nullopt;
    return FlydigiStatus{m == receiverMode, hi == 2 ? 100 : lo * 20, hi == 1};
}

}  // namespace

uint8_t beitongDecodeNibble(uint8_t x) {
    const uint8_t high = x >> 4;
    // The table holds each nibble value once, so find always succeeds and the index is 0..15.
    const auto at = std::find(std::begin(kBeitongNibbles), std::end(kBeitongNibbles), high);
    // The low nibble only has bit 3 flipped. For example, a low nibble of 0x5 decodes to 0xD.
    return static_cast<uint8_t>(((at - std::begin(kBeitongNibbles)) << 4) | ((x & 0x0F) ^ 0x08));
}

bool flydigiReadReply(HidDevice& device, uint8_t command, Bytes& reply) {
    // Both the overall deadline and the per-read wait are kFlydigiListenMs. The first report the
    // lambda accepts ends the listen.
    return listenForInput(
        device, Deadline::after(kFlydigiListenMs),
        [&](const Bytes& received) {
            // Works on a copy, so a rejected report is left as received.
            Bytes report = received;
            // The leading 0x04 is dropped only when 5A A5 follows it. For example, 04 5A A5 01 …
            // becomes 5A A5 01 ….
            if (report.size() > 3 && report[0] == kFlydigiPrefix && report[1] == 0x5A && report[2] == 0xA5)
                report.erase(report.begin());
            // At least 5 bytes are required, so callers can read reply[3] and reply[4]. The third
            // byte must echo the command sent.
            if (report.size() < 5 || report[0] != 0x5A || report[1] != 0xA5 || report[2] != command) return false;
            reply = std::move(report);
            return true;
        },
        static_cast<int32_t>(kFlydigiListenMs));
}

void ScanContext::scanGameSirNova() {
    for (const uint32_t packed : unclaimedProducts(kGameSirVid)) {
        // The product ID sits in the upper 16 bits of the packed value.
        const auto pid = static_cast<uint16_t>(packed >> 16);
        if (std::find(std::begin(kNovaPids), std::end(kNovaPids), pid) == std::end(kNovaPids)) continue;
        readFirstAnswering(
            interfaces, kGameSirVid, pid, kNovaCollection, {0x00, 0x01, 0x01}, kNovaListenMs,
            [](const Bytes& r) { return r.size() >= 19 && r[0] == 0x01; },
            [&](const Bytes& r) {
                // The matcher guarantees at least 19 bytes, so index 18 exists.
                const uint8_t c = r[18];
                if (c > 100 && c != kNovaCharging) return false;
                // The key carries the PID, so a Nova on cable and one on a receiver give separate
                // readings.
                DeviceReading reading = controllerReading(L"gamesir:" + formatHex4(pid), L"GameSir Nova",
                                                          pid == kNovaCablePid ? L"USB cable" : L"2.4 GHz receiver");
                reading.charging = c == kNovaCharging;
                reading.percent = c == kNovaCharging ? -1 : c;
                addReading(reading, kGameSirVid, pid);
                return true;
            });
    }
}

void ScanContext::scanFlydigiVader() {
    // Unlike the other scans, every answering collection adds a reading rather than only the
    // first.
    if (isClaimed(kFlydigiVid, kVader5ProPid)) return;
    // Every answering collection reports: keys differ by path.
    for (const HidInterfaceInfo* info : findCollections(interfaces, kFlydigiVid, kVader5ProPid, kVaderCollection)) {
        HidDevice device;
        if (!device.openReadWrite(*info)) continue;
        Bytes reply;
        // Discards buffered reports before the mode query, so a stale reply is not taken as the
        // answer.
        device.flush();
        // mode7 is true only when the mode command is answered with 01 00 at bytes 3 and 4. A
        // failed mode query does not stop the status read; it only selects the other mode
        // numbering.
        const bool mode7 = device.writeOutput({0x00, 0x5A, 0xA5, 0x07, 0x00, 0x00}, kRequestWriteTimeoutMs) &&
                           flydigiReadReply(device, kFlydigiModeCommand, reply) && reply[3] == 0x01 &&
                           reply[4] == 0x00;
        // reply is reused here: the status read overwrites whatever the mode query left in it.
        if (!device.writeOutput({0x00, 0x5A, 0xA5, 0x01, 0x02, 0x00}, kRequestWriteTimeoutMs) ||
            !flydigiReadReply(device, kFlydigiStatusCommand, reply))
            continue;
        const auto status = decodeFlydigiStatus(reply, mode7);
        if (!status) continue;
        DeviceReading reading = controllerReading(L"flydigi:" + info->path, L"Flydigi Vader 5 Pro",
                                                  status->receiver ? L"2.4 GHz receiver" : L"USB cable");
        reading.percent = status->percent;
        reading.charging = status->charging;
        addReading(reading, kFlydigiVid, kVader5ProPid);
    }
}

void ScanContext::scanGameSirCyclone2() {
    if (isClaimed(kGameSirVid, kCyclone2Pid)) return;
    readFirstAnswering(
        interfaces, kGameSirVid, kCyclone2Pid, kCyclone2Collection, {0x0F, 0x03}, kCyclone2ListenMs,
        [](const Bytes& r) { return r.size() >= 37 && r[0] == 0x12 && r[36] <= 100; },
        [&](const Bytes& r) {
            DeviceReading reading = controllerReading(L"gamesir:" + formatHex4(kCyclone2Pid), L"GameSir Cyclone 2",
                                                      L"2.4 GHz receiver or USB");
            reading.percent = r[36];
            // Byte 35 equal to 1 means charging.
            reading.charging = r[35] == 1;
            addReading(reading, kGameSirVid, kCyclone2Pid);
            return true;
        });
}

void ScanContext::scanBeitongKp20() {
    if (isClaimed(kBeitongVid, kKp20Pid)) return;
    readFirstAnswering(
        interfaces, kBeitongVid, kKp20Pid, kKp20Collection, {0x02, 0xAD}, kBeitongListenMs,
        [](const Bytes& r) { return r.size() >= 5 && r[0] == 0x02 && beitongDecodeNibble(r[1]) == kBeitongBatteryCommand; },
        [&](const Bytes& r) {
            const uint8_t level = beitongDecodeNibble(r[2]);
            // A decoded level above 100 rejects the reply, and the next collection is tried.
            if (level > 100) return false;
            DeviceReading reading =
                controllerReading(L"beitong:" + formatHex4(kKp20Pid), L"BEITONG KP20", L"2.4 GHz receiver");
            reading.percent = level;
            // The charging flag at byte 4 is nibble-encoded as well.
            reading.charging = beitongDecodeNibble(r[4]) == 1;
            addReading(reading, kBeitongVid, kKp20Pid);
            return true;
        });
}
