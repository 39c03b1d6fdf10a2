#pragma once
// The taskbar probe's inspector that asks UI Automation.
#include "ui/taskbar_probe.h"

#include <memory>

// Always an inspector; without an automation object (as under Wine) it finds nothing.
std::unique_ptr<TaskbarInspector> makeAutomationInspector();
