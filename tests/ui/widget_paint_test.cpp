// The widget's runs, layouts and pixels, with masks of fixed sizes so every
// position and pixel is exact whatever fonts the machine has; where the
// real fonts' shapes matter, with those too.
#include "ui/widget_paint.h"

#include "ui/widget_masks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Solid masks of one size per font; records what was asked for.
struct FakeMasks {
    // Width and height for each font. The exact positions asserted below follow from these sizes:
    // glyph 16 x 16 and value text 24 x 10. A test may change an entry and call source() again,
    // because the lambda looks the size up at every call.
    std::map<WidgetFont, std::pair<int, int>> sizes{{WidgetFont::Glyph, {16, 16}},
                                                    {WidgetFont::Value, {24, 10}},
                                                    {WidgetFont::Bolt, {11, 11}},
                                                    {WidgetFont::Label, {6, 7}}};
    // Every request in call order, so a test can check which masks buildWidgetRuns asks for and in
    // what sequence.
    std::vector<std::pair<WidgetFont, std::wstring>> asked;

    // The lambda captures this, so the FakeMasks must outlive every call made through the returned
    // source.
    WidgetMaskSource source() {
        return [this](WidgetFont font, const std::wstring& text) {
            asked.emplace_back(font, text);
            // For a font with no entry, std::map's operator[] adds one sized 0 x 0.
            return solidMask(sizes[font].first, sizes[font].second);
        };
    }
};

WidgetItem item(int kind, int value) {
    WidgetItem i;
    i.kind = kind;
    i.value = value;
    return i;
}

// These helpers take the item by value and return the changed copy, so they nest, as in
// charging(branded(item(1, 50))).
WidgetItem charging(WidgetItem i) {
    i.charging = 1;
    return i;
}

// The brand is Razer unless another is given, and it is stored as its int value.
WidgetItem branded(WidgetItem i, BrandId brand = BrandId::Razer) {
    i.brand = static_cast<int>(brand);
    return i;
}

struct Laid {
    WidgetRuns runs;
    WidgetGeometry geometry;
};

// Builds the runs in the dark theme, then lays them out. masks is taken by value, so each call
// records into its own FakeMasks, which lives until the call returns.
Laid lay(const std::vector<WidgetItem>& items, int dpi, int clientW, int clientH, bool vertical = false,
         bool stacked = false, FakeMasks masks = {}) {
    Laid out;
    out.runs = buildWidgetRuns(items, false, dpi, masks.source());
    out.geometry = layoutWidgetRuns(out.runs, vertical, stacked, clientW, clientH, dpi);
    return out;
}

// Kinds 0 and 9 share the glyph 0xE772.
TEST(WidgetPaint, GlyphsOfKinds) {
    const std::pair<WidgetItem, wchar_t> cases[] = {
        {item(1, 1), 0xE962}, {item(2, 1), 0xE7F6}, {item(3, 1), 0xE765}, {item(4, 1), 0xE7FC},
        {item(5, 1), 0xE8EA}, {item(0, 1), 0xE772}, {item(9, 1), 0xE772},
    };
    for (const auto& [i, glyph] : cases)
        EXPECT_EQ(widgetGlyph(i), glyph) << i.kind;
    WidgetItem bt = item(0, 1);
    bt.bluetooth = 1;
    EXPECT_EQ(widgetGlyph(bt), 0xE702);
    // The bluetooth flag changed kind 0's glyph to 0xE702, but kind 2 keeps its own glyph with the
    // same flag.
    bt.kind = 2;
    EXPECT_EQ(widgetGlyph(bt), 0xE7F6);
}

