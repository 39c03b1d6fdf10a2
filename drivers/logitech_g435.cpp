// Logitech G435 headset (046D:0ADF). The dongle speaks no HID++: it is put
// into a reporting mode, walked through a fixed sequence of packets, and the
// battery voltage is picked out of whatever it answers meanwhile.
#include "drivers/logitech_g435.h"

#include "devices/scan_context.h"
#include "drivers/papi_framing.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint16_t kVid = 0x046D;
constexpr uint16_t kPid = 0x0ADF;
// The vendor collection on page 0xFF00 whose 65-byte input and output reports carry a 64-byte
// packet behind report id 0.
constexpr CollectionSelector kSelector{
    .usagePage = 0xFF00, .usage = 0x0001, .inputLength = exactly(65), .outputLength = exactly(65)};
constexpr int32_t kWriteTimeoutMs = 500;
// Sixty bytes: what follows the command, the length byte and the two CRC bytes.
constexpr size_t kPayloadLength = kG435PacketLength - 4;

// The reporting mode's start packet, sent as it is.
const Bytes kStartPacket = {0x50, 0x41, 0x06, 0x01, 0x0D, 0x00, 0x25, 0x34, 0x12, 0x5A,
                            0x5A, 0x01, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00};

// Millivolts, descending, and the percent at each.
constexpr int32_t kCurveMv[] = {4200, 4150, 4100, 4050, 4000, 3950, 3900, 3850,
                                3800, 3750, 3700, 3650, 3600, 3550, 3500, 3400};
// Paired index by index with kCurveMv; both hold sixteen points.
constexpr int32_t kCurvePercent[] = {100, 95, 90, 85, 80, 75, 70, 62, 55, 45, 35, 25, 15, 10, 5, 0};

// Writes one packet, then reads until timeoutMs has passed, or, when mvOut is
// given, until a reply holds a voltage. False only when the write failed.
bool g435Transact(HidDevice& device, uint8_t command, const Bytes& payload, uint32_t timeoutMs,
                  int32_t* mvOut = nullptr) {
    // The leading 0x00 is the report id, making the report 65 bytes long to match the collection's
    // output length.
    Bytes report{0x00};
    const Bytes packet = buildG435Packet(command, payload);
    report.insert(report.end(), packet.begin(), packet.end());
    device.flush();
    if (!device.writeOutput(report, kWriteTimeoutMs)) return false;
    // Returning true stops the listening, so without mvOut the whole timeout is spent; each reply
    // overwrites *mvOut, and one without a voltage leaves -1.
    listenForInput(device, Deadline::after(timeoutMs), [&](const Bytes& reply) {
        if (mvOut == nullptr) return false;
        *mvOut = findG435Millivolts(reply);
        return *mvOut >= 0;
    });
    return true;
}

// Ends the reporting mode.
void g435SendRequest85(HidDevice& device) { g435Transact(device, 0x85, {0x02}, 50); }

}  // namespace

Bytes buildG435Packet(uint8_t command, const Bytes& payload) {
    Bytes packet(kG435PacketLength, 0);
    packet[0] = command;
    packet[1] = static_cast<uint8_t>(payload.size());
    std::copy_n(payload.begin(), std::min(payload.size(), kPayloadLength), packet.begin() + 4);
    // The CRC covers all 64 bytes while bytes 2 and 3 are still zero, and is then stored low byte
    // first.
    const uint16_t crc = crc16Xmodem(packet);
    packet[2] = static_cast<uint8_t>(crc & 0xFF);
    packet[3] = static_cast<uint8_t>(crc >> 8);
    return packet;
}

Bytes buildPaRequest(uint8_t& seq, uint8_t a, uint8_t b, const Bytes& payload) {
    Bytes body{b};
    body.insert(body.end(), payload.begin(), payload.end());
    Bytes request = buildPaFrame(a, seq, body);
    // Keeps seq within 1..127: 1 becomes 2, 126 becomes 127, 127 wraps to 1.
    seq = static_cast<uint8_t>(seq % 127 + 1);
    return request;
}

int32_t findG435Millivolts(const Bytes& reply) {
    // Every offset is tried, and the bound keeps bytes i..i+7 inside the reply; byte i+4 may hold
    // anything.
    for (size_t i = 0; i + 8 <= reply.size(); ++i) {
        if (reply[i] != 0x00 || reply[i + 1] != 0x07 || reply[i + 2] != 0x00 || reply[i + 3] != 0x06 ||
            reply[i + 5] != 0x00)
            continue;
        // Little-endian: the bytes 0x68 0x10 give 0x1068, which is 4200 mV.
        const int32_t mv = reply[i + 6] | reply[i + 7] << 8;
        // A match outside the plausible range is skipped and the scan goes on.
        if (mv >= 2500 && mv <= 4500) return mv;
    }
    return -1;
}

int32_t g435PercentFromMillivolts(int32_t mv) {
    if (mv > 4199) return 100;
    for (size_t k = 1; k < std::size(kCurveMv); ++k) {
        if (mv < kCurveMv[k]) continue;
        const int32_t spanMv = kCurveMv[k - 1] - kCurveMv[k];
        const int32_t spanPercent = kCurvePercent[k - 1] - kCurvePercent[k];
        // Adds half a span before dividing, which rounds to nearest. For 3875 mV the loop stops at
        // 3850 (62%), giving 62 + (8*25+25)/50 = 66.
        return kCurvePercent[k] + (spanPercent * (mv - kCurveMv[k]) + spanMv / 2) / spanMv;
    }
    // Below 3400 mV.
    return 0;
}

void ScanContext::scanLogitechG435() {
    if (isClaimed(kVid, kPid)) return;
    const auto found = findCollections(interfaces, kVid, kPid, kSelector);
    if (found.empty()) return;
    HidDevice device;
    // Only the first matching collection is opened.
    if (!device.openReadWrite(*found.front())) return;

    DeviceReading reading;
    reading.key = L"g435:" + formatHex4(kPid);
    reading.name = L"Logitech G435";
    reading.kind = DeviceKind::Headset;
    reading.connection = L"2.4 GHz receiver";

    uint8_t seq = 1;
    int32_t mv = -1;
    // The rest of the sequence runs only when this first write works. The PA requests then take
    // seq 1, 2, 3 and 4, in that order.
    if (g435Transact(device, 0x84, {0x01}, 50)) {
        g435Transact(device, 0x85, {0x01}, 50);
        g435Transact(device, 0x80, kStartPacket, 450);
        g435Transact(device, 0x80, buildPaRequest(seq, 0x0E, 0x01, {0xE0}), 120);
        g435Transact(device, 0x80, buildPaRequest(seq, 0x0E, 0x02, {0xE1, 0x01}), 120);
        g435Transact(device, 0x80, buildPaRequest(seq, 0x0E, 0x01, {0xE0}), 120);
        // Only this last request collects a voltage, listening for up to 250 ms.
        g435Transact(device, 0x80, buildPaRequest(seq, 0x06, 0x01, {0x00, 0x31}), 250, &mv);
        // Sent whether or not a voltage arrived, so the reporting mode is always ended.
        g435SendRequest85(device);
    }
    // No voltage is taken to mean the headset is not connected, and the reading is still added.
    if (mv < 0) {
        reading.connected = false;
    } else {
        reading.millivolts = mv;
        reading.percent = g435PercentFromMillivolts(mv);
    }
    addReading(reading, kVid, kPid);
}
