// Zorvane: battery levels of wireless devices in the Windows tray.
#include "app/report_mode.h"
#include "app/tray_program.h"
#include "support/console_listing.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const StartChoice start = chooseStartMode(commandLine);
    switch (start.mode) {
        case StartMode::List:
        case StartMode::Dump:
            runConsoleListing(start.mode == StartMode::Dump);
            return 0;
        case StartMode::Report:
            // Its worker threads may still run; see the tray program below.
            ExitProcess(static_cast<UINT>(runReportMode(instance)));
        case StartMode::Quit:
            return quitRunningInstance();
        case StartMode::Tray:
            break;
    }
    // Threads may outlive the orderly stop: a scan can take longer than the
    // wait for the polling thread, and background threads are never joined.
    // Returning would run static destructors under them; ExitProcess ends
    // them first and skips those destructors.
    ExitProcess(static_cast<UINT>(runTrayProgram(instance, start.demo)));
}
