#pragma once
// The background thread that measures taskbar elements the window tree does
// not show (the widgets button, secondary taskbars' tray and task buttons).
#include <windows.h>

// Created with the thread at the first wake; null until then.
extern HANDLE probeWakeEvent;

// Sets the main taskbar to inspect (null: none), starting the thread the first time.
void wakeTaskbarProbe(HWND taskbar);
// Whether the secondary taskbars are measured too.
void setMeasureSecondaryTaskbars(bool on);
