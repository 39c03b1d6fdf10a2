/*
 * Builds real windows in this process under the shell's taskbar class names and intercepts the
 * seam's window, monitor, display-device, DPI and layered-window calls so that lookups land on
 * them. The constructor creates the main window and its children, copies the table in force,
 * replaces eight entries and records itself as the one installed instance that every free sim*
 * function consults. addSecondary adds further top-level windows, which those functions then
 * report. With no instance, or no secondaries for the monitor queries, calls fall through to the
 * real functions. The destructor restores the previous table before destroying the windows.
 */
#include "tests/sim/sim_taskbar.h"

#include <cstring>
#include <cwchar>

namespace {

SimTaskbar* installedTaskbar = nullptr;

// registerClasses registers each name on its own and ignores failures, such as a class that is
// already registered.
constexpr const wchar_t* kClasses[] = {
    L"Shell_TrayWnd",
    L"TrayNotifyWnd",
    L"ReBarWindow32",
    L"Windows.UI.Composition.DesktopWindowContentBridge",
    L"Shell_SecondaryTrayWnd",
    L"ClockButton",
    L"ShellFeedsTaskbarViewWindow",
    L"DynamicContent2",
};

// Fake monitor handles: the primary, then one per secondary taskbar.
constexpr uintptr_t kMonitorBase = 0x5a000;
// Index 0 is the primary and index i+1 the i-th secondary. With spacing 16, index 2 becomes base +
// 32.
HMONITOR fakeMonitor(size_t index) {
    return reinterpret_cast<HMONITOR>(kMonitorBase + index * 16);
}
bool fakeMonitorIndex(HMONITOR monitor, size_t& index) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
    // Only handles this file could have made are accepted: an instance with secondaries, a value
    // at or above the base, and an exact multiple of 16 past it. Anything else goes to the real
    // GetMonitorInfoW.
    if (!installedTaskbar || installedTaskbar->secondaries.empty() || v < kMonitorBase || (v - kMonitorBase) % 16) return false;
    index = (v - kMonitorBase) / 16;
    // Indexes 0 through the secondary count are valid. With two secondaries, base + 48 (index 3)
    // is rejected.
    return index <= installedTaskbar->secondaries.size();
}

// Plain windows under the shell's class names, registered once per process.
// A rebar class comctl32 registered already serves as well.
void registerClasses() {
    // The static flag makes every later SimTaskbar in the same process skip registration.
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
    // Only the main taskbar class is redirected. It yields this instance's window while that
    // window exists, and null once it is destroyed or when no instance is installed. Every other
    // class uses the real lookup.
    if (windowClass && std::wcscmp(windowClass, L"Shell_TrayWnd") == 0) {
        SimTaskbar* sim = installedTaskbar;
        return sim && sim->taskbar && IsWindow(sim->taskbar) ? sim->taskbar : nullptr;
    }
    return ::FindWindowW(windowClass, title);
}

HWND WINAPI simFindWindowEx(HWND parent, HWND after, LPCWSTR windowClass, LPCWSTR title) {
    // Walks the secondaries in insertion order. With after null, it returns the first live window;
    // otherwise it returns the first live one after the window equal to after. Destroyed windows
    // are skipped, and an after not in the list yields null.
    if (!parent && windowClass && std::wcscmp(windowClass, L"Shell_SecondaryTrayWnd") == 0) {
        SimTaskbar* sim = installedTaskbar;
        if (!sim) return nullptr;
        bool passed = after == nullptr;
        for (const SimSecondary& s : sim->secondaries) {
            if (passed && IsWindow(s.taskbar)) return s.taskbar;
            if (s.taskbar == after) passed = true;
        }
        return nullptr;
    }
    return ::FindWindowExW(parent, after, windowClass, title);
}

HMONITOR WINAPI simMonitorFromWindow(HWND window, DWORD flags) {
    SimTaskbar* sim = installedTaskbar;
    if (sim && !sim->secondaries.empty()) {
        for (size_t i = 0; i < sim->secondaries.size(); ++i)
            if (sim->secondaries[i].taskbar == window) return fakeMonitor(i + 1);
        // Any window that is not a secondary maps to the primary, unless the caller asked for null
        // when nothing matches.
        return flags == MONITOR_DEFAULTTONULL ? nullptr : fakeMonitor(0);
    }
    return ::MonitorFromWindow(window, flags);
}

HMONITOR WINAPI simMonitorFromPoint(POINT point, DWORD flags) {
    SimTaskbar* sim = installedTaskbar;
    // With secondaries present, every point maps to the primary, whatever its coordinates.
    if (sim && !sim->secondaries.empty()) return fakeMonitor(0);
    return ::MonitorFromPoint(point, flags);
}

