#pragma once
// The notification-area icons: one per visible device while the taskbar
// widget is not in use, and a placeholder that keeps the program reachable
// while no device icon is shown. They read the display state
// (state/display_state.h) and keep each entry's drawn icon. UI thread only.
// An icon counts as shown once the shell took it; one the shell may hold
// without having said so is still deleted when it goes.
#include "state/owned_icon.h"

#include <windows.h>

#include <string>

struct DeviceEntry;

inline constexpr UINT TRAY_ID_PLACEHOLDER = 1;

// The drawn placeholder (cached until rebuildTrayIcons), whether the shell
// took it, whether the shell may hold it (see DeviceEntry::iconSent), and
// whether it took its version.
extern UniqueIcon placeholderIcon;
extern bool placeholderShown;
extern bool placeholderSent;
extern bool placeholderVersionSet;

// The status line of tooltips, widget tooltips and menu labels.
std::wstring formatStatusText(const DeviceEntry& entry);

// Adds (modify false) or modifies icon `id` of the main window. A null
// balloonTitle sends no balloon. Whichever of the two the shell refuses is
// followed by the other once: a modify of an icon it does not know by an
// add, and an add of one it already holds by a modify. That is how an icon
// stays live when the shell kept it through a "TaskbarCreated" (a display
// change, a remote session), or took an add while reporting a time-out.
// Returns TRUE when the shell took one of them, so it now holds the icon as
// sent. versionSet is the icon's own record of whether the shell took
// NIM_SETVERSION: an add clears it, and while it is false every call asks
// for the version again.
BOOL setTrayIcon(bool modify, UINT id, HICON icon, const std::wstring& tip, const wchar_t* balloonTitle,
                 const std::wstring& balloonText, bool& versionSet);
BOOL removeTrayIcon(UINT id);

// Takes the icon off the shell when it may hold it (shown or only sent), and
// records it as neither.
void removeDeviceTrayIcon(DeviceEntry& entry);
void removePlaceholderIcon();

// Brings one device's icon in line with its state: drawn again when its look
// changed, added, modified or removed at the shell, with the low-battery
// balloon when due.
void updateTrayIcon(DeviceEntry& entry);

// Shows the placeholder while no device icon and no widget exist, else
// removes it.
void updatePlaceholderIcon();

// Forgets every drawn icon and draws them again: after a change of theme,
// language or brand colours.
void rebuildTrayIcons();
