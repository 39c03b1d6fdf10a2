#include "ui/taskbar_probe.h"

#include "devices/late_imports.h"
#include "devices/win32_api.h"
#include "ui/taskbar_automation.h"

#include <algorithm>
#include <memory>

SRWLOCK taskbarProbeLock = SRWLOCK_INIT;
HWND probeTarget = nullptr;
bool measureSecondary = false;
HWND probedTaskbar = nullptr;
RECT widgetsButtonRect{};
bool hasTaskButtonExtent = false;
XRange taskButtonExtent;
std::vector<TaskbarLayout> taskbarLayouts;
HANDLE probeWakeEvent = nullptr;

DWORD WINAPI runTaskbarProbeThread(void*);

void wakeTaskbarProbe(HWND taskbar) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probeTarget = taskbar;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
    if (!probeWakeEvent) {
        probeWakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!probeWakeEvent) return;
        HANDLE thread = win32().CreateThread(nullptr, 0, runTaskbarProbeThread, nullptr, 0, nullptr);
        if (thread) CloseHandle(thread);
    }
    SetEvent(probeWakeEvent);
}

void setMeasureSecondaryTaskbars(bool on) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    const bool switchedOn = on && !measureSecondary;
    measureSecondary = on;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
    if (switchedOn && probeWakeEvent) SetEvent(probeWakeEvent);
}

RECT currentWidgetsButtonRect() {
    AcquireSRWLockShared(&taskbarProbeLock);
    const RECT r = probedTaskbar && probedTaskbar == probeTarget ? widgetsButtonRect : RECT{};
    ReleaseSRWLockShared(&taskbarProbeLock);
    return r;
}

bool currentTaskButtonExtent(XRange& out) {
    AcquireSRWLockShared(&taskbarProbeLock);
    const bool measured = probedTaskbar && probedTaskbar == probeTarget && hasTaskButtonExtent;
    if (measured) out = taskButtonExtent;
    ReleaseSRWLockShared(&taskbarProbeLock);
    return measured;
}

bool findTaskbarLayout(HWND taskbar, TaskbarLayout& out) {
    AcquireSRWLockShared(&taskbarProbeLock);
    bool found = false;
    for (const TaskbarLayout& l : taskbarLayouts)
        if (l.taskbar == taskbar) {
            out = l;
            found = true;
            break;
        }
    ReleaseSRWLockShared(&taskbarProbeLock);
    return found;
}

namespace {

// An element that is not empty and lies within the taskbar's span.
bool countable(const XRange& r, long spanLeft, long spanRight) {
    return r.left < r.right && r.left >= spanLeft && r.right <= spanRight;
}

// The tray icons' edge that faces the task buttons: the leftmost icon's left,
// or on a mirrored taskbar (tray on the left) the rightmost icon's right.
bool trayEdgeOf(const std::vector<XRange>& icons, long spanLeft, long spanRight, bool rtl, long& out) {
    bool found = false;
    for (const XRange& r : icons) {
        if (!countable(r, spanLeft, spanRight)) continue;
        const long edge = rtl ? r.right : r.left;
        if (!found || (rtl ? edge > out : edge < out)) out = edge;
        found = true;
    }
    return found;
}

// The extent of the task buttons inside the span that do not reach past the
// tray's edge, when it is known.
bool buttonsBeforeTray(const std::vector<XRange>& buttons, long spanLeft, long spanRight, const long* trayEdge,
                       bool rtl, XRange& out) {
    bool found = false;
    for (const XRange& r : buttons) {
        if (!countable(r, spanLeft, spanRight)) continue;
        if (trayEdge && (rtl ? r.left < *trayEdge : r.right > *trayEdge)) continue;
        out = found ? XRange{std::min(out.left, r.left), std::max(out.right, r.right)} : r;
        found = true;
    }
    return found;
}

}  // namespace

bool trayLeftOf(const std::vector<XRange>& icons, long spanLeft, long spanRight, long& out) {
    return trayEdgeOf(icons, spanLeft, spanRight, false, out);
}

bool taskListRightOf(const std::vector<XRange>& buttons, long spanLeft, long spanRight, const long* trayLeft,
                     long& out) {
    XRange extent;
    if (!buttonsBeforeTray(buttons, spanLeft, spanRight, trayLeft, false, extent)) return false;
    out = extent.right;
    return true;
}

bool taskButtonExtentOf(const std::vector<XRange>& buttons, const std::vector<XRange>& icons, long spanLeft,
                        long spanRight, bool rtl, XRange& out) {
    long trayEdge = 0;
    const bool hasTray = trayEdgeOf(icons, spanLeft, spanRight, rtl, trayEdge);
    return buttonsBeforeTray(buttons, spanLeft, spanRight, hasTray ? &trayEdge : nullptr, rtl, out);
}

