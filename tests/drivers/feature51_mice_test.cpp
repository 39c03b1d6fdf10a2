// Darmoshark M3 and Machenike L7 on a desk, over the Feature51 frame: their
// deadlines, the negative answer, the 21-byte Machenike exchange, the cable
// read before the receiver, and the product-string rule.
#include "devices/scan_context.h"
#include "drivers/driver_chain.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/bytes.h"
#include "tests/sim/feature51_responder.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

class Feature51Desk : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;
    uint64_t started = 0;

    SimCollection& addCollection(uint16_t pid, int interfaceNumber, const std::wstring& product, int instance = 0) {
        bus.add(simHidPath(0x248A, pid, 0, 0, instance), 0x248A, pid, 0x01, 0x02, 8, 0, 0);
        auto& c = bus.add(simHidPath(0x248A, pid, interfaceNumber, 0, instance), 0x248A, pid, 0x008C, 0x01, 33, 33,
                          1001);
        c.product = product;
        return c;
    }
    // A Machenike collection: its report 0x51 is 21 bytes, whatever the collection declares.
    SimCollection& addMachenike(uint16_t pid, const std::wstring& product = L"L7 Mix") {
        auto& c = addCollection(pid, pid == 0xFF4E ? 2 : 1, product);
        c.featureLengths[0x51] = 21;
        return c;
    }
    void scanWith(void (ScanContext::*driver)()) {
        ctx = ScanContext{};
        ctx.interfaces = enumerateHidInterfaces();
        started = bus.now();
        (ctx.*driver)();
    }
    uint64_t elapsed() const { return bus.now() - started; }
};

TEST_F(Feature51Desk, DarmosharkReceiver) {
    auto& c = addCollection(0xFF30, 1, L"2.4G Receiver");
    SimFeature51Mouse mouse(c);
    mouse.level = 0x57;
    scanWith(&ScanContext::scanDarmosharkMouse);
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"darmoshark:" + c.path);
    EXPECT_EQ(r.name, L"Darmoshark M3");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 87);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.vid, 0x248A);
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF30));
    EXPECT_EQ(mouse.commands(), (std::vector<uint8_t>{0x03, 0x06}));
    EXPECT_EQ(c.sent(SimRequest::SetFeature)[0].size(), 1001u);
}

TEST_F(Feature51Desk, DarmosharkAnswersThatGiveNothing) {
    struct Case {
        const char* what;
        void (*set)(SimFeature51Mouse&);
        uint64_t minMs, maxMs;  // virtual time the collection took
    } cases[] = {
        {"level 101", [](SimFeature51Mouse& m) { m.level = 101; }, 0, 100},
        {"mouse not present", [](SimFeature51Mouse& m) { m.present = 0; }, 0, 100},
        {"another mouse", [](SimFeature51Mouse& m) { m.pid = 0xFF13; }, 0, 100},
        {"not through the receiver", [](SimFeature51Mouse& m) { m.link = 0; }, 0, 100},
        {"negative answer", [](SimFeature51Mouse& m) { m.refuses = true; }, 0, 100},
        // The first try ends at 300 ms; the second one's first command has
        // its 500 ms.
        {"silent", [](SimFeature51Mouse& m) { m.silent = true; }, 790, 830},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        auto& collection = desk.add(simHidPath(0x248A, 0xFF30, 1), 0x248A, 0xFF30, 0x008C, 1, 33, 33, 1001);
        SimFeature51Mouse mouse(collection);
        c.set(mouse);
        local.interfaces = enumerateHidInterfaces();
        const uint64_t start = desk.now();
        local.scanDarmosharkMouse();
        EXPECT_TRUE(local.readings.empty());
        EXPECT_FALSE(local.isClaimed(0x248A, 0xFF30));
        EXPECT_GE(desk.now() - start, c.minMs);
        EXPECT_LE(desk.now() - start, c.maxMs);
    }
}

TEST_F(Feature51Desk, DarmosharkSlowAnswerIsTakenOnTheSecondTry) {
    auto& c = addCollection(0xFF30, 1, L"");
    SimFeature51Mouse mouse(c);
    // Each command's answer comes 250 ms after it: the first try's 0x06
    // command runs out at 300 ms, the second try has until 1000 ms.
    mouse.answerDelayMs = 250;
    mouse.level = 40;
    scanWith(&ScanContext::scanDarmosharkMouse);
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].percent, 40);
    EXPECT_EQ(mouse.commands(), (std::vector<uint8_t>{0x03, 0x06, 0x03, 0x06}));
}

TEST_F(Feature51Desk, TwoDarmosharkReceiversGiveOneReading) {
    SimFeature51Mouse first(addCollection(0xFF30, 1, L"", 0));
    first.silent = true;
    auto& secondCollection = addCollection(0xFF30, 1, L"", 1);
    SimFeature51Mouse second(secondCollection);
    second.level = 64;
    SimFeature51Mouse third(addCollection(0xFF30, 1, L"", 2));
    scanWith(&ScanContext::scanDarmosharkMouse);
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].key, L"darmoshark:" + secondCollection.path);
    EXPECT_EQ(ctx.readings[0].percent, 64);
    EXPECT_TRUE(third.commands().empty());
}

