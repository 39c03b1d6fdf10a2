/*
 * Builds and runs the tray menu in three steps. gatherMenuInputs copies what the menu shows into a
 * MenuInputs. buildTrayMenu draws it and fills a MenuSnapshot that maps the numbered ids back to
 * device keys, monitor ids and language codes. executeMenuCommand then acts on the chosen id
 * through that snapshot alone, and showTrayMenu runs all three around one modal TrackPopupMenu
 * call, refusing to reopen while a menu is up.
 */
#include "app/tray_menu.h"

#include "app/device_map.h"
#include "app/widget_display.h"
#include "devices/win32_api.h"
#include "i18n/translate.h"
#include "support/request_window.h"
#include "support/updater.h"
#include "ui/taskbar_widget.h"
#include "ui/theme.h"
#include "ui/tray_icons.h"

#include <algorithm>
#include <cwchar>

namespace {

// True from before the menu is built until its command has run, so clicks arriving in between are
// ignored.
bool menuOpen = false;

UINT flagsFor(bool greyed, bool checked) {
    return MF_STRING | (greyed ? MF_GRAYED : 0u) | (checked ? MF_CHECKED : 0u);
}

// Menu texts come from devices, monitors and phrase files, and none carries a
// shortcut; a menu takes each "&" for one, so it is doubled to show as itself.
std::wstring menuText(const std::wstring& text) {
    // Example: "R&D Mouse" becomes "R&&D Mouse", which the menu draws as "R&D Mouse"; reserving
    // the input length covers the usual case of no ampersand.
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'&') out += L'&';
        out += c;
    }
    return out;
}

void append(HMENU menu, UINT id, const std::wstring& text, bool greyed = false, bool checked = false) {
    AppendMenuW(menu, flagsFor(greyed, checked), id, menuText(text).c_str());
}

void appendSubmenu(HMENU menu, HMENU sub, const std::wstring& text, bool greyed = false, bool checked = false) {
    AppendMenuW(menu, flagsFor(greyed, checked) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), menuText(text).c_str());
}

void appendSeparator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

// Each device gets four ids starting at IDM_DEVICE_BASE + 4 * i: base toggles its visibility, base
// + 1 and base + 2 move it, and the fourth is unused. For i = 2 the ids used run from
// IDM_DEVICE_BASE + 8 to IDM_DEVICE_BASE + 10.
void appendDeviceSubmenu(HMENU menu, const MenuInputs& in, size_t i) {
    const MenuDevice& device = in.devices[i];
    const bool widgetMode = in.settings.taskbarWidget;
    const UINT base = IDM_DEVICE_BASE + 4 * static_cast<UINT>(i);
    // Moves are judged within visibleKeys, the listDeviceEntries(true) order; a device absent from
    // it gets both moves greyed.
    const auto at = std::find(in.visibleKeys.begin(), in.visibleKeys.end(), device.key);
    const bool found = at != in.visibleKeys.end();
    const bool canEarlier = found && at != in.visibleKeys.begin();
    const bool canLater = found && at + 1 != in.visibleKeys.end();
    const bool shown = in.hidden.count(device.key) == 0;

    HMENU sub = CreatePopupMenu();
    append(sub, base, translate(widgetMode ? L"Show on the taskbar" : L"Show in the tray"), false, shown);
    appendSeparator(sub);
    append(sub, base + 1, translate(widgetMode ? L"Move left" : L"Move up"), !canEarlier);
    append(sub, base + 2, translate(widgetMode ? L"Move right" : L"Move down"), !canLater);
    appendSubmenu(menu, sub, device.label, false, shown);
}

