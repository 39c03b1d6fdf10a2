// Pulsar mice on a desk: the checksummed 08 81 request, wired and receiver
// readings, and the statuses a receiver gives while its mouse sleeps.
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/pulsar_responder.h"

namespace {

using Reply = SimPulsarMouse::Reply;

// Adds a Pulsar collection under vendor 0x3710 with usage page 0xFF02, usage 2 and 65-byte
// reports.
class PulsarDesk : public MouseDesk {
protected:
    SimCollection& addPulsar(uint16_t pid, const std::wstring& product, int interfaceNumber = 1, int instance = 0) {
        auto& c = bus.add(simHidPath(0x3710, pid, interfaceNumber, 0, instance), 0x3710, pid, 0xFF02, 0x02, 0, 0,
                          65);
        c.product = product;
        return c;
    }
    // Runs only the Pulsar driver over this desk's bus.
    void scan() { scanWith(&ScanContext::scanPulsarMice); }
};

TEST_F(PulsarDesk, RequestCarriesItsByteSum) {
    auto& c = addPulsar(0x5402, L"Pulsar X2 V2 Mini");
    SimPulsarMouse mouse(c);
    // Status 1 carries the level, here 70.
    mouse.replies = {{1, 70}};
    scan();
    const std::vector<Bytes> sent = c.sent(SimRequest::SetFeature);
    ASSERT_EQ(sent.size(), 1u);
    Bytes want(65, 0);
    // The sum 0x08 + 0x81 + 0x01 = 0x8A goes in byte 63. Because the first reply is good, only one
    // request is sent.
    want[2] = 0x08, want[3] = 0x81, want[4] = 0x01, want[63] = 0x8A;
    EXPECT_EQ(toHex(sent[0]), toHex(want));
    EXPECT_EQ(only().percent, 70);
    EXPECT_TRUE(only().connected);
}

// On receiver pid 5403, a product name that mentions a dongle or receiver, or is empty, gives the
// generic name. A model name such as X2 V2 Mini is kept.
TEST_F(PulsarDesk, ReceiverNames) {
    struct Case {
        const wchar_t* product;
        const wchar_t* name;
    } cases[] = {
        {L"Pulsar X2 V2 Mini", L"Pulsar X2 V2 Mini"},
        {L"Pulsar 4K Dongle", L"Pulsar wireless mouse"},
        {L"Pulsar 8K Receiver", L"Pulsar wireless mouse"},
        {L"", L"Pulsar wireless mouse"},
    };
    for (const auto& c : cases) {
        SimBus desk;
        ScanContext local;
        auto& collection = desk.add(simHidPath(0x3710, 0x5403, 1), 0x3710, 0x5403, 0xFF02, 2, 0, 0, 65);
        collection.product = c.product;
        SimPulsarMouse mouse(collection);
        mouse.replies = {{1, 0}};
        local.interfaces = enumerateHidInterfaces();
        local.scanPulsarMice();
        ASSERT_EQ(local.readings.size(), 1u);
        const DeviceReading& r = local.readings[0];
        EXPECT_EQ(r.name, c.name);
        // Level 0 on a receiver: the mouse is not there.
        EXPECT_EQ(r.percent, -1);
        EXPECT_FALSE(r.connected);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.key, L"pulsar:5403");
    }
}

// On a cable a level of 0 is kept as 0 and the mouse counts as charging. A receiver reporting the
// same level shows no level.
TEST_F(PulsarDesk, WiredMouseMayShowZero) {
    SimPulsarMouse mouse(addPulsar(0x3406, L"Pulsar X2 V3 eS"));
    mouse.replies = {{1, 0}};
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"pulsar:3406");
    EXPECT_EQ(r.name, L"Pulsar X2 V3 eS");
    EXPECT_EQ(r.percent, 0);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.vid, 0x3710);
}

TEST_F(PulsarDesk, ReceiverWhoseMouseSleepsThroughEveryRead) {
    auto& c = addPulsar(0x5402, L"Pulsar 4K Dongle");
    SimPulsarMouse mouse(c);
    // Status 5, repeated, means the mouse sleeps. The receiver is still claimed and gives a
    // reading with no level.
    mouse.replies = {{5, 0}};
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.percent, -1);
    EXPECT_FALSE(r.connected);
    EXPECT_TRUE(ctx.isClaimed(0x3710, 0x5402));
    EXPECT_EQ(mouse.goodRequests(), 3);
    // Three sends, six reads each after 50 ms; 1 ms of the bus per transfer.
    EXPECT_EQ(elapsed(), 18 * 50 + 21u);
}

