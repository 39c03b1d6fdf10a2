#include "ui/fonts.h"

namespace {

HFONT createFace(int height, int weight, const wchar_t* face) {
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face);
}

// CreateFontW never fails for a missing face; it maps to another one, which
// only the face name of the selected font reveals.
bool hasFace(HFONT font, const wchar_t* face) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t actual[32] = {};
    const int length = GetTextFaceW(dc, 32, actual);
    SelectObject(dc, old);
    DeleteDC(dc);
    return length > 0 && _wcsicmp(actual, face) == 0;
}

}  // namespace

HFONT createFontWithFallback(int height, int weight, const wchar_t* face, const wchar_t* fallbackFace,
                             int fallbackHeight) {
    HFONT font = createFace(height, weight, face);
    if (font && hasFace(font, face)) return font;
    if (font) DeleteObject(font);
    return createFace(fallbackHeight > 0 ? fallbackHeight : height, weight, fallbackFace);
}
