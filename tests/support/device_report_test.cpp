// The device report's line formats, and the parts of the report that read
// devices, on the simulated bus.
#include "support/device_report.h"

#include <initguid.h>  // the property keys below are defined here, once in this test executable
#include <devpkey.h>
#include "tests/sim/bytes.h"
#include "tests/sim/sim_bus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(DeviceReportFormat, HidRowsAlignInFixedColumns) {
    SimBus bus;
    bus.add(simHidPath(0x046D, 0xC547), 0x046D, 0xC547, 0xFF00, 0x0001, 20, 20, 0);
    bus.add(simHidPath(0x1532, 0x00B7, 2), 0x1532, 0x00B7, 0x000C, 0x0001, 5, 0, 91);
    // The row checks below assume the bus enumerates collections in the order they were added.
    const auto infos = enumerateHidInterfaces();
    ASSERT_EQ(infos.size(), 2u);
    // The interface, -1 when the path has none, takes four columns after VID:PID. After
    // page:usage, the input length takes seven columns and output and feature four each; then
    // three spaces lead into the product.
    EXPECT_EQ(formatHidRow(infos[0], L"USB Receiver"), L"046D:C547  -1  FF00:0001     20  20   0   USB Receiver\n");
    // An empty product still leaves the three spaces before the newline.
    EXPECT_EQ(formatHidRow(infos[1], L""), L"1532:00B7   2  000C:0001      5   0  91   \n");
}

TEST(DeviceReportFormat, BluetoothLineHasTheBatteryOnlyWhenWindowsReportsOne) {
    EXPECT_EQ(formatBluetoothLine(L"WH-1000XM4", 80), L"  WH-1000XM4  (battery reported by Windows: 80%)\n");
    // Zero is a reading and prints; only an absent value drops the battery part.
    EXPECT_EQ(formatBluetoothLine(L"WH-1000XM4", 0), L"  WH-1000XM4  (battery reported by Windows: 0%)\n");
    EXPECT_EQ(formatBluetoothLine(L"Keyboard K380", std::nullopt), L"  Keyboard K380\n");
}

TEST(DeviceReportFormat, XentaFramesPrintEveryByteAsReadInputGivesIt) {
    // Each byte prints as two hex digits, separated by spaces, after a two-space indent.
    EXPECT_EQ(formatXentaFrame(hex("01 64 00 02 00")), L"  01 64 00 02 00\n");
    EXPECT_EQ(formatXentaFrame({}), L" \n");  // a report whose only byte was 0
}

// Every receiver shares VID 0x1D57, interface 1, usage page 0x000A usage 1 and no output or
// feature report; the input length defaults to 5.
class XentaCaptureTest : public ::testing::Test {
protected:
    SimBus bus;
    SimCollection& addReceiver(uint16_t pid, uint16_t inputLength = 5) {
        return bus.add(simHidPath(0x1D57, pid, 1), 0x1D57, pid, 0x000A, 0x0001, inputLength, 0, 0);
    }
};

TEST_F(XentaCaptureTest, RecordsFramesUntilTheReceiverFallsSilentForTheRestOfSixSeconds) {
    auto& receiver = addReceiver(0xFA60);
    // Two identical frames at 100 and 900 on the bus clock are both printed, so repeated frames
    // are not merged.
    receiver.queueInput(hex("01 64 00 02 00"), 100);
    receiver.queueInput(hex("01 64 00 02 00"), 900);
    const uint64_t start = bus.now();
    EXPECT_EQ(captureXentaStatusFrames(),
              L"\nXenta 1D57:FA60 status frames (6 s):\n"
              L"  01 64 00 02 00\n"
              L"  01 64 00 02 00\n");
    // The capture keeps listening for the full six seconds of bus time, long after the last frame,
    // and ends within 100 ms of that.
    EXPECT_GE(bus.now() - start, 6000u);
    EXPECT_LT(bus.now() - start, 6100u);
    // Every handle the capture opened is closed again by the time it returns.
    EXPECT_EQ(receiver.openHandles(), 0);
}

TEST_F(XentaCaptureTest, StopsAtSixteenFrames) {
    // Each 3-byte frame prints padded to the receiver's 5-byte input length, as "01 50 01 00 00",
    // which is what the count below searches for.
    addReceiver(0xFA60).streamInput(hex("01 50 01"), 10, 10, 20);
    const std::wstring text = captureXentaStatusFrames();
    size_t lines = 0;
    // Searching again from one past each hit counts every frame line; the leading newline and
    // indent tie a match to the start of a line.
    for (size_t at = 0; (at = text.find(L"\n  01 50 01 00 00", at)) != std::wstring::npos; ++at) ++lines;
    EXPECT_EQ(lines, 16u);
}

