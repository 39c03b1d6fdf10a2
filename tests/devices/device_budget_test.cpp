// The scan's account of device time, through HidDevice on the simulated bus:
// what one device that gives nothing usable may wait, over all its
// collections, and what lifts the limit.
#include "devices/device_budget.h"
#include "devices/hid_device.h"
#include "devices/scan_context.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint16_t kVid = 0x1234, kPid = 0x5678, kOtherPid = 0x5679;

// The collection as the scan's enumeration lists it.
HidInterfaceInfo infoOf(const SimCollection& c) {
    for (HidInterfaceInfo& info : enumerateHidInterfaces())
        if (info.path == c.path) return info;
    ADD_FAILURE() << "not listed";
    return {};
}

class DeviceBudget : public ::testing::Test {
protected:
    SimBus bus;
    // Two interfaces of one receiver, one of another product, and one of a
    // second receiver of the first's model.
    SimCollection& first = bus.add(simHidPath(kVid, kPid, 1), kVid, kPid, 0xFF00, 1, 33, 33, 9);
    SimCollection& second = bus.add(simHidPath(kVid, kPid, 2), kVid, kPid, 0xFF01, 1, 33, 33, 9);
    SimCollection& other = bus.add(simHidPath(kVid, kOtherPid, 1), kVid, kOtherPid, 0xFF00, 1, 33, 33, 9);
    SimCollection& twin = bus.add(simHidPath(kVid, kPid, 1, 0, 1), kVid, kPid, 0xFF00, 1, 33, 33, 9);

    // The time one read of up to timeoutMs on c takes; the reply's length in got.
    uint64_t timedRead(SimCollection& c, int32_t timeoutMs, int32_t* got = nullptr) {
        HidDevice device;
        EXPECT_TRUE(device.openReadWrite(infoOf(c)));
        const uint64_t start = bus.now();
        Bytes reply;
        const int32_t n = device.readInput(reply, timeoutMs);
        if (got) *got = n;
        return bus.now() - start;
    }
};

TEST_F(DeviceBudget, ASilentDeviceWaitsTheBudgetOnceOverAllItsCollections) {
    ScanContext scan;
    const uint64_t once = timedRead(first, 2000);
    EXPECT_GE(once, 2000u);
    EXPECT_EQ(once + timedRead(second, 2000), kDeviceReadBudgetMs);
    int32_t got = 0;
    EXPECT_EQ(timedRead(first, 2000, &got), 0u);
    EXPECT_EQ(got, -1);
    // Another product is another device, with an account of its own.
    EXPECT_GE(timedRead(other, 2000), 2000u);
}

TEST_F(DeviceBudget, EveryKindOfWaitDrawsOnTheOneAccount) {
    first.writeDelayMs = SimCollection::kNever;
    ScanContext scan;
    HidDevice a, b;
    ASSERT_TRUE(a.openReadWrite(infoOf(first)));
    ASSERT_TRUE(b.openReadWrite(infoOf(second)));
    const uint64_t start = bus.now();
    EXPECT_FALSE(a.writeOutput(hex("01"), 1000));
    EXPECT_TRUE(b.pause(1000));
    Bytes reply;
    EXPECT_LT(b.setOutputReportAndRead(hex("01"), reply, 1000), 0);
    const uint64_t spent = bus.now() - start;
    // Within a cancellation's moment of the budget.
    EXPECT_NEAR(spent, kDeviceReadBudgetMs, 1);
    // Nothing left: no transfer but a write that is not waited for.
    EXPECT_FALSE(a.writeOutput(hex("02"), 1000));
    EXPECT_TRUE(b.writeOutput(hex("02"), 1000));
    EXPECT_LT(b.readInput(reply, 1000), 0);
    EXPECT_FALSE(b.pause(100));
    EXPECT_FALSE(b.getFeature(1, reply));
    EXPECT_FALSE(b.setFeature(hex("01")));
    EXPECT_EQ(bus.now() - start, spent);
    EXPECT_EQ(second.count(SimRequest::GetFeature) + second.count(SimRequest::SetFeature), 0);
    EXPECT_EQ(second.sent(SimRequest::Write).size(), 1u);
}

