#include "ui/taskbar_probe.h"

#include "devices/late_imports.h"
#include "devices/win32_api.h"
#include "ui/taskbar_automation.h"
#include "ui/widget_geometry.h"

#include <algorithm>
#include <memory>

SRWLOCK taskbarProbeLock = SRWLOCK_INIT;
HWND probeTarget = nullptr;
bool measureSecondary = false;
HWND probedTaskbar = nullptr;
RECT widgetsButtonRect{};
bool hasTaskButtonExtent = false;
XRange taskButtonExtent;
TaskbarShape probedShape;
std::vector<TaskbarLayout> taskbarLayouts;
HANDLE probeWakeEvent = nullptr;

namespace {

// How often the target was set to none, under taskbarProbeLock: a pass that
// began before cannot tell it by the target alone when the same taskbar is
// inspected again.
unsigned targetDrops = 0;

// Under taskbarProbeLock, exclusive.
void forgetKeptAnswers() {
    probedTaskbar = nullptr;
    widgetsButtonRect = {};
    hasTaskButtonExtent = false;
    taskButtonExtent = {};
    probedShape = {};
    taskbarLayouts.clear();
}

// Whether answers read on that shape still describe the taskbar, and where it is now.
bool stillShaped(HWND taskbar, const TaskbarShape& measuredOn, RECT& now) {
    TaskbarShape shape;
    return shapeOfTaskbar(taskbar, shape, &now) && shape == measuredOn;
}

// An element's rectangle as it lies on the taskbar, relative to it; empty
// (all zero) when none of it does. UI Automation may answer anything: cut
// first, so no answer overflows the arithmetic done with it.
RECT relativeTo(const RECT& screen, const RECT& taskbar) {
    const RECT on = probedOnTaskbar(screen, taskbar);
    if (IsRectEmpty(&on)) return {};
    return {on.left - taskbar.left, on.top - taskbar.top, on.right - taskbar.left, on.bottom - taskbar.top};
}

RECT onScreen(const RECT& relative, const RECT& taskbar) {
    if (IsRectEmpty(&relative)) return {};
    return {relative.left + taskbar.left, relative.top + taskbar.top, relative.right + taskbar.left,
            relative.bottom + taskbar.top};
}

}  // namespace

bool operator==(const TaskbarShape& a, const TaskbarShape& b) {
    return a.width == b.width && a.height == b.height && a.dpi == b.dpi;
}

bool shapeOfTaskbar(HWND taskbar, TaskbarShape& shape, RECT* rect) {
    RECT r{};
    if (!taskbar || !GetWindowRect(taskbar, &r)) {
        shape = {};
        if (rect) *rect = {};
        return false;
    }
    shape = {r.right - r.left, r.bottom - r.top, win32().GetDpiForWindow(taskbar)};
    if (rect) *rect = r;
    return true;
}

DWORD WINAPI runTaskbarProbeThread(void*);

void wakeTaskbarProbe(HWND taskbar) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    probeTarget = taskbar;
    // The widget is gone; one made again must not start from what this one
    // was shown, whatever became of the taskbar meanwhile.
    if (!taskbar) {
        ++targetDrops;
        forgetKeptAnswers();
    }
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
    const HWND taskbar = probedTaskbar == probeTarget ? probedTaskbar : nullptr;
    const RECT r = widgetsButtonRect;
    const TaskbarShape measuredOn = probedShape;
    ReleaseSRWLockShared(&taskbarProbeLock);
    RECT now{};
    return taskbar && stillShaped(taskbar, measuredOn, now) ? onScreen(r, now) : RECT{};
}

