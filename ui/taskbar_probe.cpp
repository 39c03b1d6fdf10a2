#include "ui/taskbar_probe.h"

HANDLE probeWakeEvent = nullptr;

void wakeTaskbarProbe(HWND) {}
void setMeasureSecondaryTaskbars(bool) {}
