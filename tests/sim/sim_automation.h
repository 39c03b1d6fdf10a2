#pragma once
// A stand-in UI Automation tree, answering as the platform may: searches
// that fail, elements that went away between a search and their reading,
// and searches that find nothing answered with no array at all.
//
// Every taskbar handle shows the same tree. Its elements are found by the
// value the search asks for: "WidgetsButton", "SystemTrayIcon" or the task
// buttons' class name. An element reads its rectangle from the tree when
// asked, so a test moves it between two reads, and one whose place in its
// list is gone has gone away.
//
// The probe thread may read it: change it only while that thread waits
// (ProbeSteps).
#include "ui/taskbar_probe.h"
#include "ui/uia_client.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The call that fails, and how; None: all answer.
enum class SimUiaFail {
    None,
    ElementFromHandle,
    Condition,
    FindFirst,
    FindAllIcons,
    FindAllButtons,
    Length,
    GetElement,      // the last element of a list: E_FAIL
    GetElementGone,  // the last element of a list: gone since the search
    Rectangle,       // every element: E_FAIL
    RectangleGone,   // the last element of each list: gone since it was found
};

inline constexpr wchar_t kSimUiaWidgetsButton[] = L"WidgetsButton";
inline constexpr wchar_t kSimUiaTrayIcon[] = L"SystemTrayIcon";
inline constexpr wchar_t kSimUiaTaskButton[] = L"Taskbar.TaskListButtonAutomationPeer";

struct SimUiaTree {
    std::map<std::wstring, std::vector<RECT>> elements;  // by the value searched for
    SimUiaFail fail = SimUiaFail::None;
    // A search that finds nothing answers S_OK with no array, as Wine does
    // and as the platform's older reference says it may.
    bool nullWhenNone = false;
    std::vector<int> properties;  // of the conditions made, in order
};

// An automation object over the tree, with one reference for the caller.
uia::IUIAutomation* makeSimAutomation(std::shared_ptr<SimUiaTree> tree);
// The product's UI Automation inspector over the tree.
std::unique_ptr<TaskbarInspector> makeSimInspector(std::shared_ptr<SimUiaTree> tree);
