/*
 * Renders a tray icon: a bold number sized to the upper text area, above a bar along the bottom
 * that fills in proportion to a 0 to 100 value. fitTrayText draws the text in white on an
 * oversized DIB, shrinking the font until its ink fits. composeTrayIconPixels places that coverage
 * mask and the bar into ARGB pixels. createIconFromPixels turns those pixels into an HICON with an
 * all-zero mask. drawTrayIcon chains the three at the size trayIconSize reports.
 */
#include "ui/tray_drawing.h"

#include "ui/gdi_objects.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMinFontHeight = 6;
constexpr int kTextLeft = 2;  // where the text is drawn on the fitting surface
constexpr uint32_t kFullAlpha = 255;
constexpr uint32_t kDimmedAlpha = 140;
constexpr uint32_t kEmptyBarCoverage = 70;

uint32_t argb(Rgb c, uint32_t coverage, uint32_t iconAlpha) {
    // Alpha is the ink coverage scaled by the icon's opacity, and colour stays unscaled: for
    // example, coverage 128 when dimmed (140) gives 128 * 140 / 255 = 70.
    const uint32_t a = coverage * iconAlpha / 255;
    return a << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// The ink box of the surface: GDI draws grey anti-aliasing, so the blue byte
// alone is the coverage.
InkMask cropInk(const uint32_t* pixels, int width, int height) {
    // Start values are inverted, so the first inked pixel sets all four bounds; if no pixel is
    // inked, right stays -1.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * width + x] & 0xFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    InkMask ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    ink.coverage.resize(static_cast<size_t>(ink.width) * ink.height);
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            ink.coverage[static_cast<size_t>(y) * ink.width + x] =
                static_cast<uint8_t>(pixels[(top + y) * width + left + x] & 0xFF);
    return ink;
}

}  // namespace

TrayIconLayout trayIconLayout(int size) {
    // Example: size 16 gives a 2-row bar and 13 text rows; size 32 gives a 4-row bar and 27 text
    // rows. One row always separates the two.
    const int barH = size > 23 ? size / 8 : 2;
    return {barH, size - barH - 1};
}

int trayBarFill(int value, int size) {
    if (value < 0) return 0;
    // Rounds value percent of size to the nearest pixel, with any positive value showing at least
    // one. For example, size 16 gives 8 for 50, and 1 for 3 instead of 0; a negative value shows
    // an empty bar.
    return std::max((value * size + 50) / 100, value > 0 ? 1 : 0);
}

InkMask fitTrayText(const std::wstring& text, int size) {
    const int textH = trayIconLayout(size).textH;
    // The surface is three icons wide and two tall, so text that overflows the icon is still drawn
    // whole and its real ink box can be measured.
    const int width = 3 * size, height = 2 * size;
    void* bits = nullptr;
    UniqueBitmap surface = createTopDownDib(width, height, &bits);
    UniqueFont font;
    // Declared last so it lets go of the font and the surface before they go.
    MemoryDc dc;
    if (!dc || !surface) return {};
    dc.select(surface.get());
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), RGB(255, 255, 255));
    // Three digits only fit a small icon when the letters close up.
    SetTextCharacterExtra(dc.get(), text.size() > 2 ? -1 : 0);

    InkMask ink;
    // Font heights are tried from twice the text area downwards. The first one whose ink fits
    // within size x textH is kept. If none fits by 6 pixels, the 6-pixel result is returned and
    // composeTrayIconPixels clips it. A font that cannot be created is skipped.
    for (int n = 2 * textH; n >= kMinFontHeight; --n) {
        UniqueFont next(CreateFontW(-n, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
        if (!next) continue;
        dc.select(next.get());
        font = std::move(next);  // the previous font is no longer selected
        // The surface is cleared before each try, so the ink of a larger attempt cannot leak into
        // the crop.
        std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
        TextOutW(dc.get(), kTextLeft, 0, text.c_str(), static_cast<int>(text.size()));
        // GDI may batch drawing, so it is flushed before the DIB's bits are read.
        GdiFlush();
        ink = cropInk(static_cast<const uint32_t*>(bits), width, height);
        // An empty mask also ends the loop: text that draws nothing would draw nothing at any
        // smaller size either.
        if (ink.coverage.empty() || (ink.width <= size && ink.height <= textH)) break;
    }
    return ink;
}

std::vector<uint32_t> composeTrayIconPixels(int size, const InkMask& ink, int value, Rgb textColour, Rgb barColour,
                                            bool light, bool dimmed) {
    const auto [barH, textH] = trayIconLayout(size);
    const uint32_t alpha = dimmed ? kDimmedAlpha : kFullAlpha;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, 0);

    // Centred horizontally across the icon and vertically within the text rows. For example, ink
    // 11 wide on a 16 icon starts at x = 2. Ink larger than the icon gives negative offsets, and
    // its outside pixels are skipped below.
    const int left = (size - ink.width) / 2;
    const int top = (textH - ink.height) / 2;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
            const int px = left + x, py = top + y;
            const uint8_t c = ink.at(x, y);
            if (c == 0 || px < 0 || py < 0 || px >= size || py >= size) continue;
            pixels[py * size + px] = argb(textColour, c, alpha);
        }

    const int fill = trayBarFill(value, size);
    // The unfilled part of the bar is a faint black on a light taskbar or a faint white on a dark
    // one.
    const Rgb empty = light ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    for (int y = size - barH; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[y * size + x] = x < fill ? argb(barColour, 255, alpha) : argb(empty, kEmptyBarCoverage, alpha);
    return pixels;
}

HICON createIconFromPixels(int size, const std::vector<uint32_t>& argbPixels) {
    if (size <= 0 || argbPixels.size() != static_cast<size_t>(size) * size) return nullptr;
    void* bits = nullptr;
    UniqueBitmap colour = createTopDownDib(size, size, &bits);
    if (!colour) return nullptr;
    std::memcpy(bits, argbPixels.data(), argbPixels.size() * 4);
    GdiFlush();

    // An all-zero mask: the alpha channel alone decides what shows.
    const int stride = (size + 15) / 16 * 2;
    std::vector<uint8_t> zeros(static_cast<size_t>(stride) * size, 0);
    UniqueBitmap mask(CreateBitmap(size, size, 1, 1, zeros.data()));
    if (!mask) return nullptr;

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    // CreateIconIndirect makes its own copies of both bitmaps, so they are freed when the wrappers
    // go out of scope.
    return CreateIconIndirect(&info);
}

int trayIconSize() {
    UINT dpi = 0;
    if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) dpi = GetDpiForWindow(taskbar);
    // With no taskbar, or a DPI of 0, the system DPI is used. The result is the small-icon width
    // at that DPI, for example 16 at 96.
    if (dpi == 0) dpi = GetDpiForSystem();
    return GetSystemMetricsForDpi(SM_CXSMICON, dpi);
}

HICON drawTrayIcon(int size, bool light, const std::wstring& text, int value, Rgb textColour, Rgb barColour,
                   bool dimmed) {
    const InkMask ink = fitTrayText(text, size);
    return createIconFromPixels(size, composeTrayIconPixels(size, ink, value, textColour, barColour, light, dimmed));
}
