// Xbox controllers through simulated raw game controllers and XInput slots.
#include "devices/scan_context.h"
#include "drivers/scan_dispatcher.h"
#include "drivers/xbox_controllers.h"
#include "tests/sim/gamepad_vendors.h"
#include "tests/sim/scratch.h"
#include "tests/sim/xbox_sources.h"

#include <gtest/gtest.h>

// Designated initialisers name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Builds the XInput battery record from its two fields in declaration order: battery type first,
// then level.
constexpr XINPUT_BATTERY_INFORMATION battery(BYTE type, BYTE level) { return {type, level}; }

// Driver state outlives a ScanContext: activation and library lookup are done once. SetUp and
// TearDown reset that state so one test's activation or failed lookup never carries into the next.
class Xbox : public ::testing::Test {
protected:
    SimBus bus;
    // Built after bus because members are initialised in declaration order, and the sources are
    // attached to that bus.
    SimXboxSources xbox{bus};
    ScanContext ctx;

    void SetUp() override { resetXboxControllerState(); }
    void TearDown() override { resetXboxControllerState(); }
    void scan() { ctx.scanXboxControllers(); }
    // Keys come in the order the driver appended readings, so comparing vectors also checks the
    // order.
    std::vector<std::wstring> keys() const {
        std::vector<std::wstring> out;
        for (const auto& r : ctx.readings) out.push_back(r.key);
        return out;
    }
};

TEST_F(Xbox, RawControllerReportIsExactAndTheXInputPadStandsBack) {
    // 2300 of 2600 is 88.46 %, which is reported as 88, and status 3 reads as charging. The pad in
    // XInput slot 0 is expected to give no reading of its own.
    xbox.controllers.push_back({.vid = 0x045E, .pid = 0x0B13, .remaining = 2300, .full = 2600, .status = 3});
    xbox.slots[0] = {.connected = true, .pad = battery(BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_FULL)};
    const uint64_t t0 = bus.now();
    scan();
    // The simulated clock moves only for the 300 ms wait after the first activation.
    EXPECT_EQ(bus.now() - t0, 300u);  // the one pause after the factory first exists
    ASSERT_EQ(keys(), std::vector<std::wstring>{L"xbox:0B13:0"});
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.name, L"Xbox controller");
    EXPECT_EQ(r.kind, DeviceKind::Controller);
    EXPECT_EQ(r.connection, L"Xbox Wireless / Bluetooth");
    EXPECT_EQ(r.percent, 88);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x045E);
    EXPECT_TRUE(ctx.isClaimed(0x045E, 0x0B13));

    // Later scans: no second activation, no second pause.
    ScanContext again;
    const uint64_t t1 = bus.now();
    again.scanXboxControllers();
    EXPECT_EQ(bus.now(), t1);
    EXPECT_EQ(xbox.activations, 1);
    EXPECT_EQ(again.readings.size(), 1u);
}

// Keys end with the controller's place in the raw list: 1300/2600 gives 50 % and 650/2600 gives 25
// %. Neither XInput pad is reported.
TEST_F(Xbox, TwoPadsOfOneProductAreTwoReadings) {
    // The second pad's pair is the first one's claim, made in this same step.
    xbox.controllers = {
        {.pid = 0x0B13, .displayName = L"   ", .remaining = 1300, .full = 2600, .status = 1},
        {.pid = 0x0B13, .displayName = L"Xbox Wireless Controller\x0007", .remaining = 650, .full = 2600, .status = 1},
    };
    xbox.slots[0] = {.connected = true, .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM)};
    xbox.slots[1] = {.connected = true, .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_LOW)};
    scan();
    ASSERT_EQ(keys(), (std::vector<std::wstring>{L"xbox:0B13:0", L"xbox:0B13:1"}));
    EXPECT_EQ(ctx.readings[0].name, L"Xbox controller");  // a name of spaces is no name
    EXPECT_EQ(ctx.readings[0].percent, 50);
    // The trailing control character is stripped from the display name.
    EXPECT_EQ(ctx.readings[1].name, L"Xbox Wireless Controller");
    EXPECT_EQ(ctx.readings[1].percent, 25);
}

