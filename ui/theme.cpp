#include "ui/theme.h"

#include "state/settings.h"

namespace {

// Undocumented uxtheme exports, present from Windows 10 1809 on: 135 sets the
// app's preferred menu mode, 136 makes already created menus pick it up.
using SetPreferredAppModeFn = int(WINAPI*)(int mode);
using FlushMenuThemesFn = void(WINAPI*)();
using SetWindowThemeFn = HRESULT(WINAPI*)(HWND window, const wchar_t* subAppName, const wchar_t* subIdList);

constexpr int kAppModeDark = 2;
constexpr int kAppModeLight = 3;

struct UxTheme {
    SetPreferredAppModeFn setPreferredAppMode = nullptr;
    FlushMenuThemesFn flushMenuThemes = nullptr;
    SetWindowThemeFn setWindowTheme = nullptr;
};

// Looked up once for the process; a function-local static is initialised once
// even when two threads get here together. The library stays loaded.
const UxTheme& uxTheme() {
    static const UxTheme functions = [] {
        UxTheme f;
        HMODULE lib = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!lib) return f;
        f.setPreferredAppMode = reinterpret_cast<SetPreferredAppModeFn>(
            reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(135))));
        f.flushMenuThemes =
            reinterpret_cast<FlushMenuThemesFn>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(136))));
        f.setWindowTheme =
            reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(lib, "SetWindowTheme")));
        return f;
    }();
    return functions;
}

}  // namespace

bool readSystemLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kSystemUsesLightTheme, RRF_RT_REG_DWORD, nullptr,
                                  &value, &size);
    return status == ERROR_SUCCESS && value != 0;
}

void applyMenuTheme(bool light) {
    const UxTheme& ux = uxTheme();
    if (ux.setPreferredAppMode) ux.setPreferredAppMode(light ? kAppModeLight : kAppModeDark);
    if (ux.flushMenuThemes) ux.flushMenuThemes();
}

void applyTooltipTheme(HWND tooltip, bool light) {
    const UxTheme& ux = uxTheme();
    if (!tooltip || !ux.setWindowTheme) return;
    ux.setWindowTheme(tooltip, light ? L"Explorer" : L"DarkMode_Explorer", nullptr);
    SendMessageW(tooltip, WM_THEMECHANGED, 0, 0);
}
