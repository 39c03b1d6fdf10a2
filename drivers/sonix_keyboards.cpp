// Keyboards with a Sonix chip behind two fixed receivers: a 33-byte request
// (20 01, checksum in the last byte) answered with the level in byte 3. A
// level of 0 means the keyboard is not linked to its receiver.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"

#include <string>

namespace {

constexpr uint32_t kReplyMs = 500;
constexpr size_t kRequestLength = 33;
constexpr size_t kReplyLength = 32;

struct SonixReceiver {
    uint16_t vid, pid;
};
constexpr SonixReceiver kSonixReceivers[] = {
    {0x05AC, 0x024F},  // Sonix-chip keyboard receiver
    {0x0C45, 0xFEFE},  // Sonix-chip keyboard receiver
};

constexpr CollectionSelector kSonixCollection{.usagePage = 0xFF60,
                                              .usage = 0x0061,
                                              .interfaceNumber = 3,
                                              .inputLength = exactly(kRequestLength),
                                              .outputLength = exactly(kRequestLength)};

Bytes sonixRequest() {
    Bytes request(kRequestLength, 0);
    request[1] = 0x20;
    request[2] = 0x01;
    request[32] = static_cast<uint8_t>(sumBytes(request, 1, 32));
    return request;
}

bool isSonixReply(const Bytes& r) {
    return r.size() >= kReplyLength && r[0] == 0x20 && r[1] == 0x01 && r[31] == static_cast<uint8_t>(sumBytes(r, 0, 31));
}

// The product string without a trailing " 2.4G" (kept when it is the whole name).
std::wstring sonixName(const std::wstring& product) {
    static constexpr std::wstring_view kSuffix = L" 2.4G";
    std::wstring name = product;
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) name.resize(name.size() - kSuffix.size());
    return cleanDisplayName(name, L"Wireless keyboard");
}

// The level byte of the keyboard's answer, or -1 without one.
int16_t sonixTransact(HidDevice& device) {
    Bytes reply;
    if (!requestReply(device, sonixRequest(), isSonixReply, reply, kReplyMs)) return -1;
    return reply[3];
}

}  // namespace

void ScanContext::scanSonixKeyboards() {
    for (const SonixReceiver& receiver : kSonixReceivers) {
        if (isClaimed(receiver.vid, receiver.pid)) continue;
        for (const HidInterfaceInfo* info : findCollections(interfaces, receiver.vid, receiver.pid, kSonixCollection)) {
            HidDevice device;
            if (!device.openReadWrite(*info)) continue;
            int16_t level = sonixTransact(device);
            if (level < 0) level = sonixTransact(device);
            if (level < 0) continue;
            const bool linked = level >= 1 && level <= 100;
            DeviceReading r;
            r.key = L"sonix:" + formatHex4(receiver.vid) + L":" + formatHex4(receiver.pid);
            r.name = sonixName(readHidProductString(*info));
            r.kind = DeviceKind::Keyboard;
            r.connection = L"2.4 GHz receiver";
            r.percent = linked ? level : -1;
            r.connected = linked;
            r.graceSeconds = 1800;
            addReading(r, receiver.vid, receiver.pid);
            break;
        }
    }
}
