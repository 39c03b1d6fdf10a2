// Tray icon pixels, read back from the real icons GDI made. The text's ink
// depends on the font Wine substitutes, so exact checks stay on the bar, the
// alpha rules and the mask; the text is checked for place and colour only.
#include "ui/tray_drawing.h"
#include "ui/gdi_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct IconPixels {
    int size = 0;
    // Each pixel is ARGB in one uint32_t, rows of size pixels.
    std::vector<uint32_t> argb;  // top row first
    std::vector<uint8_t> mask;   // 1 bit a pixel, as 32-bit DIB rows
    uint32_t at(int x, int y) const { return argb[y * size + x]; }
};

// The negative height asks GetDIBits for top-down rows. The stride rounds each row up to 4 bytes:
// 16 pixels at 1 bit take 4 bytes, and at 32 bits take 64.
std::vector<uint8_t> readBits(HBITMAP bitmap, int size, int bitCount) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    bi.bmiHeader.biCompression = BI_RGB;
    const int stride = (size * bitCount + 31) / 32 * 4;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * size);
    // BITMAPINFO holds one RGBQUAD, but a 1-bit read writes a two-entry colour table. This struct
    // gives GetDIBits room for both entries.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } withPalette{bi.bmiHeader, {}};
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, bitmap, 0, size, bits.data(), reinterpret_cast<BITMAPINFO*>(&withPalette), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Fewer rows than the size means the read failed in part.
    EXPECT_EQ(rows, size);
    return bits;
}

IconPixels readIcon(HICON icon) {
    IconPixels out;
    ICONINFO info{};
    // A failure is recorded and an empty IconPixels with size 0 comes back.
    if (!GetIconInfo(icon, &info)) {
        ADD_FAILURE() << "GetIconInfo failed";
        return out;
    }
    // GetIconInfo hands both bitmaps to the caller, so they are wrapped to be freed on return.
    UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    GetObjectW(colour.get(), sizeof(bm), &bm);
    out.size = bm.bmWidth;
    auto bits = readBits(colour.get(), out.size, 32);
    out.argb.resize(static_cast<size_t>(out.size) * out.size);
    // At 32 bits the stride is exactly size × 4, so the bytes fill argb with no padding.
    std::memcpy(out.argb.data(), bits.data(), bits.size());
    out.mask = readBits(mask.get(), out.size, 1);
    return out;
}

std::string hex32(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
    return buf;
}

// Small icons at 100 % and 150 % display scaling.
const int kSizes[] = {GetSystemMetricsForDpi(SM_CXSMICON, 96), GetSystemMetricsForDpi(SM_CXSMICON, 144)};

TEST(TrayDrawing, SmallIconSizesAtTwoDpis) {
    EXPECT_EQ(kSizes[0], 16);
    EXPECT_EQ(kSizes[1], 24);
}

TEST(TrayDrawing, LayoutAndBarFill) {
    // At 16 pixels, 13 text rows, one empty row and 2 bar rows make 16. At 24 the split is 20 + 1
    // + 3.
    EXPECT_EQ(trayIconLayout(16).barH, 2);
    EXPECT_EQ(trayIconLayout(16).textH, 13);
    EXPECT_EQ(trayIconLayout(23).barH, 2);
    EXPECT_EQ(trayIconLayout(24).barH, 3);
    EXPECT_EQ(trayIconLayout(24).textH, 20);
    EXPECT_EQ(trayIconLayout(32).barH, 4);

    struct {
        int value, size, fill;
    } cases[] = {{-1, 16, 0},  {0, 16, 0},   {1, 16, 1},    {3, 16, 1},   {50, 16, 8},
                 {96, 16, 15}, {97, 16, 16}, {100, 16, 16}, {50, 24, 12}, {1, 24, 1}};
    for (auto c : cases)
        EXPECT_EQ(trayBarFill(c.value, c.size), c.fill) << c.value << "% at " << c.size;
}

// The bar and the empty row above it, for every pixel of both bar parts.
void expectBar(const IconPixels& p, int fill, uint32_t filled, uint32_t empty) {
    const auto [barH, textH] = trayIconLayout(p.size);
    for (int x = 0; x < p.size; ++x)
        EXPECT_EQ(p.at(x, textH), 0u) << "gap row, x " << x;
    for (int y = p.size - barH; y < p.size; ++y)
        for (int x = 0; x < p.size; ++x)
            ASSERT_EQ(hex32(p.at(x, y)), hex32(x < fill ? filled : empty)) << "x " << x << " y " << y;
}

