#pragma once
// The widget's picture, from its items to its pixels: the runs (glyph, text,
// bar, bolt, label, glow) of every device, their places in a row, a stacked
// row or a column, and the premultiplied canvas. Masks come from a source the
// caller hands in (GDI text in the program, fixed shapes in tests), so all of
// this is exact and needs no window. Sizes are written at 96 DPI and scaled.
#include "ui/brand.h"
#include "ui/widget_canvas.h"
#include "ui/widget_items.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// n at 96 DPI scaled to dpi, as MulDiv rounds.
int scaleAtDpi(int n, int dpi);

// The four fonts of a painting.
enum class WidgetFont { Glyph, Bolt, Value, Label };

// The rendered mask of a text in one of the fonts.
using WidgetMaskSource = std::function<CoverageMask(WidgetFont font, const std::wstring& text)>;

// Symbol-font code units.
inline constexpr wchar_t kGlyphMouse = 0xE962;
inline constexpr wchar_t kGlyphHeadset = 0xE7F6;
inline constexpr wchar_t kGlyphKeyboard = 0xE765;
inline constexpr wchar_t kGlyphController = 0xE7FC;
inline constexpr wchar_t kGlyphPhone = 0xE8EA;
inline constexpr wchar_t kGlyphBluetooth = 0xE702;
inline constexpr wchar_t kGlyphOther = 0xE772;
inline constexpr wchar_t kGlyphNoDevices = 0xE996;
inline constexpr wchar_t kGlyphBolt = 0xE945;

wchar_t widgetGlyph(const WidgetItem& item);

// The colours of one theme.
struct WidgetPalette {
    Rgb text;
    Rgb low;  // low level text and bar
    Rgb bolt;
    Rgb grey;  // background and label halo
    Rgb hover;
    int hoverAlpha;
    int glowAlpha;
};
const WidgetPalette& widgetPalette(bool light);

inline constexpr int kDimmedAlpha = 120;  // a device showing only its last known level
inline constexpr int kNoDevicesAlpha = 110;
inline constexpr int kBackgroundAlpha = 240;
inline constexpr uint32_t kEmptyCanvasPixel = 0x01000000;  // alpha 1: the whole rectangle takes the mouse

// One drawable piece.
struct WidgetRun {
    CoverageMask mask;
    Rgb colour;
    int32_t alpha = 255;
    int32_t gapAfter = 0;  // space before the next flowing run
    int32_t parent = -1;   // run it is attached to
    int32_t offsetX = 0;   // from the parent's position
    int32_t offsetY = 0;
    int32_t barPercent = -1;
    Rgb barColour;
    CoverageMask glow;
    int32_t glowRadius = 0;
    int32_t glowAlpha = 0;
    int32_t x = INT_MIN;  // INT_MIN: placed by the flow
    int32_t y = 0;
};

// Indices of an item's runs; bolt -1 when not charging.
struct ItemRuns {
    int glyph = -1;
    int text = -1;
    int bolt = -1;
    int label = -1;
};

struct WidgetRuns {
    std::vector<WidgetRun> runs;
    std::vector<ItemRuns> items;  // empty for the no-devices picture
};

WidgetRuns buildWidgetRuns(const std::vector<WidgetItem>& items, bool light, int dpi, const WidgetMaskSource& masks);

enum class WidgetLayout { Row, Stacked, Column };

struct WidgetGeometry {
    WidgetLayout layout = WidgetLayout::Row;
    int width = 0;
    int height = 0;
};

// Chooses the layout, places the runs it places (the row flows at drawing
// time) and gives the widget's size. clientW and clientH: the taskbar's client area.
WidgetGeometry layoutWidgetRuns(WidgetRuns& runs, bool vertical, bool stacked, int clientW, int clientH, int dpi);

// The pixels of placed runs on a canvas of the geometry's size.
ArgbCanvas drawWidgetRuns(const WidgetRuns& runs, const WidgetGeometry& geometry, bool light, bool background,
                          bool hover, int dpi);

// The switches a painting reads.
struct WidgetLook {
    bool light = false;
    bool background = false;
    bool stacked = false;
    bool vertical = false;
};

// All of the above: an empty canvas when the size is not positive.
ArgbCanvas paintWidgetPixels(const std::vector<WidgetItem>& items, const WidgetLook& look, bool hover, int dpi,
                             int clientW, int clientH, const WidgetMaskSource& masks);
