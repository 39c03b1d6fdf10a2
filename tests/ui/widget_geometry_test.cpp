// Widget placement arithmetic and the probe's measuring rules, on plain rectangles.
#include "ui/widget_geometry.h"

#include "ui/taskbar_probe.h"
#include "ui/widget_fit.h"
#include "ui/widget_paint.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

TEST(WidgetGeometry, ScalingRoundsHalfAwayFromZeroAndTheOffsetIsClamped) {
    struct Case {
        int n, dpi, expected;
    };
    for (const Case& c : {Case{3, 144, 5}, {2, 120, 3}, {5, 120, 6}, {7, 120, 9}, {10, 144, 15}, {-10, 144, -15}})
        EXPECT_EQ(scaleAtDpi(c.n, c.dpi), c.expected) << c.n << " at " << c.dpi;
    EXPECT_EQ(clampTaskbarOffset(10), 10);
    EXPECT_EQ(clampTaskbarOffset(-10), -10);
    EXPECT_EQ(clampTaskbarOffset(INT_MAX), kTaskbarOffsetLimit);
    EXPECT_EQ(clampTaskbarOffset(INT_MIN), -kTaskbarOffsetLimit);
    // The clamped extreme still scales and subtracts without overflow.
    EXPECT_EQ(mainXFromAnchor(1700, 120, 3, scaleAtDpi(clampTaskbarOffset(INT_MIN), 144)), 1700 - 123 + 15000);
}

TEST(WidgetGeometry, HorizontalAnchorKeepsLeftOfFeedsAndTheWidgetsButton) {
    const RECT taskbar{0, 1040, 1920, 1080}, notify{1700, 1040, 1920, 1080}, none{};
    EXPECT_EQ(mainXFromAnchor(horizontalAnchor(notify, false, {}, none, taskbar, 120, 2), 120, 2, 0), 1578);
    // A widgets button left of where the widget would start changes nothing; one it would cover moves it.
    EXPECT_EQ(horizontalAnchor(notify, false, {}, RECT{1500, 1040, 1560, 1080}, taskbar, 120, 2), 1700);
    EXPECT_EQ(horizontalAnchor(notify, false, {}, RECT{1600, 1040, 1660, 1080}, taskbar, 120, 2), 1600);
    // A button on another monitor's height is ignored.
    EXPECT_EQ(horizontalAnchor(notify, false, {}, RECT{1600, 0, 1660, 40}, taskbar, 120, 2), 1700);
    // Visible feeds windows left of the anchor move it; hidden or empty ones do not.
    EXPECT_EQ(horizontalAnchor(notify, false, {{1650, 1690, true}}, none, taskbar, 120, 2), 1650);
    EXPECT_EQ(horizontalAnchor(notify, false, {{1650, 1690, false}, {1600, 1600, true}}, none, taskbar, 120, 2),
              1700);
    // Right to left: the notification area's right edge, pushed right past the button.
    const RECT rtlNotify{0, 1040, 220, 1080};
    EXPECT_EQ(horizontalAnchor(rtlNotify, true, {{300, 340, true}}, none, taskbar, 120, 2), 220);
    EXPECT_EQ(horizontalAnchor(rtlNotify, true, {}, RECT{260, 1040, 320, 1080}, taskbar, 120, 2), 320);
    EXPECT_EQ(horizontalAnchor(rtlNotify, true, {}, RECT{400, 1040, 460, 1080}, taskbar, 120, 2), 220);
    // The user's offset moves it further left.
    EXPECT_EQ(mainXFromAnchor(1700, 120, 2, 15), 1563);
}