// Each raw entry is rejected for its own reason: zero full capacity, status 0, no full capacity, a
// failed report, a failed lookup, or a vendor other than 0x045E. Only XInput slot 1 reports.
TEST_F(Xbox, ControllersWithoutAUsableReportFallToXInput) {
    xbox.controllers = {
        {.pid = 0x0B12, .remaining = 100, .full = 0, .status = 1},
        {.pid = 0x0B13, .remaining = 100, .full = 2600, .status = 0},
        {.pid = 0x0B14, .remaining = 100, .status = 1},  // no full capacity
        {.pid = 0x0B15, .batteryReportFails = true},
        {.pid = 0x0B16, .getAtFails = true},
        {.vid = 0x046D, .pid = 0xC21F, .remaining = 100, .full = 100, .status = 2},  // not ours
    };
    xbox.slots[1] = {.connected = true, .pad = battery(BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_LOW)};
    scan();
    ASSERT_EQ(keys(), std::vector<std::wstring>{L"xinput:1:0"});
    const DeviceReading& r = ctx.readings[0];
    // The XInput name numbers slots from 1, and such readings carry no vendor id and claim
    // nothing.
    EXPECT_EQ(r.name, L"Xbox controller 2");
    EXPECT_EQ(r.kind, DeviceKind::Controller);
    EXPECT_EQ(r.connection, L"Xbox Wireless");
    EXPECT_EQ(r.percent, 25);
    EXPECT_EQ(r.status, L"Low");
    EXPECT_EQ(r.vid, 0);
    EXPECT_TRUE(ctx.claimed.empty());
}

// XInput levels map to fixed percentages, and an unknown level counts as Full. Wired and
// disconnected types give no reading.
TEST_F(Xbox, XInputLevelsAndBatteryTypes) {
    struct Case {
        BYTE type, level;
        int32_t percent;  // -1: no reading
        const wchar_t* status;
    } cases[] = {
        {BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_EMPTY, 5, L"Empty"},
        {BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM, 60, L"Medium"},
        {BATTERY_TYPE_UNKNOWN, BATTERY_LEVEL_FULL, 100, L"Full"},
        {BATTERY_TYPE_ALKALINE, 7, 100, L"Full"},
        {BATTERY_TYPE_WIRED, BATTERY_LEVEL_FULL, -1, nullptr},
        {BATTERY_TYPE_DISCONNECTED, BATTERY_LEVEL_FULL, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << " " << int{c.level});
        // Slot 2 is overwritten on each case, and each case uses its own context so readings never
        // pile up.
        xbox.slots[2] = {.connected = true, .pad = battery(c.type, c.level)};
        ScanContext caseCtx;
        caseCtx.scanXboxControllers();
        if (c.percent < 0) {
            EXPECT_TRUE(caseCtx.readings.empty());
            continue;
        }
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].percent, c.percent);
        EXPECT_EQ(caseCtx.readings[0].status, c.status);
    }
}

// Slot 0's headset matches its pad and is dropped. Slot 1's wired pad gives nothing, but its
// headset is read as 60 %. Slot 2, with only a headset of unknown type, gives nothing. Slot 3 is
// not connected, so its pad is ignored.
TEST_F(Xbox, HeadsetRules) {
    // A headset whose information equals the pad's is the pad's echo.
    xbox.slots[0] = {.connected = true,
                     .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM),
                     .headset = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM)};
    xbox.slots[1] = {.connected = true,
                     .pad = battery(BATTERY_TYPE_WIRED, BATTERY_LEVEL_FULL),
                     .headset = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM)};
    xbox.slots[2] = {.connected = true, .headset = battery(BATTERY_TYPE_UNKNOWN, BATTERY_LEVEL_LOW)};
    xbox.slots[3] = {.connected = false, .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_LOW)};
    scan();
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"xinput:0:0", L"xinput:1:1"}));
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[1].name, L"Xbox headset");
    EXPECT_EQ(ctx.readings[1].kind, DeviceKind::Headset);
    EXPECT_EQ(ctx.readings[1].percent, 60);
}

TEST_F(Xbox, OnlyGameSirControllersSuppressXInputHeadsets) {
    // The driver names it GameSir controller whatever its display name.
    xbox.controllers.push_back(
        {.vid = 0x3537, .pid = 0x1098, .displayName = L"X", .remaining = 50, .full = 100, .status = 1});
    xbox.slots[0] = {.connected = true,
                     .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_LOW),
                     .headset = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_FULL)};
    scan();
    // With only a GameSir raw controller, the slot 0 pad and the headset are both left out.
    ASSERT_EQ(keys(), std::vector<std::wstring>{L"xbox:1098:0"});
    EXPECT_EQ(ctx.readings[0].name, L"GameSir controller");
    EXPECT_EQ(ctx.readings[0].percent, 50);

    // With a Microsoft controller beside it, headsets come back.
    xbox.controllers.push_back({.pid = 0x0B13, .displayName = L"Xbox Wireless Controller", .remaining = 10,
                                .full = 100, .status = 1});
    // Three readings: GameSir, the Microsoft pad and the slot 0 headset. The slot 0 pad still
    // stays out.
    ScanContext both;
    both.scanXboxControllers();
    EXPECT_EQ(both.readings.size(), 3u);
    EXPECT_EQ(both.readings[1].name, L"Xbox Wireless Controller");
    EXPECT_EQ(both.readings[2].key, L"xinput:0:1");
}