// Five items cover charging, a last-known value, an unknown value (-1), a status word and a low
// battery, all in the light theme.
TEST(WidgetPaint, RunsOfItems) {
    FakeMasks masks;
    WidgetItem sleepy = item(2, 40);
    sleepy.noLiveValue = 1;
    WidgetItem worded = item(3, 50);
    worded.statusText = L"Medium";
    WidgetItem low = item(1, 9);
    low.low = 1;
    const WidgetRuns runs =
        buildWidgetRuns({charging(item(1, 80)), sleepy, item(4, -1), worded, low}, true, 96, masks.source());
    // For each item the glyph mask comes first, then the value text, then the bolt when charging.
    // A value of -1 asks for "?", and statusText replaces the percentage. The noLiveValue item
    // still shows its 40%.
    const std::vector<std::pair<WidgetFont, std::wstring>> asked = {
        {WidgetFont::Glyph, L"\xE962"}, {WidgetFont::Value, L"80%"},    {WidgetFont::Bolt, L"\xE945"},
        {WidgetFont::Glyph, L"\xE7F6"}, {WidgetFont::Value, L"40%"},    {WidgetFont::Glyph, L"\xE7FC"},
        {WidgetFont::Value, L"?"},      {WidgetFont::Glyph, L"\xE765"}, {WidgetFont::Value, L"Medium"},
        {WidgetFont::Glyph, L"\xE962"}, {WidgetFont::Value, L"9%"},
    };
    EXPECT_EQ(masks.asked, asked);
    ASSERT_EQ(runs.items.size(), 5u);
    const auto& r = runs.runs;
    // Gaps: glyph 5, text 2 before its bolt, 14 after each device but the last.
    EXPECT_EQ(r[runs.items[0].glyph].gapAfter, 5);
    EXPECT_EQ(r[runs.items[0].text].gapAfter, 2);
    // The bolt is the charging item's last run, so the 14 goes on the bolt, not on its text.
    EXPECT_EQ(r[runs.items[0].bolt].gapAfter, 14);
    EXPECT_EQ(r[runs.items[1].text].gapAfter, 14);
    // The last item's last run has no gap, so the row's width ends at its text.
    EXPECT_EQ(r[runs.items[4].text].gapAfter, 0);
    // Without charging there is no bolt run, and its index is -1.
    EXPECT_EQ(runs.items[1].bolt, -1);
    // Colours and alphas in the light theme.
    EXPECT_EQ(r[runs.items[0].bolt].colour, (Rgb{0, 120, 212}));
    EXPECT_EQ(r[runs.items[0].text].colour, (Rgb{0, 0, 0}));
    // noLiveValue dims both the glyph and the text to alpha 120.
    EXPECT_EQ(r[runs.items[1].glyph].alpha, 120);
    EXPECT_EQ(r[runs.items[1].text].alpha, 120);
    // low turns only the text red; the glyph stays black.
    EXPECT_EQ(r[runs.items[4].text].colour, (Rgb{196, 30, 40}));
    EXPECT_EQ(r[runs.items[4].glyph].colour, (Rgb{0, 0, 0}));
    // No bar and no glow without a brand.
    for (const WidgetRun& run : r) {
        EXPECT_EQ(run.barPercent, -1);
        EXPECT_EQ(run.glowRadius, 0);
    }
}

// Dark theme: a live branded device gets its brand colour on the glyph, a glow, and a bar under
// the text. A last-known value keeps its bar but loses the glow.
TEST(WidgetPaint, BrandGivesColourBarAndGlowOnlyWhenLive) {
    FakeMasks masks;
    WidgetItem lastKnown = branded(item(1, 40));
    lastKnown.noLiveValue = 1;
    WidgetItem low = branded(item(1, 10));
    low.low = 1;
    for (int dpi : {96, 144}) {
        const WidgetRuns runs =
            buildWidgetRuns({branded(item(1, 70)), lastKnown, low, branded(item(1, -1))}, false, dpi, masks.source());
        const Rgb razer = brandColour(BrandId::Razer, false);
        const WidgetRun& glyph = runs.runs[runs.items[0].glyph];
        EXPECT_EQ(glyph.colour, razer);
        // The glow radius grows with DPI: 3 at 96 and 5 at 144.
        EXPECT_EQ(glyph.glowRadius, dpi == 96 ? 3 : 5);
        EXPECT_EQ(glyph.glowAlpha, 140);
        // The glow mask grows by the radius on each side: 16 + 2 * 3 = 22 wide at 96 DPI.
        EXPECT_EQ(glyph.glow.width, 16 + 2 * glyph.glowRadius);
        EXPECT_EQ(runs.runs[runs.items[0].text].barPercent, 70);
        EXPECT_EQ(runs.runs[runs.items[0].text].barColour, razer);
        EXPECT_EQ(runs.runs[runs.items[1].glyph].glowRadius, 0);
        EXPECT_EQ(runs.runs[runs.items[1].text].barPercent, 40);
        // A low device's bar turns (255, 90, 90) in the dark theme instead of taking the brand
        // colour.
        EXPECT_EQ(runs.runs[runs.items[2].text].barColour, (Rgb{255, 90, 90}));
        // A device with no value gets no bar.
        EXPECT_EQ(runs.runs[runs.items[3].text].barPercent, -1);
    }
    // In the light theme the glow is fainter: alpha 60, against 140 in the dark theme.
    EXPECT_EQ(buildWidgetRuns({branded(item(1, 70))}, true, 96, masks.source()).runs[0].glowAlpha, 60);
}

