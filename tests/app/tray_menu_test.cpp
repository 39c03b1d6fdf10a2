// The tray menu: built for real and read back without being shown, every
// command carried out against a scratch registry, and one real opening under
// the display server, closed from a timer.
#include "app/tray_menu.h"

#include "app/device_map.h"
#include "app/display_seams.h"
#include "i18n/translate.h"
#include "support/request_window.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"
#include "tests/sim/sim_shell.h"
#include "tests/sim/sim_taskbar.h"
#include "ui/display_mode.h"
#include "ui/taskbar_widget.h"
#include "ui/tray_icons.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// One menu entry as GetMenuItemInfoW reports it; the helpers test single bits of the state and
// type words, so other bits set alongside do not matter.
struct Item {
    UINT id = 0;
    std::wstring text;
    UINT state = 0;  // MFS_GRAYED, MFS_CHECKED
    UINT type = 0;   // MFT_SEPARATOR, MFT_RADIOCHECK
    HMENU sub = nullptr;
    bool greyed() const { return (state & MFS_GRAYED) != 0; }
    bool checked() const { return (state & MFS_CHECKED) != 0; }
    bool radio() const { return (type & MFT_RADIOCHECK) != 0; }
};

// Reads every entry of one menu level by position. The 512-character buffer is offered as 511 so
// the text stays terminated. A failed read fails the test but still appends an entry.
std::vector<Item> readMenu(HMENU menu) {
    std::vector<Item> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 511;
        EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
        items.push_back({info.wID, text, info.fState, info.fType, info.hSubMenu});
    }
    return items;
}

// The item with this id, searching submenus too; id 0 finds the header.
const Item* findId(const std::vector<Item>& items, UINT id) {
    // Only entries that have no submenu and are not separators can match, so the search stays on
    // this level and a separator's id never matches, which lets id 0 reach the header; submenus
    // are searched by passing their own items.
    for (const Item& item : items)
        if (!item.sub && !(item.type & MFT_SEPARATOR) && item.id == id) return &item;
    return nullptr;
}

// Matches the raw text as stored, ampersands included, and unlike findId it also finds entries
// that open submenus.
const Item* findText(const std::vector<Item>& items, const std::wstring& text) {
    for (const Item& item : items)
        if (item.text == text) return &item;
    return nullptr;
}

// The label is the key plus " label", so each device's text is unique and predictable.
MenuDevice menuDevice(const std::wstring& key) { return {key, key + L" label", false}; }

// A desk of four: A, B, C visible in that order, D hidden by the user.
MenuInputs desk(bool widgetMode) {
    // The hidden d:4 is still listed among the devices, so the menu gives it a submenu with its
    // check cleared.
    MenuInputs in;
    in.devices = {menuDevice(L"a:1"), menuDevice(L"b:2"), menuDevice(L"c:3"), menuDevice(L"d:4")};
    in.visibleKeys = {L"a:1", L"b:2", L"c:3"};
    in.hidden = {L"d:4"};
    in.settings.taskbarWidget = widgetMode;
    in.languages = {{L"en", L"English"}, {L"de", L"Deutsch"}};
    return in;
}

// Builds menus and reads them back without ever showing them.
class TrayMenuBuild : public ::testing::Test {
protected:
    SimBus bus;
    AppStateScope state;
};

TEST_F(TrayMenuBuild, HeaderWithAndWithoutDevices) {
    BuiltMenu empty = buildTrayMenu(MenuInputs{});
    auto items = readMenu(empty.menu.get());
    ASSERT_FALSE(items.empty());
    // With no devices the first entry is a greyed line that carries id 0.
    EXPECT_EQ(items[0].id, 0u);
    EXPECT_EQ(items[0].text, L"No devices with battery info found");
    EXPECT_TRUE(items[0].greyed());
    // Without devices no submenus come between the header and the first setting.
    EXPECT_EQ(items[1].id, static_cast<UINT>(IDM_HIDE_LAST_KNOWN));  // no device submenus
    EXPECT_TRUE(empty.snapshot.deviceKeys.empty());

    BuiltMenu full = buildTrayMenu(desk(true));
    items = readMenu(full.menu.get());
    EXPECT_EQ(items[0].text, L"Point at a device to show, hide or move it");
    EXPECT_TRUE(items[0].greyed());
    // The snapshot keeps every listed key in menu order, the hidden d:4 too, so a command id can
    // be mapped back to its device.
    EXPECT_EQ(full.snapshot.deviceKeys, (std::vector<std::wstring>{L"a:1", L"b:2", L"c:3", L"d:4"}));
}

