// The standard HID battery usages, read through the real enumeration,
// HidDevice and product-string code on the simulated bus.
#include "devices/device_properties.h"
#include "devices/scan_context.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;

// The helper builds a fresh context with the given Bluetooth containers and claimed pairs, then
// runs only the generic HID battery step on the currently enumerated interfaces.
ScanContext scan(const std::set<std::wstring>& bluetoothContainers = {}, std::set<VidPid> claimed = {}) {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    ctx.bluetoothContainers = bluetoothContainers;
    ctx.claimed = std::move(claimed);
    ctx.scanGenericHidBattery();
    return ctx;
}

// The raw value 128 in the range 0..255 gives 128*100/255, which truncates to 50. The trailing
// spaces in the product name are trimmed. The headset is known only by its name and reads 255 as
// 100. The nameless device becomes "Wireless device" with kind Other.
TEST(GenericHidBattery, AMouseReportsItsBatteryStrength) {
    SimBus bus;
    // The mouse collection, with usage page 0x01 and usage 0x02, at index 0 gives its kind to the
    // pair's battery collection at index 1.
    bus.add(simHidPath(0x1234, 0x5678, 0), 0x1234, 0x5678, 0x01, 0x02, 8, 0, 0);
    auto& battery = addSimBatteryCollection(bus, 0x1234, 0x5678, 1, HidP_Feature, kSimBatteryStrength, 128);
    battery.product = L"Acme Glide  ";
    // A headset known only by its name, and a device without one.
    addSimBatteryCollection(bus, 0x2222, 0x0001, -1, HidP_Feature, kSimBatteryStrength, 255).product =
        L"Acme Wireless Headset";
    addSimBatteryCollection(bus, 0x2222, 0x0002, -1, HidP_Feature, kSimBatteryStrength, 0);

    const auto ctx = scan();
    ASSERT_EQ(ctx.readings.size(), 3u);
    const DeviceReading& mouse = ctx.readings[0];
    EXPECT_EQ(mouse.key, L"hid:1234:5678");
    EXPECT_EQ(mouse.name, L"Acme Glide");
    EXPECT_EQ(mouse.connection, L"HID");
    EXPECT_EQ(mouse.kind, DeviceKind::Mouse);
    EXPECT_EQ(mouse.percent, 50);
    EXPECT_EQ(mouse.vid, 0x1234);
    EXPECT_TRUE(mouse.connected);
    EXPECT_EQ(mouse.graceSeconds, 0);
    // The feature request carries the report id 0x05 in its first byte, with the rest zeroed.
    EXPECT_EQ(battery.sent(K::GetFeature).at(0), Bytes({0x05, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ctx.readings[1].kind, DeviceKind::Headset);
    EXPECT_EQ(ctx.readings[1].percent, 100);
    EXPECT_EQ(ctx.readings[2].name, L"Wireless device");
    EXPECT_EQ(ctx.readings[2].kind, DeviceKind::Other);
    EXPECT_EQ(ctx.readings[2].percent, 0);
    EXPECT_TRUE(ctx.isClaimed(0x1234, 0x5678));
}

// In the full chain, the Wine virtual devices give no reading. Raw 178 gives 17800/255, which is
// 69.8 and truncates to 69.
TEST(GenericHidBattery, RunsInTheWholeChainAfterEveryOtherDriver) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    addSimBatteryCollection(bus, 0x2717, 0x5014, 1, HidP_Feature, kSimBatteryStrength, 178).product =
        L"Mi Wireless Mouse";
    const auto readings = scanAllDevices();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].key, L"hid:2717:5014");
    EXPECT_EQ(readings[0].percent, 69);
    EXPECT_EQ(readings[0].kind, DeviceKind::Mouse);
}

// Some worked values: 87/255 gives 34. For vid 0x05AC, 87 is taken as the percentage, while 150 is
// scaled to 58. With an empty range, only values up to 100 count. Values below the minimum clamp
// to 0 and values above the maximum clamp to 100. 50000000*100 needs 64-bit arithmetic.
TEST(GenericHidBattery, RawValuesAreScaledToTheLogicalRange) {
    struct Case {
        uint16_t vid;
        LONG min, max;
        USHORT bits;
        uint32_t raw;
        int32_t percent;  // -1: no reading
    } cases[] = {
        {0x1234, 0, 255, 8, 128, 50},
        {0x05AC, 0, 255, 8, 87, 87},  // Apple reports the percentage itself
        {0x05AC, 0, 255, 8, 150, 58},
        {0x1234, 0, 255, 8, 87, 34},
        {0x1234, 0, 0, 8, 150, -1},  // no range: only a plausible percentage counts
        {0x1234, 0, 0, 8, 80, 80},
        {0x1234, 10, 20, 8, 5, 0},
        {0x1234, 10, 20, 8, 25, 100},
        {0x1234, 0, 100000000, 32, 50000000, 50},  // 32-bit arithmetic would overflow
        {0x1234, 0, 255, 32, 0xFFFFFFFF, 100},     // garbage from the device
        {0x1234, -100, 100, 32, 0x80000000, 100},
    };
    for (const auto& c : cases) {
        SimBus bus;
        SimValueCap cap = kSimBatteryStrength;
        cap.logicalMin = c.min;
        cap.logicalMax = c.max;
        cap.bitSize = c.bits;
        addSimBatteryCollection(bus, c.vid, 0x0100, -1, HidP_Feature, cap, c.raw);
        const auto ctx = scan();
        // In this table, -1 marks a case with no reading at all.
        const int32_t percent = ctx.readings.empty() ? -1 : ctx.readings[0].percent;
        EXPECT_EQ(percent, c.percent) << std::hex << c.vid << " raw " << std::dec << c.raw << " in " << c.min << ".."
                                      << c.max;
    }
}