// The label's offsets put its bottom-right corner at s(3) + 16 on both axes from the glyph's
// origin. With a 6 x 7 label at 96 DPI that gives 3 + 16 - 6 = 13 and 3 + 16 - 7 = 12.
TEST(WidgetPaint, LabelsHangOffTheGlyphsCorner) {
    FakeMasks masks;
    WidgetItem labelled = item(1, 50);
    labelled.label = L"G50";
    const WidgetRuns runs = buildWidgetRuns({labelled}, false, 96, masks.source());
    ASSERT_EQ(runs.runs.size(), 3u);
    const WidgetRun& label = runs.runs[2];
    EXPECT_EQ(label.parent, runs.items[0].glyph);
    EXPECT_EQ(label.offsetX, 13);
    EXPECT_EQ(label.offsetY, 12);
    EXPECT_EQ(label.colour, (Rgb{255, 255, 255}));

    // A label 22 wide gives 3 + 16 - 22 = -3, so it reaches left past the glyph. At 144 DPI s(3)
    // is 5, giving -1.
    masks.sizes[WidgetFont::Label] = {22, 7};
    EXPECT_EQ(buildWidgetRuns({labelled}, false, 96, masks.source()).runs[2].offsetX, -3);
    EXPECT_EQ(buildWidgetRuns({labelled}, false, 144, masks.source()).runs[2].offsetX, 5 + 16 - 22);
}

// Widths at 96 DPI: padding 8 on each side, glyph 16, gap 5, text 24, 14 between devices, and 2
// plus an 11-wide bolt when charging. One device: 8 + 16 + 5 + 24 + 8 = 61. No devices, the glyph
// alone: 8 + 16 + 8 = 32. At 144 DPI the gaps scale to 12, 8, 21 and 3, but the fake masks do not:
// 12 + 16 + 8 + 24 + 12 = 72.
TEST(WidgetPaint, RowWidths) {
    struct Case {
        const char* what;
        std::vector<WidgetItem> items;
        int width96, width144;
    } cases[] = {
        {"no devices", {}, 32, 40},
        {"one device", {item(1, 50)}, 61, 72},
        {"two devices", {item(1, 50), item(2, 60)}, 120, 141},
        {"charging", {charging(item(1, 50))}, 74, 86},
    };
    for (const auto& c : cases) {
        const Laid at96 = lay(c.items, 96, 1920, 40);
        EXPECT_EQ(at96.geometry.layout, WidgetLayout::Row) << c.what;
        EXPECT_EQ(at96.geometry.width, c.width96) << c.what;
        EXPECT_EQ(at96.geometry.height, 40) << c.what;
        EXPECT_EQ(lay(c.items, 144, 1920, 60).geometry.width, c.width144) << c.what;
    }
    // The glyph shown when there are no devices is faded to alpha 110.
    EXPECT_EQ(lay({}, 96, 1920, 40).runs.runs.at(0).alpha, 110);
}

