// Razer mice, keyboards and their receivers (1532), every pair still
// unclaimed once the headset drivers ran, through the control report of their
// 91-byte feature collection. A device that answers "timed out" but never
// "done" is a receiver whose mouse or keyboard is away: it is reported as not
// connected. A product seen under two pids in one scan (its cable and its
// receiver) gives one reading, under the lower pid.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/razer_control_report.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace {

constexpr uint16_t kRazer = 0x1532;
constexpr wchar_t kFallbackName[] = L"Razer device";

// Cut from the end of the product string in this order; several may go.
constexpr std::wstring_view razerNameSuffixes[] = {
    L" Dongle", L" (Wired)", L" (Wireless)", L" Wireless Receiver", L" Receiver", L" HyperSpeed Dongle",
};

// Sorted; searched before the mice.
constexpr uint16_t razerKeyboardPids[] = {
    0x010D, 0x010E, 0x010F, 0x0111, 0x0113, 0x0118, 0x011A, 0x011B, 0x011C, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205,
    0x0207, 0x0208, 0x0209, 0x020F, 0x0210, 0x0211, 0x0214, 0x0216, 0x0217, 0x021A, 0x021E, 0x021F, 0x0220, 0x0221,
    0x0224, 0x0225, 0x0226, 0x0227, 0x0228, 0x022A, 0x022B, 0x022C, 0x022D, 0x022F, 0x0232, 0x0233, 0x0234, 0x0235,
    0x0237, 0x0239, 0x023A, 0x023B, 0x023F, 0x0240, 0x0241, 0x0243, 0x0244, 0x0245, 0x0246, 0x024A, 0x024B, 0x024C,
    0x024D, 0x024E, 0x0252, 0x0253, 0x0255, 0x0256, 0x0257, 0x0258, 0x0259, 0x025A, 0x025C, 0x025D, 0x025E, 0x0266,
    0x0268, 0x0269, 0x026A, 0x026B, 0x026C, 0x026D, 0x026E, 0x026F, 0x0270, 0x0271, 0x0276, 0x0279, 0x027A, 0x0282,
    0x0287, 0x028A, 0x028B, 0x028C, 0x028D, 0x028F, 0x0290, 0x0292, 0x0293, 0x0294, 0x0295, 0x0296, 0x0298, 0x029D,
    0x029E, 0x029F, 0x02A0, 0x02A1, 0x02A2, 0x02A3, 0x02A5, 0x02A6, 0x02A7, 0x02B0, 0x02B6, 0x02B8, 0x02B9, 0x02BA,
    0x02C5, 0x02C6, 0x02C7, 0x02C9, 0x02CD, 0x02CF, 0x02D2, 0x02D4, 0x02D5, 0x02D7, 0x02E0, 0x02E1, 0x02EA, 0x0A24,
};
static_assert(std::size(razerKeyboardPids) == 126);

// Sorted.
constexpr uint16_t razerMousePids[] = {
    0x0013, 0x0015, 0x0016, 0x001F, 0x0020, 0x0024, 0x0025, 0x0029, 0x002E, 0x002F, 0x0032, 0x0034, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0048, 0x004C, 0x004F,
    0x0050, 0x0053, 0x0054, 0x0059, 0x005A, 0x005B, 0x005C, 0x005E, 0x005F, 0x0060, 0x0062, 0x0064, 0x0065, 0x0067,
    0x006A, 0x006B, 0x006C, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0077, 0x0078, 0x007A, 0x007B, 0x007C,
    0x007D, 0x0080, 0x0083, 0x0084, 0x0085, 0x0086, 0x0088, 0x008A, 0x008C, 0x008D, 0x008F, 0x0090, 0x0091, 0x0094,
    0x0095, 0x0096, 0x0098, 0x0099, 0x009A, 0x009C, 0x009E, 0x009F, 0x00A1, 0x00A3, 0x00A5, 0x00A6, 0x00A7, 0x00A8,
    0x00AA, 0x00AB, 0x00AF, 0x00B0, 0x00B2, 0x00B3, 0x00B4, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7, 0x00C8, 0x00CB, 0x00CC, 0x00CD, 0x00D0, 0x00D1, 0x00D3, 0x00D4,
    0x00D6, 0x00D7, 0x00DA, 0x00DB, 0x00DE, 0x00DF, 0x00E0, 0x00E5, 0x00E6,
};
static_assert(std::size(razerMousePids) == 121);

