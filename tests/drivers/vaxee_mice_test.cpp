// VAXEE and ZYGEN mice on a desk: battery and charging commands, path keys,
// and the reading a device leaves behind when it goes.
#include "drivers/vaxee_mice.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/vaxee_responder.h"

namespace {

// Tests the VAXEE and ZYGEN scan step against simulated mice. Each mouse is a HID mouse collection
// on interface 0 plus a vendor collection (usage page 0xFF05, 64-byte feature reports) on
// interface 1. A SimVaxeeMouse answers the battery (0x0B) and charging commands on that vendor
// collection, and scanVaxeeMice turns its answers into readings. The driver keeps each device's
// last reading across scans, so that state is reset before and after every test. Keys follow the
// HID path, so a mouse on a new port gets a new key.
class VaxeeDesk : public MouseDesk {
protected:
    void SetUp() override { resetVaxeeLastReadings(); }
    void TearDown() override { resetVaxeeLastReadings(); }

    // Returns the vendor collection, since that is where a SimVaxeeMouse attaches; the mouse
    // collection only completes the device as it is listed.
    SimCollection& addMouse(uint16_t pid, int instance = 0) {
        bus.add(simHidPath(0x3057, pid, 0, 0, instance), 0x3057, pid, 0x01, 0x02, 8, 0, 0);
        return bus.add(simHidPath(0x3057, pid, 1, 0, instance), 0x3057, pid, 0xFF05, 0x01, 0, 0, 64);
    }
    void unplug(uint16_t pid, int instance = 0) {
        // Both interfaces go, as a real unplug would remove them; leaving one would still list the
        // device.
        for (int mi : {0, 1}) bus.find(simHidPath(0x3057, pid, mi, 0, instance))->unplug();
    }
    void scan() { scanWith(&ScanContext::scanVaxeeMice); }
};

TEST_F(VaxeeDesk, ReceiverReadsBatteryAndCharging) {
    auto& c = addMouse(0x2002);
    SimVaxeeMouse mouse(c);
    mouse.battery = {20};
    mouse.charging = 1;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"vaxee:" + c.path);
    EXPECT_EQ(r.name, L"VAXEE 8K Wireless");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    // The battery answer counts in steps of five: 20 reads as 20 * 5 = 100 percent.
    EXPECT_EQ(r.percent, 100);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x3057);
    EXPECT_TRUE(ctx.isClaimed(0x3057, 0x2002));
    // Battery and charging are each read back after 100 ms, giving 2 * 100; the 4 on top is one
    // millisecond per transfer for the two send-and-read pairs.
    EXPECT_EQ(elapsed(), 2 * 100 + 4u);
}

TEST_F(VaxeeDesk, BatteryAnswersAndTheResend) {
    struct Case {
        const char* what;
        std::deque<uint8_t> battery;
        int garbled;
        int percent;  // -1: no reading
        int batteryCommands;
    } cases[] = {
        {"21 is out of range, resent", {21, 10}, 0, 50, 2},
        {"out of range twice", {21, 25}, 0, -1, 2},
        {"garbled answer, resent", {7}, 1, 35, 2},
        {"garbled twice", {7}, 2, -1, 2},
        {"zero", {0}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own bus, context and reset last readings, so an earlier case's
        // reading cannot come back as a disconnected entry.
        SimBus desk;
        ScanContext local;
        resetVaxeeLastReadings();
        SimVaxeeMouse mouse(desk.add(simHidPath(0x3057, 0x1011, 1), 0x3057, 0x1011, 0xFF05, 1, 0, 0, 64));
        mouse.battery = c.battery;
        mouse.garbledBatteryAnswers = c.garbled;
        local.interfaces = enumerateHidInterfaces();
        local.scanVaxeeMice();
        EXPECT_EQ(mouse.commands(0x0B), c.batteryCommands);
        // An ASSERT here, so readings[0] is only touched when a reading exists.
        ASSERT_EQ(local.readings.size(), c.percent < 0 ? 0u : 1u);
        EXPECT_EQ(local.isClaimed(0x3057, 0x1011), c.percent >= 0);
        if (c.percent >= 0) {
            EXPECT_EQ(local.readings[0].percent, c.percent);
            EXPECT_EQ(local.readings[0].name, L"ZYGEN NP-01S V2 Wireless");
            EXPECT_EQ(local.readings[0].connection, L"USB cable");
        }
    }
    resetVaxeeLastReadings();
}

TEST_F(VaxeeDesk, ChargingCommandFailingStillGivesTheReading) {
    SimVaxeeMouse mouse(addMouse(0x1002));
    mouse.battery = {12};
    mouse.charging = 1;
    mouse.answersCharging = false;
    scan();
    // 12 * 5 = 60: a failed charging command costs only the charging flag, and pid 0x1002 falls
    // back to the generic name.
    EXPECT_EQ(only().percent, 60);
    EXPECT_FALSE(only().charging);
    EXPECT_EQ(only().name, L"VAXEE wireless mouse");
}

TEST_F(VaxeeDesk, ReceiverUnpluggedBetweenScans) {
    auto& c = addMouse(0x2002);
    SimVaxeeMouse mouse(c);
    mouse.battery = {14};
    mouse.charging = 1;
    scan();
    EXPECT_EQ(only().percent, 70);

    unplug(0x2002);
    // The unplugged receiver leaves one disconnected entry carrying its key and name but no level.
    scan();
    const DeviceReading& gone = only();
    EXPECT_EQ(gone.key, L"vaxee:" + c.path);
    EXPECT_FALSE(gone.connected);
    EXPECT_EQ(gone.percent, -1);
    EXPECT_FALSE(gone.charging);
    EXPECT_EQ(gone.name, L"VAXEE 8K Wireless");
    EXPECT_EQ(gone.vid, 0x3057);  // unclaimed, so nothing else fills it in
    EXPECT_FALSE(ctx.isClaimed(0x3057, 0x2002));

    // The disconnected entry is given once; the scan after it lists nothing.
    scan();
    EXPECT_TRUE(ctx.readings.empty());
}

TEST_F(VaxeeDesk, MouseMovedToAnotherPort) {
    auto& first = addMouse(0x2002, 0);
    SimVaxeeMouse mouse(first);
    scan();
    EXPECT_EQ(only().key, L"vaxee:" + first.path);

    unplug(0x2002, 0);
    auto& second = addMouse(0x2002, 1);
    SimVaxeeMouse again(second);
    again.battery = {15};
    scan();
    // 15 * 5 = 75 for the mouse on its new port.
    ASSERT_EQ(ctx.readings.size(), 2u);
    // The old port's last word first, then the mouse under its new path.
    EXPECT_EQ(ctx.readings[0].key, L"vaxee:" + first.path);
    EXPECT_FALSE(ctx.readings[0].connected);
    EXPECT_EQ(ctx.readings[1].key, L"vaxee:" + second.path);
    EXPECT_EQ(ctx.readings[1].percent, 75);
}

TEST_F(VaxeeDesk, DeviceThatStopsAnsweringKeepsItsEntryQuietly) {
    auto& c = addMouse(0x2002);
    SimVaxeeMouse mouse(c);
    scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    // Every set-feature now fails, so the mouse stops answering while still plugged in.
    c.onSetFeature = [](const Bytes&) { return false; };
    scan();
    // A silent device gives no reading, yet its kept entry shows up only when it is really
    // unplugged.
    EXPECT_TRUE(ctx.readings.empty());
    c.unplug();
    scan();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_FALSE(ctx.readings[0].connected);
}

}  // namespace
