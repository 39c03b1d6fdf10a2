// A program that starts a child through the process runner and ends while the
// child still runs, as Zorvane may end during a HeadsetControl run. The child's
// command line comes in ZV_ORPHAN_CHILD; the parent ends once the named event
// in ZV_ORPHAN_STARTED is set (by the child) or after 10 s.
#include "devices/child_process.h"

#include <windows.h>

#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t value[2048];
    const DWORD n = GetEnvironmentVariableW(name, value, 2048);
    return n > 0 && n < 2048 ? std::wstring(value, n) : std::wstring();
}

DWORD WINAPI runChild(void* commandLine) {
    runProcessCapture(*static_cast<std::wstring*>(commandLine));
    return 0;
}

}  // namespace

int wmain() {
    static std::wstring child = variable(L"ZV_ORPHAN_CHILD");
    HANDLE started = OpenEventW(SYNCHRONIZE, FALSE, variable(L"ZV_ORPHAN_STARTED").c_str());
    if (child.empty() || !started) return 2;
    CloseHandle(CreateThread(nullptr, 0, runChild, &child, 0, nullptr));
    WaitForSingleObject(started, 10000);
    ExitProcess(0);
}
