#pragma once
// The taskbar widget: a layered child window of the Windows taskbar, just
// left of the notification area, that shows every visible device (drawn by
// the widget painter) and opens the tray menu when clicked. It never takes
// focus. UI thread only.
#include "ui/widget_items.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr wchar_t kWidgetClass[] = L"ZorvaneWidget";
inline constexpr wchar_t kTaskbarClass[] = L"Shell_TrayWnd";
inline constexpr wchar_t kNotifyAreaClass[] = L"TrayNotifyWnd";
inline constexpr wchar_t kRebarClass[] = L"ReBarWindow32";
inline constexpr wchar_t kCompositionBridgeClass[] = L"Windows.UI.Composition.DesktopWindowContentBridge";
inline constexpr int kWidgetTooltipWidth = 600;

struct WidgetSize {
    int32_t width = 0;
    int32_t height = 0;
};

extern std::vector<WidgetItem> widgetItems;  // what every widget paints
extern std::wstring widgetTooltipText;       // the tooltip of all widgets
extern HWND mainWidget;                      // null when none
extern HWND mainTaskbar;                     // the "Shell_TrayWnd" the widget lives in
// The taskbar's button band, kept only on taskbars without a composition
// bridge child, where the widget must push it aside itself.
extern HWND mainRebar;
extern bool verticalTaskbar;
extern HWND widgetTooltip;  // shared by all widgets
extern HWND widgetClickTarget;
extern UINT widgetClickMessage;
extern bool mainWidgetHover;
extern WidgetSize mainWidgetSize;       // of the last painting
extern int32_t mainWidgetDpi;           // DPI of the last painting
extern int32_t mainWidgetRoom;          // the length along the taskbar the last painting was fitted to
extern int32_t mainWidgetPlacedExtent;  // at the last placement; -1 forces the next one
extern bool mainWidgetHiddenByChoice;   // the monitor choice names one secondary monitor
extern bool widgetLightTheme;
extern bool widgetBackground;
extern bool stackedLayout;
extern bool widgetClassRegistered;
// While a secondary widget is painted or placed, its taskbar; else null.
extern HWND dpiWindow;

// Creates the main widget in the main taskbar; false (and tray icons stay)
// when there is no taskbar with a notification area or the window cannot be
// made. True also when the monitor choice keeps it hidden.
bool createTaskbarWidget(HINSTANCE instance, HWND clickTarget, UINT clickMessage, bool light);
// Removes the main widget, its tooltip and every secondary widget.
void destroyTaskbarWidget();
bool isTaskbarWidgetAlive();

// Replaces the items, updates the tooltips when their text changed, repaints
// and re-places.
void setWidgetItems(std::vector<WidgetItem> items, const std::wstring& tooltipText);

LRESULT CALLBACK widgetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void setWidgetHover(HWND window, bool hover);
void repaintMainWidget();
void repaintAllWidgets();

// Painter switches.
void setStackedLayout(bool on);
void setWidgetBackground(bool on);
void setWidgetLightTheme(bool light);

// Paints the items into the layered window at the DPI of widgetDpi, sized to
// the taskbar's client area and laid out for that taskbar's orientation;
// items that would make it longer than maxExtent along the taskbar are left
// out (kUnboundedExtent: none). outSize gets the painted size, 0 x 0 when
// nothing could be painted.
void paintWidget(HWND window, HWND taskbar, bool hover, int maxExtent, WidgetSize& outSize);
// The DPI of dpiWindow, else of mainTaskbar; 96 when neither gives one.
int widgetDpi();
// n at 96 DPI at widgetDpi.
int scaleForDpi(int n);