TEST(WidgetGeometry, ProbedRectanglesAreCutToTheTaskbar) {
    const RECT bar{0, 1032, 1920, 1080};
    struct Case {
        const char* what;
        RECT probed, on;
    } cases[] = {
        {"inside", {8, 1032, 52, 1080}, {8, 1032, 52, 1080}},
        {"left edge at LONG_MIN", {LONG_MIN, 1032, 52, 1080}, {0, 1032, 52, 1080}},
        {"right edge at LONG_MAX", {1868, 1032, LONG_MAX, 1080}, {1868, 1032, 1920, 1080}},
        {"every edge at its extreme", {LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX}, bar},
        {"inverted", {LONG_MAX, 1032, LONG_MIN, 1080}, {}},
        {"inverted on the taskbar", {52, 1032, 8, 1080}, {}},
        {"empty", {100, 1032, 100, 1080}, {}},
        {"beyond the taskbar's end", {LONG_MAX - 10, 1032, LONG_MAX, 1080}, {}},
        {"another monitor's taskbar height", {8, 0, 52, 48}, {}},
    };
    for (const Case& c : cases) {
        const RECT on = probedOnTaskbar(c.probed, bar);
        EXPECT_TRUE(on.left == c.on.left && on.top == c.on.top && on.right == c.on.right && on.bottom == c.on.bottom)
            << c.what << ": " << on.left << ", " << on.top << ", " << on.right << ", " << on.bottom;
    }
    EXPECT_EQ(probedXOnTaskbar(LONG_MIN, bar), 0);
    EXPECT_EQ(probedXOnTaskbar(LONG_MAX, bar), 1920);
    EXPECT_EQ(probedXOnTaskbar(700, bar), 700);
    // The anchor moves for the part of a button that lies on the taskbar, and no further.
    EXPECT_EQ(horizontalAnchor(RECT{1700, 1032, 1920, 1080}, false, {}, RECT{LONG_MIN, 1032, 1660, 1080}, bar, 120, 2), 0);
}

TEST(WidgetGeometry, MainRoomUpToTheTaskButtonsAndClearOfTheWidgetsButton) {
    // Client x of a 1920 wide taskbar whose notification area starts at 1700; gap 2.
    struct Case {
        const char* what;
        long start;
        std::optional<long> buttonFar, buttonNear, taskButtonsEnd;
        int offset;
        int room;
    } cases[] = {
        {"nothing but the notification area", 0, {}, {}, {}, 0, 1698},
        {"the band's start", 60, {}, {}, {}, 0, 1638},
        {"button at the far end: room up to it", 0, 8, 52, {}, 0, 1644},
        {"button at the far end, before the band", 60, 8, 52, {}, 0, 1638},
        {"button beside the notification area: room beyond it", 60, 1600, 1660, {}, 0, 1538},
        {"button past the anchor", 0, 1750, 1800, {}, 0, 1698},
        {"button midway, more room beside it", 60, 800, 860, {}, 0, 836},
        {"button midway, more room beyond it", 60, 1000, 1060, {}, 0, 938},
        {"measured task buttons", 60, {}, {}, 1220, 0, 476},
        {"task buttons between the button and the anchor", 0, 8, 52, 1220, 0, 476},
        {"task buttons short of the band's start", 60, {}, {}, 40, 0, 1638},
        {"offset left", 0, 8, 52, {}, 15, 1629},
        // Moved right by the offset, still no wider than the placement keeps beside the anchor.
        {"offset right", 0, 8, 52, {}, -100, 1646},
    };
    for (const Case& c : cases) {
        MainRoomBounds b;
        b.anchor = 1700;
        b.start = c.start;
        b.buttonFar = c.buttonFar;
        b.buttonNear = c.buttonNear;
        b.taskButtonsEnd = c.taskButtonsEnd;
        EXPECT_EQ(horizontalRoom(b, 2, c.offset), c.room) << c.what;
    }
}

TEST(WidgetGeometry, TheBandEndsWhereTheWidgetStartsWithinWhatExplorerGaveIt) {
    EXPECT_EQ(bandNewExtent(0, 1600, 1600, 1478), 1478);
    EXPECT_EQ(bandNewExtent(0, 1200, 1600, 1478), 1478);  // given back as the widget narrows
    EXPECT_EQ(bandNewExtent(0, 1200, 1400, 1478), 1400);  // but never beyond Explorer's end
    EXPECT_FALSE(bandNewExtent(0, 1400, 1400, 1478));
    EXPECT_FALSE(bandNewExtent(1500, 100, 100, 1478));  // the widget starts before the band
}

