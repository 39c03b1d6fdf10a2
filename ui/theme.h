#pragma once
// Light or dark: the system theme and the popup menus and tooltip that follow it.
#include <windows.h>

// The taskbar's theme; a missing or unreadable value means dark.
bool readSystemLightTheme();

// Switches the process's popup menus; skipped quietly where the system lacks it.
void applyMenuTheme(bool light);

// Switches a tooltip window between the light and the dark look.
void applyTooltipTheme(HWND tooltip, bool light);
