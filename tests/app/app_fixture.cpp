/*
 * Supplies the app tests' shared fixtures. Replacement global operator new and delete keep a
 * process-wide count of live blocks. RecordingApi copies the seam table in force, swaps in
 * recorders for timers, waits and Sleep, and installs the copy until it is destroyed. The
 * recorders reach their RecordingApi through one file-scope pointer, so the most recently built
 * instance gets the calls. AppStateScope resets the globals that the window and the device map
 * share.
 */
#include "tests/app/app_fixture.h"

#include "app/poll_results.h"
#include "ui/display_mode.h"
#include "ui/taskbar_widget.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> live{0};
RecordingApi* recording = nullptr;

UINT_PTR WINAPI recordSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC) {
    recording->timers.push_back({true, window, id, period});
    return id;
}

BOOL WINAPI recordKillTimer(HWND window, UINT_PTR id) {
    recording->timers.push_back({false, window, id, 0});
    return TRUE;
}

// Logs the timeout, then answers from the front of waitAnswers; once the script runs out, every
// wait reports its first handle as signalled.
DWORD nextWaitAnswer(DWORD timeout) {
    recording->waitTimeouts.push_back(timeout);
    if (recording->waitAnswers.empty()) return WAIT_OBJECT_0;
    DWORD answer = recording->waitAnswers.front();
    recording->waitAnswers.erase(recording->waitAnswers.begin());  // frees nothing: allocations stay counted
    return answer;
}

DWORD WINAPI answerWaitMultiple(DWORD, const HANDLE*, BOOL, DWORD timeout) { return nextWaitAnswer(timeout); }
DWORD WINAPI answerWaitSingle(HANDLE, DWORD timeout) { return nextWaitAnswer(timeout); }
void WINAPI recordSleep(DWORD ms) { recording->sleeps.push_back(ms); }

}  // namespace

void* operator new(size_t size) {
    // A zero-size request still gets its own block, because operator new must return a unique
    // non-null pointer.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // The count rises only after a successful allocation, so a thrown bad_alloc leaves it
    // unchanged.
    ++live;
    return p;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    --live;
    std::free(p);
}

// The sized form forwards to the plain one, so sized deletes are counted too.
void operator delete(void* p, size_t) noexcept { operator delete(p); }

int64_t liveAllocations() { return live.load(); }

void AppStateScope::reset() {
    deviceMap.clear();
    hiddenDevices.clear();
    deviceOrder.clear();
    appSettings = AppSettings{};
    widgetMonitor = kWidgetMonitorAll;
    demoMode = false;
    lightTheme = false;
    mainWindow = nullptr;
    refreshEvent = nullptr;
    quitEvent = nullptr;
    pollThread = nullptr;
    // The taskbar widget is destroyed before its flags and item lists are cleared.
    destroyTaskbarWidget();
    widgetActive = false;
    widgetItems.clear();
    widgetTooltipText.clear();
}

// previous_ is declared before api_, so it is set first and the destructor restores exactly the
// table api_ was copied from.
RecordingApi::RecordingApi() : previous_(&win32()), api_(win32()) {
    api_.SetTimer = recordSetTimer;
    api_.KillTimer = recordKillTimer;
    api_.WaitForMultipleObjects = answerWaitMultiple;
    api_.WaitForSingleObject = answerWaitSingle;
    api_.Sleep = recordSleep;
    // The pointer is set before the table is installed, so the recorders never find it null.
    recording = this;
    installWin32Api(&api_);
}

RecordingApi::~RecordingApi() {
    installWin32Api(previous_);
    recording = nullptr;
}

MessageWindow::MessageWindow(const wchar_t* windowClass)
    : window_(CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr)) {}

MessageWindow::~MessageWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

std::vector<size_t> drainQueue() {
    std::vector<size_t> rows;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_POLL_RESULTS)
            if (auto readings = takePollResults(msg.lParam)) rows.push_back(readings->size());
    return rows;
}
