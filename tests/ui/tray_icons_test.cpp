// Device tray icons and the placeholder, against a simulated notification
// area that records every record the shell is sent.
#include "ui/tray_icons.h"
#include "app/app_state.h"
#include "app/device_map.h"
#include "app/main_window.h"
#include "app/poll_results.h"
#include "i18n/translate.h"
#include "state/display_state.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_shell.h"
#include "ui/display_mode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// NIF_INFO is added to these only when a balloon goes with the record.
constexpr UINT kFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;  // 0x87

class TrayIcons : public ::testing::Test {
protected:
    TrayIcons() {
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The tray code sends this window as the hWnd of every record.
        mainWindow = window;
        resetGlobals();
    }
    ~TrayIcons() override {
        resetGlobals();
        mainWindow = nullptr;
        DestroyWindow(window);
    }
    // Clears every global the tray code reads, including the three placeholder flags, so each test
    // starts with no placeholder known to be shown, sent or versioned.
    static void resetGlobals() {
        deviceMap.clear();
        hiddenDevices.clear();
        appSettings = {};
        lightTheme = false;
        widgetActive = false;
        phraseTable.clear();
        placeholderIcon.reset();
        placeholderShown = false;
        placeholderSent = false;
        placeholderVersionSet = false;
    }

    DeviceEntry& device(const std::wstring& key, const std::wstring& name, int percent) {
        // The id comes from the key, as it does for entries the main window creates.
        DeviceEntry& e = deviceMap[key];
        e.iconId = trayIconIdForKey(key);
        e.reading.key = key;
        e.reading.name = name;
        e.reading.percent = percent;
        // Only a real level updates the last known one, so a later −1 keeps the earlier value.
        if (percent >= 0) e.lastKnownPercent = percent;
        return e;
    }
    // One poll's worth of change to an entry, then its update.
    static void report(DeviceEntry& e, int percent, bool charging = false) {
        e.reading.percent = percent;
        e.reading.charging = charging;
        if (percent >= 0) e.lastKnownPercent = percent;
        updateTrayIcon(e);
    }
    size_t mark() const { return shell.calls.size(); }
    // Every shell call recorded from index from onwards.
    std::vector<ShellCall> since(size_t from) const { return {shell.calls.begin() + from, shell.calls.end()}; }

    HWND window = nullptr;
    SimShell shell;
};

TEST_F(TrayIcons, FirstUpdateAddsThenModifiesWithTheFullRecord) {
    DeviceEntry& e = device(L"razer:demo", L"Viper", 80);
    updateTrayIcon(e);
    ASSERT_EQ(shell.calls.size(), 2u);
    const ShellCall& add = shell.calls[0];
    // The first update adds the icon and then sets the version on it. A later change sends one
    // modify.
    EXPECT_EQ(add.message, DWORD{NIM_ADD});
    EXPECT_EQ(add.data.cbSize, 976u);
    EXPECT_EQ(add.data.hWnd, window);
    EXPECT_EQ(add.data.uID, 0x4923675Eu);
    EXPECT_EQ(add.data.uFlags, kFlags);
    EXPECT_EQ(add.data.uCallbackMessage, 0x8001u);
    EXPECT_EQ(add.data.hIcon, e.icon.get());
    EXPECT_STREQ(add.data.szTip, L"Viper\n80%");
    EXPECT_EQ(shell.calls[1].message, DWORD{NIM_SETVERSION});
    EXPECT_EQ(shell.calls[1].data.uVersion, 4u);
    EXPECT_TRUE(e.iconShown);
    // The key starts with the level and ends in "s" plus the small icon size at 96 DPI.
    EXPECT_EQ(e.iconKey, L"80ka0s" + std::to_wstring(GetSystemMetricsForDpi(SM_CXSMICON, 96)));

    const size_t from = mark();
    report(e, 79);
    auto calls = since(from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, DWORD{NIM_MODIFY});
    EXPECT_STREQ(calls[0].data.szTip, L"Viper\n79%");
}

