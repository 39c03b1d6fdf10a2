// Arbiter Studio, LAMZU and WLMouse mice over the 0x83 feature exchange, as
// they sit on a desk: a mouse on its cable beside its receiver, a receiver
// whose mouse is off, a mouse that never answers.
#include "devices/scan_context.h"
#include "drivers/feature83_protocol.h"
#include "drivers/toolkit.h"
#include "tests/sim/feature83_mouse.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using K = SimRequest::Kind;
using Layout = SimFeature83Mouse::Layout;
using Behaviour = SimFeature83Mouse::Behaviour;

// Vendor ids for the three brands. Each SimFeature83Mouse is built from one of these and a pid.
constexpr uint16_t kArbiter = 0x373E;
constexpr uint16_t kLamzu = 0x37B0;
constexpr uint16_t kWlmouse = 0x36A7;

// Bus time of the collection's first SetFeature, or kNever if it got none. Tests use it to compare
// which collection was tried first.
uint64_t firstSend(const SimCollection& c) {
    for (const SimRequest& q : c.requests)
        if (q.kind == K::SetFeature) return q.time;
    return SimCollection::kNever;
}

class PairedMice : public ::testing::Test {
protected:
    SimBus bus;
    ScanContext ctx;

    // Enumerates what the fixture's bus holds now and runs one driver over it. ctx is not reset,
    // so a test calls this once.
    void scan(void (ScanContext::*driver)()) {
        ctx.interfaces = enumerateHidInterfaces();
        (ctx.*driver)();
    }
    // Arbiter then LAMZU, as the chain runs them.
    void scanArbiterThenLamzu() {
        // Both drivers share one ctx, so LAMZU sees Arbiter's claims just as it does in the chain.
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanArbiterMice();
        ctx.scanLamzuMice();
    }
    // Flags any count other than one but still returns a reference. When there are no readings it
    // returns the static default, so later EXPECTs fail instead of crashing.
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

// --- Arbiter Studio --------------------------------------------------------------------

TEST_F(PairedMice, ArbiterReceiverAtLevelZeroIsNotConnected) {
    // On a receiver pid, level 0 means the mouse is off: connected is false and percent is -1. The
    // pid is still claimed and keeps the 1800 s grace.
    SimFeature83Mouse receiver(bus, kArbiter, 0x000A);
    receiver.level = 0;
    scan(&ScanContext::scanArbiterMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"arbiter:373E:000A");
    EXPECT_EQ(r.name, L"Arbiter Studio Akitsu");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, kArbiter);
    EXPECT_TRUE(ctx.isClaimed(kArbiter, 0x000A));
}

TEST_F(PairedMice, ArbiterCableSharesItsReceiversKeyAndReadsTheShiftedLayout) {
    // Runs with and without the receiver plugged in. Each pass has its own bus and context, so the
    // passes cannot see each other's collections or claims.
    for (bool receiverPlugged : {false, true}) {
        SCOPED_TRACE(receiverPlugged);
        SimBus caseBus;
        ScanContext caseCtx;
        // Cable pid 0x0009 reports under the key of receiver pid 000A, so the two connections give
        // one reading. Its grace is 1800 s only when the receiver is present, otherwise 0.
        SimFeature83Mouse cable(caseBus, kArbiter, 0x0009);
        cable.layout = Layout::Shifted;
        cable.level = 0;
        cable.charging = true;
        std::unique_ptr<SimFeature83Mouse> receiver;
        if (receiverPlugged) receiver = std::make_unique<SimFeature83Mouse>(caseBus, kArbiter, 0x000A);
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanArbiterMice();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"arbiter:373E:000A");
        EXPECT_EQ(r.connection, L"USB cable");
        EXPECT_TRUE(r.connected);
        EXPECT_EQ(r.percent, 0);  // on the cable a level of 0 is a level
        EXPECT_TRUE(r.charging);
        EXPECT_EQ(r.graceSeconds, receiverPlugged ? 1800 : 0);
        EXPECT_TRUE(caseCtx.isClaimed(kArbiter, 0x000A));
        if (receiver) {
            EXPECT_EQ(receiver->vendor->count(K::Open), 1);  // the cable won: never asked
        }
    }
}

TEST_F(PairedMice, ArbiterAsleepAndBusyFirmware) {
    // Status 0xA0 reads as asleep, with percent -1 and still connected. Charging is reported false
    // even though the mouse sets it.
    SimFeature83Mouse receiver(bus, kArbiter, 0x0039);
    receiver.status = 0xA0;
    receiver.charging = true;
    receiver.firstStatuses = {0xA5};  // the first send's three reads are unusable
    const uint64_t start = bus.now();
    scan(&ScanContext::scanArbiterMice);
    const DeviceReading& r = only();
    EXPECT_TRUE(r.asleep);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(receiver.requests, 2);
    EXPECT_EQ(receiver.gets, 3 + 1);
    // Two sends with four reads in all take at least 100 + 60 + 60 + 100 = 320 ms of bus time.
    EXPECT_GE(bus.now() - start, 100u + 60 + 60 + 100);
}

