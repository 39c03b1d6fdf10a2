// The battery level Windows keeps for Bluetooth devices, read from simulated
// device and profile nodes as Windows lists a paired device.
#include "devices/bluetooth_properties.h"
#include "devices/scan_context.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/hidpp_responder.h"
#include "tests/sim/bytes.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Each test gets a fresh simulated bus and scan context, so devices and readings never leak from
// one test into the next.
class BluetoothBattery : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    // The HID interfaces are listed before the Bluetooth scan so that the scan can see the HID
    // collections linked to each container. Kind detection, the reading's vid and the claim check
    // all depend on those collections.
    void scan() {
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanBluetoothBattery();
    }
    // Expects exactly one reading. When there is none, it returns a static default reading, so the
    // caller's field checks fail cleanly instead of reading front() of an empty vector.
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

// The level sits on the Hands-Free AG profile node rather than the device node, yet it is reported
// under the device's own name. The key is "bt:" plus the container text, vid stays 0 because no
// HID collection is linked, and the container is recorded in bluetoothContainers.
TEST_F(BluetoothBattery, HeadsetWithItsLevelOnTheHandsFreeNode) {
    SimBluetoothDevice headset(bus, L"WH-1000XM4", 0x38184C0A1B2C);
    headset.withClassOfDevice(0x240404).withConnected(true);
    headset.addProfile(kSimAudioSink, L" Stereo");
    headset.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(80);
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"bt:" + headset.containerText());
    EXPECT_EQ(r.name, L"WH-1000XM4");
    EXPECT_EQ(r.connection, L"Bluetooth");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.percent, 80);
    EXPECT_EQ(r.vid, 0);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(ctx.bluetoothContainers, std::set<std::wstring>{headset.containerText()});
    EXPECT_EQ(bus.problems, std::vector<std::string>{});
}

// The device node has an empty name, so the name comes from the battery node's name with one
// profile suffix cut off. For example, "Pods Stereo Hands-Free AG" loses only " Hands-Free AG" and
// gives "Pods Stereo", while an empty name ends up as "Bluetooth device".
TEST_F(BluetoothBattery, ProfileSuffixesComeOffTheBatteryNodesName) {
    struct Case {
        const wchar_t* batteryNodeName;
        const wchar_t* name;
    } cases[] = {
        {L"Keyboard Stereo", L"Keyboard"},
        {L" Stereo", L"Stereo"},  // only the suffix: kept, then trimmed by the name cleaner
        {L"Pods Hands-Free AG", L"Pods"},
        {L"Pods Hands-Free", L"Pods"},
        {L"Pods Avrcp Transport", L"Pods"},
        {L"Pods Audio Gateway", L"Pods"},
        {L"Pods Stereo Hands-Free AG", L"Pods Stereo"},  // the first matching suffix only
        {L"", L"Bluetooth device"},
    };
    // Pre-incremented, so the cases use addresses 0xA1, 0xA2 and so on. Each case also has its own
    // bus and context, so its single reading is checked alone.
    uint64_t address = 0xA0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batteryNodeName);
        SimBus caseBus;
        ScanContext caseCtx;
        SimBluetoothDevice device(caseBus, L"", ++address);
        device.addProfile(kSimHandsFree, L"", c.batteryNodeName).withBattery(50);
        caseCtx.scanBluetoothBattery();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].name, c.name);
    }
}

// The device description wins over the battery node's name. Without it, "Arc Stereo" would lose
// its suffix and give "Arc".
TEST_F(BluetoothBattery, NameFallsBackToTheDeviceDescription) {
    SimBluetoothDevice device(bus, L"", 0xB1);
    device.deviceNode().setString(DEVPKEY_Device_DeviceDesc, L"Arc Touch Mouse");
    device.addProfile(kSimHandsFree, L"", L"Arc Stereo").withBattery(40);
    scan();
    EXPECT_EQ(only().name, L"Arc Touch Mouse");
}

