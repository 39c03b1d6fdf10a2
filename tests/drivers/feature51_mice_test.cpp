// Darmoshark M3 and Machenike L7 on a desk, over the Feature51 frame: their
// deadlines, the negative answer, the 21-byte Machenike exchange, the cable
// read before the receiver, and the product-string rule.
#include "devices/scan_context.h"
#include "drivers/driver_chain.h"
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/coarse_tick.h"
#include "tests/drivers/driver_scan.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/feature51_responder.h"
#include "tests/sim/keychron_command_device.h"
#include "tests/sim/keychron_echo_device.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

// Each receiver is added as two collections on the 0x248A vendor id: a plain mouse collection on
// interface 0, and a vendor collection with 33-byte input and output reports and a 1001-byte
// feature report, to which the tests attach their responders.
class Feature51Desk : public MouseDesk {
protected:
    // instance gives a further receiver of the same pid its own paths, so several can share one
    // desk.
    SimCollection& addCollection(uint16_t pid, int interfaceNumber, const std::wstring& product, int instance = 0) {
        bus.add(simHidPath(0x248A, pid, 0, 0, instance), 0x248A, pid, 0x01, 0x02, 8, 0, 0);
        auto& c = bus.add(simHidPath(0x248A, pid, interfaceNumber, 0, instance), 0x248A, pid, 0x008C, 0x01, 33, 33,
                          1001);
        c.product = product;
        return c;
    }
    // A Machenike collection: its report 0x51 is 21 bytes, whatever the collection declares.
    SimCollection& addMachenike(uint16_t pid, const std::wstring& product = L"L7 Mix") {
        // The cable pid 0xFF4E sits on interface 2 and every other pid on interface 1;
        // featureLengths overrides the declared length for report 0x51 alone.
        auto& c = addCollection(pid, pid == 0xFF4E ? 2 : 1, product);
        c.featureLengths[0x51] = 21;
        return c;
    }
};

// Level 0x57 reads as 87 %; the scan sends command 0x03 and then 0x06, and its feature report goes
// out at the full 1001 bytes.
TEST_F(Feature51Desk, DarmosharkReceiver) {
    auto& c = addCollection(0xFF30, 1, L"2.4G Receiver");
    SimFeature51Mouse mouse(c);
    mouse.level = 0x57;
    scanWith(&ScanContext::scanDarmosharkMouse);
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    // The key carries the collection path, so each receiver gets a key of its own.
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

// Every row ends with no reading and no claim; the rows differ only in time spent. Answers that
// arrive but are refused end within 100 ms, while a silent or slow mouse uses up both tries.
TEST(Feature51Answers, DarmosharkAnswersThatGiveNothing) {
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
        // Too slow for either try: the second ends 1000 ms after the open.
        {"answers after 450 ms", [](SimFeature51Mouse& m) { m.answerDelayMs = 450; }, 1000, 1010},
    };
    // A fresh bus per row, so each row's elapsed time counts from its own start.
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
    // The first try sent both commands before it gave up, so the second try repeats both.
    EXPECT_EQ(mouse.commands(), (std::vector<uint8_t>{0x03, 0x06, 0x03, 0x06}));
}

// The handler is wrapped so the collection takes the command and is unplugged straight after; with
// answers held back 1000 ms, nothing can arrive before the reads start failing.
TEST_F(Feature51Desk, DarmosharkReceiverPulledOutDuringACommandEndsTheRead) {
    auto& c = addCollection(0xFF30, 1, L"");
    SimFeature51Mouse mouse(c);
    mouse.answerDelayMs = 1000;
    // The old handler is copied before it is replaced, so the wrapper can still call it.
    const auto answer = c.onSetFeature;
    c.onSetFeature = [&c, answer](const Bytes& r) {
        const bool taken = answer(r);
        c.unplug();
        return taken;
    };
    scanWith(&ScanContext::scanDarmosharkMouse);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x248A, 0xFF30));
    // Its reads fail at once: the command gives up instead of polling on.
    EXPECT_LT(elapsed(), 20u);
}

