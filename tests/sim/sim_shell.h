#pragma once
// A simulated notification area behind the platform seam.
//
// A SimShell installs a copy of the table in force (so it stacks on a SimBus)
// whose Shell_NotifyIconW records every request and answers like the shell:
// an add of an icon that exists fails, a modify or delete of one that does not
// exist fails, and a shell that is gone (`running` false) fails everything.
// A "TaskbarCreated" a test sends leaves its icons as they are, as Explorer
// does after a display change; clearing them stands for a restarted Explorer.
// Under a SimBus without a SimShell the notification area accepts every call,
// so no test ever reaches the real one. Under either, the lookup of the main
// taskbar finds only the test's own stand-in (tests/sim/sim_taskbar.h).
//
// Single-threaded: install it only while no other thread uses the seam.
#include "devices/win32_api.h"

#include <set>
#include <utility>
#include <vector>

struct ShellCall {
    DWORD message;         // NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_SETVERSION
    NOTIFYICONDATAW data;  // the record exactly as sent
    BOOL result;
};

class SimShell {
public:
    SimShell();
    ~SimShell();
    SimShell(const SimShell&) = delete;
    SimShell& operator=(const SimShell&) = delete;

    std::vector<ShellCall> calls;
    std::set<std::pair<HWND, UINT>> icons;  // registered (window, id) pairs
    bool running = true;                    // false: Explorer is gone, every call fails
    bool failAdds = false;                  // adds fail even though the shell runs
    bool failSetVersions = false;           // NIM_SETVERSION fails even for a known icon
    // Every call takes effect but is reported as failed, as a shell too busy
    // to answer in time does.
    bool busy = false;

    // Calls of one kind, and of one kind for one icon id.
    std::vector<ShellCall> sent(DWORD message) const;
    std::vector<ShellCall> sentFor(UINT id) const;
    bool shows(UINT id) const;

    static SimShell* current();
    BOOL handle(DWORD message, const NOTIFYICONDATAW& data);

private:
    const Win32Api* previous_;
    Win32Api api_{};
};

// The seam entry point SimBus installs: the current SimShell, else accept.
BOOL WINAPI simShellNotifyIcon(DWORD message, PNOTIFYICONDATAW data);
