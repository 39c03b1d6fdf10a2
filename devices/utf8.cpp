/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page calls, each function asking once
 * for the output length and then converting into a buffer of exactly that size.
 */
#include "devices/utf8.h"

#include <windows.h>

std::wstring utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    // A failed length query gives the same empty result as empty input.
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    // The second call writes the whole buffer; the length already includes every unit, so no
    // terminator is counted.
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string wideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}