TEST(WidgetPaint, StackedWhenTallEnough) {
    // 96 DPI needs 2 + 16 + 10 + 5 + 6 = 39 rows; 144 DPI 3 + 16 + 10 + 8 + 9 = 46.
    Laid at96 = lay({item(1, 50)}, 96, 1920, 48, false, true);
    ASSERT_EQ(at96.geometry.layout, WidgetLayout::Stacked);
    const auto& r96 = at96.runs.runs;
    // The glyph is centred over the column: 8 + (24 - 16) / 2 = 12. The text sits 2 rows below it:
    // 7 + 16 + 2 = 25.
    EXPECT_EQ(r96[0].x, 12);
    EXPECT_EQ(r96[0].y, 7);
    EXPECT_EQ(r96[1].x, 8);
    EXPECT_EQ(r96[1].y, 25);
    EXPECT_EQ(at96.geometry.width, 40);
    EXPECT_EQ(at96.geometry.height, 48);

    const Laid at144 = lay({item(1, 50)}, 144, 1920, 48, false, true);
    ASSERT_EQ(at144.geometry.layout, WidgetLayout::Stacked);
    // At 144 DPI: 12 + (24 - 16) / 2 = 16, and the text at 5 + 16 + 3 = 24.
    EXPECT_EQ(at144.runs.runs[0].x, 16);
    EXPECT_EQ(at144.runs.runs[0].y, 5);
    EXPECT_EQ(at144.runs.runs[1].y, 24);
    // Padding 12 on each side and a gap of 15 after each column, minus the last column's gap.
    EXPECT_EQ(at144.geometry.width, 12 + 24 + 15 + 12 - 15);

    // 39 rows are exactly enough at 96 DPI. 38 rows, or 45 at 144 DPI, fall back to a row, and so
    // does an empty list even with room.
    EXPECT_EQ(lay({item(1, 50)}, 96, 1920, 39, false, true).geometry.layout, WidgetLayout::Stacked);
    EXPECT_EQ(lay({item(1, 50)}, 96, 1920, 38, false, true).geometry.layout, WidgetLayout::Row);
    EXPECT_EQ(lay({item(1, 50)}, 144, 1920, 45, false, true).geometry.layout, WidgetLayout::Row);
    EXPECT_EQ(lay({}, 96, 1920, 48, false, true).geometry.layout, WidgetLayout::Row);

    // A charging device: the bolt beside the glyph, the column wide enough for both.
    const Laid bolt = lay({charging(item(1, 50)), item(2, 7)}, 96, 1920, 48, false, true);
    const auto& r = bolt.runs.runs;
    const ItemRuns& first = bolt.runs.items[0];
    EXPECT_EQ(r[first.glyph].x, 8);  // column 29 = 16 + 2 + 11
    // The bolt sits right of the glyph after a gap of 2 and is centred on it vertically: 7 + (16 -
    // 11) / 2 = 9.
    EXPECT_EQ(r[first.bolt].x, 8 + 16 + 2);
    EXPECT_EQ(r[first.bolt].y, 7 + (16 - 11) / 2);
    // The text is centred in the wider column: 8 + 2 = 10.
    EXPECT_EQ(r[first.text].x, 8 + (29 - 24) / 2);
    // The next column starts after 29 and the gap of 10; its glyph, centred in a 24-wide column,
    // adds 4.
    EXPECT_EQ(r[bolt.runs.items[1].glyph].x, 8 + 29 + 10 + 4);
    EXPECT_EQ(bolt.geometry.width, 8 + 29 + 10 + 24 + 10 + 8 - 10);
}

TEST(WidgetPaint, ColumnOnAVerticalTaskbar) {
    // On a vertical taskbar the width is the client's 60 and each run is centred in it: glyph (60
    // - 16) / 2 = 22, text (60 - 24) / 2 = 18. Height 42 = 6 + 16 + 2 + 10 + 8.
    const Laid one = lay({item(1, 50)}, 96, 60, 1000, true);
    ASSERT_EQ(one.geometry.layout, WidgetLayout::Column);
    EXPECT_EQ(one.runs.runs[0].x, 22);
    EXPECT_EQ(one.runs.runs[0].y, 6);
    EXPECT_EQ(one.runs.runs[1].x, 18);
    EXPECT_EQ(one.runs.runs[1].y, 24);
    EXPECT_EQ(one.geometry.width, 60);
    EXPECT_EQ(one.geometry.height, 42);

    const Laid barAndBolt = lay({charging(branded(item(1, 50)))}, 96, 60, 1000, true);
    const auto& r = barAndBolt.runs.runs;
    // Text and bolt share one line and are centred together: (60 - 24 - 2 - 11) / 2 = 11.
    EXPECT_EQ(r[1].x, (60 - 24 - 13) / 2);
    EXPECT_EQ(r[2].x, r[1].x + 24 + 2);
    // The bolt is centred on the text: (10 - 11) / 2 is 0 in integer division, so y stays 24.
    EXPECT_EQ(r[2].y, 24 + (10 - 11) / 2);
    // The bar adds 5 rows under the text.
    EXPECT_EQ(barAndBolt.geometry.height, 24 + 5 + 10 + 8);

    const Laid at144 = lay({item(1, 50), item(2, 50)}, 144, 90, 1000, true);
    // At 144 DPI each device takes 3 + 16 + 10 + 12 = 41 rows, after a top margin of 9.
    EXPECT_EQ(at144.runs.runs[0].y, 9);
    EXPECT_EQ(at144.runs.runs[1].y, 9 + 3 + 16);
    EXPECT_EQ(at144.runs.runs[2].y, 9 + 3 + 16 + 10 + 12);
    EXPECT_EQ(at144.geometry.height, 2 * (3 + 16 + 10 + 12) + 9);

    // Nothing to show: the glyph alone in a cell as high as it needs.
    const Laid none = lay({}, 96, 60, 1000, true);
    // With nothing to show, the widget still fills the client's width.
    EXPECT_EQ(none.geometry.width, 60);
    EXPECT_EQ(none.geometry.height, 28);
    EXPECT_EQ(none.runs.runs[0].x, 22);
}