TEST_F(TrayIcons, LongTextsAreCutToTheirFields) {
    DeviceEntry& e = device(L"demo:long", std::wstring(300, L'n'), 10);
    updateTrayIcon(e);
    const ShellCall add = shell.sent(NIM_ADD).at(0);
    // 10 % is already low, so even the first add carries a balloon.
    EXPECT_EQ(add.data.uFlags, kFlags | NIF_INFO);
    // Each text is cut to one less than its field size, which leaves room for the terminator: 127
    // tip characters, 255 info and 63 for the title.
    EXPECT_EQ(std::wcslen(add.data.szTip), 127u);
    EXPECT_EQ(std::wcslen(add.data.szInfo), 255u);

    phraseTable = {{L"Low battery", std::wstring(100, L't')}};
    // Rising to 30 first arms the balloon again, so the drop to 9 sends a title to cut.
    report(e, 30);
    report(e, 9);
    EXPECT_EQ(std::wcslen(shell.calls.back().data.szInfoTitle), 63u);
}

TEST_F(TrayIcons, LowBatteryBalloonSequence) {
    DeviceEntry& e = device(L"logi:1", L"MX Master", 20);
    struct Step {
        int percent;
        bool charging;
        bool balloon;
    } steps[] = {{20, false, false}, {15, false, true}, {14, false, false}, {26, false, false},
                 {12, false, true},  {10, true, false}, {10, false, true},  {16, false, false}};
    for (auto& s : steps) {
        const size_t from = mark();
        report(e, s.percent, s.charging);
        const ShellCall sent = since(from).at(0);
        SCOPED_TRACE(s.percent);
        EXPECT_EQ(sent.data.uFlags, s.balloon ? kFlags | NIF_INFO : kFlags);
        if (s.balloon) {
            EXPECT_STREQ(sent.data.szInfoTitle, L"Low battery");
            EXPECT_EQ(std::wstring(sent.data.szInfo), L"MX Master is at " + std::to_wstring(s.percent) + L"%");
            EXPECT_EQ(sent.data.dwInfoFlags, DWORD{NIIF_WARNING});
        } else {
            EXPECT_STREQ(sent.data.szInfo, L"");
        }
    }

    // With the widget in use there is neither an icon nor a balloon.
    report(e, 30);
    widgetActive = true;
    const size_t from = mark();
    // With the widget active the next update only deletes the icon, with no balloon, and later
    // updates send nothing at all.
    report(e, 5);
    auto calls = since(from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, DWORD{NIM_DELETE});
    EXPECT_FALSE(e.iconShown);
    report(e, 4);
    EXPECT_EQ(shell.calls.size(), from + 1);
}

TEST_F(TrayIcons, TooltipOnlyChangeModifiesWithoutRedrawing) {
    DeviceEntry& e = device(L"hyperx:1", L"Cloud", 60);
    e.reading.status = L"Good";
    updateTrayIcon(e);
    const HICON drawn = e.icon.get();
    const std::wstring key = e.iconKey;

    for (auto change :
         {+[](DeviceEntry& d) { d.reading.status = L"Medium"; }, +[](DeviceEntry& d) { d.reading.detail = L"dock"; }}) {
        change(e);
        const size_t from = mark();
        updateTrayIcon(e);
        auto calls = since(from);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].message, DWORD{NIM_MODIFY});
        EXPECT_EQ(calls[0].data.hIcon, drawn);
        EXPECT_EQ(e.icon.get(), drawn);
        EXPECT_EQ(e.iconKey, key);
    }
    EXPECT_STREQ(shell.calls.back().data.szTip, L"Cloud\nMedium (dock)");
    ICONINFO info{};
    // The icon is still a live handle, and the bitmaps GetIconInfo returned are freed right after.
    ASSERT_TRUE(GetIconInfo(drawn, &info)) << "the icon was destroyed";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // The asleep form changes the pixels (dimmed, last known): a new icon.
    e.reading.asleep = true;
    // A sleeping device with no live level is drawn dimmed from its last known 60, which is a
    // different icon, and the tooltip says so.
    report(e, -1);
    EXPECT_NE(e.iconKey, key);
    EXPECT_NE(shell.calls.back().data.hIcon, drawn);
    EXPECT_STREQ(shell.calls.back().data.szTip, L"Cloud\n60% (last known), asleep");
}

