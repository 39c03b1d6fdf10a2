/*
 * Creates, tears down and updates the main taskbar widget and the tooltip it shares with the
 * secondary widgets, keeping all their state in the globals defined here. createTaskbarWidget
 * finds the taskbar, decides whether a rebar must be pushed aside, makes the layered child window
 * and the tooltip, hands the taskbar to the probe thread, and then paints, places and shows the
 * widget. destroyTaskbarWidget undoes all of this, secondary widgets included. Item, hover and
 * painter-switch changes all repaint and then place. Each repaint sets mainWidgetPlacedExtent to
 * -1, so the placement that follows is not skipped.
 */
#include "ui/taskbar_widget.h"

#include "devices/win32_api.h"
#include "ui/taskbar_probe.h"
#include "ui/theme.h"
#include "ui/widget_fit.h"
#include "ui/widget_placement.h"

#include <commctrl.h>

std::vector<WidgetItem> widgetItems;
std::wstring widgetTooltipText;
HWND mainWidget = nullptr;
HWND mainTaskbar = nullptr;
HWND mainRebar = nullptr;
bool verticalTaskbar = false;
HWND widgetTooltip = nullptr;
HWND widgetClickTarget = nullptr;
UINT widgetClickMessage = 0;
bool mainWidgetHover = false;
WidgetSize mainWidgetSize;
int32_t mainWidgetDpi = 0;
int32_t mainWidgetRoom = kUnboundedExtent;
int32_t mainWidgetPlacedExtent = -1;
bool mainWidgetHiddenByChoice = false;
bool widgetLightTheme = false;
bool widgetBackground = false;
bool stackedLayout = false;
bool widgetClassRegistered = false;

