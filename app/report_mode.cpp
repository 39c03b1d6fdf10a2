#include "app/report_mode.h"

#include "app/tray_program.h"
#include "i18n/languages.h"
#include "support/request_window.h"

int runReportMode(HINSTANCE instance) {
    loadLanguages();
    openRequestWindow(instance, nullptr);
    // Without a window nothing would ever end the loop.
    if (!requestWindow) return 1;
    runMessageLoop();
    return 0;
}
