// Painting a widget window: the painter's pixels handed to the layered window.
#include "devices/win32_api.h"
#include "ui/gdi_objects.h"
#include "ui/taskbar_widget.h"
#include "ui/widget_fit.h"
#include "ui/widget_masks.h"
#include "ui/widget_paint.h"

#include <cstdint>
#include <cstring>

// When set, widgetDpi reads this window's DPI instead of the main taskbar's; WidgetWindow methods
// set it for their secondary taskbar and clear it after.
HWND dpiWindow = nullptr;

namespace {

constexpr int kDefaultDpi = 96;

}  // namespace

int widgetDpi() {
    HWND window = dpiWindow ? dpiWindow : mainTaskbar;
    if (!window) return kDefaultDpi;
    const UINT dpi = win32().GetDpiForWindow(window);
    // GetDpiForWindow returns 0 on failure, which falls back to 96.
    return dpi ? static_cast<int>(dpi) : kDefaultDpi;
}

int scaleForDpi(int n) {
    return scaleAtDpi(n, widgetDpi());
}

void paintWidget(HWND window, HWND taskbar, bool hover, int maxExtent, WidgetSize& outSize) {
    RECT client{}, bounds{};
    GetClientRect(taskbar, &client);
    const int dpi = widgetDpi();
    // Laid out for the taskbar it sits on: a secondary taskbar lies flat beside a vertical main one.
    const bool vertical = taskbar == mainTaskbar ? verticalTaskbar
                                                 : GetWindowRect(taskbar, &bounds) &&
                                                       bounds.bottom - bounds.top > bounds.right - bounds.left;
    WidgetRuns runs;
    WidgetGeometry geometry;
    {
        const WidgetFonts fonts(dpi);
        const WidgetMaskSource masks = rememberingMasks(fonts.source(widgetLightTheme));
        size_t laidOut = SIZE_MAX;
        // Builds and lays out the first count items, records count and returns the extent along
        // the taskbar; itemsWithin calls it to find how many fit within maxExtent.
        const auto layOut = [&](size_t count) {
            const std::vector<WidgetItem> items(widgetItems.begin(), widgetItems.begin() + count);
            runs = buildWidgetRuns(items, widgetLightTheme, dpi, masks);
            geometry = layoutWidgetRuns(runs, vertical, stackedLayout, client.right, client.bottom, dpi);
            laidOut = count;
            return vertical ? geometry.height : geometry.width;
        };
        const size_t shown = itemsWithin(widgetItems.size(), maxExtent, layOut);
        // Laid out again only when the last trial used a different count, so runs and geometry
        // always match the items shown.
        if (shown != laidOut) layOut(shown);
    }
    // A size from an earlier painting would place a widget that shows nothing now.
    outSize = {};
    if (geometry.width <= 0 || geometry.height <= 0) return;
    const ArgbCanvas canvas = drawWidgetRuns(runs, geometry, widgetLightTheme, widgetBackground, hover, dpi);

    void* bits = nullptr;
    UniqueBitmap dib = createTopDownDib(canvas.width, canvas.height, &bits);
    MemoryDc dc;
    if (!dib || !dc) return;
    // The canvas rows are top-down like the DIB, so one copy fills it; GdiFlush lets GDI finish
    // with the bits before the DC uses them.
    std::memcpy(bits, canvas.pixels.data(), canvas.pixels.size() * sizeof(uint32_t));
    GdiFlush();
    dc.select(dib.get());
    outSize = {canvas.width, canvas.height};

    HDC screen = GetDC(nullptr);
    SIZE size{canvas.width, canvas.height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // AC_SRC_ALPHA with ULW_ALPHA blends by each pixel's premultiplied alpha, at full constant
    // alpha.
    win32().UpdateLayeredWindow(window, screen, nullptr, &size, dc.get(), &source, 0, &blend, ULW_ALPHA);
    if (screen) ReleaseDC(nullptr, screen);
}
