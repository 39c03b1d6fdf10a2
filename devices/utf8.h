#pragma once
// Conversions between the UTF-16 text the program works in and the UTF-8 of
// phrase files, JSON and the files and consoles it writes.
#include <string>
#include <string_view>

std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);

// The two halves of a UTF-16 surrogate pair: one character, never to be cut apart.
inline bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
