// Glorious, Hitscan, G-Wolves and the WLMouse YING over the 0x83 feature
// exchange, one vendor row each: the first driver of the chain. A mouse that
// does not answer stays unclaimed, because G-Wolves and Hitscan mice of
// another firmware speak the 17-byte command protocol to a later driver. A
// receiver answers 0xA0 while its mouse sleeps or is out of reach; that
// answer is asked for once more before the mouse is shown asleep.
#include "devices/display_name.h"
#include "devices/scan_context.h"
#include "drivers/feature83_protocol.h"
#include "drivers/gwolves_models.h"
#include "drivers/toolkit.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// --- Model callbacks -------------------------------------------------------------

struct PidName {
    uint16_t pid;
    const wchar_t* name;
};

constexpr PidName kGloriousNames[] = {
    {0x2011, L"Glorious Model O Wireless"}, {0x2022, L"Glorious Model O Wireless"},
    {0x2012, L"Glorious Model D Wireless"}, {0x2023, L"Glorious Model D Wireless"},
    {0x2013, L"Glorious Model O- Wireless"}, {0x2024, L"Glorious Model O- Wireless"},
    {0x2014, L"Glorious Model D- Wireless"}, {0x2025, L"Glorious Model D- Wireless"},
    {0x201A, L"Glorious Model D 2 PRO"},    {0x2034, L"Glorious Model D 2 PRO"},
    {0x2036, L"Glorious Model D 2 PRO"},    {0x2033, L"Glorious Model O 2 Wireless"},
};
constexpr uint16_t kGloriousCablePids[] = {0x2011, 0x2012, 0x2013, 0x2014, 0x201A};
constexpr uint16_t kHitscanCablePids[] = {0x0136 /* Hyperlight X */, 0x0194 /* Hyperlight N */};

constexpr uint16_t kWlmouseYingPid = 0xA874;

template <size_t N>
bool listed(const uint16_t (&pids)[N], uint16_t pid) {
    return std::find(std::begin(pids), std::end(pids), pid) != std::end(pids);
}

const wchar_t* gloriousModelName(uint16_t pid) {
    for (const auto& row : kGloriousNames)
        if (row.pid == pid) return row.name;
    return nullptr;
}
bool gloriousIsCable(uint16_t pid) { return listed(kGloriousCablePids, pid); }

const wchar_t* hitscanModelName(uint16_t pid) {
    if (pid == 0x0136) return L"Hitscan Hyperlight X";
    if (pid == 0x0194) return L"Hitscan Hyperlight N";
    return L"Hitscan Hyperlight";
}
bool hitscanIsCable(uint16_t pid) { return listed(kHitscanCablePids, pid); }

const wchar_t* wlmouseRowName(uint16_t) { return L"WLMouse YING"; }
bool wlmouseRowIsCable(uint16_t) { return false; }
// The other WLMouse products belong to the WLMouse model-table driver.
bool wlmouseRowFilter(const HidInterfaceInfo& info) {
    return info.pid == kWlmouseYingPid && info.caps.UsagePage == 0xFFFF && info.caps.Usage == 0;
}

// --- Vendor table ------------------------------------------------------------------

struct Feature83VendorRow {
    uint16_t vid;
    const wchar_t* keyPrefix;
    uint32_t settleMs;  // between the request and the reply
    const wchar_t* (*modelName)(uint16_t pid);  // null when the PID is unknown
    bool (*isCable)(uint16_t pid);
    bool (*interfaceFilter)(const HidInterfaceInfo& info);  // null accepts every collection
};

constexpr Feature83VendorRow kFeature83VendorTable[] = {
    {0x258A, L"glorious:", 50, gloriousModelName, gloriousIsCable, nullptr},      // Glorious
    {0x3770, L"hitscan:", 200, hitscanModelName, hitscanIsCable, nullptr},        // Hitscan
    {kGwolvesVid, L"gwolves:", 100, gwolvesModelName, gwolvesIsCable, nullptr},   // G-Wolves
    {0x36A7, L"wlmouse:", 100, wlmouseRowName, wlmouseRowIsCable, wlmouseRowFilter},  // WLMouse YING
};

// --- Reading -------------------------------------------------------------------------

// A PID outside the model table: the product string names it, and the kind
// follows the name, else the collections (a receiver with two keyboard
// collections is a keyboard's).
void nameFromProduct(const ScanContext& ctx, const HidInterfaceInfo& info, DeviceReading& r) {
    r.name = cleanDisplayName(readHidProductString(info), L"Wireless device");
    r.kind = kindFromName(r.name);
    if (r.kind != DeviceKind::Other) return;
    const auto keyboards = std::count_if(ctx.interfaces.begin(), ctx.interfaces.end(), [&](const HidInterfaceInfo& i) {
        return i.vid == info.vid && i.pid == info.pid && i.caps.UsagePage == 0x01 && i.caps.Usage == 0x06;
    });
    r.kind = keyboards >= 2 ? DeviceKind::Keyboard : ctx.kindFromHidUsages(info.vid, info.pid);
}

DeviceReading readingOf(const ScanContext& ctx, const Feature83VendorRow& row, const HidInterfaceInfo& info,
                        const Feature83Reply& reply) {
    DeviceReading r;
    r.key = row.keyPrefix + formatHex4(info.pid);
    if (const wchar_t* name = row.modelName(info.pid)) {
        r.name = name;
        r.kind = DeviceKind::Mouse;
    } else {
        nameFromProduct(ctx, info, r);
    }
    const bool cable = row.isCable(info.pid);
    r.connection = cable ? L"USB cable" : L"2.4 GHz receiver";
    r.charging = cable || reply.charging == 1;
    if (reply.status == kFeature83Level && reply.level <= 100) {
        // 0 % would read as a dead mouse that still answers.
        r.percent = std::max(clampPercent(reply.level), 1);
    } else {
        r.asleep = true;
    }
    return r;
}

}  // namespace

void ScanContext::scanFeature83Table() {
    for (const Feature83VendorRow& row : kFeature83VendorTable) {
        for (uint32_t packed : unclaimedProducts(row.vid)) {
            const uint16_t pid = static_cast<uint16_t>(packed >> 16);
            const Feature83Variant variant = feature83TableVariant(row.settleMs);
            for (const HidInterfaceInfo& info : interfaces) {
                if (info.vid != row.vid || info.pid != pid || info.caps.FeatureReportByteLength != kFeature83ReportLength)
                    continue;
                if (row.interfaceFilter && !row.interfaceFilter(info)) continue;
                HidDevice device;
                if (!device.openNoAccess(info)) continue;
                const auto reply = feature83Exchange(device, variant);
                if (!reply) continue;
                addReading(readingOf(*this, row, info, *reply), row.vid, pid);
                break;
            }
        }
    }
}