// Pixels: an item's text run at (x, y) in a full-coverage mask of 24 x 10.
TEST(WidgetPaint, RowPixelsGlyphTextAndBar) {
    // The value text is 30 wide, so the bar's columns map to the percent: the table shows 1% fills
    // one column and 99% fills all 30.
    FakeMasks masks;
    masks.sizes[WidgetFont::Value] = {30, 10};
    const WidgetLook dark{};
    const Rgb razer = brandColour(BrandId::Razer, false);
    // An opaque pixel as 0xAARRGGBB.
    const uint32_t razerPixel = 0xFF000000 | razer.r << 16 | razer.g << 8 | razer.b;
    struct Case {
        int percent;
        int filled;
    } cases[] = {{50, 15}, {1, 1}, {0, 0}, {100, 30}, {99, 30}};
    for (const auto& c : cases) {
        const ArgbCanvas canvas =
            paintWidgetPixels({branded(item(1, c.percent))}, dark, false, 96, 1920, 40, masks.source());
        // 8 + 16 + 5 + 30 + 8 = 67.
        ASSERT_EQ(canvas.width, 67);
        // Text at x 29, re-centred over its bar: rows 12..21, bar rows 25..26.
        EXPECT_EQ(canvas.at(29, 12), 0xFFFFFFFFu);
        // 0x01000000 is the canvas's untouched pixel, found just above and below the text and the
        // bar.
        EXPECT_EQ(canvas.at(29, 11), 0x01000000u);
        EXPECT_EQ(canvas.at(29, 24), 0x01000000u);
        for (int row : {25, 26})
            for (int col = 0; col < 30; ++col)
                EXPECT_EQ(canvas.at(29 + col, row), col < c.filled ? razerPixel : 0x2D2D2D2Du)
                    << c.percent << "% column " << col;
        EXPECT_EQ(canvas.at(29, 27), 0x01000000u);
    }
}

TEST(WidgetPaint, LowBarAndDimmedDevice) {
    FakeMasks masks;
    WidgetItem low = branded(item(1, 10));
    low.low = 1;
    const ArgbCanvas lowCanvas = paintWidgetPixels({low}, WidgetLook{true}, false, 96, 1920, 40, masks.source());
    // Light theme: text and bar in the low red, the empty part faint black.
    EXPECT_EQ(lowCanvas.at(29, 12), 0xFFC41E28u);
    EXPECT_EQ(lowCanvas.at(29, 25), 0xFFC41E28u);
    // Column 23 of 30 lies past the 10% that is filled.
    EXPECT_EQ(lowCanvas.at(29 + 23, 25), 0x2D000000u);

    WidgetItem lastKnown = branded(item(1, 50));
    lastKnown.noLiveValue = 1;
    const ArgbCanvas dim = paintWidgetPixels({lastKnown}, WidgetLook{}, false, 96, 1920, 40, masks.source());
    // Glyph, text and bar at alpha 120, no glow around the glyph.
    const Rgb razer = brandColour(BrandId::Razer, false);
    // Pixels are premultiplied: at alpha 120 (0x78) each channel is 120 * c / 255.
    EXPECT_EQ(dim.at(8, 12),
              0x78000000u | (120 * razer.r / 255) << 16 | (120 * razer.g / 255) << 8 | (120 * razer.b / 255));
    EXPECT_EQ(dim.at(29, 12), 0x78787878u);
    // The empty part of the bar is dimmed too: 45 * 120 / 255 = 21, which is 0x15.
    EXPECT_EQ(dim.at(29 + 23, 26), 0x15151515u);
    // Nothing is drawn just left of or above the glyph at (8, 12).
    EXPECT_EQ(dim.at(7, 12), 0x01000000u);
    EXPECT_EQ(dim.at(8, 11), 0x01000000u);
}

