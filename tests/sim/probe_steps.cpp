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

bool threadWaits() {
    return WaitForSingleObject(waitingEvent(), 5000) == WAIT_OBJECT_0;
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
