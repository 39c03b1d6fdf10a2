/*
 * Renders widget text with GDI into coverage masks and owns the widget's fonts at one DPI.
 * renderTextMask measures the text in a scratch DC and draws it into a top-down 32-bit DIB with a
 * margin on every side. It then turns each pixel's brightness into coverage and crops the result
 * to the inked box. WidgetFonts creates its four fonts in the constructor. Its source hands back a
 * callable that renders through get with them.
 */
#include "ui/widget_masks.h"

#include "ui/fonts.h"

#include <algorithm>

namespace {

constexpr int kMargin = 4;  // room around the text for ink that reaches past its cell
constexpr wchar_t kSymbolFace[] = L"Segoe Fluent Icons";
constexpr wchar_t kSymbolFallbackFace[] = L"Segoe MDL2 Assets";
constexpr wchar_t kTextFace[] = L"Segoe UI Variable Text";
constexpr wchar_t kTextFallbackFace[] = L"Segoe UI";

}  // namespace

CoverageMask renderTextMask(const std::wstring& text, HFONT font, bool light) {
    CoverageMask mask;
    MemoryDc measure;
    // An empty mask with zero size comes back when the scratch DC or the font is missing, when the
    // text is empty, or when measuring fails.
    if (!measure || !font || text.empty()) return mask;
    measure.select(font);
    SIZE extent{};
    if (!GetTextExtentPoint32W(measure.get(), text.c_str(), static_cast<int>(text.size()), &extent)) return mask;
    const int width = extent.cx + 2 * kMargin, height = extent.cy + 2 * kMargin;

    void* bits = nullptr;
    UniqueBitmap surface = createTopDownDib(width, height, &bits);
    MemoryDc dc;
    if (!surface || !dc) return mask;
    dc.select(surface.get());
    dc.select(font);
    // The whole surface is filled with white for light or black for dark. With a TRANSPARENT
    // background mode, pixels the glyphs miss keep this colour and read as zero coverage.
    std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(width) * height, light ? 0x00FFFFFFu : 0u);
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), light ? RGB(0, 0, 0) : RGB(255, 255, 255));
    TextOutW(dc.get(), kMargin, kMargin, text.c_str(), static_cast<int>(text.size()));
    // GdiFlush makes GDI finish drawing before the DIB's bits are read directly below.
    GdiFlush();

    // Drawn dark on light, ink is what fell below white; light on dark, what rose above black.
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * height);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            // The three channels are averaged. Example: the light pixel 0x00808080 gives v = 128
            // and coverage 255 - 128 = 127.
            const int v = static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
            const int c = light ? 255 - v : v;
            coverage[y * width + x] = static_cast<uint8_t>(c);
            if (c > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // right stays -1 when no pixel took ink, as for text of spaces only, and then the mask stays
    // empty.
    if (right < 0) return mask;
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y)
        std::copy_n(&coverage[(top + y) * width + left], mask.width, &mask.coverage[y * mask.width]);
    return mask;
}

WidgetFonts::WidgetFonts(int dpi) {
    // scaleAtDpi is MulDiv(n, dpi, 96), so at 144 DPI the glyph font is s(16) = 24. The label font
    // never goes below 8, which at 96 DPI lifts s(7) = 7 to 8.
    const auto s = [dpi](int n) { return scaleAtDpi(n, dpi); };
    glyph_.reset(createFontWithFallback(s(16), FW_NORMAL, kSymbolFace, kSymbolFallbackFace, 0));
    bolt_.reset(createFontWithFallback(s(11), FW_NORMAL, kSymbolFace, kSymbolFallbackFace, 0));
    value_.reset(createFontWithFallback(s(13), FW_NORMAL, kTextFace, kTextFallbackFace, s(12)));
    label_.reset(createFontWithFallback(std::max(8, s(7)), FW_SEMIBOLD, kTextFace, kTextFallbackFace, 0));
}

HFONT WidgetFonts::get(WidgetFont font) const {
    switch (font) {
        case WidgetFont::Glyph:
            return glyph_.get();
        case WidgetFont::Bolt:
            return bolt_.get();
        case WidgetFont::Value:
            return value_.get();
        case WidgetFont::Label:
            return label_.get();
    }
    // This is reached only for a value outside the four enumerators.
    return nullptr;
}

WidgetMaskSource WidgetFonts::source(bool light) const {
    // The lambda captures this and calls get on every use, so each mask uses the object's current
    // font handles.
    return [this, light](WidgetFont font, const std::wstring& text) { return renderTextMask(text, get(font), light); };
}