TEST(WidgetGeometry, TheLeadingItemsThatFit) {
    // Each item 50 long after a 16 edge: n items take 16 + 50 n.
    const auto extent = [](size_t n) { return 16 + 50 * static_cast<int>(n); };
    EXPECT_EQ(itemsWithin(0, 10, extent), 0u);
    EXPECT_EQ(itemsWithin(40, kUnboundedExtent, extent), 40u);
    EXPECT_EQ(itemsWithin(40, 2016, extent), 40u);
    EXPECT_EQ(itemsWithin(40, 2015, extent), 39u);
    EXPECT_EQ(itemsWithin(40, 1016, extent), 20u);
    EXPECT_EQ(itemsWithin(40, 1015, extent), 19u);
    EXPECT_EQ(itemsWithin(40, 0, extent), 1u);  // one shows however little room there is
}

TEST(WidgetGeometry, VerticalTaskbar) {
    EXPECT_EQ(verticalY(900, 200, 2, 0, 1080), 698);
    EXPECT_EQ(verticalY(900, 200, 2, 10, 1080), 688);
    EXPECT_EQ(verticalY(100, 200, 2, 0, 1080), 0);
    EXPECT_EQ(verticalY(1080, 200, 2, -500, 1080), 880);  // never below the client area
    EXPECT_EQ(verticalX(60, 48), 6);
    EXPECT_EQ(verticalX(60, 59), 0);
}

TEST(WidgetGeometry, SecondaryPlacement) {
    const RECT bar{1920, 1032, 3840, 1080};
    SecondaryAnchors bridge;
    bridge.bridge = true;
    SecondaryPlacement p = secondaryPlacement(bridge, bar, 120, 2, 4, 8, 0);
    EXPECT_FALSE(p.usable);  // not measured yet
    bridge.layoutValid = true;
    bridge.trayLeft = 3500;
    bridge.taskListRight = 3000;
    p = secondaryPlacement(bridge, bar, 120, 2, 4, 8, 0);
    EXPECT_TRUE(p.usable);
    EXPECT_EQ(p.x, 3378);
    EXPECT_EQ(p.limit, 3004);
    bridge.taskListRight = 3375;
    EXPECT_LT(secondaryPlacement(bridge, bar, 120, 2, 4, 8, 0).x, secondaryPlacement(bridge, bar, 120, 2, 4, 8, 0).limit);
    // Measurements past the taskbar's ends count as its ends: the widget hides
    // rather than wrap around to somewhere it fits.
    bridge.trayLeft = 3500;
    bridge.taskListRight = LONG_MAX;
    p = secondaryPlacement(bridge, bar, 120, 2, 4, 8, 0);
    EXPECT_EQ(p.limit, 3840 + 4);
    EXPECT_LT(p.x, p.limit);
    bridge.trayLeft = LONG_MIN;
    bridge.taskListRight = 3000;
    p = secondaryPlacement(bridge, bar, 120, 2, 4, 8, 0);
    EXPECT_EQ(p.x, 1920 - 120 - 2);
    EXPECT_LT(p.x, p.limit);
    SecondaryAnchors plain;
    plain.clockLeft = 3660;
    p = secondaryPlacement(plain, bar, 100, 2, 4, 8, 10);
    EXPECT_TRUE(p.usable);
    EXPECT_EQ(p.x, 3660 - 10 - 100 - 2);
    EXPECT_EQ(p.limit, 1920);
    plain.clockLeft.reset();
    EXPECT_EQ(secondaryPlacement(plain, bar, 100, 2, 4, 8, 0).x, 3840 - 8 - 100 - 2);
}

