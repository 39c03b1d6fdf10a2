// Corsair products, by product id: older wireless headsets answer a two-byte
// status request; the Sabre V2 Pro Ultralight speaks the Sum55 frame; every
// other product is a receiver or device that answers property requests per
// device slot (9..11 behind a receiver, 8 the product itself). The property
// request comes in two layouts and a collection answers only one; the first
// read of a collection finds out which.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/sum55_command.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint16_t kCorsairVid = 0x1B1C;

// These products are read with the two-byte status request C9 64 on a collection of vendor page
// 0xFFC5 or 0xFF00.
constexpr uint16_t kLegacyHeadsetPids[] = {
    0x1B1C, 0x1B27, 0x0A14, 0x0A16, 0x0A17, 0x0A1D, 0x0A1A, 0x1B2A, 0x1B23,
    0x1B29, 0x0A55, 0x0A51, 0x0A52, 0x0A38, 0x0A4F, 0x0A2B, 0x0A75, 0x0A56,
};
constexpr uint16_t kSabrePid = 0x2B2A;  // Sabre V2 Pro Ultralight
// Property-protocol products whose collection sits off page 0xFF42.
constexpr uint16_t kPropertyOtherPagePids[] = {0x2A08, 0x2A02, 0x0A97, 0x0A64, 0x0A62, 0x0A3E, 0x0A3D, 0x2B00};

// Slot 8 comes last so the scan can skip it once a receiver slot has answered.
constexpr uint8_t kSlots[] = {9, 10, 11, 8};  // receiver slots, then the product itself
constexpr uint8_t kOwnSlot = 8;

// For example, 995 tenths is reported as 100 percent after rounding.
constexpr uint8_t kPropertyLevel = 15;     // tenths of a percent, 0..1000
constexpr uint8_t kPropertyCharging = 16;  // 1 or 3: charging
constexpr uint8_t kPropertyPid = 18;       // the device's product id
constexpr uint16_t kDarkCoreRgbProSe = 0x1B7E;

constexpr uint32_t kLegacyWindowMs = 1000;
constexpr uint32_t kPropertyWindowMs = 300;

template <size_t N>
bool listed(const uint16_t (&pids)[N], uint16_t pid) {
    return std::find(std::begin(pids), std::end(pids), pid) != std::end(pids);
}

// --- Property protocol ----------------------------------------------------------

enum Layout : int32_t { kLayoutNone = 0, kLayoutA = 1, kLayoutB = 2 };

// One opened collection, together with the request layout it has been found to answer. The layout
// starts as none, and readProperty records it after the first success.
struct CorsairLink {
    HidDevice device;
    // True for a 64-byte output report, in which case layout A's request drops its leading zero
    // byte.
    bool output64 = false;
    int32_t layout = kLayoutNone;

    bool queryLayout(int32_t which, uint8_t slot, uint8_t property, uint32_t& value);
    bool readProperty(uint8_t slot, uint8_t property, uint32_t& value);
};

// Layout A's reply is read from offset 1 and layout B's from offset 0. At that offset the reply
// must carry the marker (0 for slot 8, 1 for receiver slots) followed by 0x02. A nonzero byte at
// o+2 means the property was refused.
bool CorsairLink::queryLayout(int32_t which, uint8_t slot, uint8_t property, uint32_t& value) {
    Bytes request;
    size_t o = 0;
    if (which == kLayoutA) {
        request = output64 ? Bytes{0x02, slot, 0x02, property} : Bytes{0x00, 0x02, slot, 0x02, property};
        o = 1;
    } else {
        request = {0x00, slot, 0x02, property};
    }
    const uint8_t marker = slot == kOwnSlot ? 0 : 1;
    Bytes r;
    const bool answered = requestReply(
        device, request, [&](const Bytes& x) { return x.size() >= o + 7 && x[o + 1] == 0x02 && x[o] == marker; }, r,
        kPropertyWindowMs);
    if (!answered || r[o + 2] != 0) return false;
    // The value is little-endian in bytes o+3..o+6. For example, E8 03 00 00 gives 1000.
    value = r[o + 3] | r[o + 4] << 8 | r[o + 5] << 16 | static_cast<uint32_t>(r[o + 6]) << 24;
    return true;
}

