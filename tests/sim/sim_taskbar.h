#pragma once
// Stand-in taskbars: real windows of the taskbar's class names and shape,
// made by the test in its own process, so the widget is created, parented,
// painted and clicked on real windows. The "Shell_TrayWnd" is message-only,
// so no other process finds it (a test running beside this one, or a program
// a test starts); hence IsWindowVisible is false for it and its children.
//
// A SimTaskbar installs a copy of the table in force (it stacks on a SimBus)
// whose lookup of the main taskbar finds this stand-in while its window
// lives, never Wine's own taskbar or another test process's; every call
// below the lookup is real. Its UpdateLayeredWindow records the pixels each
// layered window is given, then passes them on.
//
// Single-threaded: install it only while no other thread uses the seam.
#include "devices/win32_api.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimTaskbarShape {
    bool vertical = false;           // a 62 x 1080 taskbar on the left, else 1920 x 48 at the bottom
    bool notifyArea = true;          // has a "TrayNotifyWnd" child
    bool compositionBridge = false;  // a composition bridge child instead of a "ReBarWindow32" one
    // A visible top-level window rather than a message-only one, for checks on
    // visible children (feeds windows); found all the same only through the seam.
    bool visible = false;
    bool rtl = false;  // WS_EX_LAYOUTRTL
};

// A secondary taskbar at the bottom of a monitor of its own, which the
// monitor queries of the seam report.
struct SimSecondaryShape {
    RECT monitor{1920, 0, 3840, 1080};
    std::wstring device = L"\\\\.\\DISPLAY2";
    std::wstring interfaceId;  // empty: the device name stands as the id
    int height = 48;
    bool compositionBridge = false;
    bool clockButton = true;  // a visible "ClockButton" 100 wide, 80 from the right
    bool rtl = false;
    bool vertical = false;  // 62 wide on the monitor's left
    bool visible = true;
    UINT dpi = 96;  // what GetDpiForWindow reports for it and its children; may change at any time
};

struct SimSecondary {
    HWND taskbar = nullptr;
    HWND clock = nullptr;
    HWND bridge = nullptr;
    SimSecondaryShape shape;
};

// The pixels one UpdateLayeredWindow call handed over.
struct LayeredPaint {
    HWND window = nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, top row first
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class SimTaskbar {
public:
    explicit SimTaskbar(SimTaskbarShape shape = {});
    ~SimTaskbar();
    SimTaskbar(const SimTaskbar&) = delete;
    SimTaskbar& operator=(const SimTaskbar&) = delete;

    HWND taskbar = nullptr;  // "Shell_TrayWnd"
    HWND notifyArea = nullptr;
    HWND rebar = nullptr;
    HWND bridge = nullptr;
    std::vector<LayeredPaint> paints;
    std::vector<SimSecondary> secondaries;

    // The primary monitor the seam reports while secondaries exist.
    RECT primaryMonitor{0, 0, 1920, 1080};
    // What GetDpiForWindow reports for the main taskbar and its children (the
    // widget too); a test changes it to move the taskbar to another monitor.
    UINT dpi = 96;
    HWND addSecondary(const SimSecondaryShape& shape);
    // A child of the main taskbar at a client rectangle (feeds windows and the like).
    HWND addChild(const wchar_t* windowClass, RECT clientRect, bool visible = true);

    // Explorer went away: the windows (and every child, the widget too) are destroyed.
    void destroy();
    // The taskbar's client size.
    SIZE clientSize() const;

    static SimTaskbar* current();
    void record(HWND window, HDC source, const SIZE* size);

private:
    const Win32Api* previous_;
    Win32Api api_{};
};

// The seam entries SimBus installs: the current SimTaskbar's window for
// "Shell_TrayWnd" (else none), the real lookup for every other class; the
// stand-ins' DPIs; and layered-window updates recorded by the current SimTaskbar.
HWND WINAPI simFindWindow(LPCWSTR windowClass, LPCWSTR title);
HWND WINAPI simFindWindowEx(HWND parent, HWND after, LPCWSTR windowClass, LPCWSTR title);
HMONITOR WINAPI simMonitorFromWindow(HWND window, DWORD flags);
HMONITOR WINAPI simMonitorFromPoint(POINT point, DWORD flags);
BOOL WINAPI simGetMonitorInfo(HMONITOR monitor, LPMONITORINFO info);
BOOL WINAPI simEnumDisplayDevices(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW out, DWORD flags);
UINT WINAPI simGetDpiForWindow(HWND window);
BOOL WINAPI simUpdateLayeredWindow(HWND window, HDC screen, POINT* position, SIZE* size, HDC source,
                                   POINT* sourcePosition, COLORREF key, BLENDFUNCTION* blend, DWORD flags);