TEST(WidgetPaint, GlowAroundALiveBrandGlyph) {
    FakeMasks masks;
    const ArgbCanvas canvas =
        paintWidgetPixels({branded(item(1, 50))}, WidgetLook{}, false, 96, 1920, 40, masks.source());
    // The glyph sits at (8, 12); its glow reaches 3 pixels beyond on every side.
    EXPECT_GT(canvas.at(7, 20) >> 24, 1u);
    EXPECT_GT(canvas.at(5, 20) >> 24, 1u);
    EXPECT_EQ(canvas.at(4, 20), 0x01000000u);
    EXPECT_EQ(canvas.at(8, 20) >> 24, 255u);
}

TEST(WidgetPaint, NoDevicesPicture) {
    FakeMasks masks;
    const ArgbCanvas canvas = paintWidgetPixels({}, WidgetLook{}, false, 96, 1920, 40, masks.source());
    // 8 + 16 + 8 wide, and the client's 40 high.
    ASSERT_EQ(canvas.width, 32);
    ASSERT_EQ(canvas.height, 40);
    EXPECT_EQ(canvas.at(8, 12), 0x6E6E6E6Eu);  // white at alpha 110
    // (23, 27) is the glyph's last pixel; (24, 12) and (8, 11) lie just outside it.
    EXPECT_EQ(canvas.at(23, 27), 0x6E6E6E6Eu);
    EXPECT_EQ(canvas.at(24, 12), 0x01000000u);
    EXPECT_EQ(canvas.at(8, 11), 0x01000000u);
}

// Three paintings of one labelled item in each theme: no hover, hover alone, and hover with the
// second WidgetLook flag set.
TEST(WidgetPaint, BackgroundHoverAndLabelHalo) {
    FakeMasks masks;
    WidgetItem labelled = item(1, 50);
    labelled.label = L"1";
    for (bool light : {false, true}) {
        const Rgb grey = light ? Rgb{243, 243, 243} : Rgb{32, 32, 32};
        const uint32_t greyPixel = 0xFF000000 | grey.r << 16 | grey.g << 8 | grey.b;
        const ArgbCanvas plain = paintWidgetPixels({labelled}, WidgetLook{light}, false, 96, 1920, 40, masks.source());
        const ArgbCanvas both =
            paintWidgetPixels({labelled}, WidgetLook{light, true}, true, 96, 1920, 40, masks.source());
        const ArgbCanvas hover = paintWidgetPixels({labelled}, WidgetLook{light}, true, 96, 1920, 40, masks.source());
        EXPECT_EQ(plain.at(6, 20), 0x01000000u);
        // Both together fill at alpha 241 with a grey of the theme. Hover alone darkens the light
        // theme with black at alpha 20 and lightens the dark one with white at 26.
        EXPECT_EQ(both.at(6, 20), light ? 0xF1D2D2D2u : 0xF1343434u);
        EXPECT_EQ(hover.at(6, 20), light ? 0x14000000u : 0x1A1A1A1Au);
        // Outside the inset of 4 rows and in the rounded-off corner: untouched.
        EXPECT_EQ(both.at(6, 3), 0x01000000u);
        EXPECT_EQ(both.at(0, 4), 0x01000000u);
        // The label (6 x 7 at glyph + (13, 12)) over its one-pixel halo in the grey.
        const int lx = 8 + 13, ly = 12 + 12;
        EXPECT_EQ(plain.at(lx, ly), light ? 0xFF000000u : 0xFFFFFFFFu);
        // The pixels just right of and just below the label are halo; the one a step further right
        // is not.
        EXPECT_EQ(plain.at(lx + 6, ly + 3), greyPixel);
        EXPECT_EQ(plain.at(lx + 3, ly + 7), greyPixel);
        EXPECT_EQ(plain.at(lx + 7, ly + 3), 0x01000000u);
    }
}