TEST(WidgetGeometry, MonitorDirectionAndNumber) {
    const RECT primary{0, 0, 1920, 1080};
    EXPECT_STREQ(monitorDirection(RECT{-1920, 0, 0, 1080}, primary), L"left");
    EXPECT_STREQ(monitorDirection(RECT{1920, 0, 3840, 1080}, primary), L"right");
    EXPECT_STREQ(monitorDirection(RECT{0, -1080, 1920, 0}, primary), L"above");
    EXPECT_STREQ(monitorDirection(RECT{0, 1080, 1920, 2160}, primary), L"below");
    EXPECT_EQ(displayNumber(L"\\\\.\\DISPLAY12"), L"12");
    EXPECT_FALSE(displayNumber(L"\\\\.\\display2"));
}

TEST(WidgetGeometry, WantedTaskbarsForEachChoice) {
    const std::vector<std::wstring> ids{L"id-a", L"id-b"};
    EXPECT_EQ(wantedTaskbars(L"all", ids).wanted, (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(wantedTaskbars(L"all", ids).hideMain);
    EXPECT_TRUE(wantedTaskbars(L"main", ids).wanted.empty());
    const WantedTaskbars b = wantedTaskbars(L"id-b", ids);
    EXPECT_EQ(b.wanted, (std::vector<size_t>{1}));
    EXPECT_TRUE(b.hideMain);
    const WantedTaskbars missing = wantedTaskbars(L"ID-B", ids);  // compared exactly
    EXPECT_TRUE(missing.wanted.empty());
    EXPECT_FALSE(missing.hideMain);
}

TEST(TaskbarProbeRules, TrayLeftAndTaskListRight) {
    const std::vector<XRange> icons{{3400, 3424}, {3430, 3454}, {5000, 5024}, {3300, 3300}};
    long trayLeft = 0;
    ASSERT_TRUE(trayLeftOf(icons, 1920, 3840, trayLeft));
    EXPECT_EQ(trayLeft, 3400);
    const std::vector<XRange> buttons{{2400, 2500}, {2900, 3000}, {3310, 3410}};
    long right = 0;
    ASSERT_TRUE(taskListRightOf(buttons, 1920, 3840, &trayLeft, right));
    EXPECT_EQ(right, 3000);
    ASSERT_TRUE(taskListRightOf(buttons, 1920, 3840, nullptr, right));
    EXPECT_EQ(right, 3410);
    EXPECT_FALSE(trayLeftOf({}, 1920, 3840, trayLeft));
}

TEST(TaskbarProbeRules, TaskButtonExtentOnTheTaskButtonsSideOfTheTray) {
    // A 1920 wide taskbar: centred task buttons, one reaching into the tray
    // area, one in the tray's overflow beyond it, and one outside the taskbar.
    const std::vector<XRange> buttons{{700, 748}, {748, 796}, {1172, 1220}, {1700, 1720}, {1750, 1790}, {-50, -10}};
    const std::vector<XRange> mirroredButtons{{700, 748}, {1172, 1220}, {200, 260}, {100, 140}, {1930, 1970}};
    struct Case {
        const char* what;
        std::vector<XRange> buttons;
        std::vector<XRange> icons;
        bool rtl;
        bool found;
        XRange extent;
    } cases[] = {
        {"tray on the right", buttons, {{1740, 1764}, {1710, 1734}}, false, true, {700, 1220}},
        {"no tray icons", buttons, {}, false, true, {700, 1790}},
        {"mirrored, tray on the left", mirroredButtons, {{156, 180}, {186, 210}}, true, true, {700, 1220}},
        {"no task buttons", {}, {{1710, 1734}}, false, false, {}},
    };
    for (const Case& c : cases) {
        XRange extent;
        EXPECT_EQ(taskButtonExtentOf(c.buttons, c.icons, 0, 1920, c.rtl, extent), c.found) << c.what;
        if (!c.found) continue;
        EXPECT_EQ(extent.left, c.extent.left) << c.what;
        EXPECT_EQ(extent.right, c.extent.right) << c.what;
    }
}

}  // namespace