// Of the four devices only two are reported: "Off" is dropped by its device-node flag, and "Gone"
// by its battery node's flag. "Later"'s Stereo node sets no flag, yet it replaces the disconnected
// entry and reports 30, so an unset flag counts as connected here.
TEST_F(BluetoothBattery, ConnectedRules) {
    // The device node's flag wins over the battery node's.
    SimBluetoothDevice off(bus, L"Off Keyboard", 0xC1);
    off.withConnected(false).addProfile(kSimHandsFree, L" Hands-Free").withBattery(60).withConnected(true);
    // A connected battery entry is not replaced by a later disconnected one.
    SimBluetoothDevice twoNodes(bus, L"Two Nodes", 0xC2);
    twoNodes.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(70).withConnected(true);
    twoNodes.addProfile(kSimAudioSink, L" Stereo").withBattery(20).withConnected(false);
    // A disconnected entry is replaced by a later connected one.
    SimBluetoothDevice later(bus, L"Later", 0xC3);
    later.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(10).withConnected(false);
    later.addProfile(kSimAudioSink, L" Stereo").withBattery(30);
    // Without a device-node flag, the battery node's counts.
    SimBluetoothDevice gone(bus, L"Gone", 0xC4);
    gone.addProfile(kSimHandsFree, L" Hands-Free").withBattery(90).withConnected(false);
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].name, L"Two Nodes");
    EXPECT_EQ(ctx.readings[0].percent, 70);
    EXPECT_EQ(ctx.readings[1].name, L"Later");
    EXPECT_EQ(ctx.readings[1].percent, 30);
    EXPECT_EQ(ctx.bluetoothContainers, (std::set<std::wstring>{twoNodes.containerText(), later.containerText()}));
}

// A node flagged DN_HAS_PROBLEM is skipped, but a node whose status query fails is still reported.
// Levels run from 0 to 100 inclusive: 100 is kept and 101 is dropped.
TEST_F(BluetoothBattery, NodesWithAProblemOrAnImpossibleLevelAreNotReported) {
    SimBluetoothDevice broken(bus, L"Broken", 0xD1);
    SimDeviceNode& brokenNode = broken.addProfile(kSimHandsFree, L" Hands-Free").withBattery(50).node;
    brokenNode.status |= DN_HAS_PROBLEM;
    brokenNode.problem = CM_PROB_FAILED_START;
    SimBluetoothDevice unknownStatus(bus, L"Unknown Status", 0xD2);
    unknownStatus.addProfile(kSimHandsFree, L" Hands-Free").withBattery(55).node.statusFails = true;
    SimBluetoothDevice tooHigh(bus, L"Too High", 0xD3);
    tooHigh.withBattery(101);
    SimBluetoothDevice full(bus, L"Full", 0xD4);
    full.withBattery(100);
    // Another type than a byte is not a level.
    SimBluetoothDevice wrongType(bus, L"Wrong Type", 0xD5);
    // The same byte 50, but typed as a 32-bit value, so no reading is made from it.
    wrongType.deviceNode().setProperty(kBluetoothBatteryKey, DEVPROP_TYPE_UINT32, {50, 0, 0, 0});
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].name, L"Unknown Status");
    EXPECT_EQ(ctx.readings[1].name, L"Full");
    EXPECT_EQ(ctx.readings[1].percent, 100);
}