TEST_F(TrayMenuBuild, DeviceSubmenusInBothModes) {
    struct Expect {
        bool shown, earlier, later;
    };
    // For each device: whether it is shown, and whether it can move earlier or later among the
    // visible ones. a:1 is first so it can only move later, c:3 is last so it can only move
    // earlier, b:2 can do both, and the hidden d:4 neither.
    const Expect expected[] = {{true, false, true}, {true, true, true}, {true, true, false}, {false, false, false}};
    for (bool widgetMode : {true, false}) {
        SCOPED_TRACE(widgetMode ? "widget" : "tray");
        BuiltMenu built = buildTrayMenu(desk(widgetMode));
        const auto items = readMenu(built.menu.get());
        for (UINT i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // Device submenus start right after the header.
            const Item& top = items[1 + i];
            ASSERT_NE(top.sub, nullptr);
            EXPECT_EQ(top.text, desk(widgetMode).devices[i].label);
            EXPECT_EQ(top.checked(), expected[i].shown);
            const auto sub = readMenu(top.sub);
            ASSERT_EQ(sub.size(), 4u);
            // Each device owns a block of four ids starting at 1000: slot 0 shows or hides, 1
            // moves earlier, 2 moves later, and the separator takes none; for c:3 (i = 2) that is
            // 1008, 1009 and 1010.
            EXPECT_EQ(sub[0].id, 1000 + 4 * i);
            EXPECT_EQ(sub[0].text, widgetMode ? L"Show on the taskbar" : L"Show in the tray");
            EXPECT_EQ(sub[0].checked(), expected[i].shown);
            EXPECT_FALSE(sub[0].greyed());
            EXPECT_TRUE(sub[1].type & MFT_SEPARATOR);
            EXPECT_EQ(sub[2].id, 1000 + 4 * i + 1);
            // Widget mode speaks of left and right, the tray of up and down.
            EXPECT_EQ(sub[2].text, widgetMode ? L"Move left" : L"Move up");
            EXPECT_EQ(sub[2].greyed(), !expected[i].earlier);
            EXPECT_EQ(sub[3].id, 1000 + 4 * i + 2);
            EXPECT_EQ(sub[3].text, widgetMode ? L"Move right" : L"Move down");
            EXPECT_EQ(sub[3].greyed(), !expected[i].later);
        }
        // The widget's own switches only work in widget mode.
        EXPECT_EQ(findId(items, IDM_WIDGET_BACKGROUND)->greyed(), !widgetMode);
        EXPECT_EQ(findId(items, IDM_STACKED_LAYOUT)->greyed(), !widgetMode);
        const Item* onTaskbar = findId(items, IDM_SHOW_ON_TASKBAR);
        const Item* asIcons = findId(items, IDM_SHOW_AS_TRAY_ICONS);
        // The active mode's entry must draw as a radio check, and exactly one of the two entries
        // is checked.
        EXPECT_TRUE((widgetMode ? onTaskbar : asIcons)->radio());
        EXPECT_EQ(onTaskbar->checked(), widgetMode);
        EXPECT_EQ(asIcons->checked(), !widgetMode);
    }
}

TEST_F(TrayMenuBuild, LabelFormat) {
    // The name, a colon and two spaces, the status, then three spaces and the connection in
    // brackets.
    EXPECT_EQ(formatMenuLabel(L"G502 X", L"80%, charging", L"Logitech receiver"),
              L"G502 X:  80%, charging   [Logitech receiver]");
}

TEST_F(TrayMenuBuild, LabelsAndOrderComeFromTheDeviceMap) {
    ScratchRegistry registry;
    for (const wchar_t* key : {L"b:2", L"a:1"}) {
        // Entries go straight into the device map, with no scan.
        DeviceEntry& e = deviceMap[key];
        e.reading.key = key;
        e.reading.name = std::wstring(L"Mouse ") + key;
        e.reading.connection = L"USB cable";
        e.reading.percent = 80;
        e.lastKnownPercent = 80;
    }
    // b:2 is put first, against alphabetical order, so the result shows the stored order is
    // followed.
    deviceOrder = {L"b:2", L"a:1"};
    const MenuInputs in = gatherMenuInputs();
    ASSERT_EQ(in.devices.size(), 2u);
    EXPECT_EQ(in.devices[0].key, L"b:2");
    // The label is the same composition formatMenuLabel makes, from the entry's name, its status
    // text and its connection.
    EXPECT_EQ(in.devices[0].label, L"Mouse b:2:  " + formatStatusText(deviceMap[L"b:2"]) + L"   [USB cable]");
    EXPECT_EQ(in.visibleKeys, (std::vector<std::wstring>{L"b:2", L"a:1"}));
}