namespace {

constexpr wchar_t kDefaultTooltip[] = L"Zorvane";

// TTF_IDISHWND makes uId the widget's window handle, and TTF_SUBCLASS lets the tooltip watch that
// window's mouse messages itself. The returned struct points into text, so text must outlive every
// message that sends it.
TOOLINFOW toolFor(HWND widget, const std::wstring& text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = widgetClickTarget;
    tool.uId = reinterpret_cast<UINT_PTR>(widget);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    return tool;
}

void updateToolText(HWND widget) {
    if (!widget) return;
    TOOLINFOW tool = toolFor(widget, widgetTooltipText);
    SendMessageW(widgetTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ICC_WIN95_CLASSES includes the tooltip class. TTS_ALWAYSTIP is needed because the widget never
// becomes active, and TTS_NOPREFIX keeps any ampersand in device names as typed.
void createTooltip(HINSTANCE instance) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    widgetTooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, widgetClickTarget, nullptr, instance, nullptr);
    if (!widgetTooltip) return;
    applyTooltipTheme(widgetTooltip, widgetLightTheme);
    // A widget made again (after tray mode or an Explorer restart) shows the
    // text it had, not the default until some device's text changes.
    const std::wstring text = widgetTooltipText.empty() ? kDefaultTooltip : widgetTooltipText;
    TOOLINFOW tool = toolFor(mainWidget, text);
    SendMessageW(widgetTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Setting a maximum width also switches the tooltip to multiline, so long device lists wrap at
    // 600 pixels.
    SendMessageW(widgetTooltip, TTM_SETMAXTIPWIDTH, 0, kWidgetTooltipWidth);
}

bool registerWidgetClass(HINSTANCE instance) {
    if (widgetClassRegistered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = widgetWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWidgetClass;
    // A failed registration leaves the flag false, so the next creation tries again;
    // CreateWindowExW then fails and createTaskbarWidget reports false.
    widgetClassRegistered = RegisterClassExW(&wc) != 0;
    return widgetClassRegistered;
}

bool isLiveWindow(HWND window) {
    return window && IsWindow(window);
}

}  // namespace

bool createTaskbarWidget(HINSTANCE instance, HWND clickTarget, UINT clickMessage, bool light) {
    // Any earlier widget is torn down first, so calling this again after an Explorer restart never
    // leaves two.
    destroyTaskbarWidget();
    mainTaskbar = win32().FindWindowW(kTaskbarClass, nullptr);
    if (!mainTaskbar || !FindWindowExW(mainTaskbar, nullptr, kNotifyAreaClass, nullptr)) {
        mainTaskbar = nullptr;
        return false;
    }

    RECT bounds{};
    GetWindowRect(mainTaskbar, &bounds);
    // A taskbar taller than it is wide is taken as vertical: for example, 48 x 1040 is vertical
    // and 1920 x 48 is not.
    verticalTaskbar = bounds.bottom - bounds.top > bounds.right - bounds.left;
    // Taskbars with a composition bridge lay their buttons out themselves.
    mainRebar = FindWindowExW(mainTaskbar, nullptr, kCompositionBridgeClass, nullptr)
                    ? nullptr
                    : FindWindowExW(mainTaskbar, nullptr, kRebarClass, nullptr);
    widgetClickTarget = clickTarget;
    widgetClickMessage = clickMessage;
    widgetLightTheme = light;

    registerWidgetClass(instance);
    // The window starts as a 1 x 1 child at the taskbar's origin. The paint and placement below
    // give it its real size and position.
    mainWidget = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED, kWidgetClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                                 1, 1, mainTaskbar, nullptr, instance, nullptr);
    if (!mainWidget) {
        mainTaskbar = nullptr;
        mainRebar = nullptr;
        return false;
    }
    createTooltip(instance);

    // The probe is woken before the first placement, so it starts measuring this taskbar as early
    // as possible.
    wakeTaskbarProbe(mainTaskbar);
    mainWidgetDpi = widgetDpi();
    repaintMainWidget();
    mainWidgetPlacedExtent = -1;
    placeMainWidget();
    if (!mainWidgetHiddenByChoice) ShowWindow(mainWidget, SW_SHOWNOACTIVATE);
    return true;
}

void destroyTaskbarWidget() {
    // The taskbar lays its band out again over the room the widget took.
    if (isLiveWindow(mainRebar) && isLiveWindow(mainTaskbar)) {
        RECT client{};
        GetClientRect(mainTaskbar, &client);
        PostMessageW(mainTaskbar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    mainRebar = nullptr;
    for (WidgetWindow& w : secondaryWidgets)
        w.destroy();
    secondaryWidgets.clear();
    setMeasureSecondaryTaskbars(false);
    mainWidgetHiddenByChoice = false;
    // The probe event exists only once the thread has started. Without this check, tearing down
    // before any widget was made would start the thread just to clear it.
    if (probeWakeEvent) wakeTaskbarProbe(nullptr);

    if (widgetTooltip) DestroyWindow(widgetTooltip);
    widgetTooltip = nullptr;
    // Gone already when its taskbar went.
    if (isLiveWindow(mainWidget)) DestroyWindow(mainWidget);
    mainWidget = nullptr;
    mainWidgetHover = false;
    mainTaskbar = nullptr;
}

bool isTaskbarWidgetAlive() {
    return isLiveWindow(mainWidget) && isLiveWindow(mainTaskbar);
}

void setWidgetItems(std::vector<WidgetItem> items, const std::wstring& tooltipText) {
    widgetItems = std::move(items);
    // The text is stored and pushed to the widgets only while a tooltip exists, and only when it
    // changed, so repeated identical updates send no messages.
    if (tooltipText != widgetTooltipText && widgetTooltip) {
        widgetTooltipText = tooltipText;
        updateToolText(mainWidget);
        for (const WidgetWindow& w : secondaryWidgets)
            updateToolText(w.widget);
    }
    repaintAllWidgets();
    placeMainWidget();
}

LRESULT CALLBACK widgetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEACTIVATE:
            // Keeps the taskbar and the foreground window from losing activation when the widget
            // is clicked.
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE: {
            // TME_LEAVE tracking ends after each WM_MOUSELEAVE, so it is requested again on every
            // move.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            setWidgetHover(window, true);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // Both buttons post the same message with no arguments, so the click target cannot
            // tell a left click from a right one.
            PostMessageW(widgetClickTarget, widgetClickMessage, 0, 0);
            return 0;
        case WM_MOUSELEAVE:
            setWidgetHover(window, false);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void setWidgetHover(HWND window, bool hover) {
    if (window && window == mainWidget) {
        // Mouse moves arrive continuously, so an unchanged state returns at once instead of
        // repainting each time. A window that is neither the main widget nor a secondary one is
        // ignored.
        if (mainWidgetHover == hover) return;
        mainWidgetHover = hover;
        repaintMainWidget();
        placeMainWidget();
        return;
    }
    for (WidgetWindow& w : secondaryWidgets)
        if (w.widget == window) {
            if (w.hover == hover) return;
            w.hover = hover;
            w.repaint();
            w.place();
            return;
        }
}

void repaintMainWidget() {
    if (!mainWidget) return;
    // The room is measured again before each paint, so items that no longer fit are left out at
    // this paint rather than later.
    mainWidgetRoom = roomForMainWidget();
    paintWidget(mainWidget, mainTaskbar, mainWidgetHover, mainWidgetRoom, mainWidgetSize);
    mainWidgetPlacedExtent = -1;
}

void repaintAllWidgets() {
    repaintMainWidget();
    for (WidgetWindow& w : secondaryWidgets)
        w.repaint();
}

void setStackedLayout(bool on) {
    stackedLayout = on;
    repaintAllWidgets();
    if (mainWidget) placeMainWidget();
}

void setWidgetBackground(bool on) {
    widgetBackground = on;
    repaintAllWidgets();
}

void setWidgetLightTheme(bool light) {
    widgetLightTheme = light;
    applyTooltipTheme(widgetTooltip, light);
    repaintAllWidgets();
}