// While no layout is known, A is tried first and then B. Once A has worked, a failure of A returns
// false without trying B. Once B has worked, only B is tried.
bool CorsairLink::readProperty(uint8_t slot, uint8_t property, uint32_t& value) {
    if (layout != kLayoutB) {
        if (queryLayout(kLayoutA, slot, property, value)) {
            layout = kLayoutA;
            return true;
        }
        if (layout == kLayoutA) return false;
    }
    const bool ok = queryLayout(kLayoutB, slot, property, value);
    if (ok) layout = kLayoutB;
    return ok;
}

// Level in tenths, read up to three times: a device just woken answers 0 or
// nonsense at first. -1 when the slot gives up.
int32_t readLevel(CorsairLink& link, uint8_t slot) {
    // A failed read returns -1 straight away. A reading of 0 or above 1000 is retried, and on the
    // third read 0 is returned as 0 while anything above 1000 gives -1.
    for (int read = 1; read <= 3; ++read) {
        uint32_t level = 0;
        if (!link.readProperty(slot, kPropertyLevel, level)) return -1;
        if (level >= 1 && level <= 1000) return static_cast<int32_t>(level);
        if (read == 3) return level == 0 ? 0 : -1;
    }
    return -1;
}

// --- Legacy headsets and the Sabre -------------------------------------------------

bool readLegacyHeadset(const HidInterfaceInfo& info, DeviceReading& r) {
    HidDevice device;
    if (!device.openReadWrite(info)) return false;
    Bytes reply;
    // Any reply ends the wait, but at least five bytes are needed.
    if (!requestReply(device, Bytes{0xC9, 0x64}, [](const Bytes&) { return true; }, reply, kLegacyWindowMs) ||
        reply.size() <= 4)
        return false;
    // A state of 0 means disconnected, and 4 or 5 means charging. The level is taken only in
    // states 1, 2, 4 and 5.
    const uint8_t state = reply[4];
    r.key = L"corsair:" + formatHex4(info.pid);
    r.name = cleanDisplayName(readHidProductString(info), L"Corsair wireless headset");
    r.kind = DeviceKind::Headset;
    r.connection = L"2.4 GHz receiver";
    r.connected = state != 0;
    r.charging = state == 4 || state == 5;
    // Bit 7 of byte 2 is masked off, so 0xB2 reads as 50.
    if (state == 1 || state == 2 || state == 4 || state == 5) r.percent = clampPercent(reply[2] & 0x7F);
    return true;
}

enum class SabreAnswer { None, Off, Reading };

SabreAnswer readSabre(const HidInterfaceInfo& info, DeviceReading& r) {
    HidDevice device;
    if (!device.openReadWrite(info)) return SabreAnswer::None;
    Bytes reply;
    const bool online = transactSum55Command(device, kSum55Online, reply);
    // Byte 6 of the online reply is 0 when the mouse is off, and then no battery request is sent.
    if (online && reply[6] == 0) return SabreAnswer::Off;
    if (transactSum55Command(device, kSum55Battery, reply)) {
        // The level is kept only when it is 100 or less. The millivolts are big-endian in bytes
        // 8..9, so 0F A0 gives 4000.
        if (reply[6] <= 100) r.percent = reply[6];
        r.charging = reply[7] != 0;
        r.millivolts = reply[8] << 8 | reply[9];
    } else if (!online) {
        // When neither request is answered the result is None, and the caller tries the next
        // collection.
        return SabreAnswer::None;
    } else {
        // If the receiver answered online but the battery request went unanswered, the mouse is
        // marked asleep.
        r.asleep = true;
    }
    r.key = L"corsair:" + formatHex4(kSabrePid);
    r.name = L"Corsair Sabre V2 Pro Ultralight";
    r.kind = DeviceKind::Mouse;
    r.connection = L"2.4 GHz receiver";
    r.graceSeconds = 1800;
    return SabreAnswer::Reading;
}

}  // namespace

