#include "ui/widget_placement.h"

std::vector<WidgetWindow> secondaryWidgets;

void WidgetWindow::repaint() {}
void WidgetWindow::place() {}
void WidgetWindow::hide() {}
void WidgetWindow::destroy() {}

void placeMainWidget() {}
void syncSecondaryWidgets() {}
void applyWidgetMonitor(const std::wstring&) {}
