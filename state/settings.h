#pragma once
// The per-user settings: registry values under HKEY_CURRENT_USER
// "Software\Zorvane". Every value has a built-in default; a value that is
// missing, of another type or too long for its buffer takes that default.
// Reads never fail visibly and writes are fire-and-forget.
#include <windows.h>

#include <string>
#include <vector>

inline constexpr wchar_t kSettingsKey[] = L"Software\\Zorvane";

// A REG_DWORD flag (non-zero is on) and the value it takes when unreadable.
struct SettingFlag {
    const wchar_t* name;
    bool defaultValue;
};

// REG_DWORD flags.
inline constexpr SettingFlag kTaskbarWidget{L"TaskbarWidget", true};  // widget in the taskbar, else tray icons
inline constexpr SettingFlag kHideLastKnownDevices{L"HideLastKnownDevices", false};  // hide asleep devices
inline constexpr SettingFlag kWidgetBackground{L"WidgetBackground", false};  // background behind the widget text
inline constexpr SettingFlag kBrandColors{L"BrandColors", false};
inline constexpr SettingFlag kStackedLayout{L"StackedLayout", false};  // icons above percentages
inline constexpr SettingFlag kOtherTaskbars{L"OtherTaskbars", true};   // older monitor choice: on "all", off "main"
inline constexpr SettingFlag kAutoUpdate{L"AutoUpdate", true};

// REG_DWORD numbers.
inline constexpr wchar_t kTaskbarOffset[] = L"TaskbarOffset";  // missing: no offset is applied
inline constexpr wchar_t kVeskUpdateTries[] = L"VeskUpdateTries";  // missing: 0 attempts
inline constexpr DWORD kVeskUpdateTriesDefault = 0;

// REG_SZ texts, each with the bytes its reader offers; empty when missing.
inline constexpr wchar_t kWidgetMonitor[] = L"WidgetMonitor";  // "all", "main" or a monitor id; empty: OtherTaskbars
inline constexpr DWORD kWidgetMonitorBytes = 1022;
inline constexpr wchar_t kWidgetMonitorAll[] = L"all";
inline constexpr wchar_t kWidgetMonitorMain[] = L"main";
inline constexpr wchar_t kIgnoreDevices[] = L"IgnoreDevices";  // VID:PID pairs no HID driver may touch
inline constexpr DWORD kIgnoreDevicesBytes = 2048;  // 1023 characters and the NUL
inline constexpr wchar_t kLanguage[] = L"Language";  // empty: automatic choice
inline constexpr DWORD kLanguageBytes = 126;
inline constexpr wchar_t kVeskUpdateTried[] = L"VeskUpdateTried";  // version last tried to install

// REG_MULTI_SZ lists of device keys; empty when missing.
inline constexpr wchar_t kHiddenDevices[] = L"HiddenDevices";
inline constexpr wchar_t kDeviceOrder[] = L"DeviceOrder";
inline constexpr size_t kDeviceOrderMaxKeys = 64;

// Outside the settings key: autostart (REG_SZ, the program's quoted full path)
// and the system's taskbar theme (REG_DWORD).
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValue[] = L"Zorvane";
inline constexpr DWORD kRunValueBytes = 1040;
inline constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr wchar_t kSystemUsesLightTheme[] = L"SystemUsesLightTheme";

// The flag's value; the default unless a REG_DWORD is stored.
bool readSettingFlag(const wchar_t* name, bool defaultValue);
inline bool readSettingFlag(const SettingFlag& flag) { return readSettingFlag(flag.name, flag.defaultValue); }
// Stores 1 or 0, creating the key when missing.
void writeSettingFlag(const wchar_t* name, bool flag);

// True and the value only when a REG_DWORD is stored.
bool readSettingDword(const wchar_t* name, DWORD& value);
void writeSettingDword(const wchar_t* name, DWORD value);

// The one reader of REG_SZ values. True and the text only when a REG_SZ is
// stored that fits in bufferBytes, its terminating NUL included: a value of
// bufferBytes / 2 - 1 characters is read whole. Expandable strings are refused.
bool readSettingString(const wchar_t* name, DWORD bufferBytes, std::wstring& text);
void writeSettingString(const wchar_t* name, const std::wstring& text);

// The strings of a REG_MULTI_SZ value in stored order, duplicates kept, up to
// the first empty one; empty when the value is missing or of another type.
std::vector<std::wstring> readMultiStringSetting(const wchar_t* name);
// Every string followed by a NUL, then one final NUL.
void writeMultiStringSetting(const wchar_t* name, const std::vector<std::wstring>& strings);

// The running program's full path, read whole however long; empty when it
// cannot be read.
std::wstring programFilePath();

// The Run value names this copy of the program, quoted, in any letter case.
bool isAutostartEnabled();

// The AutoUpdate flag, read from the registry at every call: the tray menu
// flips it while the update thread reads it at each wake.
bool isAutoUpdateEnabled();
void saveAutoUpdate(bool on);

// The display flags as stored; the in-memory copy the display reads is
// appSettings (state/display_state.h).
struct AppSettings {
    bool taskbarWidget = kTaskbarWidget.defaultValue;
    bool hideLastKnownDevices = kHideLastKnownDevices.defaultValue;
    bool widgetBackground = kWidgetBackground.defaultValue;
    bool brandColors = kBrandColors.defaultValue;
    bool stackedLayout = kStackedLayout.defaultValue;
};
AppSettings readAppSettings();

// The WidgetMonitor text; when it is missing, unreadable or empty, the older
// OtherTaskbars flag decides between "all" and "main".
std::wstring readWidgetMonitorChoice();
