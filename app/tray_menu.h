#pragma once
// The tray menu: the program's whole settings interface. Building, tracking
// and carrying out a command are three steps, so each is testable alone: the
// menu is built from plain inputs, and a command acts only on what the
// building captured. UI thread only.
#include "app/app_state.h"
#include "i18n/languages.h"
#include "state/settings.h"
#include "ui/widget_placement.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

enum MenuCommand : UINT {
    IDM_REFRESH_NOW = 100,
    IDM_START_WITH_WINDOWS = 101,
    IDM_HIDE_LAST_KNOWN = 102,
    IDM_WIDGET_BACKGROUND = 103,
    IDM_EXIT = 104,
    IDM_SHOW_ON_TASKBAR = 105,
    IDM_SHOW_AS_TRAY_ICONS = 106,
    IDM_SUPPORT_PROJECT = 107,
    IDM_REQUEST_SUPPORT = 108,
    IDM_BRAND_COLORS = 109,
    IDM_STACKED_LAYOUT = 110,
    IDM_MONITOR_ALL = 300,
    IDM_MONITOR_MAIN = 301,
    IDM_MONITOR_FIRST = 302,
    IDM_MONITOR_MISSING = 333,
    IDM_LANGUAGE_AUTO = 400,
    IDM_LANGUAGE_ADD = 401,
    IDM_LANGUAGE_FIRST = 402,
    IDM_AUTO_UPDATE = 950,
    IDM_DEVICE_BASE = 1000,
};

inline constexpr size_t kMenuMaxMonitors = IDM_MONITOR_MISSING - IDM_MONITOR_FIRST;  // 31
inline constexpr size_t kMenuMaxLanguages = 64;

// Where "Support the project..." leads: a build constant.
inline constexpr wchar_t kSponsorUrl[] = L"https://" ZV_MAKER_HOST L"/sponsor";

// One device as the menu shows it, copied so nothing points into deviceMap.
struct MenuDevice {
    std::wstring key;
    std::wstring label;  // "name:  status   [connection]"
    bool visible = false;  // in the visible list
};

// Everything one opening shows.
struct MenuInputs {
    std::vector<MenuDevice> devices;        // the full list, display order
    std::vector<std::wstring> visibleKeys;  // the visible list, display order
    std::set<std::wstring> hidden;
    AppSettings settings;
    std::wstring widgetMonitor;
    std::vector<MonitorMenuEntry> monitors;
    std::vector<LanguageMenuEntry> languages;
    std::wstring currentLanguage;
    bool autostart = false;
    bool installedCopy = false;
    bool autoUpdate = false;
};

// What a command may act on: the keys, monitor ids and language codes as
// they were offered.
struct MenuSnapshot {
    std::vector<std::wstring> deviceKeys;
    std::vector<std::wstring> monitorIds;
    std::vector<std::wstring> languageCodes;
    bool autostart = false;
    bool autoUpdate = false;
};

// Owns a popup menu and its submenus.
class UniqueMenu {
public:
    UniqueMenu() = default;
    explicit UniqueMenu(HMENU menu) : menu_(menu) {}
    ~UniqueMenu() { if (menu_) DestroyMenu(menu_); }
    UniqueMenu(UniqueMenu&& other) noexcept : menu_(other.menu_) { other.menu_ = nullptr; }
    UniqueMenu& operator=(UniqueMenu&& other) noexcept {
        if (this != &other) {
            if (menu_) DestroyMenu(menu_);
            menu_ = other.menu_;
            other.menu_ = nullptr;
        }
        return *this;
    }
    UniqueMenu(const UniqueMenu&) = delete;
    UniqueMenu& operator=(const UniqueMenu&) = delete;
    HMENU get() const { return menu_; }

private:
    HMENU menu_ = nullptr;
};

struct BuiltMenu {
    UniqueMenu menu;
    MenuSnapshot snapshot;
};

// The menu label of one device.
std::wstring formatMenuLabel(const std::wstring& name, const std::wstring& status, const std::wstring& connection);

// The inputs from the program's state. Reloads the phrase files first, so
// every text of this opening is in the language it ends up in.
MenuInputs gatherMenuInputs();

// The real popup menu, never shown, and what it offered.
BuiltMenu buildTrayMenu(const MenuInputs& inputs);

// TrackPopupMenu's flags: returning the command, right-to-left when asked.
UINT trayMenuTrackFlags(bool rightToLeft);

// Carries out one command; 0 and unknown ids do nothing.
void executeMenuCommand(UINT id, const MenuSnapshot& snapshot);

// Builds, tracks at the cursor and carries out the choice. A second request
// while the menu is open is ignored.
void showTrayMenu();
