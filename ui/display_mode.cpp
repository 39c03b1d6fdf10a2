/*
 * Holds the UI-thread flag recording whether the taskbar widget display is active.
 */
#include "ui/display_mode.h"

bool widgetActive = false;
