/*
 * Integer pixel operations on a premultiplied ARGB canvas. blendPixel is the single write path:
 * rounded rectangles and coverage masks both go through it, so clipping to the canvas and alpha
 * clamping happen in one place. glowFromMask builds a larger, blurred mask from a glyph mask,
 * which blendMask can then draw centred by offsetting it r pixels up and left of the glyph.
 */
#include "ui/widget_canvas.h"

#include <algorithm>

// A non-positive side returns the empty 0 x 0 mask rather than one with zero pixels but a stated
// size.
CoverageMask solidMask(int width, int height, uint8_t coverage) {
    CoverageMask mask;
    if (width <= 0 || height <= 0) return mask;
    mask.width = width;
    mask.height = height;
    mask.coverage.assign(static_cast<size_t>(width) * height, coverage);
    return mask;
}

ArgbCanvas::ArgbCanvas(int w, int h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), fill) {}

// Straight colour at alpha a over a premultiplied pixel: each output channel is dest * (255 - a) /
// 255 + a * colour / 255. White at a = 128 over opaque black 0xFF000000 gives alpha 128 + 127 =
// 255 and red 128, so 0xFF808080. Each sum stays at or below 255, so no channel spills into its
// neighbour.
void ArgbCanvas::blendPixel(int x, int y, Rgb colour, int a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
    a = std::min(a, 255);
    uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
    const uint32_t k = 255 - a;
    const uint32_t A = p >> 24, R = p >> 16 & 0xFF, G = p >> 8 & 0xFF, B = p & 0xFF;
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t outA = ua + A * k / 255;
    const uint32_t outR = R * k / 255 + ua * colour.r / 255;
    const uint32_t outG = G * k / 255 + ua * colour.g / 255;
    const uint32_t outB = B * k / 255 + ua * colour.b / 255;
    p = outA << 24 | outR << 16 | outG << 8 | outB;
}

void ArgbCanvas::fillRoundedRect(int inset, int r, Rgb colour, int alpha) {
    const int bottom = height - inset;
    // The right and bottom corners mirror the left and top ones exactly.
    for (int i = inset; i < bottom; ++i)
        for (int j = 0; j < width; ++j) {
            // dx and dy are how far the pixel lies beyond the corner circle's centre column or
            // row, zero in the straight parts. With width 10 and r 3, column 0 and column 9 both
            // give dx 3, which is the mirroring.
            const int dx = j < r ? r - j : j >= width - r ? j + r - width + 1 : 0;
            const int dy = i < inset + r ? inset + r - i : i >= bottom - r ? i + r - bottom + 1 : 0;
            // The top-left pixel of a radius-3 corner has 3*3 + 3*3 = 18 > 9 and stays empty;
            // radius 0 makes every dx and dy zero and fills a plain rectangle.
            if (r * r >= dx * dx + dy * dy) blendPixel(j, i, colour, alpha);
        }
}

// Coverage scales the alpha, so alpha 200 over coverage 128 blends at 100; mask pixels off the
// canvas are dropped by blendPixel.
void blendMask(ArgbCanvas& canvas, const CoverageMask& mask, int x, int y, Rgb colour, int alpha) {
    for (int i = 0; i < mask.height; ++i)
        for (int j = 0; j < mask.width; ++j) {
            const int c = mask.at(j, i);
            if (c) canvas.blendPixel(x + j, y + i, colour, alpha * c / 255);
        }
}

namespace {

// A box average over 2r + 1 samples along one axis; samples outside the grid
// count as nothing but still divide.
void boxAverage(std::vector<int>& grid, int width, int height, int r, bool horizontal) {
    // A copy is read from so that every average sees unblurred neighbours rather than ones already
    // rewritten in this pass.
    const std::vector<int> source = grid;
    const int span = 2 * r + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int d = -r; d <= r; ++d) {
                const int sx = horizontal ? x + d : x, sy = horizontal ? y : y + d;
                if (sx >= 0 && sy >= 0 && sx < width && sy < height) sum += source[sy * width + sx];
            }
            grid[y * width + x] = sum / span;
        }
}

}  // namespace

// The grid is padded by r on every side so the blur has room to spread outside the glyph.
CoverageMask glowFromMask(const CoverageMask& mask, int r) {
    CoverageMask glow;
    if (mask.width <= 0 || mask.height <= 0 || r <= 0) return glow;
    const int w = mask.width + 2 * r, h = mask.height + 2 * r;
    std::vector<int> grid(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            grid[(y + r) * w + x + r] = mask.at(x, y);
    // Two passes of a horizontal then a vertical box come close to a Gaussian.
    for (int pass = 0; pass < 2; ++pass) {
        boxAverage(grid, w, h, r, true);
        boxAverage(grid, w, h, r, false);
    }
    glow.width = w;
    glow.height = h;
    glow.coverage.resize(grid.size());
    for (size_t i = 0; i < grid.size(); ++i)
        glow.coverage[i] = static_cast<uint8_t>(std::min(255, 3 * grid[i]));
    return glow;
}
