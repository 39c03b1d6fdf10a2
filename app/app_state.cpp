#include "app/app_state.h"

HINSTANCE appInstance = nullptr;
bool demoMode = false;
bool lightTheme = false;
UINT WM_TASKBAR_CREATED = 0;
HWND mainWindow = nullptr;
HANDLE refreshEvent = nullptr;
HANDLE quitEvent = nullptr;
HANDLE pollThread = nullptr;
