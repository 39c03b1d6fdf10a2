#include "devices/scan_context.h"

#include <algorithm>

namespace {

// White space as the C library's scanf skips it.
bool isCSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// One number as scanf's %x reads it: white space, an optional sign, an
// optional 0x, at least one hexadecimal digit. Where %x is undefined (too many
// digits) the value wraps at 32 bits, and a sign negates modulo 2^32, so the
// result's low 16 bits are the same on every C run-time.
bool scanHex(std::wstring_view text, size_t& at, uint32_t& value) {
    size_t p = at;
    while (p < text.size() && isCSpace(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) negative = text[p++] == L'-';
    // "0x" is a prefix only when a digit follows; "0xg" is the number 0.
    if (p + 2 < text.size() && text[p] == L'0' && (text[p + 1] == L'x' || text[p + 1] == L'X') &&
        hexDigit(text[p + 2]) >= 0)
        p += 2;
    if (p >= text.size() || hexDigit(text[p]) < 0) return false;
    uint32_t n = 0;
    for (; p < text.size() && hexDigit(text[p]) >= 0; ++p) n = n * 16 + static_cast<uint32_t>(hexDigit(text[p]));
    value = negative ? 0u - n : n;
    at = p;
    return true;
}

// "vid:pid" at `at`, with no white space before the colon.
bool scanPair(std::wstring_view text, size_t& at, VidPid& pair) {
    size_t p = at;
    uint32_t vid = 0, pid = 0;
    if (!scanHex(text, p, vid) || p >= text.size() || text[p] != L':') return false;
    ++p;
    if (!scanHex(text, p, pid)) return false;
    pair = {static_cast<uint16_t>(vid), static_cast<uint16_t>(pid)};
    at = p;
    return true;
}

bool isSeparator(wchar_t c) { return c == L' ' || c == L',' || c == L';'; }

}  // namespace

void ScanContext::addReading(const DeviceReading& reading, uint16_t vid, uint16_t pid) {
    readings.push_back(reading);
    if (readings.back().vid == 0) readings.back().vid = vid;
    claimed.insert({vid, pid});
}

void ScanContext::claim(uint16_t vid, uint16_t pid) { claimed.insert({vid, pid}); }

bool ScanContext::isClaimed(uint16_t vid, uint16_t pid) const { return claimed.count({vid, pid}) != 0; }

std::vector<uint32_t> ScanContext::unclaimedProducts(uint16_t vid) const {
    std::set<VidPid> found;
    for (const auto& info : interfaces)
        if (info.vid == vid && !isClaimed(info.vid, info.pid)) found.insert({info.vid, info.pid});
    std::vector<uint32_t> packed;
    for (const auto& pair : found) packed.push_back(pair.packed());
    return packed;
}

DeviceKind ScanContext::kindFromHidUsages(uint16_t vid, uint16_t pid) const {
    bool mouse = false, controller = false, keyboard = false;
    for (const auto& info : interfaces) {
        if (info.vid != vid || info.pid != pid || info.caps.UsagePage != 0x01) continue;
        mouse |= info.caps.Usage == 0x02;
        controller |= info.caps.Usage == 0x04 || info.caps.Usage == 0x05;
        keyboard |= info.caps.Usage == 0x06;
    }
    if (mouse) return DeviceKind::Mouse;
    if (controller) return DeviceKind::Controller;
    if (keyboard) return DeviceKind::Keyboard;
    return DeviceKind::Other;
}

std::vector<VidPid> parseIgnoredDevices(std::wstring_view text) {
    text = text.substr(0, text.find(L'\0'));
    std::vector<VidPid> pairs;
    size_t p = 0;
    while (p < text.size()) {
        VidPid pair;
        if (scanPair(text, p, pair))
            pairs.push_back(pair);
        else
            ++p;
        while (p < text.size() && isSeparator(text[p])) ++p;
    }
    return pairs;
}

bool isIgnoredInterface(const std::vector<VidPid>& ignored, const HidInterfaceInfo& info) {
    return std::find(ignored.begin(), ignored.end(), VidPid{info.vid, info.pid}) != ignored.end();
}