TEST_F(Feature51Desk, MachenikeReceiverWhoseMouseIsOff) {
    auto& c = addMachenike(0xFF4C);
    SimFeature51Mouse mouse(c);
    mouse.pid = 0xFF4E;
    mouse.status = 0x01;
    scanWith(&ScanContext::scanMachenikeL7);
    const std::vector<Bytes> sent = c.sent(SimRequest::SetFeature);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(toHex(sent[0]), toHex(report(21, "51 06")));
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"machenike:l7");
    EXPECT_EQ(r.name, L"Machenike L7 Arctic / L7 Mix");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x248A);
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4C));
    // Opened without access: the exchange needs no read or write rights.
    for (const SimRequest& q : c.requests) {
        if (q.kind == SimRequest::Open) EXPECT_EQ(q.access, 0u);
    }
}

TEST_F(Feature51Desk, MachenikeReceiverAnswers) {
    struct Case {
        const char* what;
        uint8_t status, level, charging;
        bool reading;
    } cases[] = {
        {"online", 0x09, 0x4B, 1, true},
        {"link bits of the cable", 0x08, 0x4B, 1, false},
        {"charging byte 2", 0x09, 0x4B, 2, false},
        {"level 101", 0x09, 101, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        auto& collection = desk.add(simHidPath(0x248A, 0xFF4C, 1), 0x248A, 0xFF4C, 0x008C, 1, 33, 33, 1001);
        collection.product = L"L7 Mix";
        collection.featureLengths[0x51] = 21;
        SimFeature51Mouse mouse(collection);
        mouse.pid = 0xFF4E;
        mouse.status = c.status;
        mouse.level = c.level;
        mouse.charging = c.charging;
        local.interfaces = enumerateHidInterfaces();
        const uint64_t start = desk.now();
        local.scanMachenikeL7();
        EXPECT_TRUE(local.isClaimed(0x248A, 0xFF4C));  // claimed even when the read fails
        ASSERT_EQ(local.readings.size(), c.reading ? 1u : 0u);
        if (c.reading) {
            EXPECT_TRUE(local.readings[0].connected);
            EXPECT_EQ(local.readings[0].percent, 75);
            EXPECT_TRUE(local.readings[0].charging);
        } else {
            EXPECT_GE(desk.now() - start, 200u);
            EXPECT_LT(desk.now() - start, 230u);
        }
    }
}

TEST_F(Feature51Desk, MachenikeCableIsReadAndItsReceiverOnlyClaimed) {
    auto& cable = addMachenike(0xFF4E);
    SimFeature51Mouse onCable(cable);
    onCable.pid = 0xFF4E;
    onCable.status = 0x00;
    onCable.level = 60;
    auto& receiver = addMachenike(0xFF4C);
    SimFeature51Mouse onReceiver(receiver);
    scanWith(&ScanContext::scanMachenikeL7);
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].connection, L"USB cable");
    EXPECT_EQ(ctx.readings[0].percent, 60);
    EXPECT_EQ(ctx.readings[0].graceSeconds, 0);
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4E));
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4C));
    EXPECT_EQ(receiver.count(SimRequest::SetFeature), 0);
}

TEST_F(Feature51Desk, MachenikeProductStringMustMatchExactly) {
    for (const wchar_t* product : {L"l7 mix", L"L7 Mix Pro", L""}) {
        SimBus desk;
        ScanContext local;
        auto& c = desk.add(simHidPath(0x248A, 0xFF4E, 2), 0x248A, 0xFF4E, 0x008C, 1, 33, 33, 1001);
        c.product = product;
        SimFeature51Mouse mouse(c);
        local.interfaces = enumerateHidInterfaces();
        local.scanMachenikeL7();
        EXPECT_TRUE(local.readings.empty());
        EXPECT_FALSE(local.isClaimed(0x248A, 0xFF4E));
        EXPECT_EQ(c.count(SimRequest::SetFeature), 0);
    }
}

TEST(Feature51Chain, DarmosharkAndMachenikeOnOneDesk) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    const auto add = [&](uint16_t pid, int mi, const std::wstring& product) -> SimCollection& {
        auto& c = bus.add(simHidPath(0x248A, pid, mi), 0x248A, pid, 0x008C, 1, 33, 33, 1001);
        c.product = product;
        return c;
    };
    SimFeature51Mouse darmoshark(add(0xFF30, 1, L"2.4G Receiver"));
    darmoshark.level = 80;
    auto& cableCollection = add(0xFF4E, 2, L"L7 Mix");
    cableCollection.featureLengths[0x51] = 21;
    SimFeature51Mouse cable(cableCollection);
    cable.pid = 0xFF4E;
    cable.level = 55;
    auto& receiverCollection = add(0xFF4C, 1, L"L7 Mix");
    receiverCollection.featureLengths[0x51] = 21;
    SimFeature51Mouse receiver(receiverCollection);

    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    runDriverChain(ctx, driverChain());
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key.rfind(L"darmoshark:", 0), 0u);
    EXPECT_EQ(ctx.readings[0].percent, 80);
    EXPECT_EQ(ctx.readings[1].key, L"machenike:l7");
    EXPECT_EQ(ctx.readings[1].connection, L"USB cable");
    EXPECT_EQ(ctx.readings[1].percent, 55);
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4E));
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4C));
}

TEST(Feature51Chain, AnotherMouseOnTheMachenikeCablePidIsLeftForLaterSteps) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    auto& c = bus.add(simHidPath(0x248A, 0xFF4E, 2), 0x248A, 0xFF4E, 0x008C, 1, 33, 33, 1001);
    c.product = L"2.4G Mouse";
    SimFeature51Mouse mouse(c);
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    runDriverChain(ctx, driverChain());
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x248A, 0xFF4E));
}

}  // namespace