// On a coarse tick, a read that timed out can look shorter than its
// time-out, a command's last short read most of all. An answer late in the
// command is read; a silent receiver's commands each listen until the tick
// shows their window over (the first try's 300 ms, then the second try's
// 500 ms), as a poll after the last short read may still find the answer;
// and a receiver that went away ends the command at once.
TEST(Feature51CoarseTick, DarmosharkCommandsListenTheirWholeWindowsAndAGoneReceiverEndsAtOnce) {
    struct Case {
        const char* what;
        uint64_t deviceQueryMs;  // how long the receiver takes to find its mouse
        bool silent, unplugsOnCommand;
        int percent;  // -1: no reading
        uint64_t atMostMs;
    } cases[] = {
        // Too slow for the first try; late in the second try's 500 ms query.
        {"mouse found 480 ms after the query", 480, false, false, 70, 300 + 500 + 40},
        {"silent", 0, true, false, -1, 300 + 500 + 40},
        {"unplugged once it took the query", 0, false, true, -1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // atEveryTickPhase builds and scans the desk at each phase of the coarse tick, so every
        // check must hold wherever the tick falls.
        atEveryTickPhase([&](SimBus& desk) {
            auto& collection = desk.add(simHidPath(0x248A, 0xFF30, 1), 0x248A, 0xFF30, 0x008C, 1, 33, 33, 1001);
            SimFeature51Mouse mouse(collection);
            mouse.level = 70;
            mouse.silent = c.silent;
            // Delays only the answer to command 0x03, the query that finds the mouse.
            mouse.commandDelayMs[0x03] = c.deviceQueryMs;
            if (c.unplugsOnCommand) {
                const auto answer = collection.onSetFeature;
                collection.onSetFeature = [&collection, answer](const Bytes& r) {
                    const bool taken = answer(r);
                    collection.unplug();
                    return taken;
                };
            }
            const DriverScan s = scanOnce(desk, &ScanContext::scanDarmosharkMouse);
            ASSERT_EQ(s.ctx.readings.size(), c.percent < 0 ? 0u : 1u);
            if (c.percent >= 0) {
                EXPECT_EQ(s.ctx.readings[0].percent, c.percent);
            }
            EXPECT_LE(s.spentMs, c.atMostMs);
            // Only the silent row checks timing on the tick: two commands, the second at least 300
            // ms after the first, and the scan ending at least 500 ms after the second.
            if (!c.silent) return;
            std::vector<uint64_t> commandTimes;
            for (const SimRequest& r : collection.requests)
                if (r.kind == SimRequest::SetFeature) commandTimes.push_back(r.time);
            ASSERT_EQ(commandTimes.size(), 2u);
            EXPECT_GE(coarseTick(commandTimes[1]), coarseTick(commandTimes[0]) + 300);
            EXPECT_GE(coarseTick(desk.now()), coarseTick(commandTimes[1]) + 500);
        });
    }
}

// The silent first receiver gives nothing, the second answers with 64 %, and the third is never
// sent a command; the reading is keyed on the second's path.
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

// The receiver reports a mouse with status 0x01: one command, 51 06 padded to 21 bytes rather than
// the declared 1001, gives an offline reading with percent -1 and an 1800-second grace, and the
// receiver is claimed.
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
        if (q.kind == SimRequest::Open) {
            EXPECT_EQ(q.access, 0u);
        }
    }
}

// Status 0x09 with level 0x4B and charging byte 1 reads as 75 % and charging; changing the status
// to 0x08, the charging byte to 2 or the level to 101 gives no reading.
TEST(Feature51Answers, MachenikeReceiverAnswers) {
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
            // Polls stop when the next 10 ms would not fit the 200 ms window.
            EXPECT_GE(desk.now() - start, 190u);
            EXPECT_LE(desk.now() - start, 210u);
        }
    }
}

// The cable on 0xFF4E, status 0x00, is read first and gives 60 % with no grace; the receiver
// 0xFF4C is then claimed without ever receiving a command.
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