// Each case is scanned alone. A class of device that maps to a kind wins over the category, as
// 0x000508 with "Input.Mouse" still gives Controller. The combo and computer classes fall through
// to the category. Category matching is case-sensitive: "input.mouse" gives Other unless the name
// holds "Mouse". HID usages are used only when the class and category give nothing.
TEST_F(BluetoothBattery, KindFromClassOfDeviceThenCategoryThenHidUsagesThenName) {
    struct Case {
        const wchar_t* name;
        int64_t cod;  // -1: none
        const wchar_t* category;
        bool categoryList;
        uint16_t vid, pid, usage;  // vid 0: no HID collection in the container
        DeviceKind kind;
    } cases[] = {
        {L"Alpha", 0x240404, L"", false, 0, 0, 0, DeviceKind::Headset},
        {L"Alpha", 0x002540, L"", false, 0, 0, 0, DeviceKind::Keyboard},
        {L"Alpha", 0x000580, L"", false, 0, 0, 0, DeviceKind::Mouse},
        {L"Alpha", 0x000508, L"Input.Mouse", false, 0, 0, 0, DeviceKind::Controller},
        {L"Alpha", 0x000504, L"", false, 0, 0, 0, DeviceKind::Controller},
        {L"Alpha", 0x0005C0, L"Input.Keyboard", false, 0, 0, 0, DeviceKind::Keyboard},  // combo: falls through
        {L"Alpha", 0x000104, L"Input.Mouse", false, 0, 0, 0, DeviceKind::Mouse},        // a computer
        {L"Alpha", -1, L"Input.Gaming", false, 0, 0, 0, DeviceKind::Controller},
        {L"Alpha", -1, L"Communication.Headset.Bluetooth", true, 0, 0, 0, DeviceKind::Headset},
        {L"Alpha", -1, L"Audio.Headphones", false, 0, 0, 0, DeviceKind::Headset},
        {L"Alpha", -1, L"input.mouse", false, 0, 0, 0, DeviceKind::Other},
        {L"Alpha Mouse", -1, L"input.mouse", false, 0, 0, 0, DeviceKind::Mouse},
        {L"Alpha", -1, L"", false, 0x3151, 0x4013, 0x01, DeviceKind::Keyboard},
        {L"Alpha", -1, L"", false, 0x1234, 0x0001, 0x02, DeviceKind::Mouse},
        {L"Alpha", -1, L"", false, 0x1234, 0x0002, 0x05, DeviceKind::Controller},
        {L"Alpha Keyboard", -1, L"", false, 0x1234, 0x0003, 0x01, DeviceKind::Keyboard},
        {L"Alpha Headset", -1, L"", false, 0, 0, 0, DeviceKind::Headset},
    };
    for (const auto& c : cases) {
        // std::hex stays set, so pid is printed in hex too, and a cod of -1 shows as all f digits.
        SCOPED_TRACE(testing::Message() << std::hex << c.cod << " " << c.pid);
        SimBus caseBus;
        ScanContext caseCtx;
        SimBluetoothDevice device(caseBus, c.name, 0xE1);
        device.withBattery(42);
        // A cod of -1 leaves the class-of-device property unset, so the kind must come from the
        // category, the HID usages or the name.
        if (c.cod >= 0) device.withClassOfDevice(static_cast<uint32_t>(c.cod));
        if (*c.category) device.withCategory(c.category, c.categoryList);
        // The collection is linked only when vid is nonzero. The interfaces are then listed so the
        // scan finds it. The reading's vid is expected to equal c.vid, which is 0 when nothing is
        // linked.
        if (c.vid)
            device.linkCollection(caseBus.add(simBluetoothHidPath(kSimClassicHid, c.vid, c.pid, 1, 0), c.vid, c.pid,
                                              0x01, c.usage, 8, 0, 0));
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanBluetoothBattery();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].kind, c.kind);
        EXPECT_EQ(caseCtx.readings[0].vid, c.vid);
    }
}

// Two reasons to skip a device: its linked HID collection's vid/pid pair is in ctx.claimed, or an
// earlier reading already has its name. Skipped devices add no container to bluetoothContainers.
TEST_F(BluetoothBattery, DevicesAnEarlierDriverCoveredAreLeftToIt) {
    // A mouse whose HID collection an earlier driver read: its pair is claimed.
    SimBluetoothDevice claimedMouse(bus, L"MX Master 3", 0xF1, true);
    claimedMouse.withBattery(75);
    claimedMouse.linkCollection(
        bus.add(simBluetoothHidPath(kSimLeHid, 0x046D, 0xB023, 1, 0), 0x046D, 0xB023, 0x01, 0x02, 8, 0, 0));
    // A controller an earlier driver reported under the same name.
    SimBluetoothDevice controller(bus, L"Xbox Wireless Controller", 0xF2, true);
    controller.withBattery(90);
    // Both the claim and the earlier reading must be in the context before scan(), because the
    // Bluetooth scan checks what earlier drivers left there.
    ctx.claimed.insert({0x046D, 0xB023});
    DeviceReading earlier;
    earlier.key = L"xbox:0";
    earlier.name = L"Xbox Wireless Controller";
    ctx.readings.push_back(earlier);
    scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].key, L"xbox:0");
    EXPECT_TRUE(ctx.bluetoothContainers.empty());
}

// Only the first device of a name is kept. That is the one scanned first, with level 30, and only
// its container is recorded.
TEST_F(BluetoothBattery, TwoDevicesOfOneNameGiveOneReading) {
    SimBluetoothDevice first(bus, L"Keyboard K380", 0x11);
    first.withBattery(30);
    SimBluetoothDevice second(bus, L"Keyboard K380", 0x12);
    second.withBattery(80);
    scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].percent, 30);  // ascending container ids
    EXPECT_EQ(ctx.bluetoothContainers, std::set<std::wstring>{first.containerText()});
}

