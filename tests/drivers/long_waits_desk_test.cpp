// Desks of devices that cost their protocol's whole time and must not cost
// another device its reading: two devices of one model, the first of them
// silent, and receivers whose paired devices answer late or never usefully.
// Each runs the real driver over its simulated devices on the virtual clock.
#include "tests/drivers/driver_state_guards.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/aula_receivers.h"
#include "tests/sim/bytes.h"
#include "tests/sim/hidpp_responder.h"
#include "tests/sim/rapoo_mouse.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Power = SimHidppDevice::Power;

class LongWaitsDesk : public MouseDesk {
protected:
    KeptHandlesGuard kept;

    void scanLogitech() { scanWith(&ScanContext::scanLogitechHidpp); }
};

// --- Two devices of one model ---------------------------------------------------

TEST_F(LongWaitsDesk, SecondUnifyingReceiverIsReadAfterSixSilentSlotsOfTheFirst) {
    SimHidppReceiver first(bus, 0xC52B, L"USB Receiver", 0);
    for (int slot = 1; slot <= 6; ++slot) first.pair(slot).power = Power::Silent;
    SimHidppReceiver second(bus, 0xC52B, L"USB Receiver", 1);
    second.replyDelayMs = 50;
    second.pair(1).withName("M705", 3).withBattery(0x1004, hex("41 00 00"));
    scanLogitech();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:C52B#2:1");
    EXPECT_EQ(r.name, L"Logitech M705");
    EXPECT_EQ(r.percent, 65);
    // The six silent slots cost the first receiver six ping time-outs.
    EXPECT_GE(elapsed(), 6 * 400u);
}

// Wherever they are plugged: a port the firmware calls non-removable puts both
// into the computer's container, and no container may be readable at all.
TEST_F(LongWaitsDesk, SecondAulaReceiverIsReadWhileTheFirstKeyboardIsOff) {
    std::vector<SimCollection*> collections;
    auto addPolled = [&](int instance) -> SimCollection& {
        auto& keyboard = bus.add(simHidPath(0x3554, 0xFA09, 0, 0, instance), 0x3554, 0xFA09, 0x01, 0x06, 9, 2, 0);
        keyboard.product = L"AULA 2.4G";
        auto& c = bus.add(simHidPath(0x3554, 0xFA09, 1, 0, instance), 0x3554, 0xFA09, 0xFF02, 0x02, 20, 20, 0);
        c.product = L"AULA 2.4G";
        collections.insert(collections.end(), {&keyboard, &c});
        return c;
    };
    SimAulaPolledReceiver off(addPolled(0));  // the battery command goes unanswered
    SimAulaPolledReceiver on(addPolled(1));
    on.level = 70;
    on.replyDelayMs = 8;
    const struct {
        const char* where;
        std::optional<GUID> container;  // none: a container each, as removable ports give
    } cases[] = {
        {"removable ports", std::nullopt},
        {"non-removable ports", kSimComputerContainer},
        {"no readable container", GUID{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.container)
            for (SimCollection* each : collections) each->container = *c.container;
        const int offSends = off.sends(0x4A), onSends = on.sends(0x4A);
        scanWith(&ScanContext::scanAulaKeyboards);
        const DeviceReading& r = only();
        EXPECT_EQ(r.key, L"aula:3554:FA09");
        EXPECT_EQ(r.percent, 70);
        EXPECT_GT(off.sends(0x4A), offSends);
        EXPECT_GT(on.sends(0x4A), onSends);
    }
}

TEST_F(LongWaitsDesk, SecondRapooReceiverIsReadWhileTheFirstMouseIsOff) {
    SimRapooMouse off(bus, 0x1412, 16, 0);
    SimRapooMouse on(bus, 0x1412, 16, 1);
    on.sendEvery(55, SimRapooMouse::kOnBattery, 500, 500);
    // Every scan, not only the first: the first mouse stays off throughout.
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        scanWith(&ScanContext::scanRapooMice);
        const DeviceReading& r = only();
        EXPECT_EQ(r.percent, 55);
        // The silent receiver costs its drain read and 5 s of listening once.
        EXPECT_LE(elapsed(), 30 + 5000 + 600u);
    }
}

// --- Paired devices behind one receiver --------------------------------------------

TEST_F(LongWaitsDesk, MouseInTheLastSlotAfterFiveSilentOnesIsRead) {
    SimHidppReceiver receiver(bus, 0xC52B);
    receiver.replyDelayMs = 100;
    for (int slot = 1; slot <= 5; ++slot) receiver.pair(slot).power = Power::Silent;
    // Seven exchanges to its battery: ping, name feature, length, name, type,
    // battery feature, battery.
    receiver.pair(6).withName("M720", 3).withBattery(0x1004, hex("2D 00 01"));
    scanLogitech();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:C52B:6");
    EXPECT_EQ(r.percent, 45);
    EXPECT_TRUE(r.charging);
}

TEST_F(LongWaitsDesk, SlotThatNeverGivesABatteryCostsOnlyItsOwnCalls) {
    SimHidppReceiver receiver(bus, 0xC52B);
    receiver.pair(1).withName("MX Master 3", 3).withBattery(0x1004, hex("50 00 00"));
    // Answers everything in 380 ms: a 255-character name one character per
    // reply, and no battery feature at all.
    SimHidppDevice& hostile = receiver.pair(2);
    hostile.replyDelayMs = 380;
    hostile.withFeature(0x0005, [](uint8_t function, const Bytes&, Bytes& data, uint8_t&) {
        data = function == 0 ? Bytes{255} : Bytes{'A'};
        return true;
    });
    scanLogitech();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"logi:C52B:1");
    EXPECT_EQ(r.percent, 80);
    // Every call of its: the ping, the name feature, its length, 255 one-character
    // reads, the type and the four battery lookups, each answered in 380 ms;
    // slot 1's whole exchange and the empty slots' at-once rejections besides.
    EXPECT_GE(elapsed(), (1 + 2 + 255 + 1 + 4) * 380u);
    EXPECT_LE(elapsed(), (1 + 2 + 255 + 1 + 4) * 380u + 2000u);
}

}  // namespace