bool currentTaskButtonExtent(XRange& out) {
    AcquireSRWLockShared(&taskbarProbeLock);
    const HWND taskbar = probedTaskbar == probeTarget && hasTaskButtonExtent ? probedTaskbar : nullptr;
    const XRange extent = taskButtonExtent;
    const TaskbarShape measuredOn = probedShape;
    ReleaseSRWLockShared(&taskbarProbeLock);
    RECT now{};
    if (!taskbar || !stillShaped(taskbar, measuredOn, now)) return false;
    out = {extent.left + now.left, extent.right + now.left};
    return true;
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
    RECT now{};
    if (!found || !stillShaped(taskbar, out.measuredOn, now)) return false;
    out.trayLeft += now.left;
    out.taskListRight += now.left;
    return true;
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

namespace {

// Whether the taskbar still has the rectangle and DPI it had when its tree
// began to be read.
bool stayedPut(HWND taskbar, const TaskbarShape& shape, const RECT& rect) {
    TaskbarShape now;
    RECT at{};
    return shapeOfTaskbar(taskbar, now, &at) && now == shape && EqualRect(&at, &rect);
}

// What the target's tree shows, relative to its rectangle span.
void readTarget(HWND target, const RECT& span, TaskbarInspector& inspector, ProbeResults& results) {
    RECT button{};
    results.widgetsButtonRead = inspector.widgetsButton(target, button);
    if (results.widgetsButtonRead) results.widgetsButton = relativeTo(button, span);
    // A bridge lays the task buttons out itself; only the tree shows where they
    // end. Without one there is nothing to measure, and that is known too.
    std::vector<XRange> icons, buttons;
    if (!FindWindowExW(target, nullptr, kBridgeClass, nullptr)) {
        results.taskButtonsRead = true;
    } else if (inspector.trayAndTaskButtons(target, icons, buttons)) {
        const bool rtl = (GetWindowLongW(target, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
        XRange extent;
        results.taskButtonsRead = true;
        results.hasTaskButtons = taskButtonExtentOf(buttons, icons, span.left, span.right, rtl, extent);
        if (results.hasTaskButtons) results.taskButtons = {extent.left - span.left, extent.right - span.left};
    }
}

}  // namespace

// Each taskbar's rectangle and DPI are taken before its tree is read and
// again after, and what the tree shows is held relative to that rectangle.
// A taskbar that moved, was resized or rescaled meanwhile (an auto-hidden one
// sliding, a resolution change) counts as unread: its tree may have shown
// either place, or one between, so the pass leaves the last answers for it
// standing, as when its tree cannot be read.
ProbeResults probePass(HWND target, bool measure, TaskbarInspector& inspector) {
    ProbeResults results;
    if (!target) return results;
    RECT span{};
    if (shapeOfTaskbar(target, results.shape, &span)) {
        ProbeResults read;
        read.shape = results.shape;
        readTarget(target, span, inspector, read);
        if (stayedPut(target, read.shape, span)) results = std::move(read);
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
        if (shapeOfTaskbar(at, layout.measuredOn, &span) && inspector.trayAndTaskButtons(at, icons, buttons) &&
            stayedPut(at, layout.measuredOn, span)) {
            layout.valid = true;
            layout.hasTrayLeft = trayLeftOf(icons, span.left, span.right, layout.trayLeft);
            layout.hasTaskListRight = taskListRightOf(buttons, span.left, span.right,
                                                      layout.hasTrayLeft ? &layout.trayLeft : nullptr,
                                                      layout.taskListRight);
            if (layout.hasTrayLeft) layout.trayLeft -= span.left;
            if (layout.hasTaskListRight) layout.taskListRight -= span.left;
        }
        results.layouts.push_back(layout);
    }
    return results;
}

namespace {

// Under taskbarProbeLock, exclusive.
void publishLocked(HWND target, ProbeResults& results) {
    // One pass that could not read a tree says nothing against what was last
    // read there; dropping it would move, hide or spread a widget for a
    // probe period, as a window closing between two reads easily makes one fail.
    // But what was read on another shape of the taskbar no longer describes it:
    // unread now, it has no answer, as a taskbar never read. A taskbar that
    // only moved kept its shape, and the answers, held relative to it, move
    // with it.
    if (!target) {
        forgetKeptAnswers();
    } else if (target == probeTarget) {
        const bool kept = probedTaskbar == target && probedShape == results.shape;
        if (results.widgetsButtonRead || !kept) widgetsButtonRect = results.widgetsButton;
        if (results.taskButtonsRead || !kept) {
            hasTaskButtonExtent = results.hasTaskButtons;
            taskButtonExtent = results.taskButtons;
        }
        probedTaskbar = target;
        probedShape = results.shape;
    }
    for (TaskbarLayout& layout : results.layouts) {
        if (layout.valid) continue;
        for (const TaskbarLayout& last : taskbarLayouts)
            if (last.taskbar == layout.taskbar && last.measuredOn == layout.measuredOn) {
                layout = last;
                break;
            }
    }
    taskbarLayouts.swap(results.layouts);
}

}  // namespace

void publishProbeResults(HWND target, ProbeResults results) {
    AcquireSRWLockExclusive(&taskbarProbeLock);
    publishLocked(target, results);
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
    unsigned lastDrops = 0;
    for (;;) {
        AcquireSRWLockShared(&taskbarProbeLock);
        const HWND target = probeTarget;
        const bool measure = measureSecondary;
        const unsigned drops = targetDrops;
        TaskbarInspector* inspector = testInspector ? testInspector : real.get();
        ReleaseSRWLockShared(&taskbarProbeLock);
        // A test's inspector is only swapped while the thread waits. No
        // target is a change of target too, seen here or not: the button
        // found before is let go. (The inspector lets go of one found on
        // another taskbar itself.)
        if (!target || drops != lastDrops) inspector->forgetWidgetsButton();
        lastDrops = drops;
        ProbeResults results = probePass(target, measure, *inspector);
        AcquireSRWLockExclusive(&taskbarProbeLock);
        // Set to none meanwhile, everything kept was forgotten; this pass
        // read what that widget was shown and is not published either.
        if (drops == targetDrops) publishLocked(target, results);
        ReleaseSRWLockExclusive(&taskbarProbeLock);
        probeWait(probeWakeEvent, target ? kProbePeriodMs : INFINITE);
    }
}