TEST_F(TrayIcons, BrandColoursAndAnotherScaleRedraw) {
    DeviceEntry& e = device(L"razer:0099", L"Viper", 40);
    updateTrayIcon(e);
    // The fifth character of the key follows the brand colour setting. Flipping it redraws the
    // icon.
    EXPECT_EQ(e.iconKey.substr(0, 5), L"40ka0");
    appSettings.brandColors = true;
    const HICON plain = e.icon.get();
    updateTrayIcon(e);
    EXPECT_EQ(e.iconKey.substr(0, 5), L"40ka1");
    EXPECT_NE(e.icon.get(), plain);

    // Drawn before the display scaling changed: same look, other size.
    const std::wstring size = e.iconKey.substr(e.iconKey.find(L's'));
    // A key whose size part no longer matches counts as stale, so the same look is drawn again at
    // the current size.
    e.iconKey.replace(e.iconKey.find(L's'), std::wstring::npos, L"s99");
    const HICON scaled = e.icon.get();
    updateTrayIcon(e);
    EXPECT_NE(e.icon.get(), scaled);
    EXPECT_EQ(e.iconKey, L"40ka1" + size);
}

TEST_F(TrayIcons, RefusedAddIsNotCountedAsShown) {
    shell.failAdds = true;
    updatePlaceholderIcon();
    // A refused add leaves the placeholder and the device counted as not shown, and no version is
    // sent for either.
    EXPECT_FALSE(placeholderShown);
    DeviceEntry& e = device(L"demo:1", L"Pad", 50);
    updateTrayIcon(e);
    EXPECT_FALSE(e.iconShown);
    EXPECT_TRUE(shell.sent(NIM_SETVERSION).empty());

    // The next update tries the add again, and the placeholder gives way.
    shell.failAdds = false;
    updatePlaceholderIcon();
    EXPECT_TRUE(placeholderShown);
    // The next update retries the add and sets the version once it succeeds.
    report(e, 49);
    EXPECT_TRUE(e.iconShown);
    EXPECT_EQ(shell.calls.back().message, DWORD{NIM_SETVERSION});
    // With a device icon now shown, the placeholder is removed.
    updatePlaceholderIcon();
    EXPECT_FALSE(placeholderShown);
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));
    EXPECT_TRUE(shell.shows(e.iconId));
}

// A shell that refuses the version after the add would keep sending the old
// callbacks, which never open the menu: each icon asks again at its next
// update until the shell takes it, and then no more.
TEST_F(TrayIcons, ARefusedVersionIsAskedForAgainUntilTaken) {
    shell.failSetVersions = true;
    DeviceEntry& e = device(L"demo:1", L"Pad", 50);
    updateTrayIcon(e);
    EXPECT_TRUE(e.iconShown);
    EXPECT_EQ(shell.sent(NIM_SETVERSION).size(), 1u);

    size_t from = mark();
    // While the version is refused, every update sends the modify and then asks for the version
    // again.
    report(e, 49);
    auto calls = since(from);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, DWORD{NIM_MODIFY});
    EXPECT_EQ(calls[1].message, DWORD{NIM_SETVERSION});
    EXPECT_EQ(calls[1].data.uID, e.iconId);
    EXPECT_EQ(calls[1].data.uVersion, 4u);

    shell.failSetVersions = false;
    report(e, 48);
    EXPECT_TRUE(shell.calls.back().result);
    from = mark();
    report(e, 47);
    // Once accepted, the version is never sent again.
    EXPECT_EQ(since(from).size(), 1u);  // the modify alone

    // The placeholder keeps its own record.
    hiddenDevices.insert(L"demo:1");
    updateTrayIcon(e);
    shell.failSetVersions = true;
    updatePlaceholderIcon();
    ASSERT_TRUE(placeholderShown);
    shell.failSetVersions = false;
    from = mark();
    updatePlaceholderIcon();
    calls = since(from);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, DWORD{NIM_MODIFY});
    EXPECT_EQ(calls[1].message, DWORD{NIM_SETVERSION});
    EXPECT_EQ(calls[1].data.uID, TRAY_ID_PLACEHOLDER);
    from = mark();
    updatePlaceholderIcon();
    // A standing placeholder that has its version sends nothing.
    EXPECT_EQ(mark(), from);
}

TEST_F(TrayIcons, RefusedModifyIsFollowedByOneAdd) {
    DeviceEntry& e = device(L"demo:1", L"Pad", 50);
    updateTrayIcon(e);
    // The simulated shell forgets the icon, so the next modify fails.
    shell.icons.clear();  // the shell lost it

    size_t from = mark();
    report(e, 48);
    auto calls = since(from);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].message, DWORD{NIM_MODIFY});
    EXPECT_FALSE(calls[0].result);
    EXPECT_EQ(calls[1].message, DWORD{NIM_ADD});
    EXPECT_EQ(calls[2].message, DWORD{NIM_SETVERSION});
    EXPECT_TRUE(shell.shows(e.iconId));

    // Explorer is gone: both fail; the icon is tried again next time.
    shell.running = false;
    from = mark();
    report(e, 47);
    // With the shell gone, both the modify and the add fail. iconShown stays true, so the next
    // update retries.
    EXPECT_EQ(since(from).size(), 2u);
    EXPECT_TRUE(e.iconShown);
}

