// Grouping of USB device nodes into devices, and their report lines.
#include "support/usb_inventory.h"

#include <gtest/gtest.h>

namespace {

std::wstring lines(const std::vector<UsbDeviceInfo>& devices) {
    std::wstring text;
    // Each formatted line ends with its own newline.
    for (const auto& d : devices) text += formatUsbLine(d);
    return text;
}

TEST(UsbInventory, InterfacesAreCountedPerKindAndTheCompositeParentIsNot) {
    // Nodes sharing VID and PID form one device. The node without MI_ is the parent: it gives the
    // name, and its class is not counted.
    const std::vector<UsbNodeRaw> nodes = {
        {L"USB\\VID_1532&PID_00B7\\5&1", L"USB", L"usbccgp", L"Razer Receiver"},
        {L"USB\\VID_1532&PID_00B7&MI_00\\6&2", L"HIDClass", L"HidUsb", L"USB Input Device"},
        {L"USB\\VID_1532&PID_00B7&MI_01\\6&3", L"HIDClass", L"HidUsb", L"USB Input Device"},
        {L"USB\\VID_1532&PID_00B7&MI_02\\6&4", L"MEDIA", L"usbaudio", L"USB Audio Device"},
        {L"USB\\VID_046D&PID_C52B\\7&9", L"HIDClass", L"HidUsb", L"USB Input Device"},
    };
    // Interfaces are counted per "class (service)", with xN only above one. Devices come out in
    // VID:PID order, even though 1532 is listed first.
    EXPECT_EQ(lines(groupUsbNodes(nodes)),
              L"046D:C52B  USB Input Device  [HIDClass (HidUsb)]\n"
              L"1532:00B7  Razer Receiver  [HIDClass (HidUsb) x2, MEDIA (usbaudio)]\n");
}

TEST(UsbInventory, HubsAreLeftOutWithAllTheirNodes) {
    // A hub service on any node drops the whole device, including an interface listed before the
    // hub node.
    const std::vector<UsbNodeRaw> nodes = {
        {L"USB\\VID_05E3&PID_0610&MI_00\\1", L"HIDClass", L"HidUsb", L""},
        {L"USB\\VID_05E3&PID_0610\\2", L"USB", L"USBHUB3", L"Generic Hub"},
        {L"USB\\VID_0BDA&PID_5411\\3", L"USB", L"UsbHub", L"Realtek Hub"},
        {L"USB\\VID_0781&PID_5581\\4", L"DiskDrive", L"USBSTOR", L"SanDisk"},
    };
    EXPECT_EQ(lines(groupUsbNodes(nodes)), L"0781:5581  SanDisk  [DiskDrive (USBSTOR)]\n");
}

TEST(UsbInventory, MissingTextsAndIdsWithoutAVendor) {
    const std::vector<UsbNodeRaw> nodes = {
        {L"USB\\ROOT_HUB30\\4&1", L"USB", L"USBHUB3", L"Root hub"},  // no VID: skipped
        {L"USB\\VID_0000&PID_1234\\1", L"HIDClass", L"", L"x"},       // VID 0: skipped
        {L"usb\\vid_1d57&pid_fa60&mi_01\\2", L"", L"", L""},          // interface first, no class
        {L"USB\\VID_1D57&PID_FA60\\1", L"usb", L"", L""},            // parent: lower-case class
        {L"USB\\VID_1D57&PID_FA60&MI_00\\3", L"HIDClass", L"", L"Named later"},
    };
    // Ids match regardless of case, and an interface seen before its parent still joins it. An
    // empty class counts as "unknown" and an empty service drops the parentheses. The name comes
    // only from the parent, so an empty one prints "(no name)".
    EXPECT_EQ(lines(groupUsbNodes(nodes)), L"1D57:FA60  (no name)  [HIDClass, unknown]\n");
}

TEST(UsbInventory, KindsAreInOrdinalOrder) {
    UsbDeviceInfo device;
    device.vid = 0x1234;
    device.pid = 0xABCD;
    device.name = L"Dock";
    device.interfaceKinds = {{L"hidclass", 1}, {L"MEDIA", 3}, {L"HIDClass", 2}};
    // Kinds sort by code unit, so uppercase precedes lowercase, and a count of 1 gets no suffix.
    EXPECT_EQ(formatUsbLine(device), L"1234:ABCD  Dock  [HIDClass x2, MEDIA x3, hidclass]\n");
}

}  // namespace