// The label's bottom row is glyph.y + s(3) + 16, its halo takes the next row, and the text starts
// right after it.
TEST(WidgetPaint, ALabelNeverCoversTheTextBelowItsGlyph) {
    // White solid text under a label with its grey halo: every pixel of the
    // text must stay white, in both layouts that put the text below the glyph.
    FakeMasks masks;
    WidgetItem labelled = item(1, 9);
    labelled.label = L"G30";
    const std::vector<WidgetItem> items = {labelled, item(1, 50)};
    struct Case {
        const char* what;
        int dpi;
        WidgetLook look;
        int clientW, clientH;
        WidgetLayout layout;
    } cases[] = {
        {"stacked", 96, {false, false, true, false}, 1920, 39, WidgetLayout::Stacked},
        {"stacked", 144, {false, false, true, false}, 1920, 46, WidgetLayout::Stacked},
        {"column", 96, {false, false, false, true}, 60, 1000, WidgetLayout::Column},
        {"column", 144, {false, false, false, true}, 90, 1000, WidgetLayout::Column},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.dpi));
        const Laid laid = lay(items, c.dpi, c.clientW, c.clientH, c.look.vertical, c.look.stacked, masks);
        ASSERT_EQ(laid.geometry.layout, c.layout);
        const WidgetRun& text = laid.runs.runs[laid.runs.items[0].text];
        const ArgbCanvas canvas =
            paintWidgetPixels(items, c.look, false, c.dpi, c.clientW, c.clientH, masks.source());
        ASSERT_LE(text.y + text.mask.height, canvas.height);
        int covered = 0;
        for (int row = 0; row < text.mask.height; ++row)
            for (int col = 0; col < text.mask.width; ++col)
                covered += canvas.at(text.x + col, text.y + row) != 0xFFFFFFFFu;
        EXPECT_EQ(covered, 0);
        // The label itself is drawn whole, just above the text.
        const WidgetRun& glyph = laid.runs.runs[laid.runs.items[0].glyph];
        const int labelX = glyph.x + scaleAtDpi(3, c.dpi) + 16 - 6, labelBottom = glyph.y + scaleAtDpi(3, c.dpi) + 16;
        EXPECT_EQ(canvas.at(labelX, labelBottom - 1), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.at(labelX, labelBottom), 0xFF202020u);
        EXPECT_EQ(text.y, labelBottom + 1);
    }
}

