#include "devices/win32_api.h"

#include "devices/late_imports.h"

#include <atomic>

namespace {

// Thin forwarders: their addresses are link-time constants, so the real table
// is constant-initialised and usable before any static constructor runs
// (the imported functions' own addresses are only known after loading).
#define ZV_FORWARD_TO(name, callee)                                          \
    template <typename R, typename... A>                                     \
    constexpr auto forward_##name(R(WINAPI*)(A...)) {                         \
        return +[](A... args) -> R { return callee(args...); };              \
    }
#define ZV_FORWARD(name) ZV_FORWARD_TO(name, ::name)
ZV_FORWARD(SetupDiGetClassDevsW)
ZV_FORWARD(SetupDiEnumDeviceInterfaces)
ZV_FORWARD(SetupDiGetDeviceInterfaceDetailW)
ZV_FORWARD(SetupDiDestroyDeviceInfoList)
ZV_FORWARD(HidD_GetHidGuid)
ZV_FORWARD(HidD_GetAttributes)
ZV_FORWARD(HidD_GetPreparsedData)
ZV_FORWARD(HidD_FreePreparsedData)
ZV_FORWARD(HidP_GetCaps)
ZV_FORWARD(HidD_GetProductString)
ZV_FORWARD(HidD_GetFeature)
ZV_FORWARD(HidD_SetFeature)
ZV_FORWARD(HidD_GetInputReport)
ZV_FORWARD(HidD_SetOutputReport)
ZV_FORWARD(HidD_FlushQueue)
ZV_FORWARD(CreateFileW)
ZV_FORWARD(ReadFile)
ZV_FORWARD(WriteFile)
ZV_FORWARD(DeviceIoControl)
ZV_FORWARD(GetOverlappedResult)
ZV_FORWARD(CancelIo)
ZV_FORWARD(CancelIoEx)
ZV_FORWARD(CloseHandle)
ZV_FORWARD(Sleep)
ZV_FORWARD(GetTickCount64)
ZV_FORWARD(WaitForSingleObject)
ZV_FORWARD(WaitForMultipleObjects)
// Device properties, device-info enumeration and node status.
ZV_FORWARD(SetupDiCreateDeviceInfoList)
ZV_FORWARD(SetupDiOpenDeviceInterfaceW)
ZV_FORWARD(SetupDiEnumDeviceInfo)
ZV_FORWARD(SetupDiGetDevicePropertyW)
ZV_FORWARD(SetupDiGetDeviceRegistryPropertyW)
ZV_FORWARD(CM_Get_DevNode_Status)
// hid.dll value capabilities and usage values.
ZV_FORWARD(HidP_GetValueCaps)
ZV_FORWARD(HidP_GetUsageValue)
// Device instance ids, for the device report.
ZV_FORWARD(SetupDiGetDeviceInstanceIdW)
ZV_FORWARD(SetTimer)
ZV_FORWARD(KillTimer)
ZV_FORWARD(Shell_NotifyIconW)
// HeadsetControl bridge: looking for the program.
ZV_FORWARD(GetFileAttributesW)
ZV_FORWARD(SearchPathW)
// Support request window: its worker threads.
ZV_FORWARD(CreateThread)
// Taskbar widget.
ZV_FORWARD(FindWindowW)
ZV_FORWARD(UpdateLayeredWindow)
ZV_FORWARD(SHQueryUserNotificationState)
ZV_FORWARD(GetFileInformationByHandle)
// Tray menu: opening pages and folders, tracking the popup.
ZV_FORWARD(ShellExecuteW)
ZV_FORWARD(TrackPopupMenu)
// XInput loader.
ZV_FORWARD(LoadLibraryExW)
ZV_FORWARD(GetProcAddress)
// Widget placement.
ZV_FORWARD(FindWindowExW)
ZV_FORWARD(MonitorFromWindow)
ZV_FORWARD(MonitorFromPoint)
ZV_FORWARD(GetMonitorInfoW)
ZV_FORWARD(EnumDisplayDevicesW)
ZV_FORWARD(GetDpiForWindow)
// Serial ports.
ZV_FORWARD(SetupDiOpenDevRegKey)
ZV_FORWARD(GetCommState)
ZV_FORWARD(SetCommState)
ZV_FORWARD(SetCommTimeouts)
ZV_FORWARD(PurgeComm)
#undef ZV_FORWARD

// Functions of DLLs loaded at their first call: the program does not import them.
#define ZV_FORWARD_LATE(name) ZV_FORWARD_TO(name, late::name)
ZV_FORWARD_LATE(RoInitialize)
ZV_FORWARD_LATE(RoGetActivationFactory)
ZV_FORWARD_LATE(RoActivateInstance)
ZV_FORWARD_LATE(WSAStartup)
ZV_FORWARD_LATE(socket)
ZV_FORWARD_LATE(ioctlsocket)
ZV_FORWARD_LATE(connect)
ZV_FORWARD_LATE(WSAGetLastError)
ZV_FORWARD_LATE(select)
ZV_FORWARD_LATE(recv)
ZV_FORWARD_LATE(closesocket)
#undef ZV_FORWARD_LATE
#undef ZV_FORWARD_TO