// Only 0x1D57 receivers on page 0x000A get a section. The silent one says "none" and the
// unopenable one gives its error code, while an input length of 4, page 0xFF00 or vendor 0x1D58
// gets no line at all.
TEST_F(XentaCaptureTest, SilentAndUnopenableReceiversSayWhyAndOthersAreLeftOut) {
    addReceiver(0xFA60);
    addReceiver(0xFA61).openFailsRead = true;
    addReceiver(0xFA62, 4);                                                    // too short for status frames
    bus.add(simHidPath(0x1D57, 0xFA63, 0), 0x1D57, 0xFA63, 0xFF00, 1, 64, 0, 0);  // another page
    bus.add(simHidPath(0x1D58, 0xFA64, 1), 0x1D58, 0xFA64, 0x000A, 1, 8, 0, 0);   // another vendor
    EXPECT_EQ(captureXentaStatusFrames(),
              L"\nXenta 1D57:FA60 status frames (6 s):\n"
              L"  none (mouse off, asleep or on Bluetooth?)\n"
              L"\nXenta 1D57:FA61 status frames (6 s):\n"
              L"  cannot open (error 5)\n");
}

// The table starts with its header, then one row per collection in enumeration order.
TEST(DeviceReport, HidTableListsEveryCollectionInEnumerationOrderWithItsProduct) {
    SimBus bus;
    // The trailing spaces are trimmed from the product in the expected row.
    bus.add(simHidPath(0x046D, 0xC547, 2), 0x046D, 0xC547, 0xFF00, 0x0001, 20, 20, 0).product = L"USB Receiver  ";
    // A failing product read keeps the row, with an empty product column.
    bus.add(simHidPath(0x1532, 0x00B7), 0x1532, 0x00B7, 0x0001, 0x0002, 8, 0, 0).productFails = true;
    EXPECT_THAT(buildFullDeviceReport(),
                ::testing::StartsWith(std::wstring(
              L"VID:PID    IF  UsagePg:Usage  In  Out Feat  Product\n"
              L"046D:C547   2  FF00:0001     20  20   0   USB Receiver\n"
              L"1532:00B7  -1  0001:0002      8   0   0   \n")));
}

TEST(DeviceReportFormat, UnopenedRowsShowTheInterfaceAndTheName) {
    // The VID:PID and interface columns match the HID table's, followed directly by the name.
    EXPECT_EQ(formatUnopenedRow({0x1532, 0x00B7, 2, L"Razer Viper"}), L"1532:00B7   2  Razer Viper\n");
    EXPECT_EQ(formatUnopenedRow({0x046D, 0xC539, -1, L""}), L"046D:C539  -1  \n");
}

// Class GUID given to every node that addBluetoothNode creates.
constexpr GUID kBluetoothClass = {0xE0CBF06C, 0xCD8B, 0x4647, {0xBB, 0x8A, 0x26, 0x3B, 0x43, 0xF0, 0xF9, 0x74}};
// Property key under which the battery values below are stored.
constexpr DEVPROPKEY kBluetoothBattery = {{0x104EA319, 0x6EE2, 0x4701, {0xBD, 0x47, 0x8D, 0xDB, 0xF4, 0x25, 0xBB, 0xE5}},
                                          2};

SimDeviceNode& addUsbNode(SimBus& bus, const std::wstring& id, const std::wstring& cls, const std::wstring& service) {
    auto& node = bus.addNode(id);
    node.setRegistryString(SPDRP_CLASS, cls);
    node.setRegistryString(SPDRP_SERVICE, service);
    return node;
}

// An empty name leaves the friendly-name property unset, for a device that has none.
SimDeviceNode& addBluetoothNode(SimBus& bus, const std::wstring& id, const std::wstring& friendlyName) {
    auto& node = bus.addNode(id, kBluetoothClass);
    if (!friendlyName.empty()) node.setRegistryString(SPDRP_FRIENDLYNAME, friendlyName);
    return node;
}

