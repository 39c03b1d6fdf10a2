#include "tests/sim/probe_steps.h"

namespace {

// Outlive every ProbeSteps: the thread may still wait on them as one ends.
HANDLE stepEvent() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}
HANDLE waitingEvent() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

DWORD WINAPI steppedWait(HANDLE, DWORD) {
    SetEvent(waitingEvent());
    WaitForSingleObject(stepEvent(), INFINITE);
    return WAIT_TIMEOUT;
}

// Meanwhile the messages other threads send to this thread's windows are
// handled, as a UI thread does: an inspector may move a stand-in taskbar
// during a pass, and the move waits for the thread that made the window.
bool threadWaits() {
    const ULONGLONG end = GetTickCount64() + 5000;
    HANDLE waiting = waitingEvent();
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &waiting, FALSE, static_cast<DWORD>(end - now), QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken != WAIT_OBJECT_0 + 1) return false;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return false;
}

}  // namespace

ProbeSteps::ProbeSteps(TaskbarInspector& inspector) : previous_(probeWait) {
    ResetEvent(stepEvent());
    ResetEvent(waitingEvent());
    setTaskbarInspector(&inspector);
    probeWait = steppedWait;
}

ProbeSteps::~ProbeSteps() {
    // No pass of the thread's own may use the inspector once it is gone.
    setTaskbarInspector(nullptr);
    probeWait = previous_;
    // Also when a step timed out: the thread may come to the stepped wait yet.
    SetEvent(stepEvent());
}

bool ProbeSteps::pass() {
    if (!parked_) {
        // It comes to the stepped wait after the pass it runs now, or after
        // the one this wakes it for.
        if (!probeWakeEvent) return false;
        SetEvent(probeWakeEvent);
        if (!threadWaits()) return false;
        parked_ = true;
    }
    SetEvent(stepEvent());
    return threadWaits();
}
