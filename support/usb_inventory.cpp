/*
 * Lists the USB device nodes Windows reports as present through the SetupAPI seam and folds them
 * into one entry per VID:PID. listUsbDevices reads each node's instance id, class, service and
 * display name, then hands the raw nodes to groupUsbNodes. groupUsbNodes needs no platform calls,
 * so the grouping can be tested on its own. formatUsbLine turns one grouped device into a line of
 * text.
 */
#include "support/usb_inventory.h"

#include "devices/handles.h"
#include "devices/win32_api.h"
#include "drivers/toolkit.h"

#include <map>

namespace {

// Buffer length in wide characters, terminator included; it is also the size passed to
// SetupDiGetDeviceInstanceIdW.
constexpr DWORD kInstanceIdChars = 511;

// The label a node is counted under: the class name, or "unknown" when there is none, then the
// service in parentheses when present, e.g. "HIDClass (HidUsb)".
std::wstring kindText(const UsbNodeRaw& node) {
    std::wstring kind = node.className.empty() ? L"unknown" : node.className;
    if (!node.service.empty()) kind += L" (" + node.service + L")";
    return kind;
}

}  // namespace

std::wstring readDeviceInstanceId(HDEVINFO set, SP_DEVINFO_DATA* data) {
    wchar_t id[kInstanceIdChars] = {};
    if (!win32().SetupDiGetDeviceInstanceIdW(set, data, id, kInstanceIdChars, nullptr)) return L"";
    // Terminates the buffer even when the call filled it to the last character.
    id[kInstanceIdChars - 1] = 0;
    return id;
}

std::vector<UsbDeviceInfo> groupUsbNodes(const std::vector<UsbNodeRaw>& nodes) {
    std::map<uint32_t, UsbDeviceInfo> devices;
    for (const UsbNodeRaw& node : nodes) {
        uint16_t vid = 0, pid = 0;
        if (!parseVidPidFromInstanceId(node.instanceId, vid, pid)) continue;
        // The key packs the VID into the high 16 bits and the PID into the low ones, so 046D:C077
        // becomes 0x046DC077 and the map iterates in (vid, pid) order.
        UsbDeviceInfo& device = devices[static_cast<uint32_t>(vid) << 16 | pid];
        device.vid = vid;
        device.pid = pid;
        const std::wstring kind = kindText(node);
        // A composite device has one node for itself and one per interface;
        // only the interfaces say what the device is made of.
        if (toUpperCopy(node.instanceId).find(L"&MI_") != std::wstring::npos) {
            ++device.interfaceKinds[kind];
            continue;
        }
        if (device.name.empty()) device.name = node.displayName;
        // Only a device's own node can mark the group as a hub, and its class counts as a kind
        // unless it is plain USB.
        if (toUpperCopy(node.service).find(L"HUB") != std::wstring::npos) device.isHub = true;
        if (toUpperCopy(node.className) != L"USB") ++device.interfaceKinds[kind];
    }
    std::vector<UsbDeviceInfo> result;
    // Hub groups are dropped only after every node is seen, so interface nodes that come before or
    // after the hub's own node go with it.
    for (auto& [key, device] : devices)
        if (!device.isHub) result.push_back(std::move(device));
    return result;
}

std::vector<UsbDeviceInfo> listUsbDevices() {
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!set.valid()) return {};
    std::vector<UsbNodeRaw> nodes;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD index = 0; win32().SetupDiEnumDeviceInfo(set.get(), index, &data); ++index) {
        UsbNodeRaw node;
        node.instanceId = readDeviceInstanceId(set.get(), &data);
        // A node whose id cannot be read is skipped, because grouping needs the VID and PID taken
        // from that id.
        if (node.instanceId.empty()) continue;
        node.className = readDeviceRegistryString(set.get(), &data, SPDRP_CLASS);
        node.service = readDeviceRegistryString(set.get(), &data, SPDRP_SERVICE);
        node.displayName = readDeviceDisplayName(set.get(), &data);
        nodes.push_back(std::move(node));
    }
    return groupUsbNodes(nodes);
}

std::wstring formatUsbLine(const UsbDeviceInfo& device) {
    std::wstring line = formatHex4(device.vid) + L":" + formatHex4(device.pid) + L"  " +
                        (device.name.empty() ? L"(no name)" : device.name) + L"  [";
    bool first = true;
    for (const auto& [kind, count] : device.interfaceKinds) {
        if (!first) line += L", ";
        first = false;
        line += kind;
        // A kind seen once appears bare; two or more get a count, e.g. "HIDClass (HidUsb) x2".
        if (count >= 2) line += L" x" + std::to_wstring(count);
    }
    return line + L"]\n";
}