namespace {

constexpr DWORD kProbePeriodMs = 5000;
constexpr wchar_t kSecondaryTaskbarClass[] = L"Shell_SecondaryTrayWnd";
constexpr wchar_t kBridgeClass[] = L"Windows.UI.Composition.DesktopWindowContentBridge";

TaskbarInspector* testInspector = nullptr;  // under taskbarProbeLock

DWORD WINAPI realWait(HANDLE event, DWORD timeout) {
    return WaitForSingleObject(event, timeout);
}

}  // namespace

ProbeWait probeWait = realWait;

ProbeResults probePass(HWND target, bool measure, TaskbarInspector& inspector) {
    ProbeResults results;
    if (!target) return results;
    results.widgetsButtonRead = inspector.widgetsButton(target, results.widgetsButton);
    if (!results.widgetsButtonRead) results.widgetsButton = {};
    // A bridge lays the task buttons out itself; only the tree shows where they
    // end. Without one there is nothing to measure, and that is known too.
    RECT span{};
    std::vector<XRange> icons, buttons;
    if (!FindWindowExW(target, nullptr, kBridgeClass, nullptr)) {
        results.taskButtonsRead = true;
    } else if (GetWindowRect(target, &span) && inspector.trayAndTaskButtons(target, icons, buttons)) {
        const bool rtl = (GetWindowLongW(target, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
        results.taskButtonsRead = true;
        results.hasTaskButtons = taskButtonExtentOf(buttons, icons, span.left, span.right, rtl, results.taskButtons);
    }
    if (!measure) return results;
    HWND at = nullptr;
    for (int i = 0; i < 64; ++i) {
        at = win32().FindWindowExW(nullptr, at, kSecondaryTaskbarClass, nullptr);
        if (!at) break;
        if (!FindWindowExW(at, nullptr, kBridgeClass, nullptr)) continue;
        TaskbarLayout layout;
        layout.taskbar = at;
        RECT span{};
        std::vector<XRange> icons, buttons;
        if (GetWindowRect(at, &span) && inspector.trayAndTaskButtons(at, icons, buttons)) {
            layout.valid = true;
            layout.hasTrayLeft = trayLeftOf(icons, span.left, span.right, layout.trayLeft);
            layout.hasTaskListRight = taskListRightOf(buttons, span.left, span.right,
                                                      layout.hasTrayLeft ? &layout.trayLeft : nullptr,
                                                      layout.taskListRight);
        }
        results.layouts.push_back(layout);
    }
    return results;
}

void publishProbeResults(HWND target, ProbeResults results) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    // One pass that could not read a tree says nothing against what was last
    // read there; dropping it would move, hide or spread a widget for a
    // probe period, as a window closing between two reads easily makes one fail.
    if (target && target == probeTarget) {
        const bool sameTaskbar = probedTaskbar == target;
        if (results.widgetsButtonRead || !sameTaskbar) widgetsButtonRect = results.widgetsButton;
        if (results.taskButtonsRead || !sameTaskbar) {
            hasTaskButtonExtent = results.hasTaskButtons;
            taskButtonExtent = results.taskButtons;
        }
        probedTaskbar = target;
    }
    for (TaskbarLayout& layout : results.layouts) {
        if (layout.valid) continue;
        for (const TaskbarLayout& last : taskbarLayouts)
            if (last.taskbar == layout.taskbar) {
                layout = last;
                break;
            }
    }
    taskbarLayouts.swap(results.layouts);
    ReleaseSRWLockExclusive(&taskbarProbeLock);
}

void setTaskbarInspector(TaskbarInspector* inspector) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    testInspector = inspector;
    ReleaseSRWLockExclusive(&taskbarProbeLock);
}

// Never returns: the state it writes lives as long as the process.
DWORD WINAPI runTaskbarProbeThread(void*) {
    late::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::unique_ptr<TaskbarInspector> real = makeAutomationInspector();
    for (;;) {
        AcquireSRWLockShared(&taskbarProbeLock);
        const HWND target = probeTarget;
        const bool measure = measureSecondary;
        TaskbarInspector* inspector = testInspector ? testInspector : real.get();
        ReleaseSRWLockShared(&taskbarProbeLock);
        // A test's inspector is only swapped while the thread waits.
        publishProbeResults(target, probePass(target, measure, *inspector));
        probeWait(probeWakeEvent, target ? kProbePeriodMs : INFINITE);
    }
}
