/*
 * Pure arithmetic for placing the widget on a taskbar: clamping user offsets, clipping probed
 * element rectangles to the taskbar, choosing the anchor the widget sits left of (or right of in
 * right-to-left layouts), the room left for it, and its position on vertical and secondary
 * taskbars. It also maps a monitor's position and name to labels and turns the taskbar choice into
 * indices. No function here calls the system; callers supply every rectangle.
 */
#include "ui/widget_geometry.h"

#include <algorithm>
#include <cstdlib>

// Clamped in 64 bits before narrowing, so an out-of-range stored offset cannot wrap when cast to
// int.
int clampTaskbarOffset(long long offset) {
    return static_cast<int>(std::clamp<long long>(offset, -kTaskbarOffsetLimit, kTaskbarOffsetLimit));
}

// The intersection, or an all-zero RECT when they do not overlap; probed {90,0,120,40} on taskbar
// {0,0,100,40} gives {90,0,100,40}.
RECT probedOnTaskbar(const RECT& probed, const RECT& taskbar) {
    const RECT on{std::max(probed.left, taskbar.left), std::max(probed.top, taskbar.top),
                  std::min(probed.right, taskbar.right), std::min(probed.bottom, taskbar.bottom)};
    return on.left < on.right && on.top < on.bottom ? on : RECT{};
}

long probedXOnTaskbar(long x, const RECT& taskbar) {
    // The max keeps the upper bound at least the lower one, which std::clamp requires, even for an
    // inverted taskbar rectangle.
    return std::clamp(x, taskbar.left, std::max(taskbar.left, taskbar.right));
}

long horizontalAnchor(const RECT& notifyArea, bool rtl, const std::vector<AvoidedWindow>& feeds,
                      const RECT& widgetsButton, const RECT& taskbar, int widgetWidth, int gap) {
    // Left to right, visible feed windows starting left of the notify area pull the anchor further
    // left; feeds are not consulted right to left.
    long c = rtl ? notifyArea.right : notifyArea.left;
    if (!rtl)
        for (const AvoidedWindow& f : feeds)
            if (f.visible && f.left < c && f.left < f.right) c = f.left;
    const RECT button = probedOnTaskbar(widgetsButton, taskbar);
    if (button.left < button.right) {
        // The button moves the anchor only when it reaches into the widget's span: with the anchor
        // at 1000, width 100 and gap 4, a button ending at 920 (> 896) moves it to the button's
        // left edge, one ending at 890 does not.
        if (!rtl && button.right > c - widgetWidth - gap) c = std::min(c, button.left);
        if (rtl && button.left < c + widgetWidth + gap) c = std::max(c, button.right);
    }
    return c;
}

int mainXFromAnchor(long clientAnchor, int widgetWidth, int gap, int scaledOffset) {
    // Anchor 1000, width 100, gap 4, offset 10 gives 886.
    return static_cast<int>(clientAnchor) - widgetWidth - gap - scaledOffset;
}

int horizontalRoom(const MainRoomBounds& b, int gap, int scaledOffset) {
    long start = b.start;
    // The room starts after the task buttons plus a gap when their end is known.
    if (b.taskButtonsEnd) start = std::max(start, *b.taskButtonsEnd + gap);
    const long end = b.anchor - gap - scaledOffset;
    long room = end - start;
    // Only applies when both button edges are known and the whole button lies before the anchor;
    // the larger of the two placements wins.
    if (b.buttonNear && b.buttonFar && *b.buttonFar < b.anchor) {
        // Beside the anchor: short of the button by the gap, and no wider
        // than the placement keeps there before it moves the widget past it.
        const long beside = std::min(end - std::max(start, *b.buttonNear + gap), b.anchor - gap - *b.buttonNear);
        // Moved past the button: from its far edge to where the task buttons end.
        const long beyond = *b.buttonFar - gap - scaledOffset - start;
        room = std::max(beside, beyond);
    }
    return static_cast<int>(room);
}

// Nothing to change when the widget starts before the band edge or the wanted extent equals the
// current one. Edge 0, widget at 800, explorer extent 900, current 900 gives 800.
std::optional<int> bandNewExtent(int edge, int extent, int explorerExtent, int widgetStart) {
    if (widgetStart < edge) return std::nullopt;
    const int wanted = std::min(widgetStart - edge, explorerExtent);
    if (wanted == extent) return std::nullopt;
    return wanted;
}

int verticalY(int notifyTopClient, int widgetHeight, int gap, int scaledOffset, int clientBottom) {
    const int y = notifyTopClient - widgetHeight - gap - scaledOffset;
    // The inner max keeps the upper bound non-negative, so a widget taller than the client area
    // sits at 0.
    return std::max(0, std::min(y, std::max(0, clientBottom - widgetHeight)));
}

int verticalX(int clientWidth, int widgetWidth) {
    // A width difference below 2 (including a widget wider than the client) places it at 0; client
    // 48 and widget 40 give 4.
    return clientWidth - widgetWidth >= 2 ? (clientWidth - widgetWidth) / 2 : 0;
}

// In the bridge case the result is usable only with a valid layout, and probed edges are clamped
// onto the taskbar first; otherwise it is always usable, anchored at the clock when known. In
// either case x = right - scaledOffset - width - s2.
SecondaryPlacement secondaryPlacement(const SecondaryAnchors& a, const RECT& taskbar, int width, int s2, int s4,
                                      int s8, int scaledOffset) {
    SecondaryPlacement p;
    p.limit = taskbar.left;
    long right = taskbar.right - s8;
    if (a.bridge) {
        p.usable = a.layoutValid;
        if (a.layoutValid) {
            if (a.trayLeft) right = probedXOnTaskbar(*a.trayLeft, taskbar);
            if (a.taskListRight) p.limit = probedXOnTaskbar(*a.taskListRight, taskbar) + s4;
        }
    } else {
        p.usable = true;
        if (a.clockLeft) right = *a.clockLeft;
    }
    right -= scaledOffset;
    p.x = right - width - s2;
    return p;
}

const wchar_t* monitorDirection(const RECT& m, const RECT& primary) {
    const long dx = (m.left + m.right) - (primary.left + primary.right);
    const long dy = (m.top + m.bottom) - (primary.top + primary.bottom);
    // Working on doubled centres avoids halving each rectangle; the larger axis offset picks the
    // word, and a tie counts as horizontal.
    const long halfX = std::labs(dx / 2), halfY = std::labs(dy / 2);
    // A primary at {0,0,1920,1080} and a monitor at {0,-1080,1920,0} give dx 0 and dy -2160, so
    // "above".
    if (halfX < halfY) return dy <= -2 ? L"above" : L"below";
    return dx <= -2 ? L"left" : L"right";
}

std::optional<std::wstring> displayNumber(const std::wstring& device) {
    const size_t at = device.find(L"DISPLAY");
    if (at == std::wstring::npos) return std::nullopt;
    // Everything after "DISPLAY" (7 characters), so a name ending in DISPLAY2 gives "2".
    return device.substr(at + 7);
}

// "all" wants every index and "main" none; any other choice wants the first id equal to it and
// sets hideMain, and a choice matching no id leaves the result empty.
WantedTaskbars wantedTaskbars(const std::wstring& choice, const std::vector<std::wstring>& ids) {
    WantedTaskbars result;
    if (choice == L"all") {
        for (size_t i = 0; i < ids.size(); ++i)
            result.wanted.push_back(i);
    } else if (choice != L"main") {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == choice) {
                result.wanted.push_back(i);
                result.hideMain = true;
                break;
            }
    }
    return result;
}
