/*
 * Works out which maker a device reading belongs to, and looks up the name and the two colours
 * drawn for each maker. identifyBrand tries three sources in turn: the reading's key prefix, then
 * its vendor id, then its lower-cased name. It returns the first rule that matches, so the order
 * of each table settles any overlap. brandInfo and brandColour find rows in kBrands by id and fall
 * back to the first row. containsWord and isSonyAudioName also serve the name rules.
 */
#include "ui/brand.h"

#include <cwctype>
#include <string_view>

namespace {

// Each row's id equals its enumerator's value. brandInfo searches by that field, not by position,
// and falls back to the first row, whose empty name and colours stand for no brand.
constexpr BrandInfo kBrands[] = {
    {0, L"", {255, 255, 255}, {0, 0, 0}},
    {1, L"Razer", {68, 214, 44}, {22, 140, 20}},
    {2, L"Logitech", {0, 184, 252}, {0, 120, 180}},
    {3, L"SteelSeries", {255, 82, 0}, {204, 65, 0}},
    {4, L"Corsair", {245, 228, 26}, {150, 122, 0}},
    {5, L"HyperX", {232, 35, 63}, {200, 16, 46}},
    {6, L"ROG", {255, 46, 77}, {208, 0, 42}},
    {7, L"ZOWIE", {240, 60, 50}, {192, 32, 26}},
    {8, L"PlayStation", {31, 139, 255}, {0, 98, 196}},
    {9, L"Xbox", {34, 168, 34}, {16, 124, 16}},
    {10, L"Samsung", {91, 123, 255}, {20, 40, 160}},
    {11, L"Apple", {199, 199, 204}, {110, 110, 115}},
    {12, L"Jabra", {255, 200, 0}, {140, 106, 0}},
    {13, L"JBL", {255, 61, 0}, {204, 52, 0}},
    {14, L"Cooler Master", {157, 107, 255}, {106, 43, 217}},
    {15, L"Steam", {26, 159, 255}, {11, 111, 191}},
};

struct BrandPrefixRule {
    const wchar_t* prefix;
    BrandId brand;
};

// Keys name the driver that read the device, which knows its maker best.
constexpr BrandPrefixRule kPrefixRules[] = {
    {L"razer:", BrandId::Razer},
    {L"blackshark:", BrandId::Razer},
    {L"barracuda:", BrandId::Razer},
    {L"logi:", BrandId::Logitech},
    {L"g435:", BrandId::Logitech},
    {L"steelseries:", BrandId::SteelSeries},
    {L"corsair:", BrandId::Corsair},
    {L"hyperx:", BrandId::HyperX},
    {L"rog:", BrandId::Rog},
    {L"zowie:", BrandId::Zowie},
    {L"ps:", BrandId::PlayStation},
    {L"inzone:", BrandId::PlayStation},
    {L"xbox:", BrandId::Xbox},
    {L"xinput:", BrandId::Xbox},
    {L"galaxybuds:", BrandId::Samsung},
    {L"airpods:", BrandId::Apple},
    {L"jabra:", BrandId::Jabra},
    {L"jbl:", BrandId::Jbl},
    {L"coolermaster:", BrandId::CoolerMaster},
    {L"steam:", BrandId::Steam},
};

struct BrandVendorRule {
    uint16_t vid;
    BrandId brand;
};

// The first row with the reading's id wins, and several ids may share a brand. A listed id decides
// the brand before any name rule is tried, except that a PlayStation row is passed over for
// audio-style names.
constexpr BrandVendorRule kVendorRules[] = {
    {0x1532, BrandId::Razer},       {0x068E, BrandId::Razer},  {0x046D, BrandId::Logitech},
    {0x1038, BrandId::SteelSeries}, {0x1B1C, BrandId::Corsair}, {0x0951, BrandId::HyperX},
    {0x04A5, BrandId::Zowie},       {0x054C, BrandId::PlayStation}, {0x04E8, BrandId::Samsung},
    {0x05AC, BrandId::Apple},       {0x004C, BrandId::Apple},  {0x0B0E, BrandId::Jabra},
    {0x0ECB, BrandId::Jbl},         {0x2516, BrandId::CoolerMaster}, {0x28DE, BrandId::Steam},
};

// Deliberately kept out of kVendorRules. This id yields BrandId::Xbox only for
// DeviceKind::Controller readings; any other kind falls through to the name rules.
constexpr uint16_t kMicrosoftVid = 0x045E;

// Contains is a plain substring, Word needs no letter or digit on either side, Prefix anchors at
// the start, and Equals needs the whole name.
enum class NameMatch { Contains = 0, Word = 1, Prefix = 2, Equals = 3 };

struct BrandNameRule {
    const wchar_t* text;  // lower case; a trailing blank is part of the text
    NameMatch match;
    BrandId brand;
};

// Rules are tried top to bottom against the lower-cased name and the first match wins. A name
// holding both "razer" and "xbox" therefore yields BrandId::Razer. A trailing blank, as in "mx ",
// keeps "mx" alone or "mxkeys" from matching.
constexpr BrandNameRule kNameRules[] = {
    {L"razer", NameMatch::Contains, BrandId::Razer},
    {L"logitech", NameMatch::Contains, BrandId::Logitech},
    {L"logi ", NameMatch::Prefix, BrandId::Logitech},
    {L"mx ", NameMatch::Prefix, BrandId::Logitech},
    {L"lift", NameMatch::Prefix, BrandId::Logitech},
    {L"pop mouse", NameMatch::Prefix, BrandId::Logitech},
    {L"pop keys", NameMatch::Prefix, BrandId::Logitech},
    {L"pebble", NameMatch::Prefix, BrandId::Logitech},
    {L"ergo k", NameMatch::Prefix, BrandId::Logitech},
    {L"ergo m", NameMatch::Prefix, BrandId::Logitech},
    {L"steelseries", NameMatch::Contains, BrandId::SteelSeries},
    {L"arctis", NameMatch::Word, BrandId::SteelSeries},
    {L"aerox", NameMatch::Word, BrandId::SteelSeries},
    {L"rival ", NameMatch::Prefix, BrandId::SteelSeries},
    {L"corsair", NameMatch::Contains, BrandId::Corsair},
    {L"hyperx", NameMatch::Contains, BrandId::HyperX},
    {L"pulsefire", NameMatch::Word, BrandId::HyperX},
    {L"rog", NameMatch::Word, BrandId::Rog},
    {L"zowie", NameMatch::Contains, BrandId::Zowie},
    {L"dualsense", NameMatch::Contains, BrandId::PlayStation},
    {L"dualshock", NameMatch::Contains, BrandId::PlayStation},
    {L"playstation", NameMatch::Contains, BrandId::PlayStation},
    {L"inzone", NameMatch::Word, BrandId::PlayStation},
    // Sony's pad calls itself just that; anything longer is someone else's.
    {L"wireless controller", NameMatch::Equals, BrandId::PlayStation},
    {L"xbox", NameMatch::Word, BrandId::Xbox},
    {L"galaxy ", NameMatch::Prefix, BrandId::Samsung},
    {L"samsung", NameMatch::Word, BrandId::Samsung},
    {L"airpods", NameMatch::Contains, BrandId::Apple},
    {L"magic mouse", NameMatch::Prefix, BrandId::Apple},
    {L"magic keyboard", NameMatch::Prefix, BrandId::Apple},
    {L"magic trackpad", NameMatch::Prefix, BrandId::Apple},
    {L"apple", NameMatch::Word, BrandId::Apple},
    {L"iphone", NameMatch::Prefix, BrandId::Apple},
    {L"jabra", NameMatch::Word, BrandId::Jabra},
    {L"jbl", NameMatch::Word, BrandId::Jbl},
    {L"cooler master", NameMatch::Contains, BrandId::CoolerMaster},
    {L"coolermaster", NameMatch::Contains, BrandId::CoolerMaster},
    {L"steam controller", NameMatch::Contains, BrandId::Steam},
};

// With position 0, substr clamps to the text's length, so a prefix longer than the text simply
// compares unequal.
bool startsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool nameMatches(const std::wstring& name, const BrandNameRule& rule) {
    switch (rule.match) {
        case NameMatch::Contains: return name.find(rule.text) != std::wstring::npos;
        case NameMatch::Word: return containsWord(name, rule.text);
        case NameMatch::Prefix: return startsWith(name, rule.text);
        case NameMatch::Equals: return name == rule.text;
    }
    // Reached only for a NameMatch value outside the four enumerators.
    return false;
}

// Logitech's model numbers: G502, K380, M720, alone or followed by a blank or sign.
bool isLogitechModelNumber(const std::wstring& name) {
    // Needs one of three letters and then three digits. "g502 hero" passes: g, then 5, 0, 2, then
    // a blank at index 4. "g502x" fails on the letter at index 4, and "k38" is too short.
    if (name.size() < 4) return false;
    if (name[0] != L'g' && name[0] != L'k' && name[0] != L'm') return false;
    for (size_t i = 1; i <= 3; ++i)
        if (!iswdigit(name[i])) return false;
    return name.size() == 4 || !iswalnum(name[4]);
}

}  // namespace

