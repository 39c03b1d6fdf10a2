// The device report's line formats, and the parts of the report that read
// devices, on the simulated bus.
#include "support/device_report.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sim_bus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

HidInterfaceInfo hidInfo(uint16_t vid, uint16_t pid, int32_t interfaceNumber, uint16_t page, uint16_t usage,
                         uint16_t in, uint16_t out, uint16_t feature) {
    HidInterfaceInfo info;
    info.vid = vid;
    info.pid = pid;
    info.interfaceNumber = interfaceNumber;
    info.caps.UsagePage = page;
    info.caps.Usage = usage;
    info.caps.InputReportByteLength = in;
    info.caps.OutputReportByteLength = out;
    info.caps.FeatureReportByteLength = feature;
    return info;
}

TEST(DeviceReportFormat, HidRowsAlignInFixedColumns) {
    EXPECT_EQ(formatHidRow(hidInfo(0x046D, 0xC547, -1, 0xFF00, 0x0001, 20, 20, 0), L"USB Receiver"),
              L"046D:C547  -1  FF00:0001     20  20   0   USB Receiver\n");
    EXPECT_EQ(formatHidRow(hidInfo(0x1532, 0x00B7, 2, 0x000C, 0x0001, 5, 0, 91), L""),
              L"1532:00B7   2  000C:0001      5   0  91   \n");
}

TEST(DeviceReportFormat, BluetoothLineHasTheBatteryOnlyWhenWindowsReportsOne) {
    EXPECT_EQ(formatBluetoothLine(L"WH-1000XM4", 80), L"  WH-1000XM4  (battery reported by Windows: 80%)\n");
    EXPECT_EQ(formatBluetoothLine(L"WH-1000XM4", 0), L"  WH-1000XM4  (battery reported by Windows: 0%)\n");
    EXPECT_EQ(formatBluetoothLine(L"Keyboard K380", std::nullopt), L"  Keyboard K380\n");
}

TEST(DeviceReportFormat, XentaFramesPrintEveryByteAsReadInputGivesIt) {
    EXPECT_EQ(formatXentaFrame(hex("01 64 00 02 00")), L"  01 64 00 02 00\n");
    EXPECT_EQ(formatXentaFrame({}), L" \n");  // a report whose only byte was 0
}

class XentaCaptureTest : public ::testing::Test {
protected:
    SimBus bus;
    SimCollection& addReceiver(uint16_t pid, uint16_t inputLength = 5) {
        return bus.add(simHidPath(0x1D57, pid, 1), 0x1D57, pid, 0x000A, 0x0001, inputLength, 0, 0);
    }
};

TEST_F(XentaCaptureTest, RecordsFramesUntilTheReceiverFallsSilentForTheRestOfSixSeconds) {
    auto& receiver = addReceiver(0xFA60);
    receiver.queueInput(hex("01 64 00 02 00"), 100);
    receiver.queueInput(hex("01 64 00 02 00"), 900);
    const uint64_t start = bus.now();
    EXPECT_EQ(captureXentaStatusFrames(),
              L"\nXenta 1D57:FA60 status frames (6 s):\n"
              L"  01 64 00 02 00\n"
              L"  01 64 00 02 00\n");
    EXPECT_GE(bus.now() - start, 6000u);
    EXPECT_LT(bus.now() - start, 6100u);
    EXPECT_EQ(receiver.openHandles(), 0);
}

TEST_F(XentaCaptureTest, StopsAtSixteenFrames) {
    addReceiver(0xFA60).streamInput(hex("01 50 01"), 10, 10, 20);
    const std::wstring text = captureXentaStatusFrames();
    size_t lines = 0;
    for (size_t at = 0; (at = text.find(L"\n  01 50 01 00 00", at)) != std::wstring::npos; ++at) ++lines;
    EXPECT_EQ(lines, 16u);
}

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

TEST(DeviceReport, HidTableListsEveryCollectionInEnumerationOrderWithItsProduct) {
    SimBus bus;
    bus.add(simHidPath(0x046D, 0xC547, 2), 0x046D, 0xC547, 0xFF00, 0x0001, 20, 20, 0).product = L"USB Receiver  ";
    bus.add(simHidPath(0x1532, 0x00B7), 0x1532, 0x00B7, 0x0001, 0x0002, 8, 0, 0).productFails = true;
    EXPECT_THAT(buildFullDeviceReport(),
                ::testing::StartsWith(std::wstring(
              L"VID:PID    IF  UsagePg:Usage  In  Out Feat  Product\n"
              L"046D:C547   2  FF00:0001     20  20   0   USB Receiver\n"
              L"1532:00B7  -1  0001:0002      8   0   0   \n")));
}

}  // namespace
