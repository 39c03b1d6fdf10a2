// The widget window on stand-in taskbars: creation, teardown, clicks, hover,
// tooltip and the pixels handed to the layered window.
#include "ui/taskbar_widget.h"

#include "tests/sim/sim_taskbar.h"
#include "ui/widget_masks.h"
#include "ui/widget_paint.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The message the widget posts to the click target. It sits in the WM_APP range, so it cannot
// collide with system messages the target receives.
constexpr UINT kClick = WM_APP + 3;

// Each test starts from the same globals: no widget, no items, an empty tooltip, dark theme, no
// background, row layout and a horizontal taskbar. A null dpiWindow makes widgetDpi fall back to
// the taskbar's DPI, as the DPI test shows.
void resetWidget() {
    destroyTaskbarWidget();
    widgetItems.clear();
    widgetTooltipText.clear();
    widgetLightTheme = widgetBackground = stackedLayout = verticalTaskbar = false;
    mainWidgetSize = {};
    dpiWindow = nullptr;
}

class TaskbarWidget : public ::testing::Test {
protected:
    // The click target is a message-only window, so posted clicks can be read back with
    // PeekMessage and nothing is ever shown.
    TaskbarWidget() {
        target = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        resetWidget();
    }
    // The widget is destroyed before the target it posts clicks to.
    ~TaskbarWidget() override {
        resetWidget();
        DestroyWindow(target);
    }

    bool create(bool light = false) { return createTaskbarWidget(GetModuleHandleW(nullptr), target, kClick, light); }

    // Click messages waiting for the target, removed.
    std::vector<MSG> takeClicks() {
        // Filtering on kClick alone leaves every other message queued. PM_REMOVE drains the
        // matches, so the next call sees only clicks made after this one.
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessageW(&msg, target, kClick, kClick, PM_REMOVE))
            out.push_back(msg);
        return out;
    }

    // The widget registers its tool on widgetClickTarget with the widget handle as uId. wParam
    // gives the buffer size in characters, and the zeroed buffer turns a failed query into an
    // empty string.
    static std::wstring toolText(HWND widget) {
        wchar_t buffer[512] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = widgetClickTarget;
        tool.uId = reinterpret_cast<UINT_PTR>(widget);
        tool.lpszText = buffer;
        SendMessageW(widgetTooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
        return buffer;
    }

    HWND target = nullptr;
};