TEST_F(PairedMice, ArbiterClaimsASilentMouseSoLamzuNeverOpensIt) {
    SimFeature83Mouse silent(bus, kArbiter, 0x0038);
    silent.behaviour = Behaviour::Silent;
    // Setting the vendor collection's usage to 1 and adding a usage-0 collection gives the driver
    // two candidates. The usage-0 one is tried first even though it is listed second.
    silent.vendor->caps.Usage = 0x01;
    SimCollection& usageZero = silent.addFeatureCollection(0xFFFF, 0x00, 65, 4);  // listed second, tried first
    const uint64_t start = bus.now();
    scanArbiterThenLamzu();
    EXPECT_TRUE(ctx.readings.empty());
    // Claiming 0x0038 with no answer is what stops LAMZU, which runs next on the same ctx, from
    // opening it. The open counts below are Arbiter's alone.
    EXPECT_TRUE(ctx.isClaimed(kArbiter, 0x0038));
    EXPECT_FALSE(ctx.isClaimed(kArbiter, 0x0039));  // a silent cable claims no partner
    // Usage 0 first, each with two sends of three reads; LAMZU opened neither.
    EXPECT_LT(firstSend(usageZero), firstSend(*silent.vendor));
    // Each candidate gets two opens and two sends, with three reads per send, so six reads per
    // collection. The lower bound of 880 ms counts 440 ms per collection.
    for (SimCollection* c : silent.featureCollections) {
        EXPECT_EQ(c->count(K::Open), 2);
        EXPECT_EQ(c->count(K::SetFeature), 2);
        EXPECT_EQ(c->count(K::GetFeature), 6);
    }
    EXPECT_GE(bus.now() - start, 2u * 440);
}

TEST_F(PairedMice, ArbiterLeavesOtherPagesAndLengthsAlone) {
    SimFeature83Mouse mouse(bus, kArbiter, 0x0066);
    // Moving the vendor collection to page 0xFF00 makes it no Arbiter candidate.
    mouse.vendor->caps.UsagePage = 0xFF00;
    scanArbiterThenLamzu();
    // Not an Arbiter candidate, so unclaimed by it; LAMZU then reads it as its own.
    const DeviceReading& r = only();
    // LAMZU's key includes the vendor id, here Arbiter's, and this pid gets the generic name.
    EXPECT_EQ(r.key, L"lamzu:373E:0066");
    EXPECT_EQ(r.name, L"LAMZU wireless mouse");
}

// --- LAMZU ---------------------------------------------------------------------------------

TEST_F(PairedMice, LamzuLevelZeroMeansNoLevelAndOnAReceiverNotConnected) {
    struct Case {
        uint16_t pid;
        const wchar_t* name;
        const wchar_t* connection;
        bool connected;
    } cases[] = {
        {0x0044, L"LAMZU Maya X", L"USB cable", true},
        {0x0054, L"LAMZU Mini", L"2.4 GHz receiver", false},
    };
    // Level 0 gives percent -1 on both the cable and the receiver. Only on the receiver does it
    // also mean disconnected. Charging still passes through, and grace is 0 for both pids.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        SimBus caseBus;
        ScanContext caseCtx;
        SimFeature83Mouse mouse(caseBus, kLamzu, c.pid);
        mouse.level = 0;
        mouse.charging = true;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanLamzuMice();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"lamzu:37B0:" + formatHex4(c.pid));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, -1);
        EXPECT_TRUE(r.charging);
        EXPECT_FALSE(r.asleep);
        EXPECT_EQ(r.graceSeconds, 0);
        EXPECT_EQ(r.vid, kLamzu);
    }
}

TEST_F(PairedMice, LamzuReadsBothLayoutsAndNamesUnknownPids) {
    // LAMZU also takes the Arbiter vendor id with pid 0x001C, names it Maya X and reads the
    // shifted layout. The unknown pid 0x0001 gets the generic name on a receiver connection.
    SimFeature83Mouse known(bus, 0x373E, 0x001C);
    known.layout = Layout::Shifted;
    known.level = 30;
    SimFeature83Mouse unknown(bus, kLamzu, 0x0001, L"", 1);
    unknown.level = 30;
    const uint64_t start = bus.now();
    scan(&ScanContext::scanLamzuMice);
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"lamzu:373E:001C");
    EXPECT_EQ(ctx.readings[0].name, L"LAMZU Maya X");
    EXPECT_EQ(ctx.readings[0].connection, L"USB cable");
    EXPECT_EQ(ctx.readings[0].percent, 30);
    EXPECT_EQ(ctx.readings[1].name, L"LAMZU wireless mouse");
    EXPECT_EQ(ctx.readings[1].connection, L"2.4 GHz receiver");
    EXPECT_EQ(ctx.readings[1].percent, 30);
    // One send and one read 100 ms later each.
    EXPECT_EQ(known.requests, 1);
    EXPECT_EQ(known.gets, 1);
    // Two mice at one send and one read 100 ms later each keep the scan under 220 ms, which shows
    // no retry ran.
    EXPECT_LT(bus.now() - start, 2u * 100 + 20);
}