TEST(WidgetPaint, ALabelNeverCoversTheBoltBesideItsGlyph) {
    // Three charging, labelled devices, narrow texts among them, in every
    // layout at every common DPI; masks from the real fonts (light and dark)
    // and solid ones whose bolt is two rows taller than its text. Every bolt
    // pixel with ink must be exactly what the bolt alone paints there: nothing
    // of a label or its halo over it.
    enum class Masks { RealDark, RealLight, TallBolt };
    // All three devices charge and carry labels, so each has a bolt run and a label run. The third
    // has no value and is last-known.
    WidgetItem first = charging(item(1, 80)), second = charging(item(1, 5)), third = charging(item(4, -1));
    first.label = L"G50";
    second.label = L"G";
    third.label = L"2";
    third.noLiveValue = 1;
    const std::vector<WidgetItem> items = {first, second, third};
    for (const WidgetLayout layout : {WidgetLayout::Row, WidgetLayout::Stacked, WidgetLayout::Column})
        for (const int dpi : {96, 120, 144, 192})
            for (const Masks kind : {Masks::RealDark, Masks::RealLight, Masks::TallBolt}) {
                const bool stacked = layout == WidgetLayout::Stacked, vertical = layout == WidgetLayout::Column;
                const bool light = kind == Masks::RealLight;
                SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + " at " + std::to_string(dpi) +
                             " DPI, masks " + std::to_string(static_cast<int>(kind)));
                const auto s = [dpi](int n) { return scaleAtDpi(n, dpi); };
                // Vertical taskbars are s(62) wide and the others s(48) high; the assertion below
                // checks that this gives the wanted layout.
                const int clientW = vertical ? s(62) : 1920, clientH = vertical ? 1000 : s(48);
                const WidgetFonts fonts(dpi);
                FakeMasks tall;
                // Fake masks at scaled sizes, with the bolt two rows taller than the text.
                tall.sizes = {{WidgetFont::Glyph, {s(16), s(16)}},
                              {WidgetFont::Value, {s(24), s(10)}},
                              {WidgetFont::Bolt, {s(11), s(10) + 2}},
                              {WidgetFont::Label, {s(6), s(7)}}};
                const WidgetMaskSource masks = kind == Masks::TallBolt ? tall.source() : fonts.source(light);

                WidgetRuns runs = buildWidgetRuns(items, light, dpi, masks);
                const WidgetGeometry geometry = layoutWidgetRuns(runs, vertical, stacked, clientW, clientH, dpi);
                ASSERT_EQ(geometry.layout, layout);
                const ArgbCanvas canvas = drawWidgetRuns(runs, geometry, light, false, false, dpi);
                ASSERT_EQ(canvas.width, geometry.width);
                // Where the row flows, the bolt follows its text; elsewhere it was placed.
                int flowX = s(8);
                for (const ItemRuns& at : runs.items) {
                    const WidgetRun& glyph = runs.runs[at.glyph];
                    const WidgetRun& text = runs.runs[at.text];
                    const WidgetRun& bolt = runs.runs[at.bolt];
                    const WidgetRun& label = runs.runs[at.label];
                    int glyphX = glyph.x, glyphY = glyph.y, boltX = bolt.x, boltY = bolt.y;
                    if (layout == WidgetLayout::Row) {
                        glyphX = flowX;
                        glyphY = (canvas.height - glyph.mask.height) / 2;
                        boltX = flowX + glyph.mask.width + glyph.gapAfter + text.mask.width + text.gapAfter;
                        boltY = (canvas.height - bolt.mask.height) / 2;
                        flowX = boltX + bolt.mask.width + bolt.gapAfter;
                    }
                    // The bolt must lie wholly on the canvas before its pixels are compared.
                    ASSERT_TRUE(boltX >= 0 && boltY >= 0 && boltX + bolt.mask.width <= canvas.width &&
                                boltY + bolt.mask.height <= canvas.height);
                    // A reference canvas with only the bolt blended onto the empty canvas: any
                    // inked bolt pixel that differs in the real painting has something drawn over
                    // it.
                    ArgbCanvas alone(canvas.width, canvas.height, kEmptyCanvasPixel);
                    blendMask(alone, bolt.mask, boltX, boltY, bolt.colour, bolt.alpha);
                    int ink = 0, covered = 0;
                    for (int row = 0; row < bolt.mask.height; ++row)
                        for (int col = 0; col < bolt.mask.width; ++col)
                            if (bolt.mask.at(col, row)) {
                                ++ink;
                                covered += canvas.at(boltX + col, boltY + row) != alone.at(boltX + col, boltY + row);
                            }
                    EXPECT_GT(ink, 0);
                    EXPECT_EQ(covered, 0);
                    // The label is still drawn whole at the glyph's corner: where it is opaque, its own colour.
                    if (label.alpha < 255) continue;
                    const uint32_t labelPixel = 0xFF000000u | label.colour.r << 16 | label.colour.g << 8 | label.colour.b;
                    int full = 0, wrong = 0;
                    for (int row = 0; row < label.mask.height; ++row)
                        for (int col = 0; col < label.mask.width; ++col)
                            if (label.mask.at(col, row) == 255) {
                                ++full;
                                wrong += canvas.at(glyphX + label.offsetX + col, glyphY + label.offsetY + row) !=
                                         labelPixel;
                            }
                    EXPECT_GT(full, 0);
                    EXPECT_EQ(wrong, 0);
                }
            }
}

// No height for a row, or no width for a column, paints nothing.
TEST(WidgetPaint, NothingToPaintWithoutRoom) {
    FakeMasks masks;
    EXPECT_EQ(paintWidgetPixels({item(1, 5)}, WidgetLook{}, false, 96, 1920, 0, masks.source()).width, 0);
    EXPECT_EQ(
        paintWidgetPixels({item(1, 5)}, WidgetLook{false, false, false, true}, false, 96, 0, 900, masks.source()).width,
        0);
}

}  // namespace