TEST_F(TaskbarWidget, CreatedAsALayeredChildOfTheStandIn) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    EXPECT_TRUE(isTaskbarWidgetAlive());
    EXPECT_EQ(mainTaskbar, taskbar.taskbar);
    EXPECT_EQ(GetParent(mainWidget), taskbar.taskbar);
    wchar_t cls[64] = {};
    GetClassNameW(mainWidget, cls, 64);
    EXPECT_STREQ(cls, L"ZorvaneWidget");
    EXPECT_EQ(GetWindowLongW(mainWidget, GWL_EXSTYLE) & (WS_EX_NOACTIVATE | WS_EX_LAYERED),
              WS_EX_NOACTIVATE | WS_EX_LAYERED);
    // WS_POPUP is part of the mask, so a popup window fails this check even if it also has
    // WS_CHILD.
    EXPECT_EQ(GetWindowLongW(mainWidget, GWL_STYLE) & (WS_CHILD | WS_CLIPSIBLINGS | WS_POPUP),
              WS_CHILD | WS_CLIPSIBLINGS);
    // Shown (the message-only stand-in itself never counts as visible).
    EXPECT_TRUE(GetWindowLongW(mainWidget, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(mainRebar, taskbar.rebar);
    EXPECT_FALSE(verticalTaskbar);
    EXPECT_EQ(mainWidgetDpi, 96);
    // Right after creation the placed extent already equals the painted width, so placement waits
    // for no later message.
    EXPECT_EQ(mainWidgetPlacedExtent, mainWidgetSize.width);  // placed at once
    ASSERT_NE(widgetTooltip, nullptr);
    EXPECT_EQ(toolText(mainWidget), L"Zorvane");

    // One painting, as high as the taskbar's client area.
    ASSERT_EQ(taskbar.paints.size(), 1u);
    EXPECT_EQ(taskbar.paints[0].window, mainWidget);
    EXPECT_EQ(taskbar.paints[0].height, 48);
    EXPECT_EQ(taskbar.paints[0].width, mainWidgetSize.width);
    EXPECT_EQ(mainWidgetSize.height, 48);
}

TEST_F(TaskbarWidget, TaskbarShapes) {
    {
        SimTaskbar bridged({.compositionBridge = true});
        ASSERT_TRUE(create());
        // With a composition bridge no rebar is found or used.
        EXPECT_EQ(mainRebar, nullptr);
        EXPECT_FALSE(verticalTaskbar);
    }
    resetWidget();
    {
        SimTaskbar vertical({.vertical = true});
        // On a vertical taskbar the rebar is still found and verticalTaskbar is set. The first
        // painting is 62 pixels wide.
        ASSERT_TRUE(create());
        EXPECT_TRUE(verticalTaskbar);
        EXPECT_EQ(mainRebar, vertical.rebar);
        ASSERT_EQ(vertical.paints.size(), 1u);
        EXPECT_EQ(vertical.paints[0].width, 62);
    }
}

TEST_F(TaskbarWidget, NoWidgetWithoutANotificationArea) {
    {
        // Without a notification area create fails and leaves every handle null, with nothing
        // painted.
        SimTaskbar bare({.notifyArea = false});
        EXPECT_FALSE(create());
        EXPECT_EQ(mainTaskbar, nullptr);
        EXPECT_EQ(mainWidget, nullptr);
        EXPECT_EQ(mainRebar, nullptr);
        EXPECT_FALSE(isTaskbarWidgetAlive());
        EXPECT_TRUE(bare.paints.empty());
    }
    SimTaskbar gone;
    // A taskbar that has already been destroyed also makes create fail.
    gone.destroy();
    EXPECT_FALSE(create());
    EXPECT_EQ(mainTaskbar, nullptr);
}

TEST_F(TaskbarWidget, DestroyGivesTheBandItsRoomBack) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    HWND widget = mainWidget, tooltip = widgetTooltip;
    destroyTaskbarWidget();
    EXPECT_FALSE(IsWindow(widget));
    EXPECT_FALSE(IsWindow(tooltip));
    EXPECT_EQ(mainWidget, nullptr);
    EXPECT_EQ(mainTaskbar, nullptr);
    EXPECT_EQ(mainRebar, nullptr);
    EXPECT_EQ(widgetTooltip, nullptr);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, taskbar.taskbar, WM_SIZE, WM_SIZE, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM{SIZE_RESTORED});
    EXPECT_EQ(msg.lParam, MAKELPARAM(1920, 48));
    EXPECT_FALSE(PeekMessageW(&msg, taskbar.taskbar, WM_SIZE, WM_SIZE, PM_REMOVE));

    // A taskbar with a composition bridge lays itself out: nothing is posted.
    resetWidget();
    SimTaskbar bridged({.compositionBridge = true});
    ASSERT_TRUE(create());
    destroyTaskbarWidget();
    EXPECT_FALSE(PeekMessageW(&msg, bridged.taskbar, WM_SIZE, WM_SIZE, PM_REMOVE));
}

TEST_F(TaskbarWidget, LostWithItsTaskbar) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    HWND widget = mainWidget;
    // Child windows are destroyed with their parent, so the widget dies with its taskbar.
    // destroyTaskbarWidget must still clear the stale handle afterwards.
    taskbar.destroy();
    EXPECT_FALSE(IsWindow(widget));
    EXPECT_FALSE(isTaskbarWidgetAlive());
    destroyTaskbarWidget();
    EXPECT_EQ(mainWidget, nullptr);
}