// The declared type alone picks the forwarder: naming the function itself would import it.
#define ZV_REAL(name) forward_##name(decltype(&::name){})
constinit const Win32Api realApi = {
    ZV_REAL(SetupDiGetClassDevsW),
    ZV_REAL(SetupDiEnumDeviceInterfaces),
    ZV_REAL(SetupDiGetDeviceInterfaceDetailW),
    ZV_REAL(SetupDiDestroyDeviceInfoList),
    ZV_REAL(HidD_GetHidGuid),
    ZV_REAL(HidD_GetAttributes),
    ZV_REAL(HidD_GetPreparsedData),
    ZV_REAL(HidD_FreePreparsedData),
    ZV_REAL(HidP_GetCaps),
    ZV_REAL(HidD_GetProductString),
    ZV_REAL(HidD_GetFeature),
    ZV_REAL(HidD_SetFeature),
    ZV_REAL(HidD_GetInputReport),
    ZV_REAL(HidD_SetOutputReport),
    ZV_REAL(HidD_FlushQueue),
    ZV_REAL(CreateFileW),
    ZV_REAL(ReadFile),
    ZV_REAL(WriteFile),
    ZV_REAL(DeviceIoControl),
    ZV_REAL(GetOverlappedResult),
    ZV_REAL(CancelIo),
    ZV_REAL(CancelIoEx),
    ZV_REAL(CloseHandle),
    ZV_REAL(Sleep),
    ZV_REAL(GetTickCount64),
    ZV_REAL(WaitForSingleObject),
    ZV_REAL(WaitForMultipleObjects),
    // Device properties, device-info enumeration and node status.
    ZV_REAL(SetupDiCreateDeviceInfoList),
    ZV_REAL(SetupDiOpenDeviceInterfaceW),
    ZV_REAL(SetupDiEnumDeviceInfo),
    ZV_REAL(SetupDiGetDevicePropertyW),
    ZV_REAL(SetupDiGetDeviceRegistryPropertyW),
    ZV_REAL(CM_Get_DevNode_Status),
    // hid.dll value capabilities and usage values.
    ZV_REAL(HidP_GetValueCaps),
    ZV_REAL(HidP_GetUsageValue),
    // Device instance ids, for the device report.
    ZV_REAL(SetupDiGetDeviceInstanceIdW),
    // Main window timers.
    ZV_REAL(SetTimer),
    ZV_REAL(KillTimer),
    // Tray icons.
    ZV_REAL(Shell_NotifyIconW),
    // HeadsetControl bridge: looking for the program.
    ZV_REAL(GetFileAttributesW),
    ZV_REAL(SearchPathW),
    // Support request window: its worker threads.
    ZV_REAL(CreateThread),
    // Taskbar widget.
    ZV_REAL(FindWindowW),
    ZV_REAL(UpdateLayeredWindow),
    // Update check: the user's notification state.
    ZV_REAL(SHQueryUserNotificationState),
    ZV_REAL(GetFileInformationByHandle),
    // Tray menu.
    ZV_REAL(ShellExecuteW),
    ZV_REAL(TrackPopupMenu),
    // Windows Runtime activation.
    ZV_REAL(RoInitialize),
    ZV_REAL(RoGetActivationFactory),
    ZV_REAL(RoActivateInstance),
    // XInput loader.
    ZV_REAL(LoadLibraryExW),
    ZV_REAL(GetProcAddress),
    ZV_REAL(FindWindowExW),
    ZV_REAL(MonitorFromWindow),
    ZV_REAL(MonitorFromPoint),
    ZV_REAL(GetMonitorInfoW),
    ZV_REAL(EnumDisplayDevicesW),
    ZV_REAL(GetDpiForWindow),
    // Winsock.
    ZV_REAL(WSAStartup),
    ZV_REAL(socket),
    ZV_REAL(ioctlsocket),
    ZV_REAL(connect),
    ZV_REAL(WSAGetLastError),
    ZV_REAL(select),
    ZV_REAL(recv),
    ZV_REAL(closesocket),
    // Serial ports.
    ZV_REAL(SetupDiOpenDevRegKey),
    ZV_REAL(GetCommState),
    ZV_REAL(SetCommState),
    ZV_REAL(SetCommTimeouts),
    ZV_REAL(PurgeComm),
};
#undef ZV_REAL

constinit std::atomic<const Win32Api*> activeApi{&realApi};

}  // namespace

const Win32Api& realWin32Api() { return realApi; }

const Win32Api& win32() { return *activeApi.load(std::memory_order_acquire); }

void installWin32Api(const Win32Api* api) {
    activeApi.store(api ? api : &realApi, std::memory_order_release);
}
