// Motospeed X6 (VID 0BDA) and Delux M800 Pro (VID 248A) mice.
// The Motospeed receivers answer one output report (B5 06) with a status
// report whose byte 20 holds level and charge; its cable says nothing and
// always reads as charging. The Delux answers a feature request carrying a
// sequence number that runs on for the whole process.
#include "devices/scan_context.h"
#include "drivers/more_mice.h"
#include "drivers/toolkit.h"

#include <optional>

namespace {

// --- Motospeed X6 -----------------------------------------------------------------

constexpr uint16_t kMotospeed = 0x0BDA;
constexpr uint16_t kMotospeedCable = 0xFFF1;
constexpr uint16_t kMotospeedPids[] = {0xFFE0, 0xFFF2, kMotospeedCable};
// Interface 4 is what tells the mouse apart from Realtek's other devices.
constexpr CollectionSelector kMotospeedSelector{kAnyField, kAnyField, 4, 0, 21, 0};
constexpr uint32_t kMotospeedReplyMs = 1500;

bool isMotospeedStatus(const Bytes& r) { return r.size() > 20 && r[0] == 0xB4; }

DeviceReading motospeedReading(uint16_t pid) {
    DeviceReading r;
    r.key = L"motospeed:" + formatHex4(pid);
    r.name = L"Motospeed X6";
    r.kind = DeviceKind::Mouse;
    r.connection = pid == kMotospeedCable ? L"USB cable" : L"2.4 GHz receiver";
    r.graceSeconds = 0;
    return r;
}

// --- Delux M800 Pro ---------------------------------------------------------------

constexpr uint16_t kDelux = 0x248A;
constexpr uint16_t kDeluxCable = 0x5B2E;
constexpr uint16_t kDeluxReceiver = 0x5B2F;
constexpr uint16_t kDeluxPids[] = {kDeluxCable, kDeluxReceiver};
constexpr CollectionSelector kDeluxSelector{0xFF00, 0x0001, kAnyField, 0, 0, 33};
constexpr uint8_t kDeluxReportId = 0x0C;
constexpr uint32_t kDeluxAnswerMs = 20;

// Every request carries the next number, across scans, as the vendor's tool does.
uint8_t deluxSequence = 0;

bool isDeluxReply(const Bytes& r) { return r.size() >= 20 && r[0] == kDeluxReportId && r[2] == 0x20; }

// Sends one numbered request and fetches the answer; nullopt when either fails
// or the answer is not a status reply.
std::optional<Bytes> deluxQuery(HidDevice& device) {
    Bytes request(device.info.caps.FeatureReportByteLength, 0);
    request[0] = kDeluxReportId;
    request[1] = 0x01;
    request[2] = 0x20;
    request[4] = ++deluxSequence;
    if (!device.setFeature(request)) return std::nullopt;
    win32().Sleep(kDeluxAnswerMs);
    Bytes reply;
    if (!device.getFeature(kDeluxReportId, reply) || !isDeluxReply(reply)) return std::nullopt;
    return reply;
}

DeviceReading deluxReading(uint16_t pid, const Bytes& reply) {
    const uint8_t linked = reply[6], level = reply[18], state = reply[19];
    DeviceReading r;
    r.key = L"delux:m800";
    r.name = L"Delux M800 Pro";
    r.kind = DeviceKind::Mouse;
    r.connection = pid == kDeluxCable ? L"USB cable" : L"2.4 GHz receiver";
    r.graceSeconds = 0;
    r.connected = level != 0 || linked != 0;
    r.charging = state == 1 || state == 2;
    if (state == 2) {
        r.percent = 100;
    } else if (level != 0) {
        r.percent = clampPercent(level);
    }
    return r;
}

}  // namespace

void resetDeluxSequence() { deluxSequence = 0; }

void ScanContext::scanMotospeedX6() {
    for (const uint16_t pid : kMotospeedPids) {
        if (isClaimed(kMotospeed, pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kMotospeed, pid, kMotospeedSelector)) {
            DeviceReading r = motospeedReading(pid);
            if (pid == kMotospeedCable) {
                r.charging = true;
                addReading(r, kMotospeed, pid);
                break;
            }
            HidDevice device;
            Bytes reply;
            if (!device.openReadWrite(*info) ||
                !requestReply(device, {0xB5, 0x06}, isMotospeedStatus, reply, kMotospeedReplyMs))
                continue;
            r.percent = clampPercent(reply[20] & 0x7F);
            r.charging = (reply[20] & 0x80) != 0;
            addReading(r, kMotospeed, pid);
            break;
        }
    }
}

void ScanContext::scanDeluxM800() {
    for (const uint16_t pid : kDeluxPids) {
        if (isClaimed(kDelux, pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, kDelux, pid, kDeluxSelector)) {
            HidDevice device;
            if (!device.openNoAccess(*info)) continue;
            std::optional<Bytes> reply = deluxQuery(device);
            if (!reply) continue;
            // A receiver that has not found its mouse yet often has by the second ask.
            if (pid == kDeluxReceiver && (*reply)[6] == 0) {
                if (std::optional<Bytes> again = deluxQuery(device)) reply = again;
            }
            if ((*reply)[18] > 100) continue;
            const DeviceReading r = deluxReading(pid, *reply);
            if (pid == kDeluxCable && r.connected) claim(kDelux, kDeluxReceiver);
            addReading(r, kDelux, pid);
            break;
        }
    }
}
