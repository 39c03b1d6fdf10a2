#pragma once
// The Phone Link app's companion file: the tile text that names a connected
// phone and the battery text, decoded apart from the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct PhoneLinkTile {
    std::wstring name;  // the phone's name, before " - Connected to your PC"
    int32_t level = 0;  // 0..100
};

// The phone named by the file's first tile text and the first plausible
// battery text anywhere in the file; nothing when the phone is not connected
// or either text is missing.
std::optional<PhoneLinkTile> parsePhoneLinkText(std::wstring_view text);

// Whether a file last written ageSeconds ago is too old to describe the phone now.
bool isPhoneLinkStale(uint64_t ageSeconds);