// The scan first tries the feature values. The one with usage page 0x06 is not a battery, and
// report 0x09 is refused. It then falls back to one input report request with id 0x03, which gives
// 60.
TEST(GenericHidBattery, AnInputReportIsAskedWhenNoFeatureValueIsABattery) {
    SimBus bus;
    bus.add(simHidPath(0x3434, 0x0D00, 0), 0x3434, 0x0D00, 0x01, 0x06, 9, 1, 0);
    auto& keyboard = addSimBatteryCollection(bus, 0x3434, 0x0D00, 2, HidP_Input, kSimStateOfCharge, 60, 0x0C);
    // A feature value that is not a battery, and a battery value whose
    // report the device refuses: both pass without a level.
    keyboard.addValueCap(HidP_Feature, {0x06, 0x21, 0, 0x07, 0, 255, 8, 1});
    SimValueCap stalls = kSimBatteryStrength;
    stalls.reportId = 0x09;
    keyboard.addValueCap(HidP_Feature, stalls);
    // Every feature request fails, including the one for report 0x09.
    keyboard.onGetFeature = [](uint8_t, Bytes&) { return false; };

    const auto ctx = scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_EQ(ctx.readings[0].kind, DeviceKind::Keyboard);
    EXPECT_EQ(keyboard.sent(K::GetFeature), std::vector<Bytes>({Bytes({0x09, 0, 0, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(keyboard.sent(K::GetInputReport), std::vector<Bytes>({Bytes({0x03, 0, 0, 0, 0, 0, 0, 0})}));
}

// {6E0B2B61-1234-4ABC-8DEF-0123456789AB}
constexpr GUID kContainer = {0x6e0b2b61, 0x1234, 0x4abc, {0x8d, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab}};
// The text must match kContainer in braced upper-case form, because the exclusion compares
// container strings.
const std::wstring kContainerText = L"{6E0B2B61-1234-4ABC-8DEF-0123456789AB}";

// Raw 102 gives 10200/255, which is 40. Because the second collection of 0x2222:0x0002 already
// gave the level, the third is never opened again.
TEST(GenericHidBattery, SkipsWhatIsNotAWirelessDeviceOrAlreadyReported) {
    SimBus bus;
    // A tablet: its pen collection decides for the whole pair.
    addSimBatteryCollection(bus, 0x056A, 0x0001, 0, HidP_Feature, kSimBatteryStrength, 200);
    bus.add(simHidPath(0x056A, 0x0001, 1), 0x056A, 0x0001, 0x0D, 0x02, 10, 0, 0);
    // A UPS-class collection.
    addSimBatteryCollection(bus, 0x0463, 0xFFFF, -1, HidP_Feature, kSimBatteryStrength, 200, 0x84);
    // Reported by the Bluetooth source already.
    auto& bluetooth = addSimBatteryCollection(bus, 0x046D, 0xB023, -1, HidP_Feature, kSimBatteryStrength, 200);
    // The node's path carries the Bluetooth HID service id. Its container id is what the set of
    // Bluetooth containers is checked against.
    bluetooth.node = &bus.addNode(L"HID\\{00001124-0000-1000-8000-00805F9B34FB}_VID&0002046D_PID&B023\\9&1");
    bluetooth.node->setGuid(DEVPKEY_Device_ContainerId, kContainer);
    // Claimed by an earlier driver.
    auto& claimed = addSimBatteryCollection(bus, 0x1532, 0x00B4, -1, HidP_Feature, kSimBatteryStrength, 200);
    // No value capabilities at all.
    auto& noValues = bus.add(simHidPath(0x1111, 0x0001), 0x1111, 0x0001, 0xFF00, 0x01, 8, 0, 8);
    // Two battery collections of one pair give one reading; the first whose
    // report fails leaves the level to the next.
    auto& failing = addSimBatteryCollection(bus, 0x2222, 0x0002, 0, HidP_Feature, kSimBatteryStrength, 51);
    failing.onGetFeature = [](uint8_t, Bytes&) { return false; };
    addSimBatteryCollection(bus, 0x2222, 0x0002, 1, HidP_Feature, kSimBatteryStrength, 102);
    auto& third = addSimBatteryCollection(bus, 0x2222, 0x0002, 2, HidP_Feature, kSimBatteryStrength, 153);

    const auto ctx = scan({kContainerText}, {{0x1532, 0x00B4}});
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].key, L"hid:2222:0002");
    EXPECT_EQ(ctx.readings[0].percent, 40);
    // One open means the collection was opened only during enumeration and never read by the
    // driver.
    for (const SimCollection* c : {&claimed, &noValues, &third})
        EXPECT_EQ(c->count(K::Open), 1) << "opened beyond enumeration: " << std::string(c->path.begin(), c->path.end());
    EXPECT_EQ(bluetooth.count(K::GetFeature), 0);

    // Without that container among the Bluetooth readings, the device counts.
    const auto again = scan({L"{00000000-0000-0000-0000-000000000000}"}, {{0x1532, 0x00B4}});
    EXPECT_EQ(again.readings.size(), 2u);
    EXPECT_EQ(again.readings[0].key, L"hid:046D:B023");
}

}  // namespace