TEST_F(DeviceBudget, AJunkStreamIsListenedToOnlyForTheBudget) {
    first.streamInputForever([] { return hex("EE EE EE"); }, 10, 10);
    second.streamInputForever([] { return hex("EE EE EE"); }, 10, 10);
    ScanContext scan;
    HidDevice a, b;
    ASSERT_TRUE(a.openReadWrite(infoOf(first)));
    ASSERT_TRUE(b.openReadWrite(infoOf(second)));
    const uint64_t start = bus.now();
    int reports = 0;
    const auto never = [&](const Bytes&) { return ++reports, false; };
    EXPECT_FALSE(listenForInput(a, Deadline::after(10'000), never));
    EXPECT_FALSE(listenForInput(b, Deadline::after(10'000), never));
    EXPECT_EQ(bus.now() - start, kDeviceReadBudgetMs);
    EXPECT_GT(reports, 200);
}

TEST_F(DeviceBudget, AListenOverSeveralCollectionsChargesItsTimeOnce) {
    ScanContext scan;
    HidDevice a, b;
    ASSERT_TRUE(a.openReadWrite(infoOf(first)));
    ASSERT_TRUE(b.openReadWrite(infoOf(second)));
    HidDevice* both[] = {&a, &b};
    const uint64_t start = bus.now();
    second.queueInput(hex("01 02"), 1500);
    EXPECT_TRUE(listenForInput(both, Deadline::after(10'000), [](HidDevice&, const Bytes&) { return true; }));
    EXPECT_EQ(bus.now() - start, 1500u);
    EXPECT_EQ(deviceTimeLeft(a.key()), kDeviceReadBudgetMs - 1500u);
}

TEST_F(DeviceBudget, AnAnsweredDeviceWaitsItsWholeTimeOuts) {
    ScanContext scan;
    EXPECT_GE(timedRead(first, 2000), 2000u);
    HidDevice device;
    ASSERT_TRUE(device.openReadWrite(infoOf(second)));
    device.markAnswered();
    EXPECT_GE(timedRead(first, 2000), 2000u);
    EXPECT_GE(timedRead(second, 4000), 4000u);
    // The answer is the receiver's alone: another of its model still waits
    // within its own account.
    EXPECT_GE(timedRead(twin, 2000), 2000u);
    EXPECT_NEAR(timedRead(twin, 2000), kDeviceReadBudgetMs - 2000u, 1);
}

TEST_F(DeviceBudget, AFamilyWindowIsGivenOncePerDevice) {
    ScanContext scan;
    allowDeviceWindow(physicalDeviceKey(infoOf(first)), 5000);
    const uint64_t once = timedRead(first, 4000);
    EXPECT_GE(once, 4000u);
    EXPECT_EQ(once + timedRead(second, 4000), 5000u);
    EXPECT_EQ(timedRead(first, 4000), 0u);
}

// What Windows gives decides which collections are one device: the
// container id, else (none, or the computer's own, which every device on a
// non-removable port gets) the USB device above the collections, past the
// composite device's interface nodes; only when neither reads, the model, so
// identical devices then share one account.
TEST_F(DeviceBudget, TheContainerTellsIdenticalDevicesApart) {
    enum Container { Own, None, Computer };
    struct Case {
        const char* what;
        Container container;
        bool parentFails;
        bool shared;  // the twin waits on the first one's account
    } cases[] = {
        {"a container each", Own, false, false},
        {"no container", None, false, false},
        {"the computer's container", Computer, false, false},
        {"a container each, no parent", Own, true, false},
        {"no container, no parent", None, true, true},
        {"the computer's container, no parent", Computer, true, true},
    };
    SimCollection* const receivers[] = {&first, &second, &twin};
    const GUID own[] = {first.container, second.container, twin.container};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < std::size(receivers); ++i) {
            receivers[i]->container = c.container == Own ? own[i] : c.container == Computer ? kSimComputerContainer : GUID{};
            receivers[i]->parentFails = c.parentFails;
        }
        ScanContext scan;
        // One receiver's two interfaces are one device whatever names it.
        EXPECT_GE(timedRead(first, 2000), 2000u);
        EXPECT_NEAR(timedRead(second, 2000), kDeviceReadBudgetMs - 2000u, 1);
        const uint64_t twinWaits = timedRead(twin, 2000);
        if (c.shared) EXPECT_EQ(twinWaits, 0u);
        else EXPECT_GE(twinWaits, 2000u);
    }
}

// A node above collections of two products (a bus, not a device) never makes
// them one device.
TEST_F(DeviceBudget, TwoProductsUnderOneParentStayApart) {
    SimDeviceNode& shared = bus.addNode(L"ROOT\\SYSTEM\\0001");
    for (SimCollection* each : {&first, &other}) {
        each->node = &bus.addNode(L"HID\\DEVICE\\" + std::to_wstring(each->pid));
        each->node->parent = &shared;
    }
    ScanContext scan;
    EXPECT_GE(timedRead(first, 2000), 2000u);
    EXPECT_GE(timedRead(other, 2000), 2000u);
}

// A paired device waits on its receiver's account until it shows it is
// there, then on its own; its answer lifts its own limit only.
TEST_F(DeviceBudget, ASlotWaitsOnItsReceiverUntilItAnswers) {
    ScanContext scan;
    HidDevice receiver, slot1, slot2;
    ASSERT_TRUE(receiver.openReadWrite(infoOf(first)));
    ASSERT_TRUE(slot1.openReadWrite(infoOf(second)));
    ASSERT_TRUE(slot2.openReadWrite(infoOf(second)));
    slot1.setSlot(1);
    slot2.setSlot(2);
    EXPECT_TRUE(slot1.pause(1000));
    EXPECT_TRUE(slot2.pause(1000));
    EXPECT_EQ(deviceTimeLeft(receiver.key()), kDeviceReadBudgetMs - 2000u);
    EXPECT_EQ(deviceTimeLeft(slot1.key()), kDeviceReadBudgetMs - 2000u);

    slot1.markPresent();
    EXPECT_EQ(deviceTimeLeft(slot1.key()), kDeviceReadBudgetMs);
    EXPECT_TRUE(slot1.pause(2000));
    EXPECT_EQ(deviceTimeLeft(slot1.key()), kDeviceReadBudgetMs - 2000u);
    EXPECT_EQ(deviceTimeLeft(receiver.key()), kDeviceReadBudgetMs - 2000u);

    slot1.markAnswered();
    EXPECT_EQ(deviceTimeLeft(slot1.key()), kUncutMs);
    EXPECT_EQ(deviceTimeLeft(slot2.key()), kDeviceReadBudgetMs - 2000u);
    EXPECT_EQ(deviceTimeLeft(receiver.key()), kDeviceReadBudgetMs - 2000u);
    // Presence on the receiver itself changes nothing.
    receiver.markPresent();
    EXPECT_EQ(deviceTimeLeft(receiver.key()), kDeviceReadBudgetMs - 2000u);
}

TEST_F(DeviceBudget, EachScanOpensItsOwnAccountAndNothingIsCutOutsideOne) {
    {
        ScanContext scan;
        EXPECT_EQ(timedRead(first, 3000), kDeviceReadBudgetMs);
    }
    EXPECT_GE(timedRead(first, 3000), 3000u);
    ScanContext next;
    EXPECT_EQ(timedRead(first, 3000), kDeviceReadBudgetMs);
    // A context moved into another keeps the scan's account in force.
    ScanContext held;
    held = std::move(next);
    EXPECT_EQ(timedRead(first, 3000), 0u);
}

}  // namespace