TEST_F(Xbox, StandsBackForABluetoothXboxController) {
    // A reading already in the context, named like an Xbox controller and on Bluetooth, makes the
    // driver skip the raw controllers.
    DeviceReading bt;
    bt.key = L"bt:{C}";
    bt.name = L"Xbox Wireless Controller";
    bt.connection = L"Bluetooth";
    ctx.readings.push_back(bt);
    xbox.controllers.push_back({.remaining = 50, .full = 100, .status = 1});
    xbox.slots[0] = {.connected = true,
                     .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_LOW),
                     .headset = battery(BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_MEDIUM)};
    scan();
    // The earlier reading stays first. The slot 0 pad is dropped but its headset is still
    // reported.
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"bt:{C}", L"xinput:0:1"}));
    EXPECT_EQ(xbox.activations, 0);  // part one skipped entirely
}

TEST_F(Xbox, AControllerAnEarlierDriverClaimedIsNotReportedTwice) {
    // A pair claimed before the scan suppresses the raw controller. Being GameSir, it also
    // suppresses the XInput pad and headset.
    ctx.claim(0x3537, 0x1098);
    xbox.controllers.push_back({.vid = 0x3537, .pid = 0x1098, .remaining = 50, .full = 100, .status = 1});
    xbox.slots[0] = {.connected = true,
                     .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_LOW),
                     .headset = battery(BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_MEDIUM)};
    scan();
    EXPECT_TRUE(ctx.readings.empty());  // nor an XInput pad, nor (GameSir only) a headset
}

TEST_F(Xbox, WithoutAFactoryOrXInputLibrary) {
    // A failed activation is never retried, and costs no pause.
    xbox.classRegistered = false;
    xbox.slots[0] = {.connected = true, .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_LOW)};
    const uint64_t t0 = bus.now();
    scan();
    scan();
    EXPECT_EQ(bus.now(), t0);
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"xinput:0:0", L"xinput:0:0"}));
    xbox.classRegistered = true;
    ScanContext later;
    later.scanXboxControllers();
    // Registering the class afterwards changes nothing, because activation is never attempted
    // again.
    EXPECT_EQ(xbox.activations, 0);

    // No library: XInput is silent, the raw controllers still report; the
    // lookup is not repeated.
    resetXboxControllerState();
    xbox.libraries.clear();
    xbox.libraryLoads = 0;
    xbox.controllers.push_back({.remaining = 50, .full = 100, .status = 1});
    for (int n = 0; n < 2; ++n) {
        ScanContext noLibrary;
        noLibrary.scanXboxControllers();
        EXPECT_EQ(noLibrary.readings.size(), 1u);
    }
    // The first scan tries both library names, and the second scan tries none.
    EXPECT_EQ(xbox.libraryLoads, 2);  // both names, tried once
    // The older library serves when the newer one is missing.
    resetXboxControllerState();
    xbox.libraries = {L"xinput9_1_0.dll"};
    // With no raw controllers, the one reading comes from the slot 0 pad through the older
    // library.
    xbox.controllers.clear();
    ScanContext older;
    older.scanXboxControllers();
    EXPECT_EQ(older.readings.size(), 1u);
}

// A desk: a GameSir Nova on its receiver (also in the raw-controller list and
// XInput slot 0) and an Xbox controller with a headset in XInput slot 1.
TEST(XboxChain, EachControllerOnceFromTheRightSource) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    SimXboxSources xbox(bus);
    // A plain test has no fixture, so driver state is reset by hand before and after the run.
    resetXboxControllerState();
    bus.addWineVirtualDevices();
    addSimGameSirNova(bus, 0x1098, 70);
    xbox.controllers = {
        {.vid = 0x3537, .pid = 0x1098, .remaining = 70, .full = 100, .status = 1},
        {.vid = 0x045E, .pid = 0x0B13, .displayName = L"Xbox Wireless Controller", .remaining = 1300, .full = 2600,
         .status = 1},
    };
    xbox.slots[0] = {.connected = true, .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM)};
    xbox.slots[1] = {.connected = true,
                     .pad = battery(BATTERY_TYPE_NIMH, BATTERY_LEVEL_MEDIUM),
                     .headset = battery(BATTERY_TYPE_ALKALINE, BATTERY_LEVEL_LOW)};
    const auto readings = scanAllDevices();
    std::vector<std::wstring> keys;
    for (const auto& r : readings) keys.push_back(r.key);
    // The GameSir driver reports the Nova and claims its pair, so its raw entry and slot 0 pad are
    // skipped. The Xbox pad keeps index 1, its place in the raw list. Slot 1 gives only its
    // headset.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"gamesir:1098", L"xbox:0B13:1", L"xinput:1:1"}));
    resetXboxControllerState();
}

}  // namespace
