/*
 * Positions the main widget beside the notification area and keeps one widget window on each
 * secondary taskbar the monitor choice wants. placeMainWidget first syncs the secondary widgets,
 * which may hide the main one, then repaints when the DPI, the orientation or the room changed,
 * and places the widget vertically or horizontally. Both placements shrink the task-button band so
 * it ends where the widget starts; bandMemory holds Explorer's own length so the band can grow
 * back. lastMain and mainWidgetPlacedExtent let a placement that matches the last one, with the
 * widget still topmost, skip SetWindowPos. WidgetWindow methods set dpiWindow to their taskbar
 * around DPI reads and clear it afterwards.
 */
#include "ui/widget_placement.h"

#include "devices/win32_api.h"
#include "i18n/translate.h"
#include "state/display_state.h"
#include "state/settings.h"
#include "ui/taskbar_probe.h"
#include "ui/taskbar_widget.h"
#include "ui/widget_fit.h"
#include "ui/widget_geometry.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

// Rebuilt by syncSecondaryWidgets; an entry's window lives until its destroy runs.
std::vector<WidgetWindow> secondaryWidgets;
// The choice syncSecondaryWidgets applies; applyWidgetMonitor stores kWidgetMonitorAll in place of
// an empty choice.
std::wstring appliedMonitorChoice = kWidgetMonitorAll;

