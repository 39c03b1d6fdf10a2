#include "ui/tray_icons.h"

#include "devices/win32_api.h"
#include "i18n/translate.h"
#include "state/display_state.h"
#include "ui/brand.h"
#include "ui/display_mode.h"
#include "ui/tray_drawing.h"
#include "ui/tray_rules.h"

#include <algorithm>
#include <cwchar>

// The full Vista-and-later record: the shell tells the layouts apart by
// cbSize, and only this one carries the version-4 behaviour asked for below.
static_assert(sizeof(NOTIFYICONDATAW) == 976);

UniqueIcon placeholderIcon;
bool placeholderShown = false;
bool placeholderSent = false;
bool placeholderVersionSet = false;

namespace {

// The size the cached placeholder was drawn at, so a change of display
// scaling redraws it.
int placeholderSize = 0;

// NOTIFYICONDATAW version 4: the callback gets NIN_SELECT and WM_CONTEXTMENU.
constexpr UINT kNotifyVersion = NOTIFYICON_VERSION_4;

template <size_t N>
void copyCut(wchar_t (&field)[N], const wchar_t* text) {
    // At most N-1 characters and always a terminator.
    wcsncpy(field, text, N - 1);
    field[N - 1] = L'\0';
}

// Until the version is set the shell sends old-style callbacks, which never
// open the menu; a version that failed is asked for again at the next update.
void ensureNotifyVersion(NOTIFYICONDATAW& data, bool& versionSet) {
    if (versionSet) return;
    data.uVersion = kNotifyVersion;
    versionSet = win32().Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

Rgb placeholderColour() {
    return lightTheme ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

}  // namespace

std::wstring formatStatusText(const DeviceEntry& entry) {
    return formatStatusText(entry.reading, entry.lastKnownPercent);
}

BOOL setTrayIcon(bool modify, UINT id, HICON icon, const std::wstring& tip, const wchar_t* balloonTitle,
                 const std::wstring& balloonText, bool& versionSet) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = mainWindow;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = WM_TRAY_CALLBACK;
    data.hIcon = icon;
    copyCut(data.szTip, tip.c_str());
    if (balloonTitle) {
        data.uFlags |= NIF_INFO;
        copyCut(data.szInfoTitle, balloonTitle);
        copyCut(data.szInfo, balloonText.c_str());
        data.dwInfoFlags = NIIF_WARNING;
    }
    // A shell that lost the icon (or never took it) refuses the modify; adding
    // it again keeps the device visible. One that holds it already refuses the
    // add; modifying it keeps it live. An icon that may be new starts at the
    // old version.
    const auto send = [&](DWORD message) { return win32().Shell_NotifyIconW(message, &data) != FALSE; };
    if (!modify || !send(NIM_MODIFY)) {
        versionSet = false;
        // A modify refused just now is not sent again.
        if (!send(NIM_ADD) && (modify || !send(NIM_MODIFY))) return FALSE;
    }
    ensureNotifyVersion(data, versionSet);
    return TRUE;
}

BOOL removeTrayIcon(UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = mainWindow;
    data.uID = id;
    return win32().Shell_NotifyIconW(NIM_DELETE, &data);
}

void removeDeviceTrayIcon(DeviceEntry& entry) {
    if (entry.iconSent) removeTrayIcon(entry.iconId);
    entry.iconShown = entry.iconSent = false;
}

void removePlaceholderIcon() {
    if (placeholderSent) removeTrayIcon(TRAY_ID_PLACEHOLDER);
    placeholderShown = placeholderSent = false;
}

void updateTrayIcon(DeviceEntry& entry) {
    const DeviceReading& reading = entry.reading;
    if (!reading.connected || widgetActive || entry.isHidden()) {
        removeDeviceTrayIcon(entry);
        return;
    }

    const bool live = reading.percent >= 0;
    const int value = live ? reading.percent : entry.lastKnownPercent;
    const BrandId brand = appSettings.brandColors ? identifyBrand(reading) : BrandId::None;
    const int size = trayIconSize();
    std::wstring key = makeIconKey(value, reading.charging, live, lightTheme, brand, size);
    if (key != entry.iconKey || !entry.icon) {
        entry.icon.reset(drawTrayIcon(size, lightTheme, iconText(value), value,
                                      pickTextColour(value, reading.charging, lightTheme),
                                      pickBarColour(value, reading.charging, brand, lightTheme), !live));
        entry.iconKey = std::move(key);
    }

    const std::wstring tip = reading.name + L"\n" + formatStatusText(entry);
    std::wstring balloonTitle, balloonText;
    const bool balloon = lowBatteryBalloonDue(entry.lowBatteryNotified, reading.percent, value, reading.charging);
    if (balloon) {
        balloonTitle = translate(L"Low battery");
        balloonText = translateFormat(L"{name} is at {percent}%",
                                      {{L"name", reading.name}, {L"percent", std::to_wstring(reading.percent)}});
    }

    // Only an icon the shell took counts as shown; a refused one is added
    // again at the next update, and the placeholder stays meanwhile.
    entry.iconSent = true;
    if (setTrayIcon(entry.iconShown, entry.iconId, entry.icon.get(), tip, balloon ? balloonTitle.c_str() : nullptr,
                    balloonText, entry.iconVersionSet))
        entry.iconShown = true;
}

void updatePlaceholderIcon() {
    const bool deviceIconShown =
        std::any_of(deviceMap.begin(), deviceMap.end(), [](const auto& item) { return item.second.iconShown; });
    if (widgetActive || deviceIconShown) {
        removePlaceholderIcon();
        return;
    }

    const int size = trayIconSize();
    const bool redraw = !placeholderIcon || placeholderSize != size;
    // A placeholder the shell holds without its version is sent again, so the
    // version is asked for again.
    if (placeholderShown && !redraw && placeholderVersionSet) return;
    if (redraw) {
        const Rgb c = placeholderColour();
        placeholderIcon.reset(drawTrayIcon(size, lightTheme, L"-", -1, c, c, true));
        placeholderSize = size;
    }
    const std::wstring tip = L"Zorvane\n" + translate(L"No devices with battery info found");
    placeholderSent = true;
    if (setTrayIcon(placeholderShown, TRAY_ID_PLACEHOLDER, placeholderIcon.get(), tip, nullptr, L"",
                    placeholderVersionSet))
        placeholderShown = true;
}

void rebuildTrayIcons() {
    if (placeholderIcon) {
        // Taken off the shell before the handle goes.
        removePlaceholderIcon();
        placeholderIcon.reset();
    }
    // The old handle stays with the entry until the redraw replaces it, so
    // the shell never holds a destroyed icon.
    for (auto& [key, entry] : deviceMap) {
        entry.iconKey.clear();
        updateTrayIcon(entry);
    }
    updatePlaceholderIcon();
}
