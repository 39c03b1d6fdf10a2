#pragma once
// The background thread that measures taskbar elements the window tree does
// not show (the widgets button, secondary taskbars' tray and task buttons).
#include <windows.h>

#include <vector>

// Ranges [left, right) of taskbar elements along x.
struct XRange {
    long left = 0;
    long right = 0;
};

// What lays a taskbar's elements out: its size and DPI. A taskbar that only
// moves keeps its layout and its elements move with it: an auto-hidden one
// sliding out of sight and back, one whose monitor was moved. One resized or
// rescaled lays them out anew, so an answer read on one shape says nothing
// about another.
struct TaskbarShape {
    long width = 0;
    long height = 0;
    UINT dpi = 0;
};
bool operator==(const TaskbarShape& a, const TaskbarShape& b);
// The taskbar's shape now and, when asked, its window rectangle (screen);
// false (both zeroed) when the rectangle cannot be read.
bool shapeOfTaskbar(HWND taskbar, TaskbarShape& shape, RECT* rect = nullptr);

// Every answer the probe keeps is held relative to the taskbar it was read
// on (x from its window's left edge, y from its top) together with the
// shape it was read on, so it moves with the taskbar; the readers below
// turn it into screen coordinates of where the taskbar is now.

// What the probe measured on one secondary taskbar with a composition bridge.
// Kept and published relative to the taskbar's left edge; findTaskbarLayout
// hands it out in screen x.
struct TaskbarLayout {
    HWND taskbar = nullptr;
    bool valid = false;
    bool hasTrayLeft = false;
    long trayLeft = 0;
    bool hasTaskListRight = false;
    long taskListRight = 0;
    TaskbarShape measuredOn;  // the taskbar's shape when its tree was read
};

// Guards everything below; readers take it shared and never call out under it.
extern SRWLOCK taskbarProbeLock;
extern HWND probeTarget;        // the main taskbar to inspect; null: none
extern bool measureSecondary;   // whether secondary taskbars are measured
extern HWND probedTaskbar;      // the target widgetsButtonRect belongs to
extern RECT widgetsButtonRect;  // relative to probedTaskbar; empty (all zero) when none
// The task buttons of probedTaskbar, from the first one's start to the last
// one's end (relative to its left edge), when it has a composition bridge and
// they were found.
extern bool hasTaskButtonExtent;
extern XRange taskButtonExtent;
// The shape of probedTaskbar the two answers above were read on.
extern TaskbarShape probedShape;
extern std::vector<TaskbarLayout> taskbarLayouts;

// Created with the thread at the first wake; null until then.
extern HANDLE probeWakeEvent;

// Sets the main taskbar to inspect (null: none), starting the thread the first time.
// None forgets every answer kept, so a taskbar inspected again starts unread.
void wakeTaskbarProbe(HWND taskbar);
// Whether the secondary taskbars are measured too.
void setMeasureSecondaryTaskbars(bool on);

// The answers below, in screen coordinates of where their taskbar is now.
// They count only while the taskbar has the width, height and DPI they were
// read on: a taskbar since resized or rescaled has none, one that only moved
// keeps them, moved with it.
// The widgets-button rectangle when it was measured for the current target, else empty.
RECT currentWidgetsButtonRect();
// The task-button extent when it was measured for the current target.
bool currentTaskButtonExtent(XRange& out);
// The layout measured for this taskbar, if any, its x values on the screen.
bool findTaskbarLayout(HWND taskbar, TaskbarLayout& out);

// The measuring rules, on the elements' screen x ranges.
// The leftmost tray icon inside the taskbar's span [spanLeft, spanRight]; empty ones ignored.
bool trayLeftOf(const std::vector<XRange>& icons, long spanLeft, long spanRight, long& out);
// The rightmost task button end inside the span and, when a tray left is known, not past it.
bool taskListRightOf(const std::vector<XRange>& buttons, long spanLeft, long spanRight, const long* trayLeft,
                     long& out);
// The extent of the task buttons inside the span on the task buttons' side of
// the tray icons: ending at or left of the leftmost icon, or on a mirrored
// taskbar (tray on the left) starting at or right of the rightmost one.
bool taskButtonExtentOf(const std::vector<XRange>& buttons, const std::vector<XRange>& icons, long spanLeft,
                        long spanRight, bool rtl, XRange& out);

// What the probe asks of the taskbars' automation tree. The thread owns one;
// the real one speaks UI Automation, tests hand in their own. Each answer is
// false when the tree could not be read, which says nothing of what is there.
class TaskbarInspector {
public:
    virtual ~TaskbarInspector() = default;
    // The "WidgetsButton" element's screen rectangle on the target, empty when there is none.
    virtual bool widgetsButton(HWND target, RECT& out) = 0;
    // Lets go of the widgets button found before, so the next answer comes from a new search.
    virtual void forgetWidgetsButton() {}
    // The screen x ranges of the "SystemTrayIcon" elements and of the task buttons of a taskbar.
    virtual bool trayAndTaskButtons(HWND taskbar, std::vector<XRange>& icons, std::vector<XRange>& buttons) = 0;
};

// Only what a pass read replaces what was published before: a pass that
// could not read a part leaves the last answer for that taskbar standing,
// as long as the taskbar kept the shape it was read on. Positions are
// relative to the taskbar they were read on, as the rectangle it had while
// the pass read it; a taskbar that moved or changed shape during the read
// counts as not read.
struct ProbeResults {
    // The target's shape as the pass found it, before reading its tree.
    TaskbarShape shape;
    // Whether the pass learnt whether and where the target's widgets button
    // is; the part of it that lies on the target, empty when none.
    bool widgetsButtonRead = false;
    RECT widgetsButton{};
    // Whether the pass learnt where the target's task buttons are, found or not.
    bool taskButtonsRead = false;
    bool hasTaskButtons = false;
    XRange taskButtons;
    // Not valid: that taskbar's tree could not be read.
    std::vector<TaskbarLayout> layouts;
};
// One pass: the target's widgets button and, when the target has a
// composition bridge child, its task-button extent; when measuring, the
// layout of every secondary taskbar with a composition bridge child.
ProbeResults probePass(HWND target, bool measure, TaskbarInspector& inspector);
// Swaps the results in: the target's rectangle and extent only while target
// is still the one to inspect, each only when read or when the last one was
// another taskbar's or read on another shape of it; the layouts always, where
// one could not be read the last one published for that taskbar on the shape
// it has now, if any. With no target, what was kept of the last one is forgotten.
void publishProbeResults(HWND target, ProbeResults results);
// Makes the inspector the thread uses from its next pass (tests); null: the real one.
void setTaskbarInspector(TaskbarInspector* inspector);

// The probe's wait between passes (5 s with a target, else until woken). Its
// own clock, not the simulated bus's: that one belongs to the test's thread.
// Tests replace it before the first wake to see the periods and to step passes.
using ProbeWait = DWORD(WINAPI*)(HANDLE event, DWORD timeoutMs);
extern ProbeWait probeWait;