// With no container, the key and the recorded container fall back to the node's instance id after
// "bt:".
TEST_F(BluetoothBattery, ANodeWithoutAContainerIsKeyedByItsInstanceId) {
    SimDeviceNode& node = bus.addNode(L"BTHLE\\DEV_C0FFEE000001\\7&2B3C4D5E&0&C0FFEE000001");
    setSimFriendlyName(node, L"Loose Tag");
    setSimBluetoothBattery(node, 15);
    // Not a Bluetooth node at all, nor one by a lower-case prefix.
    setSimBluetoothBattery(bus.addNode(L"USB\\VID_1234&PID_5678\\1"), 50);
    // The lower-case "bthenum" prefix is not taken as Bluetooth, so the prefix match is
    // case-sensitive.
    setSimBluetoothBattery(bus.addNode(L"bthenum\\DEV_C0FFEE000002\\1"), 50);
    // Not present.
    SimBluetoothDevice absent(bus, L"Absent", 0x13);
    // A device node that is not present gives no reading even though it has a valid level.
    absent.withBattery(50).deviceNode().present = false;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"bt:BTHLE\\DEV_C0FFEE000001\\7&2B3C4D5E&0&C0FFEE000001");
    EXPECT_EQ(r.name, L"Loose Tag");
    EXPECT_EQ(ctx.bluetoothContainers, std::set<std::wstring>{L"BTHLE\\DEV_C0FFEE000001\\7&2B3C4D5E&0&C0FFEE000001"});
}

// A desk: a Bluetooth headset, a Bluetooth mouse with the standard HID battery
// usages, and a Logitech mouse over Bluetooth for which Windows also keeps a level.
TEST(BluetoothChain, EachDeviceGivesOneReadingFromTheRightDriver) {
    // Runs the whole driver chain. The virtual devices added next must give no reading, since
    // exactly three readings are expected.
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    SimBluetoothDevice headset(bus, L"WH-1000XM4", 0x38184C0A1B2C);
    headset.withClassOfDevice(0x240404).withConnected(true);
    headset.addProfile(kSimHandsFreeAg, L" Hands-Free AG").withBattery(80);

    SimBluetoothDevice mouse(bus, L"Arc Mouse", 0x5C1A2B3C4D5E, true);
    mouse.withConnected(true).withBattery(64);
    // The mouse also has a standard HID battery feature collection, yet the expected reading still
    // keys it by its container with Windows' level of 64.
    auto& battery = addSimBatteryCollection(bus, 0x045E, 0x0804, -1, HidP_Feature, kSimBatteryStrength, 200);
    battery.path = simBluetoothHidPath(kSimLeHid, 0x045E, 0x0804, 1, 0);
    mouse.linkCollection(battery);
    mouse.linkCollection(
        bus.add(simBluetoothHidPath(kSimLeHid, 0x045E, 0x0804, 2, 0), 0x045E, 0x0804, 0x01, 0x02, 8, 0, 0));

    SimHidppDirect logitech(bus, 0xB023, SimHidppDirect::Link::BluetoothLe, L"MX Master 3");
    // The HID++ answer is expected as 75 rather than the 70 Windows keeps for the same mouse, so
    // the HID++ driver's reading is the one that survives.
    logitech.device.withBattery(0x1004, hex("4B 00 00"));
    SimBluetoothDevice logitechNodes(bus, L"MX Master 3", 0xD0AA11223344, true);
    logitechNodes.withConnected(true).withBattery(70);
    // Linking the HID++ long collection into this container is what lets the Bluetooth driver see
    // that the device was already covered. That is why no bt: reading appears for it.
    logitechNodes.linkCollection(*logitech.longCollection);

    const auto readings = scanAllDevices();
    ASSERT_EQ(readings.size(), 3u);
    std::map<std::wstring, DeviceReading> byKey;
    // Readings are indexed by key for lookup. The size check above ensures no duplicate key was
    // collapsed here unnoticed.
    for (const auto& r : readings) byKey[r.key] = r;
    ASSERT_TRUE(byKey.count(L"bt:" + headset.containerText()));
    EXPECT_EQ(byKey[L"bt:" + headset.containerText()].kind, DeviceKind::Headset);
    ASSERT_TRUE(byKey.count(L"bt:" + mouse.containerText()));
    const DeviceReading& m = byKey[L"bt:" + mouse.containerText()];
    EXPECT_EQ(m.percent, 64);
    EXPECT_EQ(m.kind, DeviceKind::Mouse);  // from the HID usages of its container
    EXPECT_EQ(m.vid, 0x045E);
    // rfind at position 0 is a prefix test, and index 0 means the HID++ reading comes before both
    // Bluetooth readings in the chain's output.
    EXPECT_EQ(readings[0].key.rfind(L"logi:", 0), 0u);
    EXPECT_EQ(readings[0].percent, 75);
}

}  // namespace