TEST_F(TrayMenuBuild, MonitorSubmenu) {
    // Returns the monitor submenu's items and whether its top entry is greyed; with no "Show the
    // widget on" entry it gives an empty list and false.
    auto monitorMenu = [](MenuInputs in) {
        BuiltMenu built = buildTrayMenu(in);
        const auto items = readMenu(built.menu.get());
        const Item* top = findText(items, L"Show the widget on");
        std::pair<std::vector<Item>, bool> result{{}, top && top->greyed()};
        if (top) result.first = readMenu(top->sub);
        return result;
    };
    MenuInputs in = desk(true);
    in.widgetMonitor = L"main";
    EXPECT_TRUE(monitorMenu(in).first.empty()) << "no secondary taskbar, no submenu";

    in.monitors = {{L"\\\\?\\DISPLAY#A", L"Display 2 (left)"}, {L"\\\\?\\DISPLAY#B", L"Display 3 (right)"}};
    auto [items, greyed] = monitorMenu(in);
    // Two monitors give four entries; the first monitor's entry sits at index 2 with
    // IDM_MONITOR_FIRST, and its text ends in " only".
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(greyed);
    EXPECT_EQ(items[2].id, static_cast<UINT>(IDM_MONITOR_FIRST));
    EXPECT_EQ(items[2].text, L"Display 2 (left) only");
    // widgetMonitor "main" checks the main-display entry, not All.
    EXPECT_TRUE(findId(items, IDM_MONITOR_MAIN)->checked());
    EXPECT_FALSE(findId(items, IDM_MONITOR_ALL)->checked());

    in.widgetMonitor = L"\\\\?\\DISPLAY#B";
    items = monitorMenu(in).first;
    // A stored id that matches an offered monitor checks that monitor's entry, whose id follows
    // its place in the list.
    EXPECT_TRUE(findId(items, IDM_MONITOR_FIRST + 1)->checked());
    EXPECT_EQ(findId(items, IDM_MONITOR_MISSING), nullptr);

    in.widgetMonitor = L"\\\\?\\DISPLAY#GONE";
    items = monitorMenu(in).first;
    // An id that matches no connected monitor adds a greyed, checked radio entry, so the menu
    // still shows that a choice is in force, and All stays unchecked.
    const Item* missing = findId(items, IDM_MONITOR_MISSING);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->text, L"Chosen monitor (not connected, shown on main)");
    EXPECT_TRUE(missing->greyed() && missing->checked() && missing->radio());
    EXPECT_FALSE(findId(items, IDM_MONITOR_ALL)->checked());

    // Tray mode: the whole choice is greyed.
    in.settings.taskbarWidget = false;
    // Tray mode greys the top entry and each choice inside it.
    std::tie(items, greyed) = monitorMenu(in);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(findId(items, IDM_MONITOR_ALL)->greyed());
    EXPECT_TRUE(findId(items, IDM_MONITOR_FIRST)->greyed());

    // Only 31 monitors fit between 302 and 333.
    in.monitors.clear();
    // Forty monitors, with the stored id35 beyond the thirty-one that fit: the snapshot and the
    // menu stop at thirty-one, and the chosen monitor shows as missing rather than offered.
    for (int i = 0; i < 40; ++i) in.monitors.push_back({L"id" + std::to_wstring(i), L"M" + std::to_wstring(i)});
    in.widgetMonitor = L"id35";
    BuiltMenu built = buildTrayMenu(in);
    EXPECT_EQ(built.snapshot.monitorIds.size(), 31u);
    items = monitorMenu(in).first;
    EXPECT_NE(findId(items, IDM_MONITOR_FIRST + 30), nullptr);
    EXPECT_TRUE(findId(items, IDM_MONITOR_MISSING)->checked()) << "a monitor beyond the 31st is not offered";
}

TEST_F(TrayMenuBuild, LanguageSubmenu) {
    auto languageMenu = [](const MenuInputs& in) {
        BuiltMenu built = buildTrayMenu(in);
        const Item* top = findText(readMenu(built.menu.get()), L"Language");
        return top ? readMenu(top->sub) : std::vector<Item>{};
    };
    MenuInputs in = desk(true);
    struct Case {
        const wchar_t* setting;
        UINT checked;
    };
    // An empty setting picks Automatic and "en" the first language. "DE" picks the second because
    // codes compare without case, and the unknown "xx" falls back to Automatic; exactly one of the
    // three entries is checked each time.
    for (const Case& c : {Case{L"", IDM_LANGUAGE_AUTO}, Case{L"en", IDM_LANGUAGE_FIRST},
                          Case{L"DE", IDM_LANGUAGE_FIRST + 1}, Case{L"xx", IDM_LANGUAGE_AUTO}}) {
        SCOPED_TRACE(c.setting);
        in.currentLanguage = c.setting;
        const auto items = languageMenu(in);
        // Six entries: Automatic first, the two languages at 2 and 3, and the add command last.
        ASSERT_EQ(items.size(), 6u);
        EXPECT_EQ(items[0].text, L"Automatic (Windows language)");
        EXPECT_EQ(items[2].text, L"English");
        EXPECT_EQ(items[3].text, L"Deutsch");
        EXPECT_EQ(items[5].id, static_cast<UINT>(IDM_LANGUAGE_ADD));
        for (UINT id : {UINT(IDM_LANGUAGE_AUTO), UINT(IDM_LANGUAGE_FIRST), UINT(IDM_LANGUAGE_FIRST + 1)})
            EXPECT_EQ(findId(items, id)->checked(), id == c.checked) << id;
    }

    in.languages.clear();
    // Seventy languages are cut to sixty-four: the snapshot holds sixty-four codes and the menu's
    // ids stop at IDM_LANGUAGE_FIRST + 63.
    for (int i = 0; i < 70; ++i) in.languages.push_back({L"l" + std::to_wstring(i), L"L" + std::to_wstring(i)});
    BuiltMenu built = buildTrayMenu(in);
    EXPECT_EQ(built.snapshot.languageCodes.size(), 64u);
    const auto items = languageMenu(in);
    EXPECT_NE(findId(items, IDM_LANGUAGE_FIRST + 63), nullptr);
    EXPECT_EQ(findId(items, IDM_LANGUAGE_FIRST + 64), nullptr);
}

