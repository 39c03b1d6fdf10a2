// The UI Automation inspector over a stand-in automation tree: what it reads
// of a taskbar, that a tree it could not read whole is no answer, and that
// an element gone since the search, or a search answered with no array, is.
#include "ui/taskbar_automation.h"

#include "tests/sim/sim_automation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const HWND kTaskbar = reinterpret_cast<HWND>(0x100);

// An inspector over a stand-in tree, which the test may change between reads.
struct Inspected {
    std::shared_ptr<SimUiaTree> tree = std::make_shared<SimUiaTree>();
    std::unique_ptr<TaskbarInspector> inspector = makeSimInspector(tree);
};

std::vector<long> lefts(const std::vector<XRange>& ranges) {
    std::vector<long> out;
    for (const XRange& r : ranges)
        out.push_back(r.left);
    return out;
}

TEST(TaskbarAutomation, TrayIconsAndTaskButtonsOnlyFromATreeReadWhole) {
    const std::vector<RECT> icons = {{1710, 1040, 1734, 1080}, {1740, 1040, 1764, 1080}};
    const std::vector<RECT> buttons = {{600, 1040, 648, 1080}, {652, 1040, 700, 1080}};
    struct Case {
        SimUiaFail fail;
        bool noIcons;  // the taskbar shows no notification icons
        bool nullWhenNone;
        bool read;
        std::vector<long> icons, buttons;  // the lefts read
    };
    const Case cases[] = {
        {SimUiaFail::None, false, false, true, {1710, 1740}, {600, 652}},
        {SimUiaFail::ElementFromHandle, false, false, false, {}, {}},
        {SimUiaFail::Condition, false, false, false, {}, {}},
        {SimUiaFail::FindAllIcons, false, false, false, {}, {}},
        {SimUiaFail::FindAllButtons, false, false, false, {}, {}},
        {SimUiaFail::Length, false, false, false, {}, {}},
        {SimUiaFail::GetElement, false, false, false, {}, {}},
        {SimUiaFail::Rectangle, false, false, false, {}, {}},
        // Gone between the search and its reading: absent, and the rest is read.
        {SimUiaFail::GetElementGone, false, false, true, {1710}, {600}},
        {SimUiaFail::RectangleGone, false, false, true, {1710}, {600}},
        // Found none, whether answered with an empty array or with none.
        {SimUiaFail::None, true, false, true, {}, {600, 652}},
        {SimUiaFail::None, true, true, true, {}, {600, 652}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fail " << static_cast<int>(c.fail) << (c.noIcons ? ", no icons" : "")
                                        << (c.nullWhenNone ? " (no array)" : ""));
        Inspected probe;
        probe.tree->fail = c.fail;
        probe.tree->nullWhenNone = c.nullWhenNone;
        probe.tree->elements = {{kSimUiaTrayIcon, c.noIcons ? std::vector<RECT>{} : icons},
                                {kSimUiaTaskButton, buttons}};
        // What an earlier read left in the lists stays unless this one is read.
        std::vector<XRange> readIcons = {{1, 2}}, readButtons = {{1, 2}};
        EXPECT_EQ(probe.inspector->trayAndTaskButtons(kTaskbar, readIcons, readButtons), c.read);
        if (!c.read) continue;
        EXPECT_EQ(lefts(readIcons), c.icons);
        EXPECT_EQ(lefts(readButtons), c.buttons);
        // Icons by their automation id, task buttons by their class name.
        EXPECT_EQ(probe.tree->properties, (std::vector<int>{30011, 30012}));
    }
}

// Only a search that finds no button says there is none; a button found and
// gone before its rectangle was read is no answer; a button found by an
// earlier pass answers for itself while the lookup would fail.
TEST(TaskbarAutomation, TheWidgetsButtonIsReadOrNoAnswer) {
    constexpr long kUnread = -1;
    struct Case {
        SimUiaFail fail;
        bool present;
        long fresh, found;  // the left read with no button found before and with one; 0: none
    };
    const Case cases[] = {
        {SimUiaFail::None, true, 1600, 1600},
        {SimUiaFail::None, false, 0, 0},
        {SimUiaFail::RectangleGone, true, kUnread, kUnread},
        {SimUiaFail::ElementFromHandle, true, kUnread, 1600},
        {SimUiaFail::Condition, true, kUnread, 1600},
        {SimUiaFail::FindFirst, true, kUnread, 1600},
        {SimUiaFail::Rectangle, true, kUnread, kUnread},
    };
    for (const bool foundBefore : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "fail " << static_cast<int>(c.fail) << (c.present ? "" : ", none")
                                            << (foundBefore ? ", found before" : ""));
            Inspected probe;
            probe.tree->elements[kSimUiaWidgetsButton] = {{1600, 1032, 1660, 1080}};
            RECT r{};
            if (foundBefore) ASSERT_TRUE(probe.inspector->widgetsButton(kTaskbar, r));
            if (!c.present) probe.tree->elements[kSimUiaWidgetsButton].clear();
            probe.tree->fail = c.fail;
            r = {1, 2, 3, 4};
            const long expected = foundBefore ? c.found : c.fresh;
            EXPECT_EQ(probe.inspector->widgetsButton(kTaskbar, r), expected != kUnread);
            if (expected == kUnread) {
                EXPECT_EQ(r.left, 1) << "no answer leaves the rectangle alone";
            } else {
                EXPECT_EQ(r.left, expected);
                EXPECT_EQ(r.right, expected ? 1660 : 0);
            }
        }
}

TEST(TaskbarAutomation, TheButtonFoundIsKeptUntilItGoesTheTaskbarChangesOrItIsLetGo) {
    Inspected probe;
    probe.tree->elements[kSimUiaWidgetsButton] = {{1600, 1032, 1660, 1080}};
    const auto lookups = [&] { return probe.tree->properties.size(); };
    RECT r{};
    ASSERT_TRUE(probe.inspector->widgetsButton(kTaskbar, r));
    ASSERT_EQ(lookups(), 1u);
    // The element found answers where the button is now.
    probe.tree->elements[kSimUiaWidgetsButton][0].left = 1500;
    ASSERT_TRUE(probe.inspector->widgetsButton(kTaskbar, r));
    EXPECT_EQ(r.left, 1500);
    EXPECT_EQ(lookups(), 1u);
    // Gone from the tree: looked up again at once, and found no more.
    probe.tree->elements[kSimUiaWidgetsButton].clear();
    ASSERT_TRUE(probe.inspector->widgetsButton(kTaskbar, r));
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(lookups(), 2u);
    // Back, and a new taskbar: the element of the old one is not asked.
    probe.tree->elements[kSimUiaWidgetsButton] = {{1600, 1032, 1660, 1080}};
    ASSERT_TRUE(probe.inspector->widgetsButton(kTaskbar, r));
    EXPECT_EQ(lookups(), 3u);
    ASSERT_TRUE(probe.inspector->widgetsButton(reinterpret_cast<HWND>(0x200), r));
    EXPECT_EQ(lookups(), 4u);
    // Let go: the same taskbar is searched again.
    probe.inspector->forgetWidgetsButton();
    ASSERT_TRUE(probe.inspector->widgetsButton(reinterpret_cast<HWND>(0x200), r));
    EXPECT_EQ(lookups(), 5u);
}

}  // namespace