BOOL WINAPI simGetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
    size_t index = 0;
    if (!fakeMonitorIndex(monitor, index)) return ::GetMonitorInfoW(monitor, info);
    const SimTaskbar* sim = installedTaskbar;
    // The work area is reported equal to the monitor rectangle.
    const RECT rect = index == 0 ? sim->primaryMonitor : sim->secondaries[index - 1].shape.monitor;
    info->rcMonitor = info->rcWork = rect;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    // The device name is written only when cbSize announces the larger MONITORINFOEXW.
    if (info->cbSize >= sizeof(MONITORINFOEXW)) {
        const std::wstring device = index == 0 ? L"\\\\.\\DISPLAY1" : sim->secondaries[index - 1].shape.device;
        wcsncpy(reinterpret_cast<MONITORINFOEXW*>(info)->szDevice, device.c_str(), CCHDEVICENAME - 1);
    }
    return TRUE;
}

BOOL WINAPI simEnumDisplayDevices(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW out, DWORD flags) {
    SimTaskbar* sim = installedTaskbar;
    // Once secondaries exist, only their device names answer. A known device answers only index 0,
    // and only if it has an interface id, which is copied into DeviceID. An unknown name fails.
    if (sim && !sim->secondaries.empty() && device) {
        for (const SimSecondary& s : sim->secondaries)
            if (s.shape.device == device) {
                if (index != 0 || s.shape.interfaceId.empty()) return FALSE;
                wcsncpy(out->DeviceID, s.shape.interfaceId.c_str(), 127);
                return TRUE;
            }
        return FALSE;
    }
    return ::EnumDisplayDevicesW(device, index, out, flags);
}

UINT WINAPI simGetDpiForWindow(HWND window) {
    const SimTaskbar* sim = installedTaskbar;
    // A window counts as held when it is the taskbar itself or any descendant of it. A null
    // taskbar holds nothing.
    const auto holds = [window](HWND taskbar) { return taskbar && (window == taskbar || IsChild(taskbar, window)); };
    if (sim) {
        // The main taskbar is checked before the secondaries. Windows under neither get the real
        // DPI.
        if (holds(sim->taskbar)) return sim->dpi;
        for (const SimSecondary& s : sim->secondaries)
            if (holds(s.taskbar)) return s.shape.dpi;
    }
    return ::GetDpiForWindow(window);
}

BOOL WINAPI simUpdateLayeredWindow(HWND window, HDC screen, POINT* position, SIZE* size, HDC source,
                                   POINT* sourcePosition, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
    // The paint is recorded before forwarding, so it is logged even if the real call then fails.
    if (installedTaskbar) installedTaskbar->record(window, source, size);
    return ::UpdateLayeredWindow(window, screen, position, size, source, sourcePosition, key, blend, flags);
}

SimTaskbar* SimTaskbar::current() {
    return installedTaskbar;
}

