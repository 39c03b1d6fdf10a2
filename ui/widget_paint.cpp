#include "ui/widget_paint.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr WidgetPalette kLightPalette{
    {0, 0, 0}, {196, 30, 40}, {0, 120, 212}, {243, 243, 243}, {0, 0, 0}, 20, 60,
};
constexpr WidgetPalette kDarkPalette{
    {255, 255, 255}, {255, 90, 90}, {96, 205, 255}, {32, 32, 32}, {255, 255, 255}, 26, 140,
};

// Distances at 96 DPI.
constexpr int kEdge = 8;             // from the widget's edge to the first and after the last run
constexpr int kGlyphGap = 5;         // glyph to its text
constexpr int kBoltGap = 2;          // text to its bolt
constexpr int kItemGap = 14;         // between devices in a row
constexpr int kStackedItemGap = 10;  // between device columns of the stacked row
constexpr int kStackedRowGap = 2;    // glyph row to text row
constexpr int kBarSpace = 5;         // what a bar adds below its text
constexpr int kColumnTop = 6;
constexpr int kColumnItemGap = 8;
constexpr int kGlowRadius = 3;
constexpr int kLabelOverhang = 3;  // the label's corner beyond the glyph's
constexpr int kBarThickness = 2;
constexpr int kBarGap = 3;
constexpr int kBackgroundInset = 4;
constexpr int kBackgroundRadius = 6;
constexpr int kHoverRadius = 4;
constexpr int kEmptyBarAlpha = 45;  // the unfilled bar, out of 255 of the run's alpha
constexpr int kHalo = 1;            // pixels of halo around a label, at any DPI

struct Point {
    int x = 0;
    int y = 0;
};

std::wstring itemText(const WidgetItem& item) {
    if (!item.statusText.empty()) return item.statusText;
    if (item.value < 0) return L"?";
    return std::to_wstring(item.value) + L"%";
}

int barFill(int width, int percent) {
    return std::max((width * percent + 50) / 100, percent > 0 ? 1 : 0);
}

// Rows from an item's glyph top to the first one its label and the label's
// halo leave free; 0 without a label.
int labelDepth(const WidgetRuns& runs, const ItemRuns& item) {
    if (item.label < 0) return 0;
    const WidgetRun& label = runs.runs[item.label];
    return label.offsetY + label.mask.height + kHalo;
}

// Columns from an item's glyph left to its bolt in the stacked row: the bolt
// gap beyond the glyph, or beyond the label's halo, which hangs off the
// glyph's lower right corner right where the bolt would start and is drawn
// after it.
int boltStart(const WidgetRuns& runs, const ItemRuns& item, int boltGap) {
    int beside = runs.runs[item.glyph].mask.width;
    if (item.label >= 0) {
        const WidgetRun& label = runs.runs[item.label];
        beside = std::max(beside, label.offsetX + label.mask.width + kHalo);
    }
    return beside + boltGap;
}

}  // namespace

int scaleAtDpi(int n, int dpi) {
    return MulDiv(n, dpi, 96);
}

wchar_t widgetGlyph(const WidgetItem& item) {
    switch (static_cast<DeviceKind>(item.kind)) {
        case DeviceKind::Mouse:
            return kGlyphMouse;
        case DeviceKind::Headset:
            return kGlyphHeadset;
        case DeviceKind::Keyboard:
            return kGlyphKeyboard;
        case DeviceKind::Controller:
            return kGlyphController;
        case DeviceKind::Phone:
            return kGlyphPhone;
        default:
            return item.bluetooth ? kGlyphBluetooth : kGlyphOther;
    }
}

const WidgetPalette& widgetPalette(bool light) {
    return light ? kLightPalette : kDarkPalette;
}

