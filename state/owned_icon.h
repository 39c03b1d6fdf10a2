#pragma once
// The owning wrapper for USER and GDI drawing handles, and the icon handle the
// device entries hold. ui/gdi_objects.h builds its fonts and bitmaps on it.
#include <windows.h>

#include <utility>

// One drawing handle, released by Free when replaced or destroyed.
template <typename T, typename Free>
class OwnedDrawingHandle {
public:
    OwnedDrawingHandle() = default;
    explicit OwnedDrawingHandle(T h) : h_(h) {}
    OwnedDrawingHandle(const OwnedDrawingHandle&) = delete;
    OwnedDrawingHandle& operator=(const OwnedDrawingHandle&) = delete;
    OwnedDrawingHandle(OwnedDrawingHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    OwnedDrawingHandle& operator=(OwnedDrawingHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    ~OwnedDrawingHandle() { reset(); }

    T get() const { return h_; }
    T release() { return std::exchange(h_, nullptr); }
    explicit operator bool() const { return h_ != nullptr; }
    void reset(T h = nullptr) {
        if (h_) Free{}(h_);
        h_ = h;
    }

private:
    T h_ = nullptr;
};

struct DestroyIconHandle {
    void operator()(HICON h) const { DestroyIcon(h); }
};

// An icon made at run time.
using UniqueIcon = OwnedDrawingHandle<HICON, DestroyIconHandle>;
