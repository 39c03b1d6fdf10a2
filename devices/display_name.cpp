/*
 * Cleans a device-supplied name one UTF-16 unit at a time. Control units are dropped. A
 * well-formed surrogate pair is kept unless it decodes to a noncharacter. Any other lone surrogate
 * or noncharacter becomes U+FFFD, and the result is trimmed of blanks.
 */
#include "devices/display_name.h"
#include "devices/utf8.h"


namespace {

bool isControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// Code points Unicode keeps out of interchange: U+FDD0..U+FDEF and the last
// two of every plane. No font draws them; they stand for bytes gone wrong.
bool isNoncharacter(char32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; }
char32_t codePointOf(wchar_t high, wchar_t low) {
    // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
}

}  // namespace

std::wstring cleanDisplayName(std::wstring_view raw, std::wstring_view fallback) {
    std::wstring out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const wchar_t c = raw[i];
        if (isControl(c)) continue;
        if (isHighSurrogate(c) && i + 1 < raw.size() && isLowSurrogate(raw[i + 1])) {
            const wchar_t low = raw[++i];
            if (isNoncharacter(codePointOf(c, low))) {
                out += L'\xFFFD';
            } else {
                out += c;
                out += low;
            }
        } else if (isHighSurrogate(c) || isLowSurrogate(c) || isNoncharacter(c)) {
            out += L'\xFFFD';
        } else {
            out += c;
        }
    }
    const size_t first = out.find_first_not_of(L" \t\u00A0\u3000");
    // An empty raw, or one holding only dropped or blank characters, returns fallback.
    if (first == std::wstring::npos) return std::wstring(fallback);
    const size_t last = out.find_last_not_of(L" \t\u00A0\u3000");
    return out.substr(first, last - first + 1);
}
