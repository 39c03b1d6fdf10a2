#pragma once
// Conversions between the UTF-16 text the program works in and the UTF-8 of
// phrase files, JSON and the files and consoles it writes.
#include <string>
#include <string_view>

std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);
