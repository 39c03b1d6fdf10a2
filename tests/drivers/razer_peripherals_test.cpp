// Razer mice and keyboards over the control report, against simulated
// devices that answer per transaction id; and a Razer desk through the whole
// chain.
#include "devices/scan_context.h"
#include "drivers/razer_control_report.h"
#include "drivers/razer_headsets.h"
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/chain_rows.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/papi_responder.h"
#include "tests/sim/razer_control_responder.h"
#include "tests/sim/razer_headset_responders.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

using K = SimRequest::Kind;
using Kind = SimRazerControlDevice::Kind;

const DeviceReading* findKey(const std::vector<DeviceReading>& readings, const std::wstring& key) {
    for (const auto& r : readings)
        if (r.key == key) return &r;
    return nullptr;
}

class RazerPeripherals : public MouseDesk {
protected:
    void scan() { scanWith(&ScanContext::scanRazerPeripherals); }
};

TEST(RazerControlReport, RequestBytes) {
    Bytes want = report(91, "00 00 1F 00 00 00 02 07 80");
    want[89] = 0x85;
    EXPECT_EQ(buildRazerControlRequest(0x1F, 0x80), want);
    want[8] = 0x84;
    want[89] = 0x81;
    EXPECT_EQ(buildRazerControlRequest(0x1F, 0x84), want);
    EXPECT_EQ(razerTransactionIdFor(0x0258), 0x1F);
    EXPECT_EQ(razerTransactionIdFor(0x025A), 0x3F);
    EXPECT_EQ(razerTransactionIdFor(0x02D5), 0x9F);
    EXPECT_EQ(razerTransactionIdFor(0x0259), 0);
    EXPECT_EQ(razerTransactionIdFor(0x02D8), 0);
    EXPECT_EQ(razerTransactionIdFor(0x007A), 0);
}

TEST_F(RazerPeripherals, ReadingOfAMouseOnItsReceiver) {
    SimRazerControlDevice mouse(bus, 0x007B, L"Razer Viper Ultimate Dongle");
    mouse.statuses[0x3F] = {2};
    mouse.levelByte = 153;
    mouse.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"razer:007B");
    EXPECT_EQ(r.name, L"Razer Viper Ultimate");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.connection, L"Razer receiver");
    EXPECT_EQ(r.graceSeconds, 120);
    EXPECT_EQ(r.percent, 60);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x1532);
    // 1F is not answered, 3F is, and the charging query keeps 3F.
    std::vector<uint8_t> ids;
    for (const Bytes& request : mouse.requests())
        ids.push_back(request[2]);
    EXPECT_EQ(ids.front(), 0x1F);
    EXPECT_EQ(ids[ids.size() - 2], 0x3F);
    EXPECT_EQ(mouse.requests().back()[8], 0x84);
    EXPECT_EQ(ids.back(), 0x3F);
}

TEST_F(RazerPeripherals, LevelByteToPercent) {
    const std::pair<uint8_t, int> cases[] = {{0, 0}, {1, 0}, {3, 1}, {128, 50}, {180, 71}, {254, 100}, {255, 100}};
    SimRazerControlDevice mouse(bus, 0x0258, L"Razer BlackWidow V3 Pro", Kind::Keyboard);
    mouse.statuses[0x1F] = {2};
    for (auto [level, percent] : cases) {
        mouse.levelByte = level;
        scan();
        EXPECT_EQ(only().percent, percent) << int{level};
    }
}

TEST_F(RazerPeripherals, BusyThenDoneSendsOnce) {
    SimRazerControlDevice keyboard(bus, 0x0258, L"Razer BlackWidow V3 Pro", Kind::Keyboard);
    keyboard.statuses[0x1F] = {1, 2};
    keyboard.unsupported = {0x84};
    scan();
    EXPECT_EQ(only().percent, 100);
    EXPECT_FALSE(only().charging);  // charging unsupported: the level stays
    // Level: one send, two reads; charging: one send, one read. Listed: only 1F.
    const auto& requests = keyboard.collection.requests;
    std::vector<K> kinds;
    for (const auto& r : requests)
        if (r.kind == K::SetFeature || r.kind == K::GetFeature) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::SetFeature, K::GetFeature, K::GetFeature, K::SetFeature, K::GetFeature}));
    for (const Bytes& request : keyboard.requests())
        EXPECT_EQ(request[2], 0x1F);
    // A listed model is read 5 ms after the request.
    auto set = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.kind == K::SetFeature; });
    auto get = std::find_if(set, requests.end(), [](auto& r) { return r.kind == K::GetFeature; });
    EXPECT_LE(get->time - set->time, 5u + 2u);
}