namespace {

// Window classes found with FindWindowExW; the feeds and dynamic-content windows are what the
// horizontal anchor keeps clear of.
constexpr wchar_t kSecondaryTaskbarClass[] = L"Shell_SecondaryTrayWnd";
constexpr wchar_t kClockButtonClass[] = L"ClockButton";
constexpr wchar_t kFeedsClass[] = L"ShellFeedsTaskbarViewWindow";
constexpr wchar_t kDynamicContentClass[] = L"DynamicContent2";

// The last applied main placement; compared so an unchanged one is not applied again.
struct MainPlacement {
    RECT notifyArea{};
    RECT taskbar{};
    RECT widgetsButton{};
    int position = 0;  // x, or y when vertical
};
// Only trusted together with mainWidgetPlacedExtent, which syncSecondaryWidgets sets to -1 to
// force the next SetWindowPos.
MainPlacement lastMain;

// The length Explorer gave the task-button band, so the room the widget took
// is given back as the widget shrinks, and no more than that.
struct BandMemory {
    HWND band = nullptr;
    int explorerExtent = 0;
    int givenExtent = -1;  // what the widget left it last; -1: untouched
};
// Reset by fitBand whenever the band window changes or its extent is not what the widget last gave
// it.
BandMemory bandMemory;

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the taskbar lays out right to left, where client x runs from the right edge.
bool isRtl(HWND window) {
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

// TaskbarOffset in 96-DPI pixels, scaled; 0 when missing or not a REG_DWORD.
int scaledTaskbarOffset() {
    DWORD raw = 0;
    if (!readSettingDword(kTaskbarOffset, raw)) return 0;
    // The DWORD is cast to signed first, so a negative offset stored in the registry stays
    // negative before clamping.
    return scaleForDpi(clampTaskbarOffset(static_cast<int32_t>(raw)));
}

// A child's screen rectangle, when it is a visible child of parent.
bool visibleChildRect(HWND parent, const wchar_t* windowClass, RECT& out) {
    HWND child = FindWindowExW(parent, nullptr, windowClass, nullptr);
    // GetWindowRect runs only for a found, visible child; otherwise out is left as it was.
    return child && IsWindowVisible(child) && GetWindowRect(child, &out);
}

// Only x is mapped. On a mirrored taskbar the result counts from the right edge.
long toClientX(HWND taskbar, long screenX) {
    POINT p{screenX, 0};
    MapWindowPoints(nullptr, taskbar, &p, 1);
    return p.x;
}

// Screen x edges as the main taskbar's client x, lower first: mapping swaps
// them on a mirrored taskbar.
XRange clientSpan(long left, long right) {
    const long a = toClientX(mainTaskbar, left), b = toClientX(mainTaskbar, right);
    return {std::min(a, b), std::max(a, b)};
}

// The band's rectangle in the taskbar's client coordinates, left < right even
// on a mirrored taskbar (where mapping swaps the edges and left is its leading
// edge); false when the taskbar has no band the widget pushes aside.
bool bandClientRect(RECT& out) {
    if (!mainRebar || !IsWindow(mainRebar) || !GetWindowRect(mainRebar, &out)) return false;
    // The RECT is passed as two POINTs so both corners map in one call.
    MapWindowPoints(nullptr, mainTaskbar, reinterpret_cast<POINT*>(&out), 2);
    out = {std::min(out.left, out.right), std::min(out.top, out.bottom), std::max(out.left, out.right),
           std::max(out.top, out.bottom)};
    return true;
}

// The band's new length so it ends where the widget starts (edge and extent
// along the taskbar), or none when it stays.
std::optional<int> fitBand(int edge, int extent, int widgetStart) {
    // A different band window, or an extent other than the one last set, means Explorer laid the
    // band out afresh: its current extent becomes Explorer's and givenExtent goes back to -1.
    // Otherwise the remembered Explorer extent is kept, which caps how far the band grows back.
    if (bandMemory.band != mainRebar || extent != bandMemory.givenExtent) bandMemory = {mainRebar, extent, -1};
    const std::optional<int> newExtent = bandNewExtent(edge, extent, bandMemory.explorerExtent, widgetStart);
    if (newExtent) bandMemory.givenExtent = *newExtent;
    return newExtent;
}

std::vector<AvoidedWindow> feedsWindows() {
    std::vector<AvoidedWindow> feeds;
    for (const wchar_t* cls : {kFeedsClass, kDynamicContentClass}) {
        RECT r{};
        // Only the window's screen x edges are passed on.
        if (visibleChildRect(mainTaskbar, cls, r)) feeds.push_back({r.left, r.right, true});
    }
    return feeds;
}

int notifyTopInClient(const RECT& notifyArea) {
    POINT top{notifyArea.left, notifyArea.top};
    MapWindowPoints(nullptr, mainTaskbar, &top, 1);
    // Only y is used: the vertical placement needs the notification area's top.
    return top.y;
}

// The probe's widgets button, as far as it lies on the taskbar.
RECT probedWidgetsButton(const RECT& taskbar) {
    return probedOnTaskbar(currentWidgetsButtonRect(), taskbar);
}

// The probe's task-button extent, as far as it lies on the taskbar; false when none does.
bool probedTaskButtons(const RECT& taskbar, XRange& out) {
    XRange measured;
    if (!currentTaskButtonExtent(measured)) return false;
    // The measured x span is clipped to the taskbar at full height; an empty result means none of
    // it lay on the taskbar.
    const RECT on = probedOnTaskbar(RECT{measured.left, taskbar.top, measured.right, taskbar.bottom}, taskbar);
    out = {on.left, on.right};
    return on.left < on.right;
}

bool topmostAmongSiblings(HWND window) {
    // No sibling above in z-order; once one covers the widget, the next placement calls
    // SetWindowPos even at an unchanged position.
    return GetWindow(window, GW_HWNDPREV) == nullptr;
}

void addTool(HWND widget) {
    if (!widgetTooltip) return;
    const std::wstring text = widgetTooltipText.empty() ? L"Zorvane" : widgetTooltipText;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND with uId as the widget's handle makes the widget window the tool; TTF_SUBCLASS
    // lets the tooltip see its mouse messages. destroy removes the tool by the same hwnd and uId
    // pair.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = widgetClickTarget;
    tool.uId = reinterpret_cast<UINT_PTR>(widget);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(widgetTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void placeVertical(const RECT& notifyArea) {
    const auto [w, h] = mainWidgetSize;
    RECT client{};
    GetClientRect(mainTaskbar, &client);
    // The gap is 2 px at 96 DPI and the user's offset is scaled the same way.
    const int y = verticalY(notifyTopInClient(notifyArea), h, scaleForDpi(2), scaledTaskbarOffset(), client.bottom);
    const int x = verticalX(client.right, w);
    RECT band{};
    // The band is refitted on every call, before the unchanged check, so Explorer's relayouts are
    // undone even when the widget stays put.
    if (bandClientRect(band))
        if (const auto height = fitBand(band.top, band.bottom - band.top, y))
            MoveWindow(mainRebar, band.left, band.top, band.right - band.left, *height, TRUE);
    RECT taskbar{};
    GetWindowRect(mainTaskbar, &taskbar);
    if (topmostAmongSiblings(mainWidget) && sameRect(lastMain.notifyArea, notifyArea) &&
        sameRect(lastMain.taskbar, taskbar) && mainWidgetPlacedExtent == h && lastMain.position == y)
        return;
    // The widgets button plays no part vertically, so an empty rectangle is stored.
    lastMain = {notifyArea, taskbar, RECT{}, y};
    mainWidgetPlacedExtent = h;
    SetWindowPos(mainWidget, HWND_TOP, x, y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void placeHorizontal(const RECT& notifyArea, const RECT& taskbar) {
    const auto [w, h] = mainWidgetSize;
    const RECT button = probedWidgetsButton(taskbar);
    const int gap = scaleForDpi(2);
    // A screen x, worked out from the notification area, the taskbar's direction, the feeds
    // windows and the widgets button; it is mapped to client x below.
    const long c = horizontalAnchor(notifyArea, isRtl(mainTaskbar), feedsWindows(), button, taskbar, w, gap);
    // On a mirrored taskbar client x runs leftwards from the right edge, so the
    // widget's far edge (its left on screen) is w further from the anchor.
    const int x = mainXFromAnchor(toClientX(mainTaskbar, c), w, gap, scaledTaskbarOffset());
    RECT band{};
    if (bandClientRect(band))
        if (const auto width = fitBand(band.left, band.right - band.left, x))
            MoveWindow(mainRebar, band.left, band.top, *width, band.bottom - band.top, TRUE);
    // Unchanged inputs, extent and position with the widget still on top: nothing to do.
    if (topmostAmongSiblings(mainWidget) && sameRect(lastMain.notifyArea, notifyArea) &&
        sameRect(lastMain.taskbar, taskbar) && sameRect(lastMain.widgetsButton, button) &&
        mainWidgetPlacedExtent == w && lastMain.position == x)
        return;
    lastMain = {notifyArea, taskbar, button, x};
    mainWidgetPlacedExtent = w;
    SetWindowPos(mainWidget, HWND_TOP, x, 0, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// The taskbars listed, in lookup order: visible ones wider than high.
std::vector<HWND> listSecondaryTaskbars() {
    std::vector<HWND> taskbars;
    HWND at = nullptr;
    // Bounded: the window list cannot hold more taskbars than this.
    for (int i = 0; i < 64; ++i) {
        at = win32().FindWindowExW(nullptr, at, kSecondaryTaskbarClass, nullptr);
        if (!at) break;
        RECT r{};
        // Only wider-than-high taskbars are listed, so a secondary taskbar docked at a side gets
        // no widget.
        if (IsWindowVisible(at) && GetWindowRect(at, &r) && r.right - r.left > r.bottom - r.top)
            taskbars.push_back(at);
    }
    return taskbars;
}

}  // namespace

// kUnboundedExtent when the notification area or either rectangle is missing, so the painting is
// not limited.
int roomForMainWidget() {
    HWND notify = FindWindowExW(mainTaskbar, nullptr, kNotifyAreaClass, nullptr);
    RECT notifyArea{}, taskbar{};
    if (!notify || !GetWindowRect(notify, &notifyArea) || !GetWindowRect(mainTaskbar, &taskbar))
        return kUnboundedExtent;
    // Where the task buttons start: the band's leading edge, else the taskbar's.
    RECT band{};
    const bool hasBand = bandClientRect(band);
    const int gap = scaleForDpi(2), offset = scaledTaskbarOffset();
    if (verticalTaskbar) {
        RECT client{};
        GetClientRect(mainTaskbar, &client);
        // With height 0, verticalY gives the lowest y the widget could take; the band's top is
        // subtracted to get the length from where the task buttons start.
        return verticalY(notifyTopInClient(notifyArea), 0, gap, offset, client.bottom) - (hasBand ? band.top : 0);
    }
    MainRoomBounds bounds;
    bounds.anchor = toClientX(
        mainTaskbar, horizontalAnchor(notifyArea, isRtl(mainTaskbar), feedsWindows(), RECT{}, taskbar, 0, gap));
    bounds.start = hasBand ? band.left : 0;
    const RECT button = probedWidgetsButton(taskbar);
    // clientSpan orders the edges, so on a mirrored taskbar buttonFar is still the lower client x.
    if (button.left < button.right) {
        const XRange b = clientSpan(button.left, button.right);
        bounds.buttonFar = b.left;
        bounds.buttonNear = b.right;
    }
    XRange taskButtons;
    if (probedTaskButtons(taskbar, taskButtons))
        bounds.taskButtonsEnd = clientSpan(taskButtons.left, taskButtons.right).right;
    return horizontalRoom(bounds, gap, offset);
}

std::wstring monitorIdOfWindow(HWND window) {
    HMONITOR monitor = win32().MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // An empty id when the window has no monitor or its info cannot be read.
    if (!monitor || !win32().GetMonitorInfoW(monitor, &info)) return L"";
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    // The device interface name is preferred; the GDI device name is the fallback when that name
    // is empty or the query fails.
    if (win32().EnumDisplayDevicesW(info.szDevice, 0, &device, EDD_GET_DEVICE_INTERFACE_NAME) && device.DeviceID[0])
        return device.DeviceID;
    return info.szDevice;
}

void WidgetWindow::repaint() {
    // widgetDpi and scaleForDpi inside paintWidget read this taskbar's DPI; clearing afterwards
    // returns them to the main taskbar.
    dpiWindow = taskbar;
    dpi = widgetDpi();
    WidgetSize size;
    // Unbounded: a secondary widget shows every item.
    paintWidget(widget, taskbar, hover != 0, kUnboundedExtent, size);
    width = size.width;
    height = size.height;
    // Forces the next place to call SetWindowPos even at the same x.
    lastX = INT_MIN;
    dpiWindow = nullptr;
}

void WidgetWindow::place() {
    RECT bar{};
    // A mirrored secondary taskbar gets no widget.
    if (!GetWindowRect(taskbar, &bar) || isRtl(taskbar)) {
        hide();
        return;
    }
    dpiWindow = taskbar;
    // A DPI change or a taskbar height other than the painting's calls for a new painting; repaint
    // clears dpiWindow, so it is set again for the scaling below.
    if (widgetDpi() != dpi || height != bar.bottom - bar.top) {
        repaint();
        dpiWindow = taskbar;
    }
    SecondaryAnchors anchors;
    // With a composition bridge the anchors come from the probed layout; without one, from the
    // clock button's left edge.
    anchors.bridge = FindWindowExW(taskbar, nullptr, kCompositionBridgeClass, nullptr) != nullptr;
    if (anchors.bridge) {
        TaskbarLayout layout;
        if (findTaskbarLayout(taskbar, layout) && layout.valid) {
            anchors.layoutValid = true;
            if (layout.hasTrayLeft) anchors.trayLeft = layout.trayLeft;
            if (layout.hasTaskListRight) anchors.taskListRight = layout.taskListRight;
        }
    } else {
        RECT clock{};
        if (visibleChildRect(taskbar, kClockButtonClass, clock)) anchors.clockLeft = clock.left;
    }
    const SecondaryPlacement p = secondaryPlacement(anchors, bar, width, scaleForDpi(2), scaleForDpi(4),
                                                    scaleForDpi(8), scaledTaskbarOffset());
    dpiWindow = nullptr;
    // Hidden when the placement is unusable, the painting is empty, or the widget would start left
    // of the limit.
    if (!p.usable || width <= 0 || p.x < p.limit) {
        hide();
        return;
    }
    const int x = toClientX(taskbar, p.x);
    // Same x with the widget still on top: nothing to do.
    if (topmostAmongSiblings(widget) && x == lastX) return;
    lastX = x;
    SetWindowPos(widget, HWND_TOP, x, 0, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void WidgetWindow::hide() {
    // Already hidden and unplaced: no ShowWindow call.
    if (lastX == INT_MIN && !IsWindowVisible(widget)) return;
    ShowWindow(widget, SW_HIDE);
    lastX = INT_MIN;
}

void WidgetWindow::destroy() {
    if (widgetTooltip) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = widgetClickTarget;
        tool.uId = reinterpret_cast<UINT_PTR>(widget);
        SendMessageW(widgetTooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The window may already be gone with its taskbar, hence the IsWindow check.
    if (widget && IsWindow(widget)) DestroyWindow(widget);
    widget = nullptr;
}

void placeMainWidget() {
    if (!isTaskbarWidgetAlive()) return;
    syncSecondaryWidgets();
    // syncSecondaryWidgets decided to hide it for a chosen widget that shows.
    if (mainWidgetHiddenByChoice) return;
    const int dpi = widgetDpi();
    if (dpi != mainWidgetDpi) {
        mainWidgetDpi = dpi;
        repaintMainWidget();
    }
    HWND notify = FindWindowExW(mainTaskbar, nullptr, kNotifyAreaClass, nullptr);
    RECT notifyArea{}, taskbar{};
    if (!notify || !GetWindowRect(notify, &notifyArea) || !GetWindowRect(mainTaskbar, &taskbar)) return;
    const bool vertical = taskbar.bottom - taskbar.top > taskbar.right - taskbar.left;
    // The painting is fitted to the room, so a new room, like a new orientation, needs a repaint
    // before placing.
    if (vertical != verticalTaskbar || roomForMainWidget() != mainWidgetRoom) {
        verticalTaskbar = vertical;
        repaintMainWidget();
    }
    if (vertical)
        placeVertical(notifyArea);
    else
        placeHorizontal(notifyArea, taskbar);
}

void syncSecondaryWidgets() {
    // Without a main widget the list is empty, so every secondary widget is destroyed below.
    const std::vector<HWND> taskbars = mainWidget ? listSecondaryTaskbars() : std::vector<HWND>{};
    std::vector<std::wstring> ids;
    for (HWND t : taskbars)
        ids.push_back(monitorIdOfWindow(t));
    // choice.wanted indexes taskbars, since ids were built in the same order.
    const WantedTaskbars choice = wantedTaskbars(appliedMonitorChoice, ids);
    std::vector<HWND> wanted;
    for (size_t i : choice.wanted)
        wanted.push_back(taskbars[i]);

    for (auto it = secondaryWidgets.begin(); it != secondaryWidgets.end();) {
        // Kept only while its window exists and its taskbar is still wanted; erase returns the
        // next iterator.
        const bool keep = it->widget && IsWindow(it->widget) &&
                          std::find(wanted.begin(), wanted.end(), it->taskbar) != wanted.end();
        if (keep) {
            ++it;
            continue;
        }
        it->destroy();
        it = secondaryWidgets.erase(it);
    }

    for (HWND t : wanted) {
        const bool present = std::any_of(secondaryWidgets.begin(), secondaryWidgets.end(),
                                         [t](const WidgetWindow& w) { return w.taskbar == t; });
        if (present) continue;
        // A layered, non-activating child of the secondary taskbar, 1 by 1 until repaint and place
        // size it.
        HWND widget = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED, kWidgetClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0,
                                      0, 1, 1, t, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!widget) continue;
        addTool(widget);
        WidgetWindow entry;
        entry.taskbar = t;
        entry.widget = widget;
        secondaryWidgets.push_back(entry);
        // Repainted in the vector so width and height land in the stored entry.
        secondaryWidgets.back().repaint();
    }

    setMeasureSecondaryTaskbars(!secondaryWidgets.empty());
    bool chosenShows = false;
    for (WidgetWindow& w : secondaryWidgets) {
        w.place();
        chosenShows = chosenShows || IsWindowVisible(w.widget);
    }

    // The main widget gives way only to a chosen widget that shows: its
    // taskbar may keep it hidden (mirrored, crowded, not measured yet), and
    // then the main widget is what keeps the devices and the menu in reach.
    const bool hideMain = choice.hideMain && chosenShows;
    if (hideMain != mainWidgetHiddenByChoice && mainWidget) {
        mainWidgetHiddenByChoice = hideMain;
        if (hideMain) {
            ShowWindow(mainWidget, SW_HIDE);
            if (mainRebar && IsWindow(mainRebar)) {
                RECT client{};
                GetClientRect(mainTaskbar, &client);
                // Posting WM_SIZE with the current client size makes the taskbar lay out its
                // children again, taking back the hidden widget's room.
                PostMessageW(mainTaskbar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
            }
        }
        // -1 matches no extent, so the main widget's next placement calls SetWindowPos.
        mainWidgetPlacedExtent = -1;
    }
}

void applyWidgetMonitor(const std::wstring& choice) {
    appliedMonitorChoice = choice.empty() ? kWidgetMonitorAll : choice;
    syncSecondaryWidgets();
    // A monitor change may show or hide the main widget, so it is placed again.
    if (mainWidget) placeMainWidget();
}

std::vector<MonitorMenuEntry> listWidgetMonitors() {
    std::vector<MonitorMenuEntry> entries;
    MONITORINFOEXW primary{};
    primary.cbSize = sizeof(primary);
    const bool hasPrimary =
        win32().GetMonitorInfoW(win32().MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
    for (HWND t : listSecondaryTaskbars()) {
        MonitorMenuEntry entry;
        entry.id = monitorIdOfWindow(t);
        MONITORINFOEXW info{};
        info.cbSize = sizeof(info);
        if (!win32().GetMonitorInfoW(win32().MonitorFromWindow(t, MONITOR_DEFAULTTONEAREST), &info)) {
            entry.label = translate(L"Other monitor");
        } else {
            const auto number = displayNumber(info.szDevice);
            entry.label = number ? translateFormat(L"Display {number}", {{L"number", *number}})
                                 : translate(L"Other monitor");
            if (hasPrimary)
                entry.label += L" (" + translate(monitorDirection(info.rcMonitor, primary.rcMonitor)) + L")";
        }
        entries.push_back(std::move(entry));
    }
    // Sorting by label means the menu order does not follow the window list; each id stays with
    // its label.
    std::sort(entries.begin(), entries.end(),
              [](const MonitorMenuEntry& a, const MonitorMenuEntry& b) { return a.label < b.label; });
    return entries;
}

void saveWidgetMonitor(const std::wstring& choice) {
    widgetMonitor = choice;
    // Stored before applying, so the setting holds the choice even if the apply changes nothing on
    // screen.
    writeSettingString(kWidgetMonitor, choice);
    applyWidgetMonitor(choice);
}
