#pragma once
// FNV-1a, 32 bits, over UTF-16 code units: a stable number for a text that
// needs no table. Drivers key identical devices by the hash of their device
// path; the tray numbers its icons by the hash of the device key.
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t fnv1a32(std::wstring_view text) {
    uint32_t h = 0x811C9DC5;
    for (wchar_t c : text) {
        h ^= static_cast<uint16_t>(c);
        h *= 0x01000193;
    }
    return h;
}

// The hash of a device path as it goes into a device key: unsigned decimal.
inline std::wstring pathHashText(std::wstring_view path) { return std::to_wstring(fnv1a32(path)); }
