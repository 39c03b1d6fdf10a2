#pragma once
// Owning wrappers for GDI and USER drawing handles: fonts, bitmaps, memory DCs
// and icons, each released the one right way.
#include <windows.h>

#include <utility>

// A pen, brush, font or bitmap, deleted with DeleteObject.
template <typename T>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(T h) : h_(h) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    GdiObject& operator=(GdiObject&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    ~GdiObject() { reset(); }

    T get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset(T h = nullptr) {
        if (h_) DeleteObject(h_);
        h_ = h;
    }

private:
    T h_ = nullptr;
};

using UniqueFont = GdiObject<HFONT>;
using UniqueBitmap = GdiObject<HBITMAP>;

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

// An icon made at run time, destroyed with DestroyIcon.
class UniqueIcon {
public:
    UniqueIcon() = default;
    explicit UniqueIcon(HICON h) : h_(h) {}
    UniqueIcon(const UniqueIcon&) = delete;
    UniqueIcon& operator=(const UniqueIcon&) = delete;
    UniqueIcon(UniqueIcon&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueIcon& operator=(UniqueIcon&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    ~UniqueIcon() { reset(); }

    HICON get() const { return h_; }
    HICON release() { return std::exchange(h_, nullptr); }
    explicit operator bool() const { return h_ != nullptr; }
    void reset(HICON h = nullptr) {
        if (h_) DestroyIcon(h_);
        h_ = h;
    }

private:
    HICON h_ = nullptr;
};