TEST_F(TaskbarWidget, ClicksPostOneMessageAndNeverActivate) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    // Answering MA_NOACTIVATE keeps a click from taking activation from whatever window is in the
    // foreground.
    EXPECT_EQ(SendMessageW(mainWidget, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(taskbar.taskbar),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);
    // Left and right button-ups each post exactly one click, and both parameters are zero, so the
    // click position is not passed on.
    for (UINT button : {WM_LBUTTONUP, WM_RBUTTONUP}) {
        SendMessageW(mainWidget, button, 0, MAKELPARAM(5, 5));
        const std::vector<MSG> clicks = takeClicks();
        ASSERT_EQ(clicks.size(), 1u) << button;
        EXPECT_EQ(clicks[0].wParam, 0u);
        EXPECT_EQ(clicks[0].lParam, 0);
    }
    // A press or a move alone posts no click.
    SendMessageW(mainWidget, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(mainWidget, WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(takeClicks().empty());
}

TEST_F(TaskbarWidget, HoverRepaintsOnlyOnChange) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    const size_t before = taskbar.paints.size();
    // The first move sets the hover flag and repaints once. A second move inside the widget
    // changes nothing, so no paint is added.
    SendMessageW(mainWidget, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(mainWidgetHover);
    ASSERT_EQ(taskbar.paints.size(), before + 1);
    SendMessageW(mainWidget, WM_MOUSEMOVE, 0, MAKELPARAM(4, 3));
    EXPECT_EQ(taskbar.paints.size(), before + 1);
    // The hover highlight: white at alpha 26 on a dark taskbar, left of the glyph.
    const LayeredPaint& hovered = taskbar.paints.back();
    // (6, 24) lies in the 8-pixel left padding at mid height of the 48-pixel window. Premultiplied
    // white at alpha 26 gives 0x1A in every channel.
    EXPECT_EQ(hovered.at(6, 24), 0x1A1A1A1Au);
    // Leaving clears hover and repaints once more, back to the alpha-1 pixel with no colour.
    SendMessageW(mainWidget, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(mainWidgetHover);
    ASSERT_EQ(taskbar.paints.size(), before + 2);
    EXPECT_EQ(taskbar.paints.back().at(6, 24), 0x01000000u);
}

TEST_F(TaskbarWidget, TooltipTextIsSentOnlyWhenItChanges) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    WidgetItem mouse;
    mouse.kind = 1;
    mouse.value = 80;
    // Kind 1 and value 80 describe one item. The text passed with it goes straight to the tooltip.
    setWidgetItems({mouse}, L"G502: 80%");
    EXPECT_EQ(toolText(mainWidget), L"G502: 80%");
    EXPECT_EQ(widgetItems.size(), 1u);

    // Changed behind the widget's back: an unchanged text is not sent again.
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // This is the owner window passed to create, so the tool is the same one toolText reads; the
    // marker reads back below.
    tool.hwnd = target;
    tool.uId = reinterpret_cast<UINT_PTR>(mainWidget);
    tool.lpszText = const_cast<wchar_t*>(L"marker");
    SendMessageW(widgetTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    const size_t paints = taskbar.paints.size();
    // The widget compares the new text with its own copy, widgetTooltipText, not with the tooltip,
    // so the marker survives. The items are still repainted.
    setWidgetItems({mouse}, L"G502: 80%");
    EXPECT_EQ(toolText(mainWidget), L"marker");
    EXPECT_EQ(taskbar.paints.size(), paints + 1);  // but painted again

    setWidgetItems({mouse}, L"G502: 79%");
    EXPECT_EQ(toolText(mainWidget), L"G502: 79%");
}

TEST_F(TaskbarWidget, ARecreatedWidgetKeepsTheCurrentTooltip) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    // The text lives in widgetTooltipText, which outlives the window, so the recreated tooltip
    // starts with it instead of the default.
    setWidgetItems({}, L"Zorvane: No devices with battery info found");
    destroyTaskbarWidget();
    ASSERT_TRUE(create());
    EXPECT_EQ(toolText(mainWidget), L"Zorvane: No devices with battery info found");
}

TEST_F(TaskbarWidget, DpiOfTheTaskbarOrOfTheWindowBeingPainted) {
    // With no widget, the DPI is 96 and scaling is the identity.
    EXPECT_EQ(widgetDpi(), 96);
    EXPECT_EQ(scaleForDpi(10), 10);
    SimTaskbar taskbar;
    SimSecondaryShape secondary;
    secondary.dpi = 120;
    const HWND other = taskbar.addSecondary(secondary);
    // This is set after the secondary is added and before create, so creation reads 144.
    taskbar.dpi = 144;
    ASSERT_TRUE(create());
    EXPECT_EQ(widgetDpi(), 144);
    // 10 × 144 / 96 = 15.
    EXPECT_EQ(scaleForDpi(10), 15);
    // While dpiWindow names another window, its DPI of 120 wins over the taskbar's.
    dpiWindow = other;
    EXPECT_EQ(widgetDpi(), 120);
}

// The real painter with the real fonts: sizes follow from the same masks.
struct RealMasks {
    WidgetFonts fonts{96};
    CoverageMask glyph(wchar_t c, bool light = false) const {
        return renderTextMask(std::wstring(1, c), fonts.get(WidgetFont::Glyph), light);
    }
    CoverageMask value(const std::wstring& text, bool light = false) const {
        return renderTextMask(text, fonts.get(WidgetFont::Value), light);
    }
};

// Returns the highest top byte over all pixels, or 0 for a paint with no pixels.
uint32_t maxAlpha(const LayeredPaint& p) {
    uint32_t a = 0;
    for (uint32_t px : p.pixels)
        a = std::max(a, px >> 24);
    return a;
}

TEST_F(TaskbarWidget, PaintedPixelsReadBack) {
    SimTaskbar taskbar;
    const RealMasks masks;
    ASSERT_TRUE(create());

    // No devices: the dimmed glyph alone, 2 x 8 wider than it.
    const LayeredPaint& none = taskbar.paints.back();
    // 16 is 8 pixels of padding on each side.
    EXPECT_EQ(none.width, 16 + masks.glyph(kGlyphNoDevices).width);
    // The no-devices glyph is dimmed, so no pixel goes above alpha 110.
    EXPECT_EQ(maxAlpha(none), 110u);

    // A device showing only its last known level: nothing brighter than 120.
    WidgetItem lastKnown;
    lastKnown.kind = 1;
    lastKnown.value = 40;
    // With no live value the whole item is drawn dimmed, capped at alpha 120.
    lastKnown.noLiveValue = 1;
    setWidgetItems({lastKnown}, L"x");
    EXPECT_EQ(maxAlpha(taskbar.paints.back()), 120u);

    // Brand colours: 0 % leaves the bar unfilled, 1 % fills one column.
    for (int percent : {0, 1}) {
        WidgetItem item;
        item.kind = 1;
        item.value = percent;
        item.brand = static_cast<int>(BrandId::Logitech);
        setWidgetItems({item}, L"y");
        const LayeredPaint& p = taskbar.paints.back();
        const CoverageMask glyph = masks.glyph(kGlyphMouse), text = masks.value(std::to_wstring(percent) + L"%");
        // The value text starts after the padding, the glyph and a 5-pixel gap. The text, a
        // 3-pixel gap and a 2-row bar are centred in 48 rows; a 15-row text gives y = (48 − 20) /
        // 2 = 14 and bar rows 32 and 33.
        const int x = 8 + glyph.width + 5, y = (48 - 3 - text.height - 2) / 2;
        const int barRow = y + text.height + 3;
        const Rgb c = brandColour(BrandId::Logitech, false);
        // The filled part of the bar is the opaque brand colour.
        const uint32_t filled = 0xFF000000 | c.r << 16 | c.g << 8 | c.b;
        int filledColumns = 0;
        for (int col = 0; col < text.width; ++col) {
            const uint32_t px = p.at(x + col, barRow);
            // Both bar rows must match in every column.
            EXPECT_EQ(px, p.at(x + col, barRow + 1));
            if (px == filled)
                ++filledColumns;
            else
                EXPECT_EQ(px, 0x2D2D2D2Du) << percent << "% column " << col;
        }
        // The bar spans the text's width. At 0 % no column is filled, and at 1 % exactly one is.
        EXPECT_EQ(filledColumns, percent);
        EXPECT_EQ(p.width, 16 + glyph.width + 5 + text.width);
    }

    // Charging: text, 2, the bolt.
    WidgetItem charging;
    charging.kind = 2;
    charging.value = 55;
    charging.charging = 1;
    setWidgetItems({charging}, L"z");
    const CoverageMask bolt = renderTextMask(std::wstring(1, kGlyphBolt), masks.fonts.get(WidgetFont::Bolt), false);
    // The bolt follows the value text after a 2-pixel gap, and its mask comes from its own font.
    EXPECT_EQ(taskbar.paints.back().width,
              16 + masks.glyph(kGlyphHeadset).width + 5 + masks.value(L"55%").width + 2 + bolt.width);

    // Background, light and dark: the grey left of the first run.
    for (bool light : {false, true}) {
        // The theme is set first, so the paint made by turning the background on already uses it.
        setWidgetLightTheme(light);
        setWidgetBackground(true);
        // The same left-padding pixel as in the hover test now shows the background grey for each
        // theme.
        EXPECT_EQ(taskbar.paints.back().at(6, 24), light ? 0xF0E4E4E4u : 0xF01E1E1Eu);
        setWidgetBackground(false);
        EXPECT_EQ(taskbar.paints.back().at(6, 24), 0x01000000u);
    }
}

TEST_F(TaskbarWidget, StackedLayoutOnATallTaskbar) {
    SimTaskbar taskbar;
    ASSERT_TRUE(create());
    WidgetItem a, b;
    a.kind = 1;
    a.value = 100;
    b.kind = 2;
    b.value = 5;
    // Two items side by side give the reference width.
    setWidgetItems({a, b}, L"t");
    const int rowWidth = taskbar.paints.back().width;
    setStackedLayout(true);
    const LayeredPaint& stacked = taskbar.paints.back();
    EXPECT_EQ(stacked.height, 48);
    // Stacking keeps the full 48-pixel height and makes the widget narrower.
    EXPECT_LT(stacked.width, rowWidth);
    setStackedLayout(false);
    // Turning stacking off restores exactly the width of the row layout.
    EXPECT_EQ(taskbar.paints.back().width, rowWidth);
}

}  // namespace