// A shell that kept its icons through a TaskbarCreated refuses their adds:
// each icon, the placeholder too, is modified instead and counts as shown.
TEST_F(TrayIcons, RefusedAddOfAnIconTheShellHoldsIsFollowedByAModify) {
    struct Icon {
        UINT id;
        std::function<void()> update;
        const wchar_t* tip;
    };
    DeviceEntry& e = device(L"demo:1", L"Pad", 50);
    const Icon icons[] = {{TRAY_ID_PLACEHOLDER, updatePlaceholderIcon, L"Zorvane\nNo devices with battery info found"},
                          {e.iconId, [&] { updateTrayIcon(e); }, L"Pad\n50%"}};
    for (const Icon& icon : icons) {
        // The shell already holds this id, so the add is refused.
        shell.icons.insert({window, icon.id});
        const size_t from = mark();
        icon.update();
        const auto calls = since(from);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].message, DWORD{NIM_ADD});
        EXPECT_FALSE(calls[0].result);
        EXPECT_EQ(calls[1].message, DWORD{NIM_MODIFY});
        EXPECT_TRUE(calls[1].result);
        // The modify that follows carries the full record, tooltip included, and then the version
        // is set.
        EXPECT_STREQ(calls[1].data.szTip, icon.tip);
        EXPECT_EQ(calls[2].message, DWORD{NIM_SETVERSION});
        EXPECT_EQ(calls[2].data.uID, icon.id);
    }
    EXPECT_TRUE(e.iconShown);
    // The placeholder counted as shown, so it gives way to the device icon.
    updatePlaceholderIcon();
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));
}

TEST_F(TrayIcons, HiddenOrDisconnectedDevicesLoseTheirIcon) {
    DeviceEntry& e = device(L"demo:1", L"Pad", 50);
    updateTrayIcon(e);

    hiddenDevices.insert(L"demo:1");
    updateTrayIcon(e);
    EXPECT_FALSE(e.iconShown);
    // A hidden device's icon is deleted, and unhiding it adds it back.
    EXPECT_FALSE(shell.shows(e.iconId));
    hiddenDevices.clear();
    updateTrayIcon(e);
    EXPECT_TRUE(shell.shows(e.iconId));

    // A disconnected device loses its icon as well.
    e.reading.connected = false;
    updateTrayIcon(e);
    EXPECT_FALSE(shell.shows(e.iconId));
    const size_t from = mark();
    // The icon is already gone, so nothing is sent.
    updateTrayIcon(e);  // nothing to remove twice
    EXPECT_EQ(mark(), from);
}

TEST_F(TrayIcons, PlaceholderWhileNoDeviceIconAndNoWidget) {
    updatePlaceholderIcon();
    ASSERT_TRUE(placeholderShown);
    const ShellCall add = shell.sentFor(TRAY_ID_PLACEHOLDER).at(0);
    EXPECT_EQ(add.message, DWORD{NIM_ADD});
    EXPECT_STREQ(add.data.szTip, L"Zorvane\nNo devices with battery info found");
    EXPECT_EQ(add.data.hIcon, placeholderIcon.get());

    size_t from = mark();
    // While the placeholder stands, an update sends nothing.
    updatePlaceholderIcon();  // nothing refreshed while it stands
    EXPECT_EQ(mark(), from);

    DeviceEntry& e = device(L"demo:1", L"Pad", 50);
    updateTrayIcon(e);
    updatePlaceholderIcon();
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));

    hiddenDevices.insert(L"demo:1");
    updateTrayIcon(e);
    updatePlaceholderIcon();
    EXPECT_TRUE(shell.shows(TRAY_ID_PLACEHOLDER));

    widgetActive = true;
    // An active widget removes the placeholder too, which leaves the shell with no icons.
    updatePlaceholderIcon();
    EXPECT_FALSE(placeholderShown);
    EXPECT_TRUE(shell.icons.empty());
}