// Adds nothing when no monitor is listed; outside widget mode every choice is greyed but still
// shows the saved one.
void appendMonitorSubmenu(HMENU menu, const MenuInputs& in, MenuSnapshot& snapshot) {
    const size_t count = std::min(in.monitors.size(), kMenuMaxMonitors);
    if (count == 0) return;  // no secondary taskbar: nothing to choose
    const bool greyed = !in.settings.taskbarWidget;
    HMENU sub = CreatePopupMenu();
    append(sub, IDM_MONITOR_ALL, translate(L"All monitors"), greyed);
    append(sub, IDM_MONITOR_MAIN, translate(L"Main monitor only"), greyed);
    // The radio mark starts on All or Main from the saved value and moves to a listed monitor
    // whose id matches. monitorIds is filled in menu order, so id IDM_MONITOR_FIRST + i maps back
    // to entry i.
    UINT choice = in.widgetMonitor == kWidgetMonitorMain ? IDM_MONITOR_MAIN : IDM_MONITOR_ALL;
    bool listed = false;
    for (size_t i = 0; i < count; ++i) {
        const MonitorMenuEntry& monitor = in.monitors[i];
        const UINT id = IDM_MONITOR_FIRST + static_cast<UINT>(i);
        append(sub, id, translateFormat(L"{monitor} only", {{L"monitor", monitor.label}}), greyed);
        snapshot.monitorIds.push_back(monitor.id);
        if (monitor.id == in.widgetMonitor) {
            choice = id;
            listed = true;
        }
    }
    // A saved monitor that is neither All, Main nor currently listed gets a greyed placeholder
    // item, which carries the mark.
    if (!listed && in.widgetMonitor != kWidgetMonitorAll && in.widgetMonitor != kWidgetMonitorMain) {
        append(sub, IDM_MONITOR_MISSING, translate(L"Chosen monitor (not connected, shown on main)"), true);
        choice = IDM_MONITOR_MISSING;
    }
    CheckMenuRadioItem(sub, IDM_MONITOR_ALL, IDM_MONITOR_MISSING, choice, MF_BYCOMMAND);
    appendSubmenu(menu, sub, translate(L"Show the widget on"), greyed);
}

void appendLanguageSubmenu(HMENU menu, const MenuInputs& in, MenuSnapshot& snapshot) {
    const size_t count = std::min(in.languages.size(), kMenuMaxLanguages);
    HMENU sub = CreatePopupMenu();
    append(sub, IDM_LANGUAGE_AUTO, translate(L"Automatic (Windows language)"));
    appendSeparator(sub);
    UINT choice = IDM_LANGUAGE_AUTO;
    for (size_t i = 0; i < count; ++i) {
        const LanguageMenuEntry& language = in.languages[i];
        const UINT id = IDM_LANGUAGE_FIRST + static_cast<UINT>(i);
        append(sub, id, language.name);  // each language in its own words
        snapshot.languageCodes.push_back(language.code);
        // An empty current language leaves the mark on Automatic; codes compare without regard to
        // case, so a matching code in any casing selects its row.
        if (!in.currentLanguage.empty() && _wcsicmp(language.code.c_str(), in.currentLanguage.c_str()) == 0)
            choice = id;
    }
    CheckMenuRadioItem(sub, IDM_LANGUAGE_AUTO, IDM_LANGUAGE_FIRST + kMenuMaxLanguages - 1, choice, MF_BYCOMMAND);
    appendSeparator(sub);
    append(sub, IDM_LANGUAGE_ADD, translate(L"Add your own language..."));
    appendSubmenu(menu, sub, translate(L"Language"));
}

void flipFlag(bool& flag, const SettingFlag& setting) {
    flag = !flag;
    writeSettingFlag(setting.name, flag);
}

void redrawAfterLanguage() {
    rebuildTrayIcons();
    rebuildWidgetItems();
}

