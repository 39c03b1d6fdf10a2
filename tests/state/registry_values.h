#pragma once
// Raw values under the settings key, written and read around the store, so a
// test sees exactly the types and bytes the program leaves behind.
#include "state/settings.h"

#include <windows.h>

#include <string>
#include <vector>

inline void putValue(const wchar_t* name, DWORD type, const void* data, DWORD size,
                     const wchar_t* key = kSettingsKey) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, size);
}

inline void putDword(const wchar_t* name, DWORD value, const wchar_t* key = kSettingsKey) {
    putValue(name, REG_DWORD, &value, sizeof(value), key);
}

// The text with its terminating NUL; embedded NULs make a multi-string.
inline void putText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ,
                    const wchar_t* key = kSettingsKey) {
    putValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), key);
}

struct RawValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

inline RawValue rawValue(const wchar_t* name, const wchar_t* key = kSettingsKey) {
    RawValue v;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &v.type, nullptr, &size) !=
        ERROR_SUCCESS)
        return v;
    v.bytes.resize(size);
    v.present = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &v.type, v.bytes.data(),
                             &size) == ERROR_SUCCESS;
    v.bytes.resize(size);
    return v;
}

// The strings of a raw REG_MULTI_SZ, checking the layout the program writes:
// every string NUL-terminated, then one final NUL.
inline std::vector<std::wstring> multiStrings(const RawValue& v) {
    std::vector<std::wstring> out;
    std::wstring all(reinterpret_cast<const wchar_t*>(v.bytes.data()), v.bytes.size() / sizeof(wchar_t));
    for (size_t at = 0; at < all.size() && all[at];) {
        size_t stop = all.find(L'\0', at);
        out.push_back(all.substr(at, stop - at));
        at = stop + 1;
    }
    return out;
}
