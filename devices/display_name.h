#pragma once
// Names that devices and other programs hand us are hostile input: product
// strings padded with NULs, bytes taken as characters, lone surrogates. Every
// name passes through here before it reaches a reading and the screen.
#include <string>
#include <string_view>

// raw without NUL, C0 and C1 control characters and DEL, with every unpaired
// surrogate and every noncharacter replaced by U+FFFD, trimmed of white space at both ends; fallback
// when nothing is left.
std::wstring cleanDisplayName(std::wstring_view raw, std::wstring_view fallback = {});