// Toggles by erasure: erase returns 0 when the key was not hidden, and only then is it inserted.
// The whole set is then stored as one list, in the set's sorted order.
void toggleHidden(const std::wstring& key) {
    if (hiddenDevices.erase(key) == 0) hiddenDevices.insert(key);
    writeMultiStringSetting(kHiddenDevices, std::vector<std::wstring>(hiddenDevices.begin(), hiddenDevices.end()));
    // The device may have gone while the menu was open: the choice still
    // stands, only its icon is gone with it.
    auto it = deviceMap.find(key);
    if (it != deviceMap.end()) updateTrayIcon(it->second);
    updatePlaceholderIcon();
    rebuildWidgetItems();
}

// wasEnabled is the state the menu showed, not reread: a checked item deletes the Run value, and
// an unchecked one writes the program's quoted path. If the Run key cannot be opened for writing,
// nothing changes.
void toggleAutostart(bool wasEnabled) {
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run) != ERROR_SUCCESS) return;
    if (wasEnabled) {
        RegDeleteValueW(run, kRunValue);
    } else {
        // A cut path would start nothing at log-on while the menu showed it on.
        const std::wstring path = programFilePath();
        if (!path.empty()) {
            // Quotes keep a path with spaces as one command; the size counts the terminating null.
            const std::wstring quoted = L"\"" + path + L"\"";
            RegSetValueExW(run, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(quoted.c_str()),
                           static_cast<DWORD>((quoted.size() + 1) * sizeof(wchar_t)));
        }
    }
    RegCloseKey(run);
}

}  // namespace

// The label is the name, a colon and two spaces, the status, three spaces, and then the translated
// connection in brackets.
std::wstring formatMenuLabel(const std::wstring& name, const std::wstring& status, const std::wstring& connection) {
    return name + L":  " + status + L"   [" + translateString(connection) + L"]";
}

MenuInputs gatherMenuInputs() {
    // Reloaded before any text is looked up, so no text of this opening
    // comes from the phrases it replaces.
    loadLanguages();
    MenuInputs in;
    // devices comes from listDeviceEntries(false) and visibleKeys from listDeviceEntries(true);
    // the menu lists the first and judges moves by the second.
    for (DeviceEntry* entry : listDeviceEntries(false)) {
        MenuDevice device;
        device.key = entry->reading.key;
        device.label = formatMenuLabel(entry->reading.name, formatStatusText(*entry), entry->reading.connection);
        in.devices.push_back(std::move(device));
    }
    for (DeviceEntry* entry : listDeviceEntries(true)) in.visibleKeys.push_back(entry->reading.key);
    in.hidden = hiddenDevices;
    in.settings = appSettings;
    in.widgetMonitor = widgetMonitor;
    in.monitors = listWidgetMonitors();
    in.languages = listLanguages();
    in.currentLanguage = currentLanguage();
    in.autostart = isAutostartEnabled();
    in.installedCopy = isInstalledCopy();
    in.autoUpdate = in.installedCopy && isAutoUpdateEnabled();
    return in;
}

