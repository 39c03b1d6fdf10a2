#pragma once
// The one seam between the program and every platform call that touches a
// device or the clock. Production code calls win32().X(...); tests install a
// simulated table (simulated devices, virtual time) and restore the real one.
#include "devices/win32_headers.h"

struct Win32Api {
    // SetupAPI: device interface enumeration.
    decltype(&::SetupDiGetClassDevsW) SetupDiGetClassDevsW;
    decltype(&::SetupDiEnumDeviceInterfaces) SetupDiEnumDeviceInterfaces;
    decltype(&::SetupDiGetDeviceInterfaceDetailW) SetupDiGetDeviceInterfaceDetailW;
    decltype(&::SetupDiDestroyDeviceInfoList) SetupDiDestroyDeviceInfoList;

    // hid.dll.
    decltype(&::HidD_GetHidGuid) HidD_GetHidGuid;
    decltype(&::HidD_GetAttributes) HidD_GetAttributes;
    decltype(&::HidD_GetPreparsedData) HidD_GetPreparsedData;
    decltype(&::HidD_FreePreparsedData) HidD_FreePreparsedData;
    decltype(&::HidP_GetCaps) HidP_GetCaps;
    decltype(&::HidD_GetProductString) HidD_GetProductString;
    decltype(&::HidD_GetFeature) HidD_GetFeature;
    decltype(&::HidD_SetFeature) HidD_SetFeature;
    decltype(&::HidD_GetInputReport) HidD_GetInputReport;
    decltype(&::HidD_SetOutputReport) HidD_SetOutputReport;
    decltype(&::HidD_FlushQueue) HidD_FlushQueue;

    // File and device I/O on device paths.
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::DeviceIoControl) DeviceIoControl;
    decltype(&::GetOverlappedResult) GetOverlappedResult;
    decltype(&::CancelIo) CancelIo;
    decltype(&::CancelIoEx) CancelIoEx;
    decltype(&::CloseHandle) CloseHandle;

    // Time and waits.
    decltype(&::Sleep) Sleep;
    decltype(&::GetTickCount64) GetTickCount64;
    decltype(&::WaitForSingleObject) WaitForSingleObject;
    decltype(&::WaitForMultipleObjects) WaitForMultipleObjects;

    // Device properties, device-info enumeration and node status.
    decltype(&::SetupDiCreateDeviceInfoList) SetupDiCreateDeviceInfoList;
    decltype(&::SetupDiOpenDeviceInterfaceW) SetupDiOpenDeviceInterfaceW;
    decltype(&::SetupDiEnumDeviceInfo) SetupDiEnumDeviceInfo;
    decltype(&::SetupDiGetDevicePropertyW) SetupDiGetDevicePropertyW;
    decltype(&::SetupDiGetDeviceRegistryPropertyW) SetupDiGetDeviceRegistryPropertyW;
    decltype(&::CM_Get_DevNode_Status) CM_Get_DevNode_Status;
    // The device tree above a node: its parent and the parent's instance id.
    // hid.dll value capabilities and usage values.
    decltype(&::HidP_GetValueCaps) HidP_GetValueCaps;
    decltype(&::HidP_GetUsageValue) HidP_GetUsageValue;

    // Device instance ids, for the device report.
    decltype(&::SetupDiGetDeviceInstanceIdW) SetupDiGetDeviceInstanceIdW;

    // Main window timers.
    decltype(&::SetTimer) SetTimer;
    decltype(&::KillTimer) KillTimer;
    // Tray icons: the notification area, so tests record what the shell is told.
    decltype(&::Shell_NotifyIconW) Shell_NotifyIconW;

    // HeadsetControl bridge: looking for the program beside ours and on the search path.
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::SearchPathW) SearchPathW;

    // Support request window: its worker threads, so tests can refuse one.
    decltype(&::CreateThread) CreateThread;

    // Taskbar widget: finding the main taskbar, so a test meets its own stand-in
    // rather than Wine's or another process's; and the layered window's pixels.
    decltype(&::FindWindowW) FindWindowW;
    decltype(&::UpdateLayeredWindow) UpdateLayeredWindow;
    // Update check: whether the user is busy (full screen, presentation), which
    // Wine always answers with "accepts notifications".
    decltype(&::SHQueryUserNotificationState) SHQueryUserNotificationState;
    // Update check: what a held file or folder is, which tests answer for the
    // links Wine cannot make.
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;

    // Tray menu: opening pages and folders, so no test starts a browser or
    // Explorer; and tracking the popup, so tests see the flags it opens with.
    decltype(&::ShellExecuteW) ShellExecuteW;
    decltype(&::TrackPopupMenu) TrackPopupMenu;

    // Windows Runtime activation: a class's activation factory (its statics)
    // or a new instance, by class name.
    decltype(&::RoInitialize) RoInitialize;
    decltype(&::RoGetActivationFactory) RoGetActivationFactory;
    decltype(&::RoActivateInstance) RoActivateInstance;

    // XInput loader: the library and its entry points, found at run time.
    decltype(&::LoadLibraryExW) LoadLibraryExW;
    decltype(&::GetProcAddress) GetProcAddress;

    // Widget placement: secondary taskbars and their monitors, which Wine has
    // only one of, so tests stand in taskbars on monitors of their own.
    decltype(&::FindWindowExW) FindWindowExW;
    decltype(&::MonitorFromWindow) MonitorFromWindow;
    decltype(&::MonitorFromPoint) MonitorFromPoint;
    decltype(&::GetMonitorInfoW) GetMonitorInfoW;
    decltype(&::EnumDisplayDevicesW) EnumDisplayDevicesW;
    // Widget painting: a taskbar's DPI, which Wine reports alike for every
    // window, so tests give each stand-in taskbar a DPI of its own.
    decltype(&::GetDpiForWindow) GetDpiForWindow;

    // Winsock: RFCOMM sockets to Bluetooth devices, whose connects and waits
    // tests answer from simulated peers on the virtual clock.
    decltype(&::WSAStartup) WSAStartup;
    decltype(&::socket) socket;
    decltype(&::ioctlsocket) ioctlsocket;
    decltype(&::connect) connect;
    decltype(&::WSAGetLastError) WSAGetLastError;
    decltype(&::select) select;
    decltype(&::recv) recv;
    decltype(&::closesocket) closesocket;
    // Serial ports (the ATK receivers): a Ports-class node's hardware key, for
    // its "PortName", and the comm-port calls; the port itself is opened, read,
    // written and closed through the file I/O entries above.
    decltype(&::SetupDiOpenDevRegKey) SetupDiOpenDevRegKey;
    decltype(&::GetCommState) GetCommState;
    decltype(&::SetCommState) SetCommState;
    decltype(&::SetCommTimeouts) SetCommTimeouts;
    decltype(&::PurgeComm) PurgeComm;
};

// The table of the real platform functions.
const Win32Api& realWin32Api();

// The table in force. Valid from before wWinMain to process exit.
const Win32Api& win32();

// Replaces the table in force (nullptr restores the real one). Only while no
// other thread uses the seam: tests install a table around a single test.
void installWin32Api(const Win32Api* api);
