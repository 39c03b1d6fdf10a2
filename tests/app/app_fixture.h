#pragma once
// Shared pieces of the app tests: fresh process-wide state per test, a seam
// table that records timers and answers waits from a script, and a count of
// live heap allocations.
#include "app/app_state.h"
#include "app/device_map.h"
#include "devices/win32_api.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Clears the device map, the user's lists, the display flags and the main
// window's handles before and after a test.
class AppStateScope {
public:
    AppStateScope() { reset(); }
    ~AppStateScope() { reset(); }
    AppStateScope(const AppStateScope&) = delete;
    AppStateScope& operator=(const AppStateScope&) = delete;

private:
    static void reset();
};

// Installed over the table in force (a SimBus's, usually) for its life.
class RecordingApi {
public:
    struct TimerCall {
        bool set;  // SetTimer, else KillTimer
        HWND window;
        UINT_PTR id;
        UINT periodMs;
        bool operator==(const TimerCall&) const = default;
    };
    std::vector<TimerCall> timers;
    std::vector<DWORD> waitTimeouts;  // WaitForMultipleObjects and WaitForSingleObject
    std::vector<DWORD> waitAnswers;   // answered in order; when empty, WAIT_OBJECT_0
    std::vector<DWORD> sleeps;

    RecordingApi();
    ~RecordingApi();
    RecordingApi(const RecordingApi&) = delete;
    RecordingApi& operator=(const RecordingApi&) = delete;

private:
    const Win32Api* previous_;
    Win32Api api_;
};

// Heap blocks allocated through operator new and not yet deleted, process-wide.
int64_t liveAllocations();

// A message-only window that receives posts; destroyed with the object.
class MessageWindow {
public:
    explicit MessageWindow(const wchar_t* windowClass = L"STATIC");
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_;
};

// Removes every queued message of this thread, freeing poll results; returns
// the poll results' row counts in order.
std::vector<size_t> drainQueue();