// The product must be exactly "L7 Mix": a lower-case copy, a longer name or no name at all gets no
// command, no reading and no claim.
TEST(Feature51Answers, MachenikeProductStringMustMatchExactly) {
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

// A desk of Feature51 mice and Keychron devices runs through the whole chain, and the readings
// must come in the listed order, all of them mice.
TEST(Feature51Chain, WholeDeskOfFeature51AndKeychronDevices) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    // Adds a plain mouse collection on interface 0 and the given vendor collection, both carrying
    // the product string, and returns the vendor one.
    const auto add = [&](uint16_t vid, uint16_t pid, int mi, uint16_t page, uint16_t in, uint16_t out,
                         uint16_t feature, const std::wstring& product) -> SimCollection& {
        bus.add(simHidPath(vid, pid, 0), vid, pid, 0x01, 0x02, 8, 0, 0).product = product;
        auto& c = bus.add(simHidPath(vid, pid, mi), vid, pid, page, 1, in, out, feature);
        c.product = product;
        return c;
    };
    auto& darmosharkCollection = add(0x248A, 0xFF30, 1, 0x008C, 33, 33, 1001, L"2.4G Receiver");
    SimFeature51Mouse darmoshark(darmosharkCollection);
    darmoshark.level = 80;
    auto& cableCollection = add(0x248A, 0xFF4E, 2, 0x008C, 33, 33, 1001, L"L7 Mix");
    cableCollection.featureLengths[0x51] = 21;
    SimFeature51Mouse cable(cableCollection);
    cable.pid = 0xFF4E;
    cable.level = 55;
    auto& receiverCollection = add(0x248A, 0xFF4C, 1, 0x008C, 33, 33, 1001, L"L7 Mix");
    receiverCollection.featureLengths[0x51] = 21;
    SimFeature51Mouse receiver(receiverCollection);

    auto& napeCollection = add(0x3434, 0xD026, 1, 0xFF60, 33, 33, 0, L"Keychron Link");
    // Replaces the usage of 1 that add set.
    napeCollection.caps.Usage = 0x61;
    SimKeychronEchoDevice nape(napeCollection);
    nape.paired = {{0x0440, 1}};
    nape.level = 90;
    SimFeature51Mouse keychronMouse(add(0x3434, 0xD030, 1, 0x008C, 33, 33, 64, L"Keychron Receiver"));
    // The receiver collection is D030, but the answering mouse names D032, and the expected
    // reading is keyed on D032.
    keychronMouse.vid = 0x3434;
    keychronMouse.pid = 0xD032;
    keychronMouse.level = 45;
    SimKeychronCommandDevice fourK(add(0x3434, 0xD048, 1, 0xFF0A, 65, 65, 0, L"Keychron 4K Link"));
    fourK.asFourK(35, 0, 0x07A0);
    SimKeychronCommandDevice keychronCable(add(0x3434, 0xD050, 1, 0xFF00, 65, 65, 0, L"Keychron M5"));
    keychronCable.asCable(25, 0);

    struct Want {
        std::wstring key, name, connection;
        int percent;
    };
    const std::vector<Want> wants = {
        {L"darmoshark:" + darmosharkCollection.path, L"Darmoshark M3", L"2.4 GHz receiver", 80},
        {L"keychron:nape", L"Keychron Nape Pro", L"2.4 GHz receiver", 90},
        {L"keychron:D032", L"Keychron M3", L"2.4 GHz receiver", 45},
        {L"keychron:D048", L"Keychron M3 4K", L"2.4 GHz receiver", 35},
        {L"keychron:D050", L"Keychron M5", L"USB cable", 25},
        {L"machenike:l7", L"Machenike L7 Arctic / L7 Mix", L"USB cable", 55},
    };
    const std::vector<DeviceReading> readings = scanAllDevices();
    ASSERT_EQ(readings.size(), wants.size());
    for (size_t i = 0; i < wants.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(readings[i].key == wants[i].key);
        EXPECT_TRUE(readings[i].name == wants[i].name);
        EXPECT_TRUE(readings[i].connection == wants[i].connection);
        EXPECT_EQ(readings[i].percent, wants[i].percent);
        EXPECT_EQ(readings[i].kind, DeviceKind::Mouse);
    }

    // The chain is run again to inspect its claims: both Machenike pids and the Keychron
    // receiver's D030 are claimed, but D032, known only from the answer, is not.
    const ScanContext ctx = scanWholeChain();
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4E));
    EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFF4C));
    EXPECT_TRUE(ctx.isClaimed(0x3434, 0xD030));
    EXPECT_FALSE(ctx.isClaimed(0x3434, 0xD032));
}

// A mouse on the Machenike cable pid whose product is "2.4G Mouse" fails the product rule, so the
// Machenike step neither reads nor claims it, and nothing else in the chain reads it either.
TEST(Feature51Chain, AnotherMouseOnTheMachenikeCablePidIsLeftForLaterSteps) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    auto& c = bus.add(simHidPath(0x248A, 0xFF4E, 2), 0x248A, 0xFF4E, 0x008C, 1, 33, 33, 1001);
    c.product = L"2.4G Mouse";
    SimFeature51Mouse mouse(c);
    const ScanContext ctx = scanWholeChain();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x248A, 0xFF4E));
}

}  // namespace
