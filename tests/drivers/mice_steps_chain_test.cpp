// The whole chain over a desk of Endgame Gear, Sprime, Ninjutso, Pulsar,
// Finalmouse and VAXEE mice and their neighbours on shared vendor ids: each
// driver takes only its own pairs, and the neighbours' devices stay for the
// steps that read them.
#include "drivers/driver_chain.h"
#include "drivers/endgame_4k_receiver.h"
#include "drivers/scan_dispatcher.h"
#include "drivers/vaxee_mice.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/endgame_responder.h"
#include "tests/sim/finalmouse_responder.h"
#include "tests/sim/ninjutso_register_responder.h"
#include "tests/sim/nordic0515_responder.h"
#include "tests/sim/pulsar_responder.h"
#include "tests/sim/scratch.h"
#include "tests/sim/vaxee_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(MiceStepsChain, EachDriverTakesOnlyItsOwnPairs) {
    resetEndgameModelCache();
    resetVaxeeLastReadings();
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    // Pulsar: a receiver in the table, and a 3710 product outside it (step 9's).
    auto& pulsar = bus.add(simHidPath(0x3710, 0x5402, 1), 0x3710, 0x5402, 0xFF02, 0x02, 0, 0, 65);
    pulsar.product = L"Pulsar X2 V2 Mini";
    SimPulsarMouse pulsarMouse(pulsar);
    pulsarMouse.replies = {{1, 80}};
    auto& kysona = bus.add(simHidPath(0x3710, 0x1234, 1), 0x3710, 0x1234, 0xFF02, 0x02, 17, 17, 65);
    SimPulsarMouse kysonaLike(kysona);
    kysonaLike.replies = {{1, 80}};

    // Endgame Gear: the 4k receiver, and an XM2we on its own protocol (step 15's).
    SimEndgameReceiver endgame(bus.add(simHidPath(0x3367, 0x1970, 1, 2), 0x3367, 0x1970, 0xFF01, 0x02, 0, 0, 64));
    endgame.level = 90;
    endgame.modelId = 0x1968;
    auto& xm2we = bus.add(simHidPath(0x3367, 0x1961, 1), 0x3367, 0x1961, 0xFF01, 0x02, 65, 65, 64);

    auto& vaxeeCollection = bus.add(simHidPath(0x3057, 0x2002, 1), 0x3057, 0x2002, 0xFF05, 0x01, 0, 0, 64);
    SimVaxeeMouse vaxee(vaxeeCollection);
    vaxee.battery = {18};

    SimFinalmouseReceiver finalmouse(bus.add(simHidPath(0x361D, 0x0100, 1), 0x361D, 0x0100, 0xFF00, 0x01, 8, 8, 0),
                                     0x04, 0x05);
    finalmouse.stream = {{10, finalmouse.level(64, 3900)}, {20, finalmouse.charging(0)}};

    // 1915 split by pid between Ninjutso and Sprime.
    SimNordic0515Mouse sora(bus.add(simHidPath(0x1915, 0xAE1C, 1), 0x1915, 0xAE1C, 0xFFA0, 0x01, 0, 0, 32));
    sora.replies = {{45, 0, 0, 1}};
    SimNordic0515Mouse sprime(bus.add(simHidPath(0x1915, 0xAC1C, 1), 0x1915, 0xAC1C, 0xFFA0, 0x01, 0, 0, 32));
    sprime.replies = {{30, 1, 0, 1}};

    // 093A: the Ten on its receiver, a Ten cable whose mouse is not online,
    // and a product of the same chip vendor that steps 40.7 and 40.8 read.
    auto& tenCollection = bus.add(simHidPath(0x093A, 0xEB01, 1), 0x093A, 0xEB01, 0xFF01, 0x01, 0, 0, 16);
    SimNinjutsoTen ten(tenCollection);
    ten.registers = {{0x13, 1}, {0x12, 55}, {0x11, 0}};
    SimNinjutsoTen tenCable(bus.add(simHidPath(0x093A, 0xE020, 1), 0x093A, 0xE020, 0xFF01, 0x01, 0, 0, 16));
    tenCable.registers = {{0x13, 0}};
    auto& wraith = bus.add(simHidPath(0x093A, 0x522C, 1), 0x093A, 0x522C, 0xFF01, 0x01, 0, 0, 16);

    const ScanContext ctx = scanWholeChain();

    struct Want {
        std::wstring key;
        int percent;
        bool charging;
    };
    const std::vector<Want> wants = {
        {L"pulsar:5402", 80, false},
        {L"endgame:1970", 90, false},
        {L"vaxee:" + vaxeeCollection.path, 90, false},
        {L"finalmouse:0100", 64, false},
        {L"ninjutso:1915:AE1C", 45, false},
        {L"ninjutso-ten:EB01", 55, false},
        {L"sprime:1915:AC1C", 30, true},
    };
    ASSERT_EQ(ctx.readings.size(), wants.size());
    for (size_t i = 0; i < wants.size(); ++i) {
        EXPECT_TRUE(ctx.readings[i].key == wants[i].key) << i;
        EXPECT_EQ(ctx.readings[i].percent, wants[i].percent) << i;
        EXPECT_EQ(ctx.readings[i].charging, wants[i].charging) << i;
        EXPECT_EQ(ctx.readings[i].kind, DeviceKind::Mouse) << i;
    }
    EXPECT_EQ(ctx.readings[1].name, L"Endgame Gear XM2w 4k");

    const std::set<VidPid> claimed(ctx.claimed.begin(), ctx.claimed.end());
    EXPECT_EQ(claimed, (std::set<VidPid>{{0x093A, 0xEB01},
                                         {0x1915, 0xAC1C},
                                         {0x1915, 0xAE1C},
                                         {0x3057, 0x2002},
                                         {0x3367, 0x1970},
                                         {0x361D, 0x0100},
                                         {0x3710, 0x5402}}));
    // The neighbours' devices were not even opened by these steps.
    EXPECT_EQ(kysona.count(SimRequest::SetFeature), 0);
    EXPECT_EQ(xm2we.count(SimRequest::SetFeature), 0);
    EXPECT_EQ(wraith.count(SimRequest::SetFeature), 0);

    // The dispatcher gives the same readings.
    resetVaxeeLastReadings();
    std::vector<std::wstring> keys;
    for (const DeviceReading& r : scanAllDevices()) keys.push_back(r.key);
    std::vector<std::wstring> wantKeys;
    for (const Want& w : wants) wantKeys.push_back(w.key);
    EXPECT_EQ(keys, wantKeys);
    resetEndgameModelCache();
    resetVaxeeLastReadings();
}

}  // namespace