WidgetRuns buildWidgetRuns(const std::vector<WidgetItem>& items, bool light, int dpi, const WidgetMaskSource& masks) {
    const auto s = [dpi](int n) { return scaleAtDpi(n, dpi); };
    const WidgetPalette& palette = widgetPalette(light);
    WidgetRuns out;
    if (items.empty()) {
        WidgetRun run;
        run.mask = masks(WidgetFont::Glyph, std::wstring(1, kGlyphNoDevices));
        run.colour = palette.text;
        run.alpha = kNoDevicesAlpha;
        out.runs.push_back(std::move(run));
        return out;
    }

    for (size_t k = 0; k < items.size(); ++k) {
        const WidgetItem& item = items[k];
        const int alpha = item.noLiveValue ? kDimmedAlpha : 255;
        const Rgb itemColour = item.low ? palette.low : palette.text;
        const BrandId brand = static_cast<BrandId>(item.brand);
        const bool branded = brand != BrandId::None;
        const Rgb brandRgb = brandColour(brand, light);
        ItemRuns indices;

        WidgetRun glyph;
        glyph.mask = masks(WidgetFont::Glyph, std::wstring(1, widgetGlyph(item)));
        glyph.colour = branded ? brandRgb : palette.text;
        glyph.alpha = alpha;
        glyph.gapAfter = s(kGlyphGap);
        if (branded && !item.noLiveValue) {
            glyph.glowRadius = s(kGlowRadius);
            glyph.glow = glowFromMask(glyph.mask, glyph.glowRadius);
            glyph.glowAlpha = palette.glowAlpha;
        }
        const int glyphW = glyph.mask.width, glyphH = glyph.mask.height;
        indices.glyph = static_cast<int>(out.runs.size());
        out.runs.push_back(std::move(glyph));

        WidgetRun text;
        text.mask = masks(WidgetFont::Value, itemText(item));
        text.colour = itemColour;
        text.alpha = alpha;
        text.gapAfter = item.charging ? s(kBoltGap) : 0;
        if (branded && item.value >= 0) {
            text.barPercent = item.value;
            text.barColour = item.low ? palette.low : brandRgb;
        }
        indices.text = static_cast<int>(out.runs.size());
        out.runs.push_back(std::move(text));

        if (item.charging) {
            WidgetRun bolt;
            bolt.mask = masks(WidgetFont::Bolt, std::wstring(1, kGlyphBolt));
            bolt.colour = palette.bolt;
            bolt.alpha = alpha;
            indices.bolt = static_cast<int>(out.runs.size());
            out.runs.push_back(std::move(bolt));
        }
        out.runs.back().gapAfter = k + 1 < items.size() ? s(kItemGap) : 0;

        if (!item.label.empty()) {
            WidgetRun label;
            label.mask = masks(WidgetFont::Label, item.label);
            label.colour = palette.text;
            label.alpha = alpha;
            label.parent = indices.glyph;
            label.offsetX = s(kLabelOverhang) + glyphW - label.mask.width;
            label.offsetY = s(kLabelOverhang) + glyphH - label.mask.height;
            indices.label = static_cast<int>(out.runs.size());
            out.runs.push_back(std::move(label));
        }
        out.items.push_back(indices);
    }
    return out;
}

WidgetGeometry layoutWidgetRuns(WidgetRuns& runs, bool vertical, bool stacked, int clientW, int clientH, int dpi) {
    const auto s = [dpi](int n) { return scaleAtDpi(n, dpi); };
    auto& r = runs.runs;
    const bool any = !runs.items.empty();
    int maxGlyphH = 0, maxTextH = 0;
    for (const ItemRuns& item : runs.items) {
        maxGlyphH = std::max(maxGlyphH, r[item.glyph].mask.height);
        maxTextH = std::max(maxTextH, r[item.text].mask.height);
    }

    WidgetGeometry geometry;
    if (vertical && any) {
        geometry.layout = WidgetLayout::Column;
        geometry.width = clientW;
        int y = s(kColumnTop);
        for (const ItemRuns& item : runs.items) {
            WidgetRun& glyph = r[item.glyph];
            WidgetRun& text = r[item.text];
            const int boltW = item.bolt >= 0 ? s(kBoltGap) + r[item.bolt].mask.width : 0;
            glyph.x = (clientW - glyph.mask.width) / 2;
            glyph.y = y;
            // The label hangs below the glyph further than the row gap, and a
            // bolt taller than its text reaches above the text: the text row
            // starts low enough that neither starts on the label or its halo,
            // which are drawn after them.
            const int labelFree = labelDepth(runs, item);  // 0 without a label
            const int boltRise = item.bolt >= 0 ? std::max(0, (r[item.bolt].mask.height - text.mask.height) / 2) : 0;
            y += std::max(s(kStackedRowGap) + glyph.mask.height, labelFree > 0 ? labelFree + boltRise : 0);
            text.x = (clientW - text.mask.width - boltW) / 2;
            text.y = y;
            if (item.bolt >= 0) {
                WidgetRun& bolt = r[item.bolt];
                bolt.x = text.x + text.mask.width + s(kBoltGap);
                bolt.y = y + (text.mask.height - bolt.mask.height) / 2;
            }
            y += (text.barPercent >= 0 ? s(kBarSpace) : 0) + text.mask.height + s(kColumnItemGap);
        }
        geometry.height = y;
        return geometry;
    }

    if (vertical) {
        // Nothing to list on a vertical taskbar: the dimmed glyph alone, in a
        // cell as wide as the taskbar and no taller than it needs.
        geometry.layout = WidgetLayout::Column;
        geometry.width = clientW;
        WidgetRun& glyph = r.front();
        glyph.x = (clientW - glyph.mask.width) / 2;
        glyph.y = s(kColumnTop);
        geometry.height = 2 * s(kColumnTop) + glyph.mask.height;
        return geometry;
    }

    const int stackedHeight = s(kStackedRowGap) + maxGlyphH + maxTextH + s(kBarSpace);
    if (any && stacked && clientH >= stackedHeight + s(kColumnTop)) {
        geometry.layout = WidgetLayout::Stacked;
        // The row of texts starts below the lowest label, which hangs further
        // than the row gap; the few rows this adds come out of the margin the
        // fit check leaves, so the same taskbars keep the stacked layout.
        int rowGap = s(kStackedRowGap);
        for (const ItemRuns& item : runs.items)
            if (item.label >= 0) {
                const int glyphH = r[item.glyph].mask.height;
                rowGap = std::max(rowGap, (maxGlyphH - glyphH) / 2 + labelDepth(runs, item) - maxGlyphH);
            }
        const int top = std::max(0, (clientH - stackedHeight - rowGap + s(kStackedRowGap)) / 2);
        const int textY = top + maxGlyphH + rowGap;
        int x = s(kEdge);
        for (const ItemRuns& item : runs.items) {
            WidgetRun& glyph = r[item.glyph];
            WidgetRun& text = r[item.text];
            const int boltAt = item.bolt >= 0 ? boltStart(runs, item, s(kBoltGap)) : 0;
            const int extra = item.bolt >= 0 ? boltAt + r[item.bolt].mask.width - glyph.mask.width : 0;
            const int column = std::max(text.mask.width, glyph.mask.width + extra);
            glyph.x = x + (column - glyph.mask.width - extra) / 2;
            glyph.y = top + (maxGlyphH - glyph.mask.height) / 2;
            if (item.bolt >= 0) {
                WidgetRun& bolt = r[item.bolt];
                bolt.x = glyph.x + boltAt;
                bolt.y = top + (maxGlyphH - bolt.mask.height) / 2;
            }
            text.x = x + (column - text.mask.width) / 2;
            text.y = textY;
            x += column + s(kStackedItemGap);
        }
        geometry.width = x + s(kEdge) - s(kStackedItemGap);
        geometry.height = clientH;
        return geometry;
    }

    geometry.layout = WidgetLayout::Row;
    geometry.width = 2 * s(kEdge);
    for (const WidgetRun& run : r)
        if (run.parent < 0) geometry.width += run.mask.width + run.gapAfter;
    geometry.height = clientH;
    return geometry;
}