// The text as a menu draws it: "&&" shows one "&", a single "&" is not
// shown and marks the next character as the item's shortcut.
std::wstring shownText(const std::wstring& text, bool& hasShortcut) {
    // "R&&D" gives "R&D" with no shortcut, "&Exit" gives "Exit" and sets hasShortcut, and a
    // trailing lone "&" as in "Co&" stays because no character follows it. hasShortcut is only
    // ever set, so callers start it false.
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            if (text[i + 1] != L'&') hasShortcut = true;
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

TEST_F(TrayMenuBuild, AmpersandsFromDevicesMonitorsAndPhraseFilesShowAsThemselves) {
    MenuInputs in = desk(true);
    // A device name, a monitor name and a language name from a phrase file each hold ampersands;
    // the builder must double them so the drawn text equals the raw text and no letter turns into
    // a shortcut.
    in.devices[0].label = formatMenuLabel(L"B&O PLAY H8", L"80%", L"Bluetooth");
    in.monitors = {{L"id", L"R&D wall"}};
    in.languages = {{L"xx", L"Fran\u00E7ais & Co&"}};
    BuiltMenu built = buildTrayMenu(in);
    const auto items = readMenu(built.menu.get());
    const Item* languages = findText(items, L"Language");
    const Item* monitors = findText(items, L"Show the widget on");
    ASSERT_TRUE(languages && monitors);
    // Each pair is an entry's stored text and what the menu must draw for it.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {items[1].text, in.devices[0].label},
        {readMenu(monitors->sub)[2].text, L"R&D wall only"},
        {readMenu(languages->sub)[2].text, L"Fran\u00E7ais & Co&"},
    };
    for (const auto& [text, expected] : cases) {
        bool hasShortcut = false;
        EXPECT_EQ(shownText(text, hasShortcut), expected);
        EXPECT_FALSE(hasShortcut) << text;
    }
}

TEST_F(TrayMenuBuild, TailItems) {
    MenuInputs in = desk(true);
    in.autostart = true;
    BuiltMenu plain = buildTrayMenu(in);
    auto items = readMenu(plain.menu.get());
    EXPECT_TRUE(findId(items, IDM_START_WITH_WINDOWS)->checked());
    EXPECT_EQ(findId(items, IDM_AUTO_UPDATE), nullptr) << "only an installed copy updates itself";
    // Exit stays the last entry whatever else is present.
    EXPECT_EQ(items.back().id, static_cast<UINT>(IDM_EXIT));

    in.installedCopy = true;
    // The auto-update entry appears only with an installed copy, checked from the inputs.
    in.autoUpdate = true;
    BuiltMenu installed = buildTrayMenu(in);
    items = readMenu(installed.menu.get());
    ASSERT_NE(findId(items, IDM_AUTO_UPDATE), nullptr);
    EXPECT_EQ(findId(items, IDM_AUTO_UPDATE)->text, L"Update automatically");
    EXPECT_TRUE(findId(items, IDM_AUTO_UPDATE)->checked());
}

TEST(TrayMenuTrack, FlagsFollowTheReadingDirection) {
    // The right-to-left flags are the left-to-right ones with the 0x8000 bit added; the real
    // openings below expect these same two values.
    EXPECT_EQ(trayMenuTrackFlags(false), 0x182u);
    EXPECT_EQ(trayMenuTrackFlags(true), 0x8182u);
}

// Records what the menu asks of the shell and answers the popup with a
// chosen command.
class MenuRecorder {
public:
    // Static so that the captureless lambdas, installed as plain function pointers, can reach
    // them.
    static inline std::vector<std::wstring> opened;
    static inline std::vector<UINT> trackFlags;
    static inline UINT answer = 0;
    // Clicks that arrive while the popup is tracked, each asking for the menu.
    static inline int clicksWhileOpen = 0;

