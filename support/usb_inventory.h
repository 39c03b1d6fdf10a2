#pragma once
// The USB devices Windows knows, grouped per VID:PID with the kinds of their
// interfaces, hubs left out. Read by the device report and by the support
// window's candidate list.
#include "devices/device_properties.h"

#include <string>
#include <vector>

// One USB device node as SetupAPI describes it.
struct UsbNodeRaw {
    std::wstring instanceId;
    std::wstring className;    // SPDRP_CLASS
    std::wstring service;      // SPDRP_SERVICE
    std::wstring displayName;  // readDeviceDisplayName
};

// The present USB devices in ascending (vid << 16 | pid) order; empty when
// the device set cannot be opened.
std::vector<UsbDeviceInfo> listUsbDevices();

// The grouping behind listUsbDevices: nodes in enumeration order in, devices
// out. Nodes without a VID are skipped; a device whose own node has a hub
// service is dropped with all its interfaces.
std::vector<UsbDeviceInfo> groupUsbNodes(const std::vector<UsbNodeRaw>& nodes);

// "VID:PID  name  [kind x2, kind]" with its LF.
std::wstring formatUsbLine(const UsbDeviceInfo& device);

// The device instance id of a node, "" when it cannot be read.
std::wstring readDeviceInstanceId(HDEVINFO set, SP_DEVINFO_DATA* data);
