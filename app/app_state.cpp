/*
 * Storage for the process-wide state, each starting null, false or zero.
 */
#include "app/app_state.h"

HINSTANCE appInstance = nullptr;
bool demoMode = false;
UINT WM_TASKBAR_CREATED = 0;
HANDLE refreshEvent = nullptr;
HANDLE quitEvent = nullptr;
HANDLE pollThread = nullptr;