BuiltMenu buildTrayMenu(const MenuInputs& in) {
    BuiltMenu built;
    built.menu = UniqueMenu(CreatePopupMenu());
    HMENU menu = built.menu.get();
    MenuSnapshot& snapshot = built.snapshot;
    const bool widgetMode = in.settings.taskbarWidget;

    // Greyed, this caption with id 0 cannot be chosen, so a returned 0 still means that nothing
    // was chosen.
    append(menu, 0,
           translate(in.devices.empty() ? L"No devices with battery info found"
                                        : L"Point at a device to show, hide or move it"),
           true);
    for (size_t i = 0; i < in.devices.size(); ++i) {
        appendDeviceSubmenu(menu, in, i);
        snapshot.deviceKeys.push_back(in.devices[i].key);
    }

    append(menu, IDM_HIDE_LAST_KNOWN, translate(L"Hide last known / asleep devices"), false,
           in.settings.hideLastKnownDevices);
    appendSeparator(menu);
    append(menu, IDM_SHOW_ON_TASKBAR, translate(L"Show on the taskbar (icon + percentage)"), false, widgetMode);
    append(menu, IDM_SHOW_AS_TRAY_ICONS, translate(L"Show as tray icons"), false, !widgetMode);
    CheckMenuRadioItem(menu, IDM_SHOW_ON_TASKBAR, IDM_SHOW_AS_TRAY_ICONS,
                       widgetMode ? IDM_SHOW_ON_TASKBAR : IDM_SHOW_AS_TRAY_ICONS, MF_BYCOMMAND);
    append(menu, IDM_WIDGET_BACKGROUND, translate(L"Background behind taskbar text (for transparent taskbars)"),
           !widgetMode, in.settings.widgetBackground);
    append(menu, IDM_STACKED_LAYOUT, translate(L"Icons above percentages (narrower)"), !widgetMode,
           in.settings.stackedLayout);
    appendMonitorSubmenu(menu, in, snapshot);
    append(menu, IDM_BRAND_COLORS, translate(L"Brand colors (Razer green, Logitech blue, ...)"), false,
           in.settings.brandColors);
    appendSeparator(menu);
    appendLanguageSubmenu(menu, in, snapshot);

    append(menu, IDM_REFRESH_NOW, translate(L"Refresh now"));
    append(menu, IDM_START_WITH_WINDOWS, translate(L"Start with Windows"), false, in.autostart);
    if (in.installedCopy)
        append(menu, IDM_AUTO_UPDATE, translate(L"Update automatically"), false, in.autoUpdate);
    append(menu, IDM_REQUEST_SUPPORT, translate(L"Request support for a device..."));
    append(menu, IDM_SUPPORT_PROJECT, translate(L"Support the project..."));
    appendSeparator(menu);
    append(menu, IDM_EXIT, translate(L"Exit"));

    snapshot.autostart = in.autostart;
    snapshot.autoUpdate = in.autoUpdate;
    return built;
}

// TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND, and
// TPM_NONOTIFY stops the menu's own notification messages; a right-to-left language mirrors the
// layout.
UINT trayMenuTrackFlags(bool rightToLeft) {
    const UINT flags = TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD;
    return rightToLeft ? flags | TPM_LAYOUTRTL : flags;
}

