/*
 * Builds the list of devices offered for a support request by merging three sources into one entry
 * per VID:PID: opened HID collections, collections that could not be opened, and USB devices. A
 * map keyed by VID in the high 16 bits and PID in the low keeps one entry per pair. The first
 * source that yields a non-empty cleaned name sets that entry's name. HID usage pages and USB
 * interface kinds set the vendor, audio, mouse, keyboard and controller flags, which drive both
 * the sort order and suggestedTypeFor. scanDeviceCandidates runs the three system queries and
 * passes their results to buildCandidates.
 */
#include "support/device_candidates.h"

#include "devices/display_name.h"
#include "support/usb_inventory.h"

#include <algorithm>
#include <cwchar>
#include <map>

namespace {

// Usage pages from 0xFF00 up are the vendor-defined range of the HID standard.
constexpr USAGE kVendorPageFirst = 0xFF00;
constexpr USAGE kGenericDesktopPage = 0x01;
constexpr USAGE kTelephonyPage = 0x0B;
constexpr USAGE kMouseUsage = 0x02;
constexpr USAGE kJoystickUsage = 0x04;
constexpr USAGE kGamepadUsage = 0x05;
constexpr USAGE kKeyboardUsage = 0x06;
// USB interface kinds of audio functions ("MEDIA (usbaudio)").
constexpr wchar_t kMediaPrefix[] = L"MEDIA";

// Example: interface 2 on page FF00, usage 0001, with reports of 64, 64 and 0 bytes gives "if2
// FF00:0001 64/64/0". A negative swprintf result, which means the text did not fit or formatting
// failed, yields an empty line.
std::wstring hidLine(const HidInterfaceInfo& info) {
    const HIDP_CAPS& c = info.caps;
    wchar_t line[96];
    const int n = swprintf(line, std::size(line), L"if%d %04X:%04X %u/%u/%u", info.interfaceNumber, c.UsagePage,
                           c.Usage, c.InputReportByteLength, c.OutputReportByteLength, c.FeatureReportByteLength);
    return n < 0 ? std::wstring() : std::wstring(line, n);
}

DeviceCandidate& entryFor(std::map<uint32_t, DeviceCandidate>& entries, uint16_t vid, uint16_t pid) {
    // VID 1234 and PID ABCD give key 0x1234ABCD. operator[] creates a default entry on first use,
    // and vid and pid are written every time so a new entry carries them.
    DeviceCandidate& entry = entries[static_cast<uint32_t>(vid) << 16 | pid];
    entry.vid = vid;
    entry.pid = pid;
    return entry;
}

bool hasVendorOrAudio(const DeviceCandidate& c) { return c.hasVendorInterface || c.isAudio; }

}  // namespace

std::vector<DeviceCandidate> buildCandidates(const std::vector<HidInterfaceInfo>& hid,
                                             const ProductNameReader& productOf,
                                             const std::vector<HidInterfaceSummary>& unopened,
                                             const std::vector<UsbDeviceInfo>& usb) {
    std::map<uint32_t, DeviceCandidate> entries;
    for (const HidInterfaceInfo& info : hid) {
        // Collections with VID 0 get no entry; the unopened and USB loops have no such check.
        if (info.vid == 0) continue;
        DeviceCandidate& entry = entryFor(entries, info.vid, info.pid);
        // productOf is asked only while the entry has no name, so later collections of an already
        // named device are not queried.
        if (entry.name.empty()) entry.name = cleanDisplayName(productOf(info));
        entry.hidLines.push_back(hidLine(info));
        const USAGE page = info.caps.UsagePage, usage = info.caps.Usage;
        // Flags are only ever set, never cleared, so one vendor-page collection marks the whole
        // device.
        if (page >= kVendorPageFirst) entry.hasVendorInterface = true;
        if (page == kGenericDesktopPage) {
            if (usage == kMouseUsage) entry.isMouse = true;
            if (usage == kKeyboardUsage) entry.isKeyboard = true;
            if (usage == kJoystickUsage || usage == kGamepadUsage) entry.isController = true;
        }
        if (page == kTelephonyPage) entry.isAudio = true;
    }
    for (const HidInterfaceSummary& s : unopened) {
        DeviceCandidate& entry = entryFor(entries, s.vid, s.pid);
        if (entry.name.empty()) entry.name = cleanDisplayName(s.displayName);
        // Unopened collections add only a line with their interface number and set no flags.
        entry.hidLines.push_back(L"if" + std::to_wstring(s.interfaceNumber) + L" (could not open)");
    }
    for (const UsbDeviceInfo& device : usb) {
        DeviceCandidate& entry = entryFor(entries, device.vid, device.pid);
        if (entry.name.empty()) entry.name = cleanDisplayName(device.name);
        // This assigns rather than merges: if two USB devices share a VID:PID, the last one's
        // kinds remain, while the audio flag set by any of them stays.
        entry.usbKinds = device.interfaceKinds;
        // A kind counts as audio when its first five characters are MEDIA, ignoring case.
        for (const auto& [kind, count] : device.interfaceKinds)
            if (_wcsnicmp(kind.c_str(), kMediaPrefix, std::size(kMediaPrefix) - 1) == 0) entry.isAudio = true;
    }
    std::vector<DeviceCandidate> result;
    result.reserve(entries.size());
    for (auto& [key, entry] : entries) {
        if (entry.name.empty()) entry.name = L"Unknown device";
        result.push_back(std::move(entry));
    }
    // The map yields entries in key order, so the stable sort leaves candidates that rank equal in
    // VID:PID order.
    std::stable_sort(result.begin(), result.end(), isCandidateBefore);
    return result;
}

bool isCandidateBefore(const DeviceCandidate& a, const DeviceCandidate& b) {
    const bool ka = hasVendorOrAudio(a), kb = hasVendorOrAudio(b);
    // When exactly one of the two has a vendor or audio interface, that one comes first.
    if (ka != kb) return ka;
    return _wcsicmp(a.name.c_str(), b.name.c_str()) < 0;
}

std::vector<DeviceCandidate> scanDeviceCandidates() {
    const std::vector<HidInterfaceInfo> infos = enumerateHidInterfaces();
    return buildCandidates(infos, readHidProductString, listHidInterfacesExcept(infos), listUsbDevices());
}

RequestDeviceType suggestedTypeFor(const std::optional<DeviceCandidate>& candidate) {
    // Checks run in priority order, so a device flagged as both controller and audio is suggested
    // as a controller.
    if (!candidate) return RequestDeviceType::Other;
    if (candidate->isController) return RequestDeviceType::Controller;
    if (candidate->isAudio) return RequestDeviceType::Headset;
    if (candidate->isMouse) return RequestDeviceType::Mouse;
    if (candidate->isKeyboard) return RequestDeviceType::Keyboard;
    return RequestDeviceType::Other;
}
