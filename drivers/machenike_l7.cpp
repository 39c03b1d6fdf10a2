// The Machenike L7 Arctic / L7 Mix over its cable (248A:FF4E) or receiver
// (248A:FF4C), through the Feature51 battery command on 21-byte feature
// reports, although the collection declares 1001. Its chip vendor makes
// other mice under the same ids, so only a collection whose product string
// is exactly "L7 Mix" is taken; that pair is claimed even when the read
// fails. When the cable was read, the receiver is only claimed.
#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/feature51_protocol.h"
#include "drivers/toolkit.h"

#include <optional>

namespace {

constexpr uint16_t kChipVendor = 0x248A;
constexpr uint16_t kCable = 0xFF4E;  // the mouse answers with this pid on both links

struct MachenikeLink {
    uint16_t pid;
    int32_t interfaceNumber;
    bool cable;
};

constexpr MachenikeLink kMachenikeLinks[] = {
    {0xFF4E, 2, true},   // L7 Arctic / L7 Mix, cable
    {0xFF4C, 1, false},  // L7 Arctic / L7 Mix, receiver
};

constexpr wchar_t kProduct[] = L"L7 Mix";
constexpr uint16_t kExchangeLength = 21;
constexpr uint32_t kWindowMs = 200;
constexpr uint32_t kPollMs = 10;
constexpr uint8_t kLinkBits = 0x07, kOnlineBit = 0x08;

struct MachenikeBattery {
    bool connected = false;
    int32_t percent = -1;
    bool charging = false;
};

// An answer this link accepts, or nothing (polling goes on).
std::optional<MachenikeBattery> decodeAnswer(const Bytes& reply, bool cable) {
    const auto b = decodeFeature51Battery(reply);
    if (reply.size() != kExchangeLength || !b || b->vid != kChipVendor || b->pid != kCable ||
        (b->status & kLinkBits) != (cable ? 0 : 1))
        return std::nullopt;
    if (!cable && !(b->status & kOnlineBit)) return MachenikeBattery{};
    if (b->level > 100 || b->charging > 1) return std::nullopt;
    return MachenikeBattery{true, b->level, b->charging == 1};
}

const HidInterfaceInfo* findL7Mix(const std::vector<HidInterfaceInfo>& interfaces, const MachenikeLink& link) {
    const CollectionSelector selector{.usagePage = kFeature51UsagePage,
                                      .usage = 0x0001,
                                      .interfaceNumber = link.interfaceNumber,
                                      .inputLength = exactly(33),
                                      .outputLength = exactly(33),
                                      .featureLength = exactly(1001)};
    for (const HidInterfaceInfo* info : findCollections(interfaces, kChipVendor, link.pid, selector))
        if (readHidProductString(*info) == kProduct) return info;
    return nullptr;
}

std::optional<MachenikeBattery> readL7(const HidInterfaceInfo& info, bool cable) {
    HidInterfaceInfo shortened = info;
    shortened.caps.FeatureReportByteLength = kExchangeLength;
    HidDevice device;
    if (!device.openNoAccess(shortened)) return std::nullopt;
    // The window counts from before the send; a poll begun inside it is made
    // in full, so the mouse gets its every 10 ms up to the window's end.
    const Deadline window = Deadline::after(kWindowMs);
    if (!device.setFeature(feature51Request(kFeature51BatteryQuery, kExchangeLength))) return std::nullopt;
    Bytes reply;
    while (!window.passed()) {
        win32().Sleep(kPollMs);
        if (!device.getFeature(kFeature51ReportId, reply)) continue;
        if (const auto battery = decodeAnswer(reply, cable)) return battery;
    }
    return std::nullopt;
}

}  // namespace

void ScanContext::scanMachenikeL7() {
    bool cableRead = false;
    for (const MachenikeLink& link : kMachenikeLinks) {
        if (isClaimed(kChipVendor, link.pid)) continue;
        const HidInterfaceInfo* info = findL7Mix(interfaces, link);
        if (!info) continue;
        claim(kChipVendor, link.pid);
        if (cableRead) continue;
        const auto battery = readL7(*info, link.cable);
        cableRead = battery && link.cable;
        if (!battery) continue;
        DeviceReading r;
        r.key = L"machenike:l7";
        r.name = L"Machenike L7 Arctic / L7 Mix";
        r.connection = link.cable ? L"USB cable" : L"2.4 GHz receiver";
        r.kind = DeviceKind::Mouse;
        r.connected = battery->connected;
        r.percent = battery->percent;
        r.charging = battery->charging;
        r.graceSeconds = link.cable ? 0 : 1800;
        addReading(r, kChipVendor, link.pid);
    }
}