// Named commands are handled first. Any other id is decoded by range against the snapshot, and one
// outside its range or past the snapshot's lists does nothing.
void executeMenuCommand(UINT id, const MenuSnapshot& snapshot) {
    switch (id) {
        case IDM_REFRESH_NOW:
            if (refreshEvent) SetEvent(refreshEvent);
            return;
        case IDM_START_WITH_WINDOWS:
            toggleAutostart(snapshot.autostart);
            return;
        case IDM_HIDE_LAST_KNOWN:
            flipFlag(appSettings.hideLastKnownDevices, kHideLastKnownDevices);
            // Every device icon is recomputed, because the flag can hide or show any asleep or
            // last-known device.
            for (auto& [key, entry] : deviceMap) updateTrayIcon(entry);
            updatePlaceholderIcon();
            rebuildWidgetItems();
            return;
        case IDM_WIDGET_BACKGROUND:
            flipFlag(appSettings.widgetBackground, kWidgetBackground);
            setWidgetBackground(appSettings.widgetBackground);
            return;
        case IDM_EXIT:
            // Exit goes through DestroyWindow, so it takes the same WM_DESTROY path as the end of
            // a session.
            if (mainWindow) DestroyWindow(mainWindow);
            return;
        case IDM_SHOW_ON_TASKBAR:
        case IDM_SHOW_AS_TRAY_ICONS:
            appSettings.taskbarWidget = id == IDM_SHOW_ON_TASKBAR;
            writeSettingFlag(kTaskbarWidget.name, appSettings.taskbarWidget);
            applyDisplayMode();
            return;
        case IDM_SUPPORT_PROJECT:
            win32().ShellExecuteW(nullptr, L"open", kSponsorUrl, nullptr, nullptr, SW_SHOWNORMAL);
            return;
        case IDM_REQUEST_SUPPORT:
            openRequestWindow(appInstance, mainWindow);
            return;
        case IDM_BRAND_COLORS:
            flipFlag(appSettings.brandColors, kBrandColors);
            rebuildTrayIcons();
            rebuildWidgetItems();
            return;
        case IDM_STACKED_LAYOUT:
            flipFlag(appSettings.stackedLayout, kStackedLayout);
            setStackedLayout(appSettings.stackedLayout);
            return;
        case IDM_MONITOR_ALL:
            saveWidgetMonitor(kWidgetMonitorAll);
            return;
        case IDM_MONITOR_MAIN:
            saveWidgetMonitor(kWidgetMonitorMain);
            return;
        case IDM_LANGUAGE_AUTO:
            setLanguage(L"");
            redrawAfterLanguage();
            return;
        case IDM_LANGUAGE_ADD:
            writeTranslationTemplate();
            return;
        case IDM_AUTO_UPDATE:
            saveAutoUpdate(!isAutoUpdateEnabled());
            return;
        default:
            break;
    }
    // Example: with three monitors listed, IDM_MONITOR_FIRST + 1 maps to monitorIds[1]. The
    // missing-monitor item is excluded by the upper bound, and ids past the listed count are
    // dropped by the size test.
    if (id >= IDM_MONITOR_FIRST && id < IDM_MONITOR_MISSING) {
        const size_t i = id - IDM_MONITOR_FIRST;
        if (i < snapshot.monitorIds.size()) saveWidgetMonitor(snapshot.monitorIds[i]);
        return;
    }
    if (id >= IDM_LANGUAGE_FIRST && id < IDM_LANGUAGE_FIRST + kMenuMaxLanguages) {
        const size_t i = id - IDM_LANGUAGE_FIRST;
        if (i < snapshot.languageCodes.size()) {
            setLanguage(snapshot.languageCodes[i]);
            redrawAfterLanguage();
        }
        return;
    }
    // Example: id IDM_DEVICE_BASE + 9 gives row 9 / 4 = 2 and slot 9 % 4 = 1, which moves device 2
    // one place earlier; slot 3 and rows past deviceKeys do nothing.
    if (id >= IDM_DEVICE_BASE) {
        const size_t i = (id - IDM_DEVICE_BASE) / 4;
        if (i >= snapshot.deviceKeys.size()) return;
        const std::wstring& key = snapshot.deviceKeys[i];
        switch ((id - IDM_DEVICE_BASE) % 4) {
            case 0: toggleHidden(key); break;
            case 1: moveDeviceInOrder(key, -1); break;
            case 2: moveDeviceInOrder(key, +1); break;
            default: break;
        }
    }
}

void showTrayMenu() {
    // The widget and the tray icons keep reporting clicks while the menu loop
    // runs; a second popup cannot open then anyway.
    if (menuOpen) return;
    menuOpen = true;
    applyMenuTheme(lightTheme);
    BuiltMenu built = buildTrayMenu(gatherMenuInputs());
    POINT at{};
    GetCursorPos(&at);
    // The window is brought to the foreground before tracking, and WM_NULL is posted after it.
    // This is the known requirement for a tray popup to close when the user clicks elsewhere.
    SetForegroundWindow(mainWindow);
    const UINT id = static_cast<UINT>(
        win32().TrackPopupMenu(built.menu.get(), trayMenuTrackFlags(isRightToLeft()), at.x, at.y, 0, mainWindow,
                               nullptr));
    PostMessageW(mainWindow, WM_NULL, 0, 0);
    // The menu handle is released before the command runs; only the id and the snapshot remain in
    // use.
    built.menu = UniqueMenu();
    // A merge may have run inside the menu loop: from here on only the
    // snapshot's copied keys are used, never an entry of the device map.
    executeMenuCommand(id, built.snapshot);
    menuOpen = false;
}
