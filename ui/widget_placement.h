#pragma once
// Where the widgets sit: the main widget beside the notification area and
// copies on the secondary taskbars the user chose. UI thread only.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// One widget on a secondary taskbar.
struct WidgetWindow {
    HWND taskbar = nullptr;  // its "Shell_SecondaryTrayWnd"
    HWND widget = nullptr;
    uint8_t hover = 0;
    int32_t width = 0;  // size of the last painting
    int32_t height = 0;
    int32_t dpi = 0;          // DPI of the last painting
    int32_t lastX = INT_MIN;  // client x of the last applied position; INT_MIN: not placed

    void repaint();
    void place();
    void hide();
    void destroy();
};

extern std::vector<WidgetWindow> secondaryWidgets;

// Syncs the secondary widgets, then positions the main widget.
void placeMainWidget();
// The length along the main taskbar the main widget may take: from where the
// task buttons start (where the probe measured them to end, on a taskbar with
// a composition bridge) to what it keeps beside (the notification area, feeds
// windows), less the user's offset, and clear of the widgets button.
int roomForMainWidget();
// Creates, removes and places secondary widgets for the monitor choice.
void syncSecondaryWidgets();

// Makes a monitor choice ("all", "main" or a monitor id; empty means "all") current.
void applyWidgetMonitor(const std::wstring& choice);

// One secondary taskbar's monitor, as the tray menu offers it.
struct MonitorMenuEntry {
    std::wstring id;     // the monitor's device interface name
    std::wstring label;  // "Display 2 (left)", translated
};

// One entry per secondary taskbar, sorted by label.
std::vector<MonitorMenuEntry> listWidgetMonitors();
// Stores the choice as the WidgetMonitor setting and makes it current.
void saveWidgetMonitor(const std::wstring& choice);