TEST_F(RazerPeripherals, TimedOutEverywhereIsKnownButNotConnected) {
    SimRazerControlDevice receiver(bus, 0x00B7, L"Razer DeathAdder V3 Pro Receiver");
    for (uint8_t id : {0x1F, 0x3F, 0xFF, 0x08, 0x9F})
        receiver.statuses[id] = {4};
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"razer:00B7");
    EXPECT_EQ(r.name, L"Razer DeathAdder V3 Pro");
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(ctx.isClaimed(0x1532, 0x00B7));
}

TEST_F(RazerPeripherals, MouseAnsweringOnlyTheLastCycleOfTheLastTransactionIdIsRead) {
    // A mouse of a pid without its own transaction id, slow to wake: it
    // answers only 9F, the last id tried, and only its eighth request, and
    // each control transfer takes it a tick.
    SimRazerControlDevice mouse(bus, 0x00B7, L"Razer DeathAdder V3 Pro");
    mouse.statuses[0x9F] = {2};
    mouse.requestsUnanswered = 7;
    mouse.transferMs = kTransferAllowanceMs - 1;
    mouse.levelByte = 128;
    mouse.charging = true;
    scan();
    EXPECT_EQ(only().percent, 50);
    EXPECT_TRUE(only().connected);
    EXPECT_TRUE(only().charging);  // asked after the level, on time of its own
    EXPECT_EQ(mouse.requests().size(), 5u * 8u + 1u);
    EXPECT_GE(elapsed(), 2500u);
    // Five ids of eight cycles, pausing 15 ms then 40 ms, and the charging query.
    EXPECT_LE(elapsed(), 5 * (15 + 7 * 40) + 5 * 8 * 2 * kTransferAllowanceMs + 100u);
}

TEST_F(RazerPeripherals, FailedOrSilentDevicesStayUnclaimed) {
    SimRazerControlDevice failing(bus, 0x00B7, L"Razer DeathAdder V3 Pro");
    for (uint8_t id : {0x1F, 0x3F, 0xFF, 0x08, 0x9F})
        failing.statuses[id] = {id == 0x08 ? uint8_t{5} : uint8_t{3}};
    SimRazerControlDevice silent(bus, 0x00AB, L"Razer Basilisk V3");
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x00B7));
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x00AB));
    // An unlisted pid tries five transaction ids of up to eight cycles, the
    // first pausing 15 ms and the others 40 ms: a device's longest level
    // query. The failing device's ids each answer after their first pause;
    // the silent device costs the longest query, and nothing more.
    constexpr uint64_t kIds = 5, kCycles = 8, kFirstPauseMs = 15, kLaterPauseMs = 40;
    constexpr uint64_t kLongestLevelQueryMs = kIds * (kFirstPauseMs + (kCycles - 1) * kLaterPauseMs);
    const uint64_t waits = kIds * kFirstPauseMs + kLongestLevelQueryMs;
    EXPECT_EQ(failing.requests().size(), kIds);
    EXPECT_EQ(silent.requests().size(), kIds * kCycles);
    // A set and a get per cycle, each a millisecond on the bus.
    const uint64_t transfers = 2 * (kIds + kIds * kCycles);
    EXPECT_GE(elapsed(), waits);
    EXPECT_LE(elapsed(), waits + transfers);
}

TEST_F(RazerPeripherals, NamesLoseTheirLinkEndings) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Razer Viper Ultimate Dongle", L"Razer Viper Ultimate"},
        {L"Razer Basilisk V3 Pro (Wireless)", L"Razer Basilisk V3 Pro"},
        {L"Razer Naga V2 Pro (Wired)", L"Razer Naga V2 Pro"},
        {L"Razer Orochi V2 Wireless Receiver", L"Razer Orochi V2"},
        {L"Razer Cobra Pro Receiver", L"Razer Cobra Pro"},
        {L"Razer Viper V2 Pro HyperSpeed Dongle", L"Razer Viper V2 Pro HyperSpeed"},
        {L"Razer X Receiver Dongle", L"Razer X"},           // several endings, in table order
        {L"Razer X Dongle (Wireless)", L"Razer X Dongle"},  // each ending is tried once
        {L"Dongle", L"Dongle"},
        {L"", L"Razer device"},
    };
    for (auto [product, name] : cases) {
        SimBus caseBus;
        SimRazerControlDevice mouse(caseBus, 0x00AB, product);
        mouse.statuses[0x1F] = {2};
        ScanContext caseCtx;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanRazerPeripherals();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].name, name);
    }
}

TEST_F(RazerPeripherals, KindFromTheListsThenUsagesThenName) {
    struct Case {
        uint16_t pid;
        Kind collection;
        const wchar_t* product;
        DeviceKind kind;
    } cases[] = {
        {0x0258, Kind::Mouse, L"Razer Thing", DeviceKind::Keyboard},         // keyboard list
        {0x00AB, Kind::Vendor, L"Razer Keyboard Thing", DeviceKind::Mouse},  // mouse list
        {0x0F00, Kind::Mouse, L"Razer Keyboard Thing", DeviceKind::Mouse},   // usages before the name
        {0x0F01, Kind::Vendor, L"Razer Huntsman Keyboard", DeviceKind::Keyboard},
        {0x0F02, Kind::Vendor, L"Razer Thing", DeviceKind::Other},
    };
    for (const Case& c : cases) {
        SimBus caseBus;
        SimRazerControlDevice device(caseBus, c.pid, c.product, c.collection);
        device.statuses[0x1F] = {2};
        ScanContext caseCtx;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanRazerPeripherals();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].kind, c.kind) << c.pid;
    }
}

