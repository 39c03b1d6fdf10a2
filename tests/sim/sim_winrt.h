/*
 * Macros pasted into a class body supply its IUnknown and IInspectable methods, and a helper
 * copies a runtime string's text. The class needs a find(iid) returning the matching interface
 * pointer or null, and a visible live counter, for the macro text to compile. Objects are deleted
 * by their last Release.
 */
#pragma once
// What every simulated Windows Runtime object shares: IUnknown and
// IInspectable with a reference count, and QueryInterface answering the IIDs
// the object's find(iid) lists. The including file keeps an int named live,
// the count of objects handed out and not yet released.
#include <inspectable.h>
#include <winstring.h>

#include <string>

// {AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}: the import libraries lack it.
inline constexpr IID kIInspectable = {0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};

// The text of a Windows Runtime string.
inline std::wstring simHStringText(HSTRING h) {
    UINT32 length = 0;
    const wchar_t* raw = WindowsGetStringRawBuffer(h, &length);
    // A null buffer gives an empty string. Otherwise exactly length characters are copied,
    // embedded nulls included.
    return raw ? std::wstring(raw, length) : std::wstring();
}

// Each object starts with one reference owned by its creator. QueryInterface rejects a null out,
// leaves *out null for an unknown IID, and adds a reference only on success. The release that
// reaches zero decrements live only while counted_ is true, so an object can be left out of the
// tally by clearing counted_ after construction.
#define SIM_UNKNOWN_BODY                                                                                  \
    ULONG refs_ = 1;                                                                                      \
    bool counted_ = true;                                                                                 \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {                           \
        if (!out) return E_POINTER;                                                                       \
        *out = find(iid);                                                                                 \
        if (!*out) return E_NOINTERFACE;                                                                  \
        AddRef();                                                                                         \
        return S_OK;                                                                                      \
    }                                                                                                     \
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }                                         \
    ULONG STDMETHODCALLTYPE Release() override {                                                          \
        const ULONG left = --refs_;                                                                       \
        if (left == 0) {                                                                                  \
            if (counted_) --live;                                                                         \
            delete this;                                                                                  \
        }                                                                                                 \
        return left;                                                                                      \
    }

// GetIids reports no interfaces, GetRuntimeClassName fails with E_NOTIMPL and a null name, and
// every object claims base trust.
#define SIM_INSPECTABLE_BODY                                                                              \
    SIM_UNKNOWN_BODY                                                                                      \
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {                                \
        *count = 0;                                                                                       \
        *iids = nullptr;                                                                                  \
        return S_OK;                                                                                      \
    }                                                                                                     \
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {                               \
        *name = nullptr;                                                                                  \
        return E_NOTIMPL;                                                                                 \
    }                                                                                                     \
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {                                 \
        *level = BaseTrust;                                                                               \
        return S_OK;                                                                                      \
    }
