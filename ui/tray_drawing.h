#pragma once
// The pixels of a tray icon: a number fitted into the top of the icon over a
// level bar in its bottom rows. Pixels are straight (not premultiplied) ARGB,
// 0xAARRGGBB, top row first.
#include "ui/brand.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TrayIconLayout {
    int barH;   // rows of the level bar at the bottom
    int textH;  // rows available to the text at the top
};

// One empty row separates text and bar.
TrayIconLayout trayIconLayout(int size);

// Columns of the bar filled for a level; any level above 0 shows at least one.
int trayBarFill(int value, int size);

// Anti-aliased text coverage cropped to its ink box (0 = no ink, 255 = full).
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width * height, row by row
    uint8_t at(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// The largest bold rendering of the text whose ink fits size x textH.
InkMask fitTrayText(const std::wstring& text, int size);

// The icon's pixels: ink centred in the text rows in textColour, then the bar
// (filled columns in barColour, the rest faint black on a light taskbar or
// faint white on a dark one). Dimmed icons are drawn at reduced opacity.
std::vector<uint32_t> composeTrayIconPixels(int size, const InkMask& ink, int value, Rgb textColour, Rgb barColour,
                                            bool light, bool dimmed);

// A size x size icon of those pixels with an all-zero mask; null on failure.
// The caller destroys it.
HICON createIconFromPixels(int size, const std::vector<uint32_t>& argb);

// The small-icon size at the taskbar's DPI.
int trayIconSize();

// The whole drawing at a given size and theme; the caller destroys the icon.
HICON drawTrayIcon(int size, bool light, const std::wstring& text, int value, Rgb textColour, Rgb barColour,
                   bool dimmed);
