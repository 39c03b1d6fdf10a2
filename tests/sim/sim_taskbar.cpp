#include "tests/sim/sim_taskbar.h"

#include <cstring>
#include <cwchar>

namespace {

SimTaskbar* installedTaskbar = nullptr;

constexpr const wchar_t* kClasses[] = {
    L"Shell_TrayWnd",
    L"TrayNotifyWnd",
    L"ReBarWindow32",
    L"Windows.UI.Composition.DesktopWindowContentBridge",
};

// Plain windows under the shell's class names, registered once per process.
// A rebar class comctl32 registered already serves as well.
void registerClasses() {
    static bool registered = false;
    if (registered) return;
    for (const wchar_t* name : kClasses) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
    registered = true;
}

HWND child(HWND parent, const wchar_t* windowClass, RECT r) {
    return CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

HWND WINAPI simFindWindow(LPCWSTR windowClass, LPCWSTR title) {
    if (windowClass && std::wcscmp(windowClass, L"Shell_TrayWnd") == 0) {
        SimTaskbar* sim = installedTaskbar;
        return sim && sim->taskbar && IsWindow(sim->taskbar) ? sim->taskbar : nullptr;
    }
    return ::FindWindowW(windowClass, title);
}

BOOL WINAPI simUpdateLayeredWindow(HWND window, HDC screen, POINT* position, SIZE* size, HDC source,
                                   POINT* sourcePosition, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
    if (installedTaskbar) installedTaskbar->record(window, source, size);
    return ::UpdateLayeredWindow(window, screen, position, size, source, sourcePosition, key, blend, flags);
}

SimTaskbar* SimTaskbar::current() {
    return installedTaskbar;
}

SimTaskbar::SimTaskbar(SimTaskbarShape shape) : previous_(&win32()) {
    registerClasses();
    const int width = shape.vertical ? 62 : 1920, height = shape.vertical ? 1080 : 48;
    const int x = 0, y = shape.vertical ? 0 : 1032;
    // Message-only, so no other process's lookup (a test running beside this
    // one, or a program it starts) finds the stand-in.
    taskbar = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_TrayWnd", L"", WS_POPUP, x, y, width, height,
                              HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(taskbar, SW_SHOWNOACTIVATE);
    if (shape.notifyArea)
        notifyArea = child(taskbar, L"TrayNotifyWnd",
                           shape.vertical ? RECT{0, 900, width, height} : RECT{1700, 0, width, height});
    const RECT band = shape.vertical ? RECT{0, 60, width, 880} : RECT{60, 0, 1640, height};
    if (shape.compositionBridge)
        bridge = child(taskbar, L"Windows.UI.Composition.DesktopWindowContentBridge", band);
    else
        rebar = child(taskbar, L"ReBarWindow32", band);

    api_ = *previous_;
    api_.FindWindowW = simFindWindow;
    api_.UpdateLayeredWindow = simUpdateLayeredWindow;
    installedTaskbar = this;
    installWin32Api(&api_);
}

SimTaskbar::~SimTaskbar() {
    installWin32Api(previous_);
    installedTaskbar = nullptr;
    destroy();
}

void SimTaskbar::destroy() {
    if (taskbar && IsWindow(taskbar)) DestroyWindow(taskbar);
    taskbar = notifyArea = rebar = bridge = nullptr;
}

SIZE SimTaskbar::clientSize() const {
    RECT r{};
    GetClientRect(taskbar, &r);
    return {r.right, r.bottom};
}

// The painter hands over top-down DIB sections only.
void SimTaskbar::record(HWND window, HDC source, const SIZE* size) {
    LayeredPaint paint;
    paint.window = window;
    HGDIOBJ bitmap = GetCurrentObject(source, OBJ_BITMAP);
    DIBSECTION dib{};
    if (size && bitmap && GetObjectW(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits &&
        dib.dsBm.bmBitsPixel == 32 && dib.dsBm.bmWidth >= size->cx && dib.dsBm.bmHeight >= size->cy) {
        paint.width = size->cx;
        paint.height = size->cy;
        const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
        for (int y = 0; y < size->cy; ++y)
            paint.pixels.insert(paint.pixels.end(), bits + y * dib.dsBm.bmWidth,
                                bits + y * dib.dsBm.bmWidth + size->cx);
    }
    paints.push_back(std::move(paint));
}