TEST_F(TrayIcons, RebuildRedrawsEveryIconForTheNewTheme) {
    DeviceEntry& a = device(L"demo:a", L"A", 50);
    DeviceEntry& b = device(L"demo:b", L"B", 70);
    updateTrayIcon(a);
    updateTrayIcon(b);
    hiddenDevices.insert(L"demo:b");
    updateTrayIcon(b);
    updatePlaceholderIcon();
    const HICON oldA = a.icon.get();

    lightTheme = true;
    const size_t from = mark();
    rebuildTrayIcons();
    EXPECT_NE(a.icon.get(), oldA);
    // A light theme puts an 'l' into the key.
    EXPECT_NE(a.iconKey.find(L'l'), std::wstring::npos);
    auto calls = since(from);
    // Only shown icons are redrawn and modified. The placeholder is not shown while a is visible.
    ASSERT_EQ(calls.size(), 1u);  // a is modified; b stays hidden; no placeholder
    EXPECT_EQ(calls[0].message, DWORD{NIM_MODIFY});
    EXPECT_EQ(calls[0].data.hIcon, a.icon.get());

    // With nothing visible the placeholder is drawn anew for the theme.
    hiddenDevices.insert(L"demo:a");
    updateTrayIcon(a);
    updatePlaceholderIcon();
    const HICON oldPlaceholder = placeholderIcon.get();
    // Back to dark with only the placeholder visible: it gets a new icon, and the last record
    // carries it.
    lightTheme = false;
    rebuildTrayIcons();
    EXPECT_TRUE(placeholderShown);
    EXPECT_NE(placeholderIcon.get(), oldPlaceholder);
    EXPECT_EQ(shell.calls.back().data.hIcon, placeholderIcon.get());
}

// The main window's moments reach the icons: a merge, the sweep, Explorer
// coming back, a theme change and the end of the program.
TEST_F(TrayIcons, MainWindowKeepsTheIconsInStep) {
    ScratchRegistry registry;
    updatePlaceholderIcon();
    auto poll = [](std::initializer_list<std::pair<const wchar_t*, int>> devices) {
        auto readings = std::make_unique<ReadingVector>();
        for (auto [key, percent] : devices) {
            DeviceReading& r = readings->emplace_back();
            r.key = key;
            r.name = key;
            r.percent = percent;
        }
        // The readings go through the same merge the main window uses.
        mergePollResults(std::move(readings));
    };
    poll({{L"demo:a", 50}, {L"demo:b", 60}});
    const UINT a = trayIconIdForKey(L"demo:a"), b = trayIconIdForKey(L"demo:b");
    EXPECT_TRUE(shell.shows(a) && shell.shows(b));
    EXPECT_FALSE(shell.shows(TRAY_ID_PLACEHOLDER));

    // A device missing from a poll loses its icon at once.
    poll({{L"demo:a", 49}});  // b has no grace period
    EXPECT_FALSE(shell.shows(b));
    EXPECT_TRUE(shell.shows(a));

    // Explorer restarted with an empty notification area.
    WM_TASKBAR_CREATED = RegisterWindowMessageW(L"TaskbarCreated");
    shell.icons.clear();
    size_t from = mark();
    mainWindowProc(window, WM_TASKBAR_CREATED, 0, 0);
    EXPECT_EQ(since(from).at(0).message, DWORD{NIM_ADD});
    EXPECT_TRUE(shell.shows(a));

    // The taskbar turned light: the icon is drawn again.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, kSystemUsesLightTheme, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    const HICON dark = deviceMap.at(L"demo:a").icon.get();
    // The setting change makes the code reread the theme from the registry written above, redraw
    // the icon and modify it.
    mainWindowProc(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    EXPECT_TRUE(lightTheme);
    EXPECT_NE(deviceMap.at(L"demo:a").icon.get(), dark);
    EXPECT_EQ(shell.calls.back().data.hIcon, deviceMap.at(L"demo:a").icon.get());

    poll({});  // the last device goes: the placeholder comes back
    EXPECT_TRUE(shell.shows(TRAY_ID_PLACEHOLDER));
    poll({{L"demo:a", 40}});
    mainWindowProc(window, WM_DESTROY, 0, 0);
    MSG quit;
    // WM_DESTROY posts WM_QUIT. It is taken off the queue so it cannot reach a later test.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    // Shutting down removes every icon from the shell and frees the device's icon handle.
    EXPECT_TRUE(shell.icons.empty());
    EXPECT_EQ(deviceMap.at(L"demo:a").icon.get(), nullptr);
}

}  // namespace
