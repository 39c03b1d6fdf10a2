#pragma once
// What the simulated bus's source files share with each other and with no one
// else: the SimBus constructor installs entry points that live in the other
// files, and those need the installed bus. Tests include sim_bus.h only.
#include "tests/sim/sim_bus.h"

#include <cwctype>
#include <string>

namespace sim_internal {

inline SimBus& bus() { return *SimBus::current(); }

// Windows compares device paths and enumerator names without regard to case.
inline std::wstring lower(const std::wstring& s) {
    std::wstring out(s);
    for (auto& c : out) c = static_cast<wchar_t>(towlower(c));
    return out;
}

// One physical device's part of a device path: the lower-cased path without
// "&mi_NN" and "&colNN", its instance part cut at the last "&". Collections
// and interfaces of one simulated device share it; another instance differs
// (sim_bus.cpp).
std::wstring physicalDeviceOfPath(const std::wstring& path);

// SetupAPI device-info sets, interfaces, device nodes and their properties,
// and the configuration manager's device tree (sim_setupapi.cpp).
HDEVINFO WINAPI simGetClassDevs(const GUID* guid, PCWSTR enumerator, HWND, DWORD flags);
HDEVINFO WINAPI simCreateDeviceInfoList(const GUID*, HWND);
BOOL WINAPI simDestroyDeviceInfoList(HDEVINFO set);
BOOL WINAPI simEnumDeviceInterfaces(HDEVINFO, PSP_DEVINFO_DATA, const GUID* guid, DWORD index,
                                    PSP_DEVICE_INTERFACE_DATA data);
BOOL WINAPI simGetDeviceInterfaceDetail(HDEVINFO, PSP_DEVICE_INTERFACE_DATA data,
                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD required,
                                        PSP_DEVINFO_DATA device);
BOOL WINAPI simOpenDeviceInterface(HDEVINFO set, PCWSTR path, DWORD, PSP_DEVICE_INTERFACE_DATA data);
BOOL WINAPI simEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA data);
BOOL WINAPI simGetDeviceProperty(HDEVINFO set, PSP_DEVINFO_DATA data, const DEVPROPKEY* key, DEVPROPTYPE* type,
                                 PBYTE buffer, DWORD size, PDWORD required, DWORD);
BOOL WINAPI simGetDeviceRegistryProperty(HDEVINFO set, PSP_DEVINFO_DATA data, DWORD code, PDWORD type, PBYTE buffer,
                                         DWORD size, PDWORD required);
BOOL WINAPI simGetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA data, PWSTR buffer, DWORD size,
                                   PDWORD required);
CONFIGRET WINAPI simGetDevNodeStatus(PULONG status, PULONG problemNumber, DEVINST devInst, ULONG);

// hid.dll value capabilities and usage values (sim_value_caps.cpp).
NTSTATUS WINAPI simGetValueCaps(HIDP_REPORT_TYPE type, PHIDP_VALUE_CAPS caps, PUSHORT length,
                                PHIDP_PREPARSED_DATA data);
NTSTATUS WINAPI simGetUsageValue(HIDP_REPORT_TYPE type, USAGE page, USHORT link, USAGE usage, PULONG value,
                                 PHIDP_PREPARSED_DATA data, PCHAR report, ULONG length);

// Windows Runtime activation and the XInput loader (xbox_sources.cpp).
void installSimXboxSources(Win32Api& api);
// The Bluetooth LE advertisement watcher's activation, and the Sleep that
// delivers its broadcasts (advertisement_watcher.cpp).
void installSimAdvertisementWatcher(Win32Api& api);
// Winsock with RFCOMM peers (rfcomm_peers.cpp).
void installSimRfcommPeers(Win32Api& api);

// Serial ports: the Ports class's hardware keys, the comm-port calls, and the
// file calls on port handles, ahead of the HID side's (sim_serial.cpp). The
// end checks that every port handle was closed and forgets the bus's ports.
void installSimSerialPorts(Win32Api& api);
void endSimSerialPorts(SimBus& bus);

}  // namespace sim_internal