void ScanContext::scanCorsairDevices() {
    for (uint32_t packed : unclaimedProducts(kCorsairVid)) {
        // The product id sits in the upper 16 bits of each packed entry.
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        auto ofPid = [&](const HidInterfaceInfo& i) { return i.vid == kCorsairVid && i.pid == pid; };

        // Each product id takes exactly one of three paths: legacy headset, Sabre, or the property
        // protocol.
        if (listed(kLegacyHeadsetPids, pid)) {
            for (const auto& info : interfaces) {
                if (!ofPid(info) || (info.caps.UsagePage != 0xFFC5 && info.caps.UsagePage != 0xFF00) ||
                    info.caps.OutputReportByteLength == 0)
                    continue;
                DeviceReading r;
                if (!readLegacyHeadset(info, r)) continue;
                addReading(r, kCorsairVid, pid);
                break;
            }
            continue;
        }

        if (pid == kSabrePid) {
            for (const auto& info : interfaces) {
                if (!ofPid(info) || info.caps.UsagePage != 0xFF02 || info.caps.Usage != 0x0002 ||
                    info.caps.OutputReportByteLength <= 16 || info.caps.InputReportByteLength <= 16)
                    continue;
                DeviceReading r;
                const SabreAnswer answer = readSabre(info, r);
                if (answer == SabreAnswer::None) continue;
                // A mouse that is off gets its product claimed without any reading being added.
                if (answer == SabreAnswer::Off) claim(kCorsairVid, pid);
                else addReading(r, kCorsairVid, pid);
                break;
            }
            continue;
        }

        const bool otherPages = listed(kPropertyOtherPagePids, pid);
        for (const auto& info : interfaces) {
            const auto in = info.caps.InputReportByteLength, out = info.caps.OutputReportByteLength;
            // Property collections need input and output reports of 64 or 65 bytes. They must be
            // on page 0xFF42, or, for the listed products, on any page from 0xFF00 up or on
            // interface 4.
            if (!ofPid(info) || (in != 64 && in != 65) || (out != 64 && out != 65)) continue;
            if (info.caps.UsagePage != 0xFF42 &&
                !(otherPages && (info.caps.UsagePage >= 0xFF00 || info.interfaceNumber == 4)))
                continue;
            CorsairLink link;
            link.output64 = out == 64;
            if (!link.device.openReadWrite(info)) continue;
            const std::wstring product = readHidProductString(info);
            bool found = false;
            for (uint8_t slot : kSlots) {
                // Once a receiver slot has produced a reading, the product's own slot is not read.
                if (slot == kOwnSlot && found) continue;
                const int32_t level = readLevel(link, slot);
                if (level < 0) continue;
                DeviceReading r;
                r.key = L"corsair:" + formatHex4(pid) + L":" + std::to_wstring(slot);
                r.name = cleanDisplayName(product, L"Corsair wireless device");
                r.kind = kindFromName(r.name);
                r.connection = slot == kOwnSlot ? L"USB / Bluetooth" : L"Corsair receiver";
                uint32_t value = 0;
                bool kindFixed = false;
                // A receiver slot reports the product id of the device behind it, and a high byte
                // of 0x0A marks a headset.
                if (slot != kOwnSlot && link.readProperty(slot, kPropertyPid, value)) {
                    if (value == kDarkCoreRgbProSe) {
                        r.name = L"Corsair Dark Core RGB Pro SE";
                        r.kind = DeviceKind::Mouse;
                        kindFixed = true;
                    } else if ((value >> 8 & 0xFF) == 0x0A) {
                        r.kind = DeviceKind::Headset;
                        if (product.find(L"Receiver") != std::wstring::npos) r.name = L"Corsair wireless headset";
                    }
                }
                // If the name gave no kind, a product id with high byte 0x0A counts as a headset;
                // otherwise the kind comes from the HID usages.
                if (!kindFixed && r.kind == DeviceKind::Other)
                    r.kind = (pid >> 8) == 0x0A ? DeviceKind::Headset : kindFromHidUsages(kCorsairVid, pid);
                // Tenths are rounded to the nearest percent: 994 becomes 99, 995 becomes 100 and 4
                // becomes 0.
                r.percent = clampPercent((level + 5) / 10);
                // The charging property counts as charging when it equals 1 or 3.
                if (link.readProperty(slot, kPropertyCharging, value)) r.charging = value == 1 || value == 3;
                // One product can add several readings, one per answering slot, and it is claimed
                // only once after the slot loop.
                readings.push_back(r);
                found = true;
            }
            // The first collection that yields any reading ends the search for this product.
            // Otherwise the next collection is tried with a fresh link, whose layout has to be
            // learned again.
            if (found) {
                claim(kCorsairVid, pid);
                break;
            }
        }
    }
}