std::span<const BrandInfo> brandTable() { return kBrands; }

// Both sides are widened to int64_t, so the unsigned row id and the signed enum compare by value.
// A negative BrandId never matches and gets the first row.
const BrandInfo& brandInfo(BrandId id) {
    for (const BrandInfo& row : kBrands)
        if (static_cast<int64_t>(row.id) == static_cast<int64_t>(id)) return row;
    return kBrands[0];
}

Rgb brandColour(BrandId id, bool light) {
    const BrandInfo& row = brandInfo(id);
    return light ? row.colourOnLight : row.colourOnDark;
}

// The caller must lower-case the name first, or "WH-1000" would miss the "wh-" prefix.
bool isSonyAudioName(const std::wstring& lowerName) {
    return startsWith(lowerName, L"wh-") || startsWith(lowerName, L"wf-") || containsWord(lowerName, L"linkbuds");
}

bool containsWord(const std::wstring& text, const std::wstring& word) {
    // An empty word is refused, because find would otherwise hit at every position.
    if (word.empty()) return false;
    // The search resumes one past each hit, so later occurrences still get their bounds checked.
    // "rog" in "prog rog" fails at 1, with a letter before it, and succeeds at 5, with a blank
    // before and the end after.
    for (size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool openBefore = at == 0 || !iswalnum(text[at - 1]);
        const bool openAfter = end == text.size() || !iswalnum(text[end]);
        if (openBefore && openAfter) return true;
    }
    return false;
}

