// Masks from real GDI text. Wine has no Segoe faces and none of the symbol
// glyphs, so only the shape of the result is checked, not its pixels.
#include "ui/widget_masks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool rowHasInk(const CoverageMask& m, int y) {
    for (int x = 0; x < m.width; ++x)
        if (m.at(x, y)) return true;
    return false;
}
bool columnHasInk(const CoverageMask& m, int x) {
    for (int y = 0; y < m.height; ++y)
        if (m.at(x, y)) return true;
    return false;
}

TEST(WidgetMasks, TextIsTrimmedToItsInk) {
    const WidgetFonts fonts(96);
    for (bool light : {false, true}) {
        const CoverageMask m = renderTextMask(L"88%", fonts.get(WidgetFont::Value), light);
        ASSERT_GT(m.width, 0) << light;
        ASSERT_EQ(m.coverage.size(), static_cast<size_t>(m.width) * m.height);
        EXPECT_TRUE(rowHasInk(m, 0));
        EXPECT_TRUE(rowHasInk(m, m.height - 1));
        EXPECT_TRUE(columnHasInk(m, 0));
        EXPECT_TRUE(columnHasInk(m, m.width - 1));
        EXPECT_GT(*std::max_element(m.coverage.begin(), m.coverage.end()), 200);
        EXPECT_LT(m.height, 20);
    }
    // Dark text on light and light on dark cover the same shape.
    const CoverageMask dark = renderTextMask(L"88%", fonts.get(WidgetFont::Value), false);
    const CoverageMask light = renderTextMask(L"88%", fonts.get(WidgetFont::Value), true);
    EXPECT_EQ(dark.width, light.width);
    EXPECT_EQ(dark.height, light.height);
}

TEST(WidgetMasks, NothingDrawnGivesAnEmptyMask) {
    const WidgetFonts fonts(96);
    for (const wchar_t* text : {L"", L" "}) {
        const CoverageMask m = renderTextMask(text, fonts.get(WidgetFont::Value), false);
        EXPECT_EQ(m.width, 0);
        EXPECT_EQ(m.height, 0);
        EXPECT_TRUE(m.coverage.empty());
    }
    EXPECT_EQ(renderTextMask(L"8", nullptr, false).width, 0);
}

TEST(WidgetMasks, FontsScaleWithDpi) {
    const WidgetFonts at96(96), at144(144);
    for (WidgetFont f : {WidgetFont::Glyph, WidgetFont::Bolt, WidgetFont::Value, WidgetFont::Label}) {
        ASSERT_NE(at96.get(f), nullptr);
        const int small = renderTextMask(L"8", at96.get(f), false).height;
        const int large = renderTextMask(L"8", at144.get(f), false).height;
        EXPECT_GT(small, 0);
        EXPECT_GT(large, small);
    }
    // The source hands out masks of its own fonts.
    const CoverageMask viaSource = at96.source(true)(WidgetFont::Value, L"42%");
    const CoverageMask direct = renderTextMask(L"42%", at96.get(WidgetFont::Value), true);
    EXPECT_EQ(viaSource.coverage, direct.coverage);
}

}  // namespace
