#pragma once
// Fonts whose preferred face may be missing (Segoe faces before Windows 11, or
// under Wine).
#include <windows.h>

// The face at the given pixel height and weight; when the system substitutes
// another face, fallbackFace instead, at fallbackHeight when that is > 0.
// The caller owns the font.
HFONT createFontWithFallback(int height, int weight, const wchar_t* face, const wchar_t* fallbackFace,
                             int fallbackHeight);