constexpr bool isSorted(const uint16_t* first, const uint16_t* last) {
    for (const uint16_t* p = first; p + 1 < last; ++p)
        if (p[0] >= p[1]) return false;
    return true;
}
static_assert(isSorted(std::begin(razerKeyboardPids), std::end(razerKeyboardPids)));
static_assert(isSorted(std::begin(razerMousePids), std::end(razerMousePids)));

template <size_t N>
bool listed(const uint16_t (&pids)[N], uint16_t pid) {
    return std::binary_search(std::begin(pids), std::end(pids), pid);
}

// The product string without the endings receivers and cables add.
std::wstring razerDisplayName(std::wstring name) {
    for (std::wstring_view suffix : razerNameSuffixes)
        if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return cleanDisplayName(name, kFallbackName);
}

// Level byte 0..255 to percent, rounded.
int32_t razerLevelPercent(uint8_t level) {
    return clampPercent((level * 100 + 127) / 255);
}

DeviceKind kindOf(const ScanContext& ctx, uint16_t pid, const std::wstring& name) {
    if (listed(razerKeyboardPids, pid)) return DeviceKind::Keyboard;
    if (listed(razerMousePids, pid)) return DeviceKind::Mouse;
    const DeviceKind fromUsages = ctx.kindFromHidUsages(kRazer, pid);
    return fromUsages != DeviceKind::Other ? fromUsages : kindFromName(name);
}

std::optional<DeviceReading> readPeripheral(const ScanContext& ctx, const HidInterfaceInfo& info) {
    HidDevice device;
    if (!device.openNoAccess(info)) return std::nullopt;
    const uint8_t own = razerTransactionIdFor(info.pid);
    const std::span<const uint8_t> ids = own ? std::span<const uint8_t>(&own, 1) : razerDefaultTransactionIds();
    // Every transaction id in turn: the device has all their cycles to give
    // its first answer.

    Bytes data;
    std::optional<uint8_t> used;
    bool timedOut = false;
    for (uint8_t id : ids) {
        const int32_t result = razerFeatureTransact(device, id, kRazerCommandLevel, data);
        if (result == kRazerDone) {
            used = id;
            break;
        }
        timedOut |= result == kRazerTimedOut;
    }
    if (!used && !timedOut) return std::nullopt;

    DeviceReading r;
    r.key = L"razer:" + formatHex4(info.pid);
    r.name = razerDisplayName(readHidProductString(info));
    r.kind = kindOf(ctx, info.pid, r.name);
    r.connection = L"Razer receiver";
    r.graceSeconds = 120;
    if (!used) {
        r.connected = false;
        return r;
    }
    r.percent = razerLevelPercent(data[1]);
    Bytes charging;
    r.charging = razerFeatureTransact(device, *used, kRazerCommandCharging, charging) == kRazerDone && charging[1] == 1;
    return r;
}

}  // namespace

void ScanContext::scanRazerPeripherals() {
    std::map<std::wstring, size_t> seenNames;  // name -> index of its reading
    for (uint32_t packed : unclaimedProducts(kRazer)) {
        const uint16_t pid = static_cast<uint16_t>(packed >> 16);
        for (const HidInterfaceInfo& info : interfaces) {
            if (info.vid != kRazer || info.pid != pid || info.caps.FeatureReportByteLength != kRazerReportLength)
                continue;
            std::optional<DeviceReading> reading = readPeripheral(*this, info);
            if (!reading) continue;
            auto seen = seenNames.find(reading->name);
            if (seen == seenNames.end()) {
                seenNames.emplace(reading->name, readings.size());
                addReading(*reading, kRazer, pid);
                break;
            }
            // The same product under its other pid (cable and receiver): one
            // reading, under the first pid, with the level of whichever link
            // gave one.
            claim(kRazer, pid);
            DeviceReading& kept = readings[seen->second];
            if (!kept.connected && reading->connected) {
                kept.percent = reading->percent;
                kept.connected = true;
            }
            if (reading->charging)
                for (DeviceReading& r : readings)
                    if (r.name == reading->name) r.charging = true;
            break;
        }
    }
}