TEST_F(PairedMice, LamzuTakesOnlyStatusA1) {
    // Statuses 0xA0 and 0xA2 are both refused after one request, and the pid stays unclaimed.
    // Unlike Arbiter, LAMZU makes no asleep reading from 0xA0.
    for (uint8_t status : {0xA0, 0xA2}) {
        SCOPED_TRACE(int{status});
        SimBus caseBus;
        ScanContext caseCtx;
        SimFeature83Mouse mouse(caseBus, kLamzu, 0x0011);
        mouse.status = status;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanLamzuMice();
        EXPECT_TRUE(caseCtx.readings.empty());
        EXPECT_FALSE(caseCtx.isClaimed(kLamzu, 0x0011));
        EXPECT_EQ(mouse.requests, 1);
    }
}

// --- WLMouse ---------------------------------------------------------------------------------

TEST_F(PairedMice, WlmouseCableWinsOverItsReceiver) {
    // Cable 0xA879 and receiver 0xA878: the cable's reading wins, keyed by its own pid without the
    // vendor id, with grace 0. The receiver's pid is claimed after only its single open. Level 0
    // on the cable stays 0.
    SimFeature83Mouse cable(bus, kWlmouse, 0xA879);
    cable.level = 0;
    cable.charging = true;
    SimFeature83Mouse receiver(bus, kWlmouse, 0xA878);
    scan(&ScanContext::scanWlmouseMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"wlmouse:A879");
    EXPECT_EQ(r.name, L"WLMouse Sword X 8K");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.percent, 0);  // level 0 stays 0
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, kWlmouse);
    EXPECT_TRUE(ctx.isClaimed(kWlmouse, 0xA878));
    EXPECT_EQ(receiver.vendor->count(K::Open), 1);
}

TEST_F(PairedMice, WlmouseReceiverAsleepAndSilentCandidates) {
    SimFeature83Mouse receiver(bus, kWlmouse, 0xA885);
    receiver.status = 0xA0;
    receiver.firstStatuses = {0xB0};  // the first send's six reads are unusable
    // A silent mouse with its vendor collection plus two usage-0 candidates, one of 91 bytes and
    // one of 64.
    SimFeature83Mouse silent(bus, kWlmouse, 0xA856, L"", 1);
    silent.behaviour = Behaviour::Silent;
    // A candidate of more than 65 bytes is taken too; 64 is not.
    SimCollection& wide = silent.addFeatureCollection(0xFFFF, 0x00, 91, 4);
    SimCollection& narrow = silent.addFeatureCollection(0xFFFF, 0x00, 64, 5);
    scan(&ScanContext::scanWlmouseMice);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"wlmouse:A885");
    EXPECT_TRUE(r.asleep);
    EXPECT_EQ(r.percent, -1);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    // The receiver needed two sends: six unusable reads, then one good one. It reads as asleep,
    // with the 1800 s grace.
    EXPECT_EQ(receiver.requests, 2);
    EXPECT_EQ(receiver.gets, 6 + 1);
    EXPECT_FALSE(ctx.isClaimed(kWlmouse, 0xA856));
    // The vendor collection and the 91-byte candidate each get two sends of six reads, and the
    // send is sized to the candidate's 91 bytes. The 64-byte collection is opened once and never
    // written. Unlike with Arbiter, the silent pid stays unclaimed.
    EXPECT_EQ(silent.vendor->count(K::GetFeature), 12);
    EXPECT_EQ(wide.count(K::GetFeature), 12);
    EXPECT_EQ(wide.sent(K::SetFeature).at(0).size(), 91u);
    EXPECT_EQ(narrow.count(K::Open), 1);
}

TEST_F(PairedMice, WlmouseLevelAbove100EndsTheAttemptAtOnce) {
    SimFeature83Mouse mouse(bus, kWlmouse, 0xA870);
    // 0xC8 is 200, above 100, so the driver stops after the first read: one request, one read, no
    // retry and no reading.
    mouse.level = 0xC8;
    scan(&ScanContext::scanWlmouseMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(mouse.requests, 1);
    EXPECT_EQ(mouse.gets, 1);
}

}  // namespace