TEST_F(RazerPeripherals, CableAndReceiverOfOneMouseGiveOneReading) {
    SimRazerControlDevice cable(bus, 0x007A, L"Razer Viper Ultimate (Wired)");
    cable.statuses[0x1F] = {2};
    cable.levelByte = 153;
    SimRazerControlDevice receiver(bus, 0x007B, L"Razer Viper Ultimate Dongle");
    receiver.statuses[0x1F] = {2};
    receiver.levelByte = 150;
    receiver.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"razer:007A");
    EXPECT_EQ(r.percent, 60);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(ctx.isClaimed(0x1532, 0x007A));
    EXPECT_TRUE(ctx.isClaimed(0x1532, 0x007B));
}

TEST_F(RazerPeripherals, TwinWithALevelFillsAKeptReadingThatTimedOut) {
    // The lower pid is the receiver, whose mouse is on its cable.
    SimRazerControlDevice receiver(bus, 0x007A, L"Razer Viper Ultimate Dongle");
    for (uint8_t id : {0x1F, 0x3F, 0xFF, 0x08, 0x9F})
        receiver.statuses[id] = {4};
    SimRazerControlDevice cable(bus, 0x007B, L"Razer Viper Ultimate (Wired)");
    cable.statuses[0x1F] = {2};
    cable.levelByte = 128;
    cable.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"razer:007A");
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.percent, 50);
    EXPECT_TRUE(r.charging);
}

// A Razer desk through the whole chain: the headsets are read by their own
// drivers and never again at the last Razer step; the mouse gives one reading.
TEST(RazerChain, DeskOfHeadsetsMiceAndKeyboard) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    resetRazerHeadsetState();
    bus.addWineVirtualDevices();

    SimPaPiReceiver barracuda(bus, 0x053A, SimPaPiReceiver::Carrier::A);
    barracuda.level = 88;
    SimRazerV3X v3x(bus, 0x057D);
    v3x.level = 45;
    v3x.charging = true;
    SimRazerV2Pro2020 v2pro(bus);
    v2pro.replies = {SimRazerV2Pro2020::offline()};
    SimRazerControlDevice cable(bus, 0x007A, L"Razer Viper Ultimate (Wired)");
    cable.statuses[0x1F] = {2};
    cable.levelByte = 204;
    SimRazerControlDevice receiver(bus, 0x007B, L"Razer Viper Ultimate Dongle");
    receiver.statuses[0x1F] = {1, 2};
    receiver.levelByte = 204;
    SimRazerControlDevice keyboard(bus, 0x025A, L"Razer BlackWidow V3 Pro (Wireless)", Kind::Keyboard);
    keyboard.statuses[0x3F] = {2};
    keyboard.levelByte = 51;

    const std::vector<DeviceReading> readings = scanAllDevices();
    resetRazerHeadsetState();

    struct Want {
        const wchar_t* key;
        const wchar_t* name;
        DeviceKind kind;
        int percent;
        bool charging;
        bool connected;
    } wants[] = {
        {L"barracuda:053A", L"Razer Barracuda Pro", DeviceKind::Headset, 88, false, true},
        {L"blackshark:057D", L"Razer BlackShark V3 X", DeviceKind::Headset, 45, true, true},
        {L"blackshark:0528", L"Razer BlackShark V2 Pro (2020)", DeviceKind::Headset, -1, false, false},
        {L"razer:007A", L"Razer Viper Ultimate", DeviceKind::Mouse, 80, false, true},
        {L"razer:025A", L"Razer BlackWidow V3 Pro", DeviceKind::Keyboard, 20, false, true},
    };
    ASSERT_EQ(readings.size(), std::size(wants));
    for (const auto& w : wants) {
        SCOPED_TRACE(testing::Message() << std::string(w.key, w.key + wcslen(w.key)));
        const DeviceReading* r = findKey(readings, w.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, w.name);
        EXPECT_EQ(r->kind, w.kind);
        EXPECT_EQ(r->percent, w.percent);
        EXPECT_EQ(r->charging, w.charging);
        EXPECT_EQ(r->connected, w.connected);
        EXPECT_EQ(r->vid, 0x1532);
    }
    // The headsets were not asked for a control report.
    for (const SimCollection* c : {&barracuda.collection, &v3x.collection, &v2pro.collection})
        for (const Bytes& f : c->sent(K::SetFeature))
            EXPECT_NE(f.size(), 91u);
}

}  // namespace