TEST(TrayDrawing, BarColoursAndStraightAlphaAtTwoDpis) {
    struct {
        const char* what;
        int value;
        Rgb bar;
        bool light, dimmed;
        uint32_t filled, empty;
    } cases[] = {
        {"live 60 charging, dark", 60, {0, 170, 255}, false, false, 0xFF00AAFF, 0x46FFFFFF},
        {"last known 40, dimmed", 40, {30, 190, 90}, false, true, 0x8C1EBE5A, 0x26FFFFFF},
        {"live 80, light", 80, {30, 190, 90}, true, false, 0xFF1EBE5A, 0x46000000},
        {"no level, dimmed", -1, {232, 32, 48}, false, true, 0, 0x26FFFFFF},
        {"live 100", 100, {30, 190, 90}, false, false, 0xFF1EBE5A, 0},
    };
    for (int size : kSizes)
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size));
            UniqueIcon icon(
                drawTrayIcon(size, c.light, std::to_wstring(c.value), c.value, {255, 255, 255}, c.bar, c.dimmed));
            ASSERT_TRUE(icon);
            IconPixels p = readIcon(icon.get());
            ASSERT_EQ(p.size, size);
            expectBar(p, trayBarFill(c.value, size), c.filled, c.empty);
            // Every mask bit is zero, so all transparency comes from the alpha channel.
            for (uint8_t b : p.mask)
                ASSERT_EQ(b, 0) << "mask";
        }
}

TEST(TrayDrawing, TextIsCentredInTheTextRowsInItsColourAndOpacity) {
    struct {
        std::wstring text;
        bool dimmed;
    } cases[] = {{L"0", false}, {L"40", true}, {L"100", false}, {L"?", true}};
    for (int size : kSizes)
        for (auto& c : cases) {
            SCOPED_TRACE(std::to_string(size));
            // A value of 0 leaves the bar empty, so only text can put ink in the rows scanned
            // below.
            UniqueIcon icon(drawTrayIcon(size, false, c.text, 0, {240, 50, 60}, {232, 32, 48}, c.dimmed));
            IconPixels p = readIcon(icon.get());
            const int textH = trayIconLayout(size).textH;
            int left = size, right = -1, top = size, bottom = -1, maxAlpha = 0;
            // The scan includes the gap row at textH, so ink spilling into it would fail the
            // bottom check.
            for (int y = 0; y <= textH; ++y)
                for (int x = 0; x < size; ++x) {
                    const uint32_t v = p.at(x, y);
                    if (!v) continue;
                    // Every inked pixel carries the text colour {240, 50, 60} unchanged, whatever
                    // its alpha.
                    ASSERT_EQ(v & 0xFFFFFF, 0xF0323Cu) << "text colour at " << x << "," << y;
                    maxAlpha = std::max<int>(maxAlpha, v >> 24);
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            ASSERT_GE(right, 0) << "no ink";
            EXPECT_LT(bottom, textH);
            // Left and right margins, and top and bottom margins within the text rows, may differ
            // by one pixel at most.
            EXPECT_LE(std::abs(left - (size - 1 - right)), 1) << "centred across";
            EXPECT_LE(std::abs(top - (textH - 1 - bottom)), 1) << "centred down";
            // Dimmed text peaks at alpha 140, normal text at 255.
            EXPECT_EQ(maxAlpha, c.dimmed ? 140 : 255);
            // Fitted as large as it goes: it nearly fills the width or the text rows.
            EXPECT_TRUE(right - left + 1 >= size - 3 || bottom - top + 1 >= textH - 3)
                << (right - left + 1) << "x" << (bottom - top + 1);
        }
}

TEST(TrayDrawing, ComposeSkipsInkOutsideTheIconAndLetsTheBarWin) {
    // Ink larger than the icon, as when even the smallest font is too big.
    InkMask ink;
    ink.width = 20;
    ink.height = 20;
    ink.coverage.assign(400, 128);
    // With a 20 by 20 ink on a 16-pixel icon, the result still has exactly 16 × 16 pixels, so
    // columns and rows past the icon are skipped.
    auto pixels = composeTrayIconPixels(16, ink, 50, {255, 255, 255}, {30, 190, 90}, false, false);
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[0], 0x80FFFFFFu);        // coverage 128 at full opacity
    // At 50 % the bar fills 8 of 16 columns. Pixel 0 of the last row is filled bar, and pixel 15
    // is the empty part, both drawn over the ink.
    EXPECT_EQ(pixels[15 * 16], 0xFF1EBE5Au);  // bar rows overwrite the ink
    EXPECT_EQ(pixels[15 * 16 + 15], 0x46FFFFFFu);
}

}  // namespace
