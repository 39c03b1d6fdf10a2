#pragma once
// What Windows knows about a device node (container id, names, string and
// registry properties), how HID collections of one interface are grouped and
// identified by their paths, and which present collections the HID
// enumeration could not open. Stateless; every failure gives "" or false.
#include "devices/hid_device.h"
#include "devices/win32_headers.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A present HID collection that the scan cannot open.
struct HidInterfaceSummary {
    uint16_t vid = 0;
    uint16_t pid = 0;
    int32_t interfaceNumber = -1;  // from "&MI_" in the path, -1 when none
    std::wstring displayName;
};

// One USB device of the device report. Copies and destroys member-wise.
struct UsbDeviceInfo {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::wstring name;
    std::map<std::wstring, int32_t> interfaceKinds;  // interface count per kind text
    bool isHub = false;
};

// The container id of the collection's device node as braced upper-case GUID
// text, "" when unavailable.
std::wstring readContainerId(const HidInterfaceInfo& info);
// A container id as every container id is compared: braced upper-case text,
// as StringFromGUID2 writes it.
std::wstring containerIdText(const GUID& container);

// Bus-reported description, else friendly name, else device description.
std::wstring readDeviceDisplayName(HDEVINFO set, SP_DEVINFO_DATA* data);
std::wstring readBusReportedDescription(HDEVINFO set, SP_DEVINFO_DATA* data);
// "" when missing or not a string.
std::wstring readDeviceStringProperty(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY& key);
// The text (the first string of a multi-string), "" on failure.
std::wstring readDeviceRegistryString(HDEVINFO set, SP_DEVINFO_DATA* data, DWORD code);

std::wstring toUpperCopy(const std::wstring& text);

// VID and PID from "VID_xxxx"/"PID_xxxx" or the Bluetooth form
// "VID&ssssxxxx"/"PID&xxxx", in any letter case. True when a vid other than
// 0 was found; vid and pid are written whenever both markers are present
// (and, in the Bluetooth form, the text is long enough).
bool parseVidPidFromInstanceId(const std::wstring& text, uint16_t& vid, uint16_t& pid);

// A key shared by all collections of one interface: the lower-cased path
// without "&colNN", its instance part cut at the last "&"; "" when the path
// has fewer than three "#".
std::wstring makeHidGroupKey(const std::wstring& path);

// Present HID collections whose paths (in any letter case) are not in known
// and that carry a VID/PID pair, in enumeration order.
std::vector<HidInterfaceSummary> listHidInterfacesExcept(const std::vector<HidInterfaceInfo>& known);
