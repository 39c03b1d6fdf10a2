// Painting a widget window: the painter's pixels handed to the layered window.
#include "devices/win32_api.h"
#include "ui/gdi_objects.h"
#include "ui/taskbar_widget.h"
#include "ui/widget_masks.h"
#include "ui/widget_paint.h"

#include <cstring>

HWND dpiWindow = nullptr;

namespace {

constexpr int kDefaultDpi = 96;

}  // namespace

int widgetDpi() {
    HWND window = dpiWindow ? dpiWindow : mainTaskbar;
    if (!window) return kDefaultDpi;
    const UINT dpi = GetDpiForWindow(window);
    return dpi ? static_cast<int>(dpi) : kDefaultDpi;
}

int scaleForDpi(int n) {
    return scaleAtDpi(n, widgetDpi());
}

void paintWidget(HWND window, HWND taskbar, bool hover, WidgetSize& outSize) {
    RECT client{};
    GetClientRect(taskbar, &client);
    const int dpi = widgetDpi();
    WidgetRuns runs;
    {
        const WidgetFonts fonts(dpi);
        runs = buildWidgetRuns(widgetItems, widgetLightTheme, dpi, fonts.source(widgetLightTheme));
    }
    const WidgetGeometry geometry =
        layoutWidgetRuns(runs, verticalTaskbar, stackedLayout, client.right, client.bottom, dpi);
    // A size from an earlier painting would place a widget that shows nothing now.
    outSize = {};
    if (geometry.width <= 0 || geometry.height <= 0) return;
    const ArgbCanvas canvas = drawWidgetRuns(runs, geometry, widgetLightTheme, widgetBackground, hover, dpi);

    void* bits = nullptr;
    UniqueBitmap dib = createTopDownDib(canvas.width, canvas.height, &bits);
    MemoryDc dc;
    if (!dib || !dc) return;
    std::memcpy(bits, canvas.pixels.data(), canvas.pixels.size() * sizeof(uint32_t));
    GdiFlush();
    dc.select(dib.get());
    outSize = {canvas.width, canvas.height};

    HDC screen = GetDC(nullptr);
    SIZE size{canvas.width, canvas.height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    win32().UpdateLayeredWindow(window, screen, nullptr, &size, dc.get(), &source, 0, &blend, ULW_ALPHA);
    if (screen) ReleaseDC(nullptr, screen);
}