TEST(DeviceInventory, SectionsListUnopenableCollectionsUsbAndBluetoothDevices) {
    SimBus bus;
    bus.add(simHidPath(0x046D, 0xC547, 2), 0x046D, 0xC547, 0xFF00, 0x0001, 20, 20, 0);
    auto& held = bus.add(simHidPath(0x1532, 0x00B7, 2), 0x1532, 0x00B7, 0xFF00, 0x0001, 91, 0, 0);
    held.openFailsNoAccess = true;
    // The held collection's node carries the bus-reported description, which is the name the
    // unopenable section prints.
    held.node = &bus.addNode(L"HID\\VID_1532&PID_00B7&MI_02\\7&1");
    held.node->setString(DEVPKEY_Device_BusReportedDeviceDesc, L"Razer Viper");

    // The composite parent's bus-reported description names the 1532:00B7 line, and the parent's
    // own class and service do not appear in the brackets.
    addUsbNode(bus, L"USB\\VID_1532&PID_00B7\\5&1", L"USB", L"usbccgp")
        .setString(DEVPKEY_Device_BusReportedDeviceDesc, L"Razer Receiver");
    // The MI_02 child gets no line of its own; its class and service are the "[HIDClass (HidUsb)]"
    // on the parent's line.
    addUsbNode(bus, L"USB\\VID_1532&PID_00B7&MI_02\\6&4", L"HIDClass", L"HidUsb");
    // The expected text has no line for this hub. The radio at 8087:0029 also has no child node,
    // yet it is listed with its own class and service.
    addUsbNode(bus, L"USB\\VID_05E3&PID_0610\\1", L"USB", L"USBHUB3");
    addUsbNode(bus, L"USB\\VID_046D&PID_C52B\\2", L"HIDClass", L"HidUsb").present = false;
    // Neither 046D:C52B node reaches the USB section: the one above is not present and this one is
    // not enumerated under USB.
    addUsbNode(bus, L"HID\\VID_046D&PID_C52B\\3", L"HIDClass", L"HidUsb");  // another enumerator

    // The radio has the class GUID but is enumerated under USB, and it appears only in the USB
    // section.
    auto& radio = addBluetoothNode(bus, L"USB\\VID_8087&PID_0029\\4", L"Intel Wireless Bluetooth");
    radio.setRegistryString(SPDRP_CLASS, L"Bluetooth");
    radio.setRegistryString(SPDRP_SERVICE, L"BTHUSB");
    addBluetoothNode(bus, L"BTHENUM\\DEV_AABBCCDDEEFF\\1", L"WH-1000XM4")
        .setProperty(kBluetoothBattery, DEVPROP_TYPE_BYTE, {80});
    // The same 80 stored as a four-byte value prints no battery, only the name.
    addBluetoothNode(bus, L"bthle\\dev_112233445566\\1", L"MX Anywhere 3")
        .setProperty(kBluetoothBattery, DEVPROP_TYPE_UINT32, {80, 0, 0, 0});
    // None of the three nodes that follow appears in the Bluetooth section: one is nameless, one
    // is under SWD and one is no longer present.
    addBluetoothNode(bus, L"BTHENUM\\DEV_665544332211\\1", L"");
    addBluetoothNode(bus, L"SWD\\BTH\\1", L"Bluetooth service");
    addBluetoothNode(bus, L"BTHENUM\\DEV_0A0B0C0D0E0F\\1", L"Gone").present = false;

    EXPECT_EQ(buildDeviceInventorySections(),
              L"\nHID collections that could not be opened (in use by another program):\n"
              L"1532:00B7   2  Razer Viper\n"
              L"\nUSB devices, including ones without a HID interface (VID:PID  name  [interfaces]):\n"
              L"1532:00B7  Razer Receiver  [HIDClass (HidUsb)]\n"
              L"8087:0029  Intel Wireless Bluetooth  [Bluetooth (BTHUSB)]\n"
              L"\nBluetooth devices Windows knows about:\n"
              L"  WH-1000XM4  (battery reported by Windows: 80%)\n"
              L"  MX Anywhere 3\n");
}

// With nothing unopenable, the first section is dropped whole. The USB and Bluetooth titles stay
// even with no lines under them.
TEST(DeviceInventory, EmptySectionsKeepTheirTitlesExceptTheUnopenableOne) {
    SimBus bus;
    bus.add(simHidPath(0x046D, 0xC547, 2), 0x046D, 0xC547, 0xFF00, 0x0001, 20, 20, 0);
    EXPECT_EQ(buildDeviceInventorySections(),
              L"\nUSB devices, including ones without a HID interface (VID:PID  name  [interfaces]):\n"
              L"\nBluetooth devices Windows knows about:\n");
}

}  // namespace
