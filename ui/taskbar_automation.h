#pragma once
// The taskbar probe's inspector that asks UI Automation.
#include "ui/taskbar_probe.h"
#include "ui/uia_client.h"

#include <memory>

// Always an inspector; without an automation object (as under Wine) it finds nothing.
std::unique_ptr<TaskbarInspector> makeAutomationInspector();
// The same over a given automation object, of which it keeps a reference of its own.
std::unique_ptr<TaskbarInspector> makeAutomationInspector(uia::IUIAutomation* automation);