ArgbCanvas drawWidgetRuns(const WidgetRuns& runs, const WidgetGeometry& geometry, bool light, bool background,
                          bool hover, int dpi) {
    if (geometry.width <= 0 || geometry.height <= 0) return {};
    const auto s = [dpi](int n) { return scaleAtDpi(n, dpi); };
    const WidgetPalette& palette = widgetPalette(light);
    ArgbCanvas canvas(geometry.width, geometry.height, kEmptyCanvasPixel);
    if (background) canvas.fillRoundedRect(s(kBackgroundInset), s(kBackgroundRadius), palette.grey, kBackgroundAlpha);
    if (hover) canvas.fillRoundedRect(s(kBackgroundInset), s(kHoverRadius), palette.hover, palette.hoverAlpha);

    const int barThickness = std::max(kBarThickness, s(kBarThickness));
    const int barGap = s(kBarGap);
    int flowX = s(kEdge);
    std::vector<Point> drawnAt(runs.runs.size());
    for (size_t i = 0; i < runs.runs.size(); ++i) {
        const WidgetRun& run = runs.runs[i];
        const CoverageMask& mask = run.mask;
        Point at;
        if (run.parent >= 0) {
            at = {drawnAt[run.parent].x + run.offsetX, drawnAt[run.parent].y + run.offsetY};
            // A halo in the background grey keeps the label readable over the glyph.
            for (int dy = -kHalo; dy <= kHalo; ++dy)
                for (int dx = -kHalo; dx <= kHalo; ++dx)
                    if (dx || dy) blendMask(canvas, mask, at.x + dx, at.y + dy, palette.grey, 255);
        } else {
            const bool flowing = run.x == INT_MIN;
            at = flowing ? Point{flowX, (geometry.height - mask.height) / 2} : Point{run.x, run.y};
            if (run.glowRadius > 0)
                blendMask(canvas, run.glow, at.x - run.glowRadius, at.y - run.glowRadius, run.colour,
                          run.glowAlpha * run.alpha / 255);
            if (run.barPercent >= 0) {
                if (flowing) at.y = (geometry.height - barGap - mask.height - barThickness) / 2;
                const int fill = barFill(mask.width, run.barPercent);
                const int top = at.y + mask.height + barGap;
                for (int row = top; row < top + barThickness; ++row)
                    for (int col = 0; col < mask.width; ++col) {
                        if (col < fill)
                            canvas.blendPixel(at.x + col, row, run.barColour, run.alpha);
                        else
                            canvas.blendPixel(at.x + col, row, palette.text, run.alpha * kEmptyBarAlpha / 255);
                    }
            }
            if (flowing) flowX += run.gapAfter + mask.width;
        }
        drawnAt[i] = at;
        blendMask(canvas, mask, at.x, at.y, run.colour, run.alpha);
    }
    return canvas;
}

ArgbCanvas paintWidgetPixels(const std::vector<WidgetItem>& items, const WidgetLook& look, bool hover, int dpi,
                             int clientW, int clientH, const WidgetMaskSource& masks) {
    WidgetRuns runs = buildWidgetRuns(items, look.light, dpi, masks);
    const WidgetGeometry geometry = layoutWidgetRuns(runs, look.vertical, look.stacked, clientW, clientH, dpi);
    return drawWidgetRuns(runs, geometry, look.light, look.background, hover, dpi);
}
