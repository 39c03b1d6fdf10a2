#pragma once
// The widget's drawing surface and the pixel maths on it: premultiplied
// 0xAARRGGBB pixels, coverage masks blended in a colour, rounded rectangles
// and the soft glow behind brand-coloured glyphs. Integer maths only, so a
// painting is exact and the same on every machine.
#include "ui/brand.h"

#include <cstdint>
#include <vector>

// Anti-aliased coverage (0 none, 255 full) trimmed to the ink box; 0 x 0 when
// nothing was drawn.
struct CoverageMask {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;  // width * height, row by row from the top
    uint8_t at(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// A uniform mask, for stand-in glyphs and tests.
CoverageMask solidMask(int width, int height, uint8_t coverage = 255);

struct ArgbCanvas {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // premultiplied, row by row from the top

    ArgbCanvas() = default;
    ArgbCanvas(int w, int h, uint32_t fill);
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // Source-over of the colour at alpha a; outside the canvas or a <= 0 does nothing.
    void blendPixel(int x, int y, Rgb colour, int a);
    // Rows inset .. height - inset - 1 over the full width, corners rounded by
    // the radius.
    void fillRoundedRect(int inset, int radius, Rgb colour, int alpha);
};

// Every mask pixel at (x + column, y + row), at alpha * coverage / 255.
void blendMask(ArgbCanvas& canvas, const CoverageMask& mask, int x, int y, Rgb colour, int alpha);

// The mask blurred into a halo reaching radius pixels beyond it on each side
// (so radius larger in every direction), brightened threefold.
CoverageMask glowFromMask(const CoverageMask& mask, int radius);