// Every 65-byte collection has its three sends of six reads: a mouse that
// wakes only for the last read on the collection tried last is still read.
TEST_F(PulsarDesk, MouseAnsweringTheLastReadOfTheLastCollectionIsRead) {
    // The interface 0 collection has usage page 0x01 and no 65-byte report, so it is never asked.
    bus.add(simHidPath(0x3710, 0x5402, 0), 0x3710, 0x5402, 0x01, 0x02, 8, 0, 0);
    auto& first = bus.add(simHidPath(0x3710, 0x5402, 1, 1), 0x3710, 0x5402, 0xFF02, 0x02, 0, 0, 65);
    auto& last = bus.add(simHidPath(0x3710, 0x5402, 1, 2), 0x3710, 0x5402, 0xFF01, 0x01, 0, 0, 65);
    auto& highest = bus.add(simHidPath(0x3710, 0x5402, 2), 0x3710, 0x5402, 0xFF00, 0x01, 0, 0, 65);
    // Collections that ignore the command: their feature report stays empty.
    for (SimCollection* c : {&first, &highest}) c->onGetFeature = [](uint8_t, Bytes&) { return true; };
    for (SimCollection* c : {&first, &last, &highest}) c->product = L"Pulsar 4K Dongle";
    SimPulsarMouse mouse(last);
    // Seventeen busy replies (status 3) and then the good one, which lands on the 18th and last
    // read of the last collection.
    mouse.replies = std::deque<Reply>(17, Reply{3, 0});
    mouse.replies.push_back({1, 70});
    scan();
    EXPECT_EQ(only().percent, 70);
    EXPECT_TRUE(only().connected);
    for (SimCollection* c : {&first, &last, &highest}) EXPECT_EQ(c->count(SimRequest::SetFeature), 3);
    EXPECT_EQ(last.count(SimRequest::GetFeature), 18);
    // Three collections of 18 reads 50 ms apart, and 1 ms of the bus per transfer.
    EXPECT_GE(elapsed(), 3u * 18 * 50);
    // At most 3 collections × 3 sends × (1 send + 6 reads) transfers at 1 ms each, plus 10 ms of
    // slack.
    EXPECT_LT(elapsed(), 3u * 18 * 50 + 3 * 3 * (1 + 6) + 10);
}

// Whatever status holds at the end decides the result. A mouse that is busy to the end gives
// nothing. One that ends asleep, or asleep before a foreign echo, gives a reading with no level.
// An echo of another command is skipped, and a level above 100 ends the attempt with no reading
// and no claim.
TEST_F(PulsarDesk, StatusSequences) {
    struct Case {
        const char* what;
        std::deque<Reply> replies;
        bool reading;
        int percent;
    } cases[] = {
        {"asleep, then busy to the end", {{5, 0}, {3, 0}}, false, -1},
        {"busy, then asleep to the end", {{3, 0}, {5, 0}}, true, -1},
        {"another echo is skipped", {{1, 90, {0x08, 0x81, 0x02}}, {1, 45}}, true, 45},
        {"a level above 100 ends the attempt", {{1, 101}}, false, -1},
        {"asleep, then a foreign echo", {{5, 0}, {1, 90, {0x08, 0x81, 0x02}}}, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        SimPulsarMouse mouse(desk.add(simHidPath(0x3710, 0x5402, 1), 0x3710, 0x5402, 0xFF02, 2, 0, 0, 65));
        mouse.replies = c.replies;
        local.interfaces = enumerateHidInterfaces();
        local.scanPulsarMice();
        EXPECT_EQ(local.readings.size(), c.reading ? 1u : 0u);
        EXPECT_EQ(local.isClaimed(0x3710, 0x5402), c.reading);
        // Guards the index when the size check above has already failed.
        if (c.reading && !local.readings.empty()) {
            EXPECT_EQ(local.readings[0].percent, c.percent);
        }
    }
}

// The interface 2 collection answers, so the interface 0 collection is never sent the request.
TEST_F(PulsarDesk, HighestInterfaceIsAskedFirst) {
    auto& low = addPulsar(0x3402, L"Pulsar X2 V3", 0);
    SimPulsarMouse lowMouse(low);
    auto& high = addPulsar(0x3402, L"Pulsar X2 V3", 2);
    SimPulsarMouse highMouse(high);
    highMouse.replies = {{1, 66}};
    scan();
    EXPECT_EQ(only().percent, 66);
    EXPECT_EQ(only().name, L"Pulsar X2 V3");
    EXPECT_EQ(low.count(SimRequest::SetFeature), 0);
}

// Pid 3412 is not among the driver's products, so it gets no request and no claim even though it
// would answer.
TEST_F(PulsarDesk, ProductsOutsideTheTableAreLeftAlone) {
    auto& other = addPulsar(0x3412, L"Pulsar Xlite V4");
    SimPulsarMouse mouse(other);
    mouse.replies = {{1, 66}};
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x3710, 0x3412));
    EXPECT_EQ(other.count(SimRequest::SetFeature), 0);
}

}  // namespace