SimTaskbar::SimTaskbar(SimTaskbarShape shape) : previous_(&win32()) {
    registerClasses();
    // Horizontal is 1920x48 at y 1032 (1080 minus 48). Vertical is 62x1080 at the left edge.
    const int width = shape.vertical ? 62 : 1920, height = shape.vertical ? 1080 : 48;
    const int x = 0, y = shape.vertical ? 0 : 1032;
    // Message-only, so no other process's lookup (a test running beside this
    // one, or a program it starts) finds the stand-in.
    // A visible one is still found only through the seam.
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | (shape.rtl ? WS_EX_LAYOUTRTL : 0);
    taskbar = CreateWindowExW(exStyle, L"Shell_TrayWnd", L"", WS_POPUP, x, y, width, height,
                              shape.visible ? nullptr : HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(taskbar, SW_SHOWNOACTIVATE);
    // Child rectangles are in client coordinates. Horizontally, the notify area runs from x 1700
    // to the right edge and the band from 60 to 1640. Vertically, the notify area starts at y 900
    // and the band spans 60 to 880.
    if (shape.notifyArea)
        notifyArea = child(taskbar, L"TrayNotifyWnd",
                           shape.vertical ? RECT{0, 900, width, height} : RECT{1700, 0, width, height});
    const RECT band = shape.vertical ? RECT{0, 60, width, 880} : RECT{60, 0, 1640, height};
    if (shape.compositionBridge)
        bridge = child(taskbar, L"Windows.UI.Composition.DesktopWindowContentBridge", band);
    else
        rebar = child(taskbar, L"ReBarWindow32", band);

    // Entries set by an earlier layer survive unless they are overwritten below.
    api_ = *previous_;
    api_.FindWindowW = simFindWindow;
    api_.UpdateLayeredWindow = simUpdateLayeredWindow;
    api_.FindWindowExW = simFindWindowEx;
    api_.MonitorFromWindow = simMonitorFromWindow;
    api_.MonitorFromPoint = simMonitorFromPoint;
    api_.GetMonitorInfoW = simGetMonitorInfo;
    api_.EnumDisplayDevicesW = simEnumDisplayDevices;
    api_.GetDpiForWindow = simGetDpiForWindow;
    // Set before installing, so the very first routed call finds this instance.
    installedTaskbar = this;
    installWin32Api(&api_);
}

SimTaskbar::~SimTaskbar() {
    // The table is restored first, so no routed call reaches this instance while its windows are
    // being torn down.
    installWin32Api(previous_);
    installedTaskbar = nullptr;
    destroy();
}

void SimTaskbar::destroy() {
    if (taskbar && IsWindow(taskbar)) DestroyWindow(taskbar);
    // Destroying the main window also destroys its children, so their handles are only cleared.
    // Secondaries are separate top-level windows and are destroyed one by one.
    taskbar = notifyArea = rebar = bridge = nullptr;
    for (SimSecondary& s : secondaries)
        if (s.taskbar && IsWindow(s.taskbar)) DestroyWindow(s.taskbar);
    secondaries.clear();
}

HWND SimTaskbar::addSecondary(const SimSecondaryShape& shape) {
    SimSecondary s;
    s.shape = shape;
    const RECT& m = shape.monitor;
    // A horizontal secondary spans the monitor's width on its bottom edge: for {1920,0,3840,1080}
    // with height 48 that is 1920x48 at y 1032. A vertical one is 62 wide over the full height at
    // the monitor's left.
    const int width = shape.vertical ? 62 : m.right - m.left;
    const int height = shape.vertical ? m.bottom - m.top : shape.height;
    const int y = shape.vertical ? m.top : m.bottom - shape.height;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | (shape.rtl ? WS_EX_LAYOUTRTL : 0);
    s.taskbar = CreateWindowExW(exStyle, L"Shell_SecondaryTrayWnd", L"", WS_POPUP | (shape.visible ? WS_VISIBLE : 0),
                                m.left, y, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A bridge fills the client area and excludes the clock. At width 1920 the clock spans x 1740
    // to 1840.
    if (shape.compositionBridge)
        s.bridge = child(s.taskbar, L"Windows.UI.Composition.DesktopWindowContentBridge", RECT{0, 0, width, height});
    else if (shape.clockButton)
        s.clock = child(s.taskbar, L"ClockButton", RECT{width - 180, 0, width - 80, height});
    secondaries.push_back(s);
    return s.taskbar;
}

HWND SimTaskbar::addChild(const wchar_t* windowClass, RECT r, bool visible) {
    HWND w = CreateWindowExW(0, windowClass, L"", WS_CHILD | (visible ? WS_VISIBLE : 0), r.left, r.top,
                             r.right - r.left, r.bottom - r.top, taskbar, nullptr, GetModuleHandleW(nullptr), nullptr);
    return w;
}

SIZE SimTaskbar::clientSize() const {
    RECT r{};
    GetClientRect(taskbar, &r);
    // Client rectangles start at 0,0, so right and bottom are the width and height.
    return {r.right, r.bottom};
}

// The painter hands over top-down DIB sections only.
void SimTaskbar::record(HWND window, HDC source, const SIZE* size) {
    LayeredPaint paint;
    paint.window = window;
    HGDIOBJ bitmap = GetCurrentObject(source, OBJ_BITMAP);
    DIBSECTION dib{};
    // Pixels are copied only from a 32-bit DIB section at least as large as size. Otherwise the
    // paint is still logged, with zero size and no pixels.
    if (size && bitmap && GetObjectW(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits &&
        dib.dsBm.bmBitsPixel == 32 && dib.dsBm.bmWidth >= size->cx && dib.dsBm.bmHeight >= size->cy) {
        paint.width = size->cx;
        paint.height = size->cy;
        const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
        // Each row is read at the bitmap's full width but only cx pixels are taken, so a 100-wide
        // bitmap painted at cx 80 yields 80 of every 100.
        for (int y = 0; y < size->cy; ++y)
            paint.pixels.insert(paint.pixels.end(), bits + y * dib.dsBm.bmWidth,
                                bits + y * dib.dsBm.bmWidth + size->cx);
    }
    paints.push_back(std::move(paint));
}
