#pragma once
// Owning wrappers for GDI and USER drawing handles: fonts, bitmaps, memory DCs
// and icons (state/owned_icon.h), each released the one right way.
#include "state/owned_icon.h"

#include <windows.h>

struct DeleteGdiObject {
    void operator()(HGDIOBJ h) const { DeleteObject(h); }
};

using UniqueFont = OwnedDrawingHandle<HFONT, DeleteGdiObject>;
using UniqueBitmap = OwnedDrawingHandle<HBITMAP, DeleteGdiObject>;

// A memory DC compatible with the screen; puts back what was selected into it
// before it is deleted, so the selected objects can be freed afterwards.
class MemoryDc {
public:
    MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {}
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    ~MemoryDc() {
        if (!dc_) return;
        if (bitmap_) SelectObject(dc_, bitmap_);
        if (font_) SelectObject(dc_, font_);
        DeleteDC(dc_);
    }

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    void select(HBITMAP b) { remember(bitmap_, SelectObject(dc_, b)); }
    void select(HFONT f) { remember(font_, SelectObject(dc_, f)); }

private:
    static void remember(HGDIOBJ& slot, HGDIOBJ old) {
        if (!slot) slot = old;
    }
    HDC dc_;
    HGDIOBJ bitmap_ = nullptr;
    HGDIOBJ font_ = nullptr;
};

// A 32-bit top-down DIB section, its bits written through `bits`; empty (and
// bits null) when it cannot be made.
inline UniqueBitmap createTopDownDib(int width, int height, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0));
    if (!*bits) dib.reset();
    return dib;
}
