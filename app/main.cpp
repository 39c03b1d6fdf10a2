// Zorvane: battery levels of wireless devices in the Windows tray.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
