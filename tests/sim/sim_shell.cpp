/*
 * Routes the seam's Shell_NotifyIconW to the single installed SimShell. The constructor copies the
 * table in force, swaps in the notify and window-lookup entries, marks itself current and installs
 * the copy. handle() applies each request to the (window, id) set and logs it for sent(),
 * sentFor() and shows(). The destructor puts back the table saved at construction, so nested
 * instances unwind in reverse order.
 */
#include "tests/sim/sim_shell.h"

#include "tests/sim/sim_taskbar.h"

namespace {

SimShell* installedShell = nullptr;

}  // namespace

BOOL WINAPI simShellNotifyIcon(DWORD message, PNOTIFYICONDATAW data) {
    if (!data) return FALSE;
    // A null record fails first. With no SimShell installed, the call succeeds and changes
    // nothing.
    return installedShell ? installedShell->handle(message, *data) : TRUE;
}

SimShell* SimShell::current() {
    return installedShell;
}

SimShell::SimShell() : previous_(&win32()) {
    // The whole table is copied, so each entry not replaced here still calls whatever the previous
    // layer installed.
    api_ = *previous_;
    api_.Shell_NotifyIconW = simShellNotifyIcon;
    // A simulated notification area lives in no real taskbar: the main
    // taskbar is a stand-in of the test's own (SimTaskbar) or none.
    api_.FindWindowW = simFindWindow;
    installedShell = this;
    installWin32Api(&api_);
}

SimShell::~SimShell() {
    installWin32Api(previous_);
    installedShell = nullptr;
}

BOOL SimShell::handle(DWORD message, const NOTIFYICONDATAW& data) {
    const auto icon = std::make_pair(data.hWnd, data.uID);
    BOOL result = FALSE;
    if (running) {
        switch (message) {
            case NIM_ADD:
                result = !failAdds && icons.insert(icon).second;
                break;
            case NIM_MODIFY:
                result = icons.count(icon) != 0;
                break;
            case NIM_SETVERSION:
                result = !failSetVersions && icons.count(icon) != 0;
                break;
            case NIM_DELETE:
                result = icons.erase(icon) != 0;
                break;
            default:
                break;
        }
    }
    // This runs after the switch, so a busy shell has already changed the icon set by the time it
    // reports failure.
    if (busy) result = FALSE;
    calls.push_back({message, data, result});
    return result;
}

std::vector<ShellCall> SimShell::sent(DWORD message) const {
    std::vector<ShellCall> out;
    for (auto& c : calls)
        if (c.message == message) out.push_back(c);
    return out;
}

std::vector<ShellCall> SimShell::sentFor(UINT id) const {
    std::vector<ShellCall> out;
    for (auto& c : calls)
        if (c.data.uID == id) out.push_back(c);
    return out;
}

bool SimShell::shows(UINT id) const {
    for (auto& [window, shown] : icons)
        if (shown == id) return true;
    return false;
}