BrandId identifyBrand(const DeviceReading& reading) {
    // The raw key is checked case-sensitively, and a matching prefix ends the search before the
    // vendor id or name are consulted.
    for (const BrandPrefixRule& rule : kPrefixRules)
        if (startsWith(reading.key, rule.prefix)) return rule.brand;

    std::wstring lower = reading.name;
    // Every rule text is lower case, so lower-casing here makes all name matching blind to case.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    // Sony makes both PlayStation pads and ordinary headphones under one vendor id.
    const bool sonyAudio = isSonyAudioName(lower);

    // A vendor id of zero counts as unknown and skips straight to the name checks.
    if (reading.vid != 0) {
        for (const BrandVendorRule& rule : kVendorRules) {
            if (rule.vid != reading.vid) continue;
            // Skipping the row lets a later row with the same id, the controller check or the name
            // checks decide instead.
            if (rule.brand == BrandId::PlayStation && sonyAudio) continue;
            return rule.brand;
        }
        if (reading.vid == kMicrosoftVid && reading.kind == DeviceKind::Controller) return BrandId::Xbox;
    }
    // An audio-style name ends with no brand even when the vendor id is zero, so no name rule can
    // claim it.
    if (sonyAudio) return BrandId::None;

    for (const BrandNameRule& rule : kNameRules)
        if (nameMatches(lower, rule)) return rule.brand;
    // Tried only after every name rule has failed, so any named match wins; "k380" reaches here
    // and yields BrandId::Logitech.
    if (isLogitechModelNumber(lower)) return BrandId::Logitech;
    return BrandId::None;
}
