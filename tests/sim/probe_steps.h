#pragma once
// Runs the real taskbar probe thread one pass at a time, when the test says.
// While a ProbeSteps lives the thread uses the given inspector and waits for
// nothing but the next step, neither its period nor a wake, so the test may
// change what the inspector answers between two passes. While a step runs the
// test's thread handles the messages sent to its windows, so the inspector
// may move a stand-in taskbar in the middle of a pass.
//
// One at a time. The thread must have been started (a widget created) before
// the first step. The inspector must outlive the ProbeSteps.
#include "ui/taskbar_probe.h"

class ProbeSteps {
public:
    explicit ProbeSteps(TaskbarInspector& inspector);
    // Lets the thread go back to its own waits, with the real inspector.
    ~ProbeSteps();
    ProbeSteps(const ProbeSteps&) = delete;
    ProbeSteps& operator=(const ProbeSteps&) = delete;

    // Runs one whole pass and returns once the thread has published it; false
    // when it did not within seconds.
    bool pass();

private:
    ProbeWait previous_;
    bool parked_ = false;
};
