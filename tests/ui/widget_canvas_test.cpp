// The widget's pixel maths: premultiplied blending, rounded rectangles, glow.
#include "ui/widget_canvas.h"

#include <gtest/gtest.h>

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The canvas is one pixel wide and filled with start, so the result is the packed ARGB word after
// a single blend.
uint32_t blendOnce(uint32_t start, Rgb colour, int a) {
    ArgbCanvas canvas(1, 1, start);
    canvas.blendPixel(0, 0, colour, a);
    return canvas.at(0, 0);
}

// Channels are premultiplied by alpha. For example, 32 at alpha 240 over 0x01000000 gives alpha
// 240 and channel 32*240/255 = 30 (0x1E). For the same reason, white at alpha 120 gives 0x78 in
// every channel.
TEST(WidgetCanvas, BlendPixelValues) {
    struct Case {
        const char* what;
        uint32_t start;
        Rgb colour;
        int alpha;
        uint32_t expected;
    } cases[] = {
        {"dark background", 0x01000000, {32, 32, 32}, 240, 0xF01E1E1E},
        {"light background", 0x01000000, {243, 243, 243}, 240, 0xF0E4E4E4},
        {"dark hover on the background", 0xF01E1E1E, kWhite, 26, 0xF1343434},
        {"light hover on the background", 0xF0E4E4E4, kBlack, 20, 0xF1D2D2D2},
        {"full ink", 0x01000000, kWhite, 255, 0xFFFFFFFF},
        {"dimmed ink", 0x01000000, kWhite, 120, 0x78787878},
        {"empty bar", 0x01000000, kWhite, 255 * 45 / 255, 0x2D2D2D2D},
        {"empty bar of a dimmed device", 0x01000000, kWhite, 120 * 45 / 255, 0x15151515},
        {"a colour", 0x01000000, {196, 30, 40}, 255, 0xFFC41E28},
        {"alpha 0 leaves it", 0x12345678, kWhite, 0, 0x12345678},
        {"negative alpha leaves it", 0x12345678, kWhite, -5, 0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blendOnce(c.start, c.colour, c.alpha), c.expected) << c.what;
}

TEST(WidgetCanvas, BlendPixelOutsideDoesNothing) {
    ArgbCanvas canvas(2, 2, 0x01000000);
    // There is one coordinate past each edge. None may wrap into a neighbouring row or column, so
    // all four pixels stay as they started.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}})
        canvas.blendPixel(x, y, kWhite, 255);
    EXPECT_EQ(canvas.pixels, std::vector<uint32_t>(4, 0x01000000));
}

// The set of painted pixels of a rounded rectangle, as text rows.
std::vector<std::string> roundedShape(int w, int h, int inset, int r) {
    // The canvas starts at 0, so any nonzero pixel afterwards counts as painted.
    ArgbCanvas canvas(w, h, 0);
    canvas.fillRoundedRect(inset, r, kWhite, 255);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += canvas.at(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(WidgetCanvas, RoundedRectCornersAreAlike) {
    const std::vector<std::string> expected = {
        "............",  //
        "....####....",  //
        "..########..",  //
        ".##########.",  //
        ".##########.",  //
        ".##########.",  //
        ".##########.",  //
        "..########..",  //
        "....####....",  //
        "............",  //
    };
    // With inset 1 and radius 4 on 12x10, the outer row and column stay empty. Each corner is cut
    // identically.
    EXPECT_EQ(roundedShape(12, 10, 1, 4), expected);

    // All four corners mirror each other at other sizes too.
    for (auto [w, h, inset, r] : {std::tuple{30, 24, 4, 6}, {17, 13, 2, 4}, {40, 48, 6, 9}}) {
        const auto rows = roundedShape(w, h, inset, r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Comparing each pixel with its horizontal and vertical mirror checks all four
                // corners at once.
                EXPECT_EQ(rows[y][x], rows[y][w - 1 - x]) << w << "x" << h << " at " << x << "," << y;
                EXPECT_EQ(rows[y][x], rows[h - 1 - y][x]) << w << "x" << h << " at " << x << "," << y;
            }
        EXPECT_EQ(rows[inset][0], '.');
        EXPECT_EQ(rows[inset][r], '#');
        EXPECT_EQ(rows[inset + r][0], '#');
        // The row just above the inset must be entirely unpainted.
        EXPECT_EQ(rows[inset - 1], std::string(w, '.'));
    }
}

TEST(WidgetCanvas, BlendMaskScalesAlphaByCoverage) {
    CoverageMask mask;
    mask.width = 2;
    mask.height = 1;
    mask.coverage = {255, 51};
    ArgbCanvas canvas(4, 2, 0x01000000);
    // The mask's top-left goes to (1,1). Coverage 51 scales alpha 255 down to 51 (0x33), with the
    // white channels premultiplied to match.
    blendMask(canvas, mask, 1, 1, kWhite, 255);
    EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.at(2, 1), 0x33333333u);
    EXPECT_EQ(canvas.at(0, 1), 0x01000000u);
    EXPECT_EQ(canvas.at(1, 0), 0x01000000u);

    // Hanging over the edge is cut off, not wrapped.
    blendMask(canvas, solidMask(3, 3), 3, -1, kWhite, 255);
    EXPECT_EQ(canvas.at(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.at(0, 1), 0x01000000u);
}

TEST(WidgetCanvas, GlowIsTwoBoxPassesBrightenedThreefold) {
    // The glow grows the mask by the radius on every side, so a 1x1 mask with radius 1 becomes
    // 3x3. Coverage falls off symmetrically from the centre.
    const CoverageMask glow = glowFromMask(solidMask(1, 1), 1);
    ASSERT_EQ(glow.width, 3);
    ASSERT_EQ(glow.height, 3);
    EXPECT_EQ(glow.coverage, (std::vector<uint8_t>{36, 54, 36, 54, 84, 54, 36, 54, 36}));

    // A larger mask saturates inside and reaches radius pixels beyond it.
    const CoverageMask big = glowFromMask(solidMask(16, 16), 3);
    // 16 plus a radius of 3 on each side gives 22.
    ASSERT_EQ(big.width, 22);
    ASSERT_EQ(big.height, 22);
    EXPECT_EQ(big.at(11, 11), 255);
    EXPECT_GT(big.at(0, 11), 0);
    EXPECT_EQ(big.at(0, 0), big.at(21, 21));
    // An empty mask yields an empty glow rather than a radius-sized border.
    EXPECT_EQ(glowFromMask(CoverageMask{}, 3).width, 0);
}

}  // namespace