    // Copies the API table now installed, replaces three entries in the copy and installs it. The
    // destructor puts the earlier table back, so a recorder layered over another restores it on
    // the way out.
    MenuRecorder() : previous_(&win32()), api_(*previous_) {
        opened.clear();
        trackFlags.clear();
        answer = 0;
        clicksWhileOpen = 0;
        api_.ShellExecuteW = [](HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT) -> HINSTANCE {
            opened.push_back(file ? file : L"");
            // ShellExecuteW reports success with any value above 32.
            return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
        };
        api_.TrackPopupMenu = [](HMENU, UINT flags, int, int, int, HWND, const RECT*) -> BOOL {
            trackFlags.push_back(flags);
            // Each pending click reenters openTrayMenu while the popup is still being tracked, as
            // a tray click arriving during the menu loop would; the answer is returned only after
            // those nested calls.
            while (clicksWhileOpen > 0) {
                --clicksWhileOpen;
                openTrayMenu();
            }
            // Handed back as the command openTrayMenu carries out.
            return static_cast<BOOL>(answer);
        };
        // The request window's scans are not what these tests look at.
        api_.CreateThread = [](LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                               LPDWORD) -> HANDLE {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        };
        installWin32Api(&api_);
    }
    ~MenuRecorder() { installWin32Api(previous_); }
    // Not copyable: the installed pointer is this object's api_, and a copy would restore
    // previous_ a second time from its own destructor.
    MenuRecorder(const MenuRecorder&) = delete;
    MenuRecorder& operator=(const MenuRecorder&) = delete;

private:
    const Win32Api* previous_;
    Win32Api api_;
};

