#pragma once
// The --report mode: the support request window alone, without the tray.
#include <windows.h>

// Loads the phrase files, opens the request window without an owner and runs
// the message loop until closing the window ends it; 0, or 1 when the window
// could not be created.
int runReportMode(HINSTANCE instance);
