#pragma once
// The widget's masks from real fonts: text rendered with GDI into a
// bitmap and turned into coverage.
#include "ui/gdi_objects.h"
#include "ui/widget_paint.h"

#include <windows.h>

#include <string>

// The coverage of the text drawn in the font, black on white for a light
// theme and white on black for a dark one, trimmed to its ink box.
CoverageMask renderTextMask(const std::wstring& text, HFONT font, bool light);

// The four fonts of one painting at one DPI, deleted with the object.
class WidgetFonts {
public:
    explicit WidgetFonts(int dpi);
    HFONT get(WidgetFont font) const;
    // Renders with these fonts; valid while the object lives.
    WidgetMaskSource source(bool light) const;

private:
    UniqueFont glyph_, bolt_, value_, label_;
};