// Asks once for the size and type, then reads into a buffer of that size and trims it to what the
// second call wrote. RRF_NOEXPAND keeps expandable strings as stored. A missing value gives an
// empty vector and REG_NONE.
std::vector<BYTE> storedBytes(HKEY root, const wchar_t* key, const wchar_t* name, DWORD& type) {
    DWORD size = 0;
    type = REG_NONE;
    if (RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<BYTE> bytes(size);
    RegGetValueW(root, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(), &size);
    bytes.resize(size);
    return bytes;
}

std::vector<BYTE> wideBytes(const std::wstring& text) {
    const auto* p = reinterpret_cast<const BYTE*>(text.data());
    // The string's UTF-16 code units as bytes, embedded nulls included, two bytes each: L"ab"
    // gives four bytes.
    return std::vector<BYTE>(p, p + text.size() * sizeof(wchar_t));
}

class TrayMenuCommand : public ::testing::Test {
protected:
    SimBus bus;
    SimShell shell;
    ScratchRegistry registry;
    ScratchFolder folder;
    AppStateScope state;
    MenuRecorder recorder;
    MessageWindow window;

    // Points the program's globals at this fixture's window and module, and starts with the
    // placeholder marked neither shown nor sent.
    TrayMenuCommand() {
        mainWindow = window.get();
        appInstance = GetModuleHandleW(nullptr);
        placeholderShown = false;
        placeholderSent = false;
    }
    // Undoes what the commands may have created or changed beyond the scopes above: an open
    // request window, the taskbar widget, queued messages, the placeholder state and icon, and the
    // chosen language.
    ~TrayMenuCommand() override {
        if (requestWindow) DestroyWindow(requestWindow);
        destroyTaskbarWidget();
        drainQueue();
        placeholderShown = false;
        placeholderSent = false;
        placeholderIcon.reset();
        setLanguage(L"");
    }

    // Creates or overwrites a map entry, with an icon id derived from its key and the same percent
    // as both current and last known.
    DeviceEntry& device(const std::wstring& key, int percent) {
        DeviceEntry& e = deviceMap[key];
        e.iconId = trayIconIdForKey(key);
        e.reading.key = key;
        e.reading.name = L"Device " + key;
        e.reading.kind = DeviceKind::Mouse;
        e.reading.percent = percent;
        e.lastKnownPercent = percent;
        return e;
    }
};

TEST_F(TrayMenuCommand, AutostartWritesTheQuotedPathAndRemovesIt) {
    const std::wstring path = programFilePath();
    ASSERT_FALSE(path.empty());
    // A scratch registry starts without the Run key; without it the command does nothing.
    MenuSnapshot none;
    executeMenuCommand(IDM_START_WITH_WINDOWS, none);
    EXPECT_FALSE(isAutostartEnabled());
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(run);
    MenuSnapshot snapshot;
    snapshot.autostart = isAutostartEnabled();
    ASSERT_FALSE(snapshot.autostart);
    executeMenuCommand(IDM_START_WITH_WINDOWS, snapshot);
    DWORD type = 0;
    const auto bytes = storedBytes(HKEY_CURRENT_USER, kRunKey, kRunValue, type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Two quotes and a terminating null are added to the path: a 40-character path stores 43 wide
    // characters, or 86 bytes.
    EXPECT_EQ(bytes.size(), (path.size() + 3) * sizeof(wchar_t));
    EXPECT_EQ(bytes, wideBytes(L"\"" + path + L"\"" + std::wstring(1, L'\0')));
    EXPECT_TRUE(isAutostartEnabled());

    // The snapshot carries the state seen at opening, and the command turns it the other way, here
    // removing the value.
    snapshot.autostart = isAutostartEnabled();
    executeMenuCommand(IDM_START_WITH_WINDOWS, snapshot);
    EXPECT_TRUE(storedBytes(HKEY_CURRENT_USER, kRunKey, kRunValue, type).empty());
    EXPECT_FALSE(isAutostartEnabled());
}

TEST_F(TrayMenuCommand, ShowHideStoresTheSetEvenForAVanishedDevice) {
    hiddenDevices = {L"logi:1234ABCD"};
    MenuSnapshot snapshot;
    snapshot.deviceKeys = {L"logi:1234ABCD", L"razer:0099"};
    // Neither key is in the device map any more: a merge ran while the menu was open.
    executeMenuCommand(IDM_DEVICE_BASE + 4, snapshot);
    DWORD type = 0;
    auto bytes = storedBytes(HKEY_CURRENT_USER, kSettingsKey, kHiddenDevices, type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // IDM_DEVICE_BASE + 4 is slot 0 of the second block, the second key, so both keys are now
    // hidden: 13 + 1 + 10 + 1 characters plus the list's final null make 26, or 52 bytes.
    EXPECT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes, wideBytes(std::wstring(L"logi:1234ABCD\0razer:0099\0\0", 26)));

    // Toggling the second key and then the first empties the set, which is then stored as a single
    // null.
    executeMenuCommand(IDM_DEVICE_BASE + 4, snapshot);
    executeMenuCommand(IDM_DEVICE_BASE, snapshot);
    EXPECT_TRUE(hiddenDevices.empty());
    bytes = storedBytes(HKEY_CURRENT_USER, kSettingsKey, kHiddenDevices, type);
    EXPECT_EQ(bytes, wideBytes(std::wstring(1, L'\0')));

    // An id past the list, or the unused fourth slot, does nothing.
    executeMenuCommand(IDM_DEVICE_BASE + 8, snapshot);
    executeMenuCommand(IDM_DEVICE_BASE + 3, snapshot);
    EXPECT_TRUE(hiddenDevices.empty());
}

TEST_F(TrayMenuCommand, HidingAKnownDeviceRemovesItsIcon) {
    appSettings.taskbarWidget = false;
    DeviceEntry& e = device(L"a:1", 50);
    updateTrayIcon(e);
    ASSERT_TRUE(shell.shows(e.iconId));
    MenuSnapshot snapshot;
    snapshot.deviceKeys = {L"a:1"};
    executeMenuCommand(IDM_DEVICE_BASE, snapshot);
    EXPECT_FALSE(shell.shows(e.iconId));
    // With its only device hidden, the tray falls back to the placeholder icon.
    EXPECT_TRUE(shell.shows(TRAY_ID_PLACEHOLDER));
    executeMenuCommand(IDM_DEVICE_BASE, snapshot);
    EXPECT_TRUE(shell.shows(e.iconId));
}

TEST_F(TrayMenuCommand, MovesActOnTheCapturedKey) {
    device(L"a:1", 50);
    device(L"b:2", 60);
    device(L"c:3", 70);
    MenuSnapshot snapshot;
    // The keys in the order the menu would list them, captured before the map changes.
    for (DeviceEntry* e : listDeviceEntries(false)) snapshot.deviceKeys.push_back(e->reading.key);
    // A merge inside the menu loop dropped "a:1"; the command still means "c:3".
    deviceMap.erase(L"a:1");
    // Block 2, slot 1: move c:3 earlier. The stored order holds just the two keys still present,
    // with c:3 now ahead of b:2.
    executeMenuCommand(IDM_DEVICE_BASE + 4 * 2 + 1, snapshot);
    EXPECT_EQ(readMultiStringSetting(kDeviceOrder), (std::vector<std::wstring>{L"c:3", L"b:2"}));
}

TEST_F(TrayMenuCommand, FlagsFlipAndAreStored) {
    struct Case {
        UINT id;
        const SettingFlag& flag;
        // A pointer to the AppSettings member the command flips, so one loop checks all four
        // flags.
        bool AppSettings::* field;
    };
    const Case cases[] = {{IDM_HIDE_LAST_KNOWN, kHideLastKnownDevices, &AppSettings::hideLastKnownDevices},
                          {IDM_WIDGET_BACKGROUND, kWidgetBackground, &AppSettings::widgetBackground},
                          {IDM_BRAND_COLORS, kBrandColors, &AppSettings::brandColors},
                          {IDM_STACKED_LAYOUT, kStackedLayout, &AppSettings::stackedLayout}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag.name);
        const bool before = appSettings.*c.field;
        executeMenuCommand(c.id, {});
        EXPECT_EQ(appSettings.*c.field, !before);
        // Seeded with 7 so that a read which writes nothing cannot pass as 0 or 1.
        DWORD stored = 7;
        ASSERT_TRUE(readSettingDword(c.flag.name, stored));
        EXPECT_EQ(stored, before ? 0u : 1u);
        // Flipped back, so each flag ends as it began.
        executeMenuCommand(c.id, {});
        EXPECT_EQ(appSettings.*c.field, before);
        ASSERT_TRUE(readSettingDword(c.flag.name, stored));
        EXPECT_EQ(stored, before ? 1u : 0u);
    }
}

TEST_F(TrayMenuCommand, DisplayModeSwitchesTheDisplay) {
    SimTaskbar taskbar;
    DeviceEntry& e = device(L"a:1", 50);
    appSettings.taskbarWidget = false;
    updateTrayIcon(e);
    executeMenuCommand(IDM_SHOW_ON_TASKBAR, {});
    EXPECT_TRUE(appSettings.taskbarWidget);
    EXPECT_TRUE(readSettingFlag(kTaskbarWidget));
    // Switching to the taskbar starts the widget and takes the device's tray icon away; switching
    // back reverses both.
    EXPECT_TRUE(widgetActive);
    EXPECT_FALSE(shell.shows(e.iconId));

    executeMenuCommand(IDM_SHOW_AS_TRAY_ICONS, {});
    EXPECT_FALSE(appSettings.taskbarWidget);
    EXPECT_FALSE(readSettingFlag(kTaskbarWidget));
    EXPECT_FALSE(widgetActive);
    EXPECT_TRUE(shell.shows(e.iconId));
}

TEST_F(TrayMenuCommand, MonitorLanguageAndUpdateChoicesAreStored) {
    MenuSnapshot snapshot;
    snapshot.monitorIds = {L"\\\\?\\DISPLAY#A"};
    snapshot.languageCodes = {L"en", L"de"};
    std::wstring text;

    // The monitor chosen is the one the menu offered, by its id, never by position
    // in a list that may have changed while the menu was open.
    const std::pair<UINT, std::wstring> monitorChoices[] = {
        {IDM_MONITOR_FIRST, L"\\\\?\\DISPLAY#A"},
        {IDM_MONITOR_FIRST + 1, L"\\\\?\\DISPLAY#A"},  // not offered: nothing changes
        {IDM_MONITOR_MAIN, kWidgetMonitorMain},
        {IDM_MONITOR_ALL, kWidgetMonitorAll},
    };
    // MAIN and ALL store their own fixed values in place of an id, in the setting and in
    // widgetMonitor alike.
    for (const auto& [id, expected] : monitorChoices) {
        executeMenuCommand(id, snapshot);
        ASSERT_TRUE(readSettingString(kWidgetMonitor, kWidgetMonitorBytes, text)) << id;
        EXPECT_EQ(text, expected) << id;
        EXPECT_EQ(widgetMonitor, expected) << id;
    }

    executeMenuCommand(IDM_LANGUAGE_FIRST + 1, snapshot);
    ASSERT_TRUE(readSettingString(kLanguage, kLanguageBytes, text));
    EXPECT_EQ(text, L"de");
    EXPECT_EQ(currentLanguage(), L"de");
    executeMenuCommand(IDM_LANGUAGE_FIRST + 2, snapshot);  // not offered
    EXPECT_EQ(currentLanguage(), L"de");
    // Automatic stores the empty code.
    executeMenuCommand(IDM_LANGUAGE_AUTO, snapshot);
    EXPECT_EQ(currentLanguage(), L"");

    const bool update = isAutoUpdateEnabled();
    executeMenuCommand(IDM_AUTO_UPDATE, snapshot);
    EXPECT_EQ(isAutoUpdateEnabled(), !update);
    DWORD stored = 7;
    ASSERT_TRUE(readSettingDword(kAutoUpdate.name, stored));
    EXPECT_EQ(stored, update ? 0u : 1u);
}

TEST_F(TrayMenuCommand, PagesFoldersWindowsAndEvents) {
    executeMenuCommand(IDM_SUPPORT_PROJECT, {});
    ASSERT_EQ(MenuRecorder::opened.size(), 1u);
    EXPECT_EQ(MenuRecorder::opened[0], kSponsorUrl);
    // The recorded page is an https address, checked by its prefix.
    EXPECT_EQ(MenuRecorder::opened[0].rfind(L"https://", 0), 0u);

    executeMenuCommand(IDM_LANGUAGE_ADD, {});
    ASSERT_EQ(MenuRecorder::opened.size(), 2u);
    EXPECT_EQ(MenuRecorder::opened[1], userLanguageFolder());
    // Adding a language opens the user's language folder and leaves the translation template in it
    // as _template.txt.
    EXPECT_EQ(readFileBytes(userLanguageFolder() + L"\\_template.txt"), translationTemplate);

    executeMenuCommand(IDM_REQUEST_SUPPORT, {});
    // The request window opens even though its scan thread cannot start under the recorder.
    EXPECT_NE(requestWindow, nullptr);

    // Auto-reset, so the zero-time wait both sees that the command signalled it and resets it
    // again.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    refreshEvent = event;
    executeMenuCommand(IDM_REFRESH_NOW, {});
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    refreshEvent = nullptr;
    CloseHandle(event);

    // Ids 0 and 999 match no command and must leave the main window alive.
    executeMenuCommand(0, {});
    executeMenuCommand(999, {});
    EXPECT_TRUE(IsWindow(mainWindow));
    executeMenuCommand(IDM_EXIT, {});
    // Exit destroys the main window.
    EXPECT_FALSE(IsWindow(mainWindow));
}

TEST_F(TrayMenuCommand, OpeningTracksWithTheFlagsAndCarriesOutTheChoice) {
    appSettings.hideLastKnownDevices = false;
    MenuRecorder::answer = IDM_HIDE_LAST_KNOWN;
    openTrayMenu();
    // One tracking with the left-to-right flags; the recorder's answer is then carried out as the
    // choice.
    EXPECT_EQ(MenuRecorder::trackFlags, (std::vector<UINT>{0x182}));
    EXPECT_TRUE(appSettings.hideLastKnownDevices);
    EXPECT_TRUE(readSettingFlag(kHideLastKnownDevices));
}

TEST_F(TrayMenuCommand, ClicksWhileTheMenuIsOpenOpenNoSecondOne) {
    appSettings.hideLastKnownDevices = false;
    MenuRecorder::answer = IDM_HIDE_LAST_KNOWN;
    MenuRecorder::clicksWhileOpen = 2;
    openTrayMenu();
    // The two reentrant clicks open no second tracking, and the one choice turns the flag on.
    EXPECT_EQ(MenuRecorder::trackFlags.size(), 1u);
    EXPECT_TRUE(appSettings.hideLastKnownDevices) << "the one choice is carried out once";
    // Closed again, the next click opens it.
    openTrayMenu();
    // Once the first opening has returned, a new click tracks again and flips the flag back.
    EXPECT_EQ(MenuRecorder::trackFlags.size(), 2u);
    EXPECT_FALSE(appSettings.hideLastKnownDevices);
}

TEST_F(TrayMenuCommand, ARightToLeftLanguageOpensTheMenuRightToLeft) {
    const std::wstring langFolder = userLanguageFolder();
    ASSERT_FALSE(langFolder.empty());
    SHCreateDirectoryExW(nullptr, langFolder.c_str(), nullptr);
    const std::wstring file = langFolder + L"\\zz-menu-test.txt";
    {
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // A language file that marks itself right-to-left, written to the user language folder the
        // program reads phrase files from.
        const char text[] = "@code = zz\n@name = Mirror\n@rtl = 1\nExit = Tixe\n";
        DWORD written = 0;
        WriteFile(h, text, sizeof(text) - 1, &written, nullptr);
        CloseHandle(h);
    }
    writeSettingString(kLanguage, L"zz");
    openTrayMenu();
    // Removed before the checks, so a failing expectation does not leave the file behind for later
    // tests.
    DeleteFileW(file.c_str());
    // The right-to-left flags reach the popup.
    EXPECT_EQ(MenuRecorder::trackFlags, (std::vector<UINT>{0x8182}));
}

// Closes the open popup from inside the menu loop, noting that it was open.
bool popupSeen = false;
// A thread timer that fires inside the menu's modal loop. It kills itself first so it runs once,
// records whether a popup-menu window exists, then ends the menu with nothing chosen.
void CALLBACK endMenuTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    popupSeen = FindWindowW(L"#32768", nullptr) != nullptr;
    EndMenu();
}

// No recorder here, so the real TrackPopupMenu runs and blocks until the timer closes the popup;
// the owner is a bare 1-by-1 popup window in place of the program's.
TEST(TrayMenuReal, OpensAndIsDismissed) {
    SimBus bus;
    SimShell shell;
    ScratchRegistry registry;
    AppStateScope state;
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    mainWindow = owner;
    appSettings.hideLastKnownDevices = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, endMenuTimer);
    ASSERT_NE(timer, 0u);
    popupSeen = false;
    openTrayMenu();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(popupSeen);
    EXPECT_FALSE(appSettings.hideLastKnownDevices) << "a dismissed menu changes nothing";
    DestroyWindow(owner);
    // Empties the thread's queue after the real opening.
    drainQueue();
}

}  // namespace
