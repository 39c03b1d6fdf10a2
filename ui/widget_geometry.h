#pragma once
// Where a widget goes, as plain arithmetic on rectangles, DPI and the user's
// offset, so every rule can be checked without a taskbar.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// TaskbarOffset is edited by hand and unbounded; beyond this (96-DPI pixels)
// it would only overflow the position arithmetic.
inline constexpr int kTaskbarOffsetLimit = 10000;
int clampTaskbarOffset(long long offset);

// A window the widget keeps left of: its screen left and right, and whether it is visible.
struct AvoidedWindow {
    long left = 0;
    long right = 0;
    bool visible = false;
};

// A probed rectangle cut to the taskbar, or an empty one (all zero) where
// it does not lie on it (another monitor's taskbar, inverted, empty). UI
// Automation may answer anything: cut first, no answer reaches past the
// taskbar or overflows the arithmetic done with it.
RECT probedOnTaskbar(const RECT& probed, const RECT& taskbar);
// A probed screen x kept within the taskbar's span.
long probedXOnTaskbar(long x, const RECT& taskbar);

// The screen x the main widget's right edge anchors to on a horizontal taskbar:
// the notification area's near edge, moved left past feeds windows and the
// widgets button where they would overlap. gap is s(2). The button counts
// only as far as it lies on the taskbar.
long horizontalAnchor(const RECT& notifyArea, bool rtl, const std::vector<AvoidedWindow>& feeds,
                      const RECT& widgetsButton, const RECT& taskbar, int widgetWidth, int gap);
// Client x from the anchor already converted to client coordinates.
int mainXFromAnchor(long clientAnchor, int widgetWidth, int gap, int scaledOffset);

// What bounds the main widget along a horizontal taskbar, in the taskbar's
// client x. A mirrored taskbar's client x runs from its right edge, so there
// too the widget ends at the anchor and grows towards smaller x.
struct MainRoomBounds {
    long anchor = 0;  // the anchor with the widgets button left aside (notification area, feeds windows)
    long start = 0;   // where the task buttons' band starts: its leading edge, else 0
    std::optional<long> buttonNear, buttonFar;  // the widgets button's edges nearer and further from the anchor
    std::optional<long> taskButtonsEnd;         // where the measured task buttons end, towards the anchor
};
// The longest widget that, placed as horizontalAnchor and mainXFromAnchor
// place it, stays clear of the task buttons and of the widgets button: up to
// the button's near edge beside the anchor, or beyond its far edge where the
// placement moves a widget that would reach it. Each bound keeps the gap.
int horizontalRoom(const MainRoomBounds& bounds, int gap, int scaledOffset);
// The task-button band's new length along the taskbar, or none when it
// stays: it ends where the widget starts (widgetStart, client coordinates
// like edge, its leading edge), given back as the widget shrinks, but never
// longer than the length Explorer last gave it.
std::optional<int> bandNewExtent(int edge, int extent, int explorerExtent, int widgetStart);
// Client y on a vertical taskbar: above the notification area, kept inside the client area.
int verticalY(int notifyTopClient, int widgetHeight, int gap, int scaledOffset, int clientBottom);
// Client x on a vertical taskbar: centred when there is room for it.
int verticalX(int clientWidth, int widgetWidth);

struct SecondaryPlacement {
    bool usable = false;
    long x = 0;      // screen
    long limit = 0;  // the widget may not start left of it
};
// What a secondary taskbar's probe layout offers (TaskbarLayout's
// measurements, which count only within the taskbar's span).
struct SecondaryAnchors {
    bool bridge = false;  // measured by the probe; then layout* apply
    bool layoutValid = false;
    std::optional<long> trayLeft;
    std::optional<long> taskListRight;
    std::optional<long> clockLeft;  // taskbars without a bridge: a visible "ClockButton"
};
// s(n) values come in already scaled: s2, s4, s8, and the scaled offset.
SecondaryPlacement secondaryPlacement(const SecondaryAnchors& anchors, const RECT& taskbar, int width, int s2, int s4,
                                      int s8, int scaledOffset);

// "left", "right", "above" or "below": where a monitor lies beside the primary one.
const wchar_t* monitorDirection(const RECT& monitor, const RECT& primary);
// The number after "DISPLAY" in a device name ("\\.\DISPLAY2" -> "2"); none without "DISPLAY".
std::optional<std::wstring> displayNumber(const std::wstring& device);

struct WantedTaskbars {
    std::vector<size_t> wanted;  // indexes into the listed taskbars
    bool hideMain = false;       // the main widget gives way to the chosen one while that one shows
};
// The monitor choice against the listed taskbars' monitor ids.
WantedTaskbars wantedTaskbars(const std::wstring& choice, const std::vector<std::wstring>& ids);
