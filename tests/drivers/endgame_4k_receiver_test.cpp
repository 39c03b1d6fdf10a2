// The Endgame Gear 4k receiver on a desk: its busy answers, the wake-up pair,
// and the model name it keeps while the mouse sleeps.
#include "drivers/endgame_4k_receiver.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/endgame_responder.h"

namespace {

using Commands = std::vector<std::pair<uint8_t, uint8_t>>;

class EndgameDesk : public MouseDesk {
protected:
    void SetUp() override { resetEndgameModelCache(); }
    void TearDown() override { resetEndgameModelCache(); }

    // The receiver as Windows shows it: the mouse, and the command collection.
    SimCollection& addReceiver(int instance = 0) {
        bus.add(simHidPath(0x3367, 0x1970, 0, 0, instance), 0x3367, 0x1970, 0x01, 0x02, 8, 0, 0);
        bus.add(simHidPath(0x3367, 0x1970, 1, 1, instance), 0x3367, 0x1970, 0xFF01, 0x01, 65, 65, 0);
        return bus.add(simHidPath(0x3367, 0x1970, 1, 2, instance), 0x3367, 0x1970, 0xFF01, 0x02, 0, 0, 64);
    }
    void scan() { scanWith(&ScanContext::scanEndgame4kReceiver); }
};

TEST_F(EndgameDesk, LevelAndModelName) {
    SimEndgameReceiver receiver(addReceiver());
    receiver.level = 0x40;
    receiver.modelId = 0x1982;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"endgame:1970");
    EXPECT_EQ(r.name, L"Endgame Gear XM2w 4k v2");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 64);
    EXPECT_FALSE(r.charging);
    EXPECT_FALSE(r.asleep);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.vid, 0x3367);
    EXPECT_TRUE(ctx.isClaimed(0x3367, 0x1970));
    EXPECT_EQ(receiver.commands(), (Commands{{0xB4, 0}, {0x0E, 0}}));
}

TEST_F(EndgameDesk, BusyThreeTimesThenTheWakeUpPair) {
    SimEndgameReceiver receiver(addReceiver());
    receiver.batteryReads = {3, 3, 3, 1};
    receiver.level = 50;
    scan();
    EXPECT_EQ(only().percent, 50);
    EXPECT_EQ(receiver.commands(), (Commands{{0xB4, 0}, {0x0F, 0x01}, {0x0F, 0x0F}, {0xB4, 0}, {0x0E, 0}}));
    EXPECT_EQ(receiver.answerReads(), 7);
    // 150 + 250 + 350 for the busy battery, 150 for each later command, and
    // 1 ms of the bus per transfer (5 sends, 7 reads).
    EXPECT_EQ(elapsed(), 750u + 4 * 150 + 12);
}

// A receiver stays busy until its mouse answers, the wake-up pair included: a
// mouse that wakes only for the second battery request is still read, up to
// that request's last read, its transfers counted with its waits.
TEST_F(EndgameDesk, MouseThatAnswersOnlyAfterTheWakeUpPairIsRead) {
    struct Case {
        const char* what;
        std::deque<uint8_t> batteryReads;
        uint64_t modelAsked;  // the battery answer, from the start of the scan
    } cases[] = {
        {"second read", {3, 3, 3, 3, 1}, 3 * 750 + 400},
        {"last read", {3, 3, 3, 3, 3, 1}, 4 * 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        resetEndgameModelCache();
        SimEndgameReceiver receiver(
            desk.add(simHidPath(0x3367, 0x1970, 1, 2), 0x3367, 0x1970, 0xFF01, 0x02, 0, 0, 64));
        receiver.batteryReads = c.batteryReads;
        receiver.wakeReads = {3, 3, 3, 3, 3, 3};
        receiver.level = 35;
        const DriverScan s = scanOnce(desk, &ScanContext::scanEndgame4kReceiver);
        ASSERT_EQ(s.ctx.readings.size(), 1u);
        EXPECT_EQ(s.ctx.readings[0].percent, 35);
        EXPECT_FALSE(s.ctx.readings[0].asleep);
        EXPECT_EQ(receiver.commands(), (Commands{{0xB4, 0}, {0x0F, 0x01}, {0x0F, 0x0F}, {0xB4, 0}, {0x0E, 0}}));
        // Then 150 ms and the bus's millisecond per transfer for the model.
        EXPECT_GE(s.spentMs, c.modelAsked + 150);
        EXPECT_LT(s.spentMs, c.modelAsked + 150 + 30);
    }
}

TEST_F(EndgameDesk, SleepingMouseKeepsTheModelNameSeenBefore) {
    SimEndgameReceiver receiver(addReceiver());
    receiver.modelId = 0x1972;
    scan();
    EXPECT_EQ(only().name, L"Endgame Gear OP1w 4k");

    receiver.batteryReads = {17};
    scan();
    const DeviceReading& asleep = only();
    EXPECT_TRUE(asleep.asleep);
    EXPECT_EQ(asleep.percent, -1);
    EXPECT_EQ(asleep.name, L"Endgame Gear OP1w 4k");
    EXPECT_TRUE(ctx.isClaimed(0x3367, 0x1970));
    // An unreachable mouse is not woken, and its model is not asked.
    EXPECT_EQ(receiver.commands().back(), (std::pair<uint8_t, uint8_t>{0xB4, 0}));

    resetEndgameModelCache();
    receiver.batteryReads = {8};
    scan();
    EXPECT_TRUE(only().asleep);
    EXPECT_EQ(only().name, L"Endgame Gear 4k wireless mouse");
}

TEST_F(EndgameDesk, AnswersThatGiveNoReading) {
    struct Case {
        const char* what;
        std::deque<uint8_t> batteryReads;
        uint8_t level;
    } cases[] = {
        {"level above 100", {1}, 101},
        {"failure status twice", {2, 2}, 50},
        {"busy through both battery requests", {3, 3, 3, 3, 3, 3}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        resetEndgameModelCache();
        SimEndgameReceiver receiver(desk.add(simHidPath(0x3367, 0x1970, 1, 2), 0x3367, 0x1970, 0xFF01, 0x02, 0, 0, 64));
        receiver.batteryReads = c.batteryReads;
        receiver.level = c.level;
        local.interfaces = enumerateHidInterfaces();
        local.scanEndgame4kReceiver();
        EXPECT_TRUE(local.readings.empty());
        EXPECT_FALSE(local.isClaimed(0x3367, 0x1970));
    }
}

TEST_F(EndgameDesk, UnknownModelKeepsTheGenericName) {
    SimEndgameReceiver receiver(addReceiver());
    receiver.modelId = 0x1234;
    receiver.modelBusyReads = 1;
    scan();
    EXPECT_EQ(only().name, L"Endgame Gear 4k wireless mouse");
    EXPECT_EQ(only().percent, 50);
}

TEST_F(EndgameDesk, TwoReceiversKeepTheirOwnModels) {
    SimEndgameReceiver first(addReceiver(0));
    first.modelId = 0x1968;
    SimEndgameReceiver second(addReceiver(1));
    second.modelId = 0x1984;
    scan();
    // One key for the pair: the first receiver that answers is the reading.
    EXPECT_EQ(only().name, L"Endgame Gear XM2w 4k");
    EXPECT_TRUE(second.commands().empty());

    first.batteryReads = {17};
    second.batteryReads = {17};
    scan();
    EXPECT_EQ(only().name, L"Endgame Gear XM2w 4k");
}

}  // namespace
