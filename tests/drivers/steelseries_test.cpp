// SteelSeries headsets, mice and base stations through the model table and
// the Arctis Nova Elite driver, answering through the simulated firmware.
#include "drivers/steelseries.h"
#include "devices/scan_context.h"
#include "drivers/toolkit.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/steelseries_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace {

using Model = SimSteelSeriesDevice::Model;

// Builds one HID collection for the matcher cases. The input report length is always 65, so a case
// can only differ in interface number, usage page, usage and output report length; -1 stands for a
// collection with no interface number.
HidInterfaceInfo collection(int interfaceNumber, uint16_t page, uint16_t usage, uint16_t output) {
    HidInterfaceInfo info;
    info.interfaceNumber = interfaceNumber;
    info.caps.UsagePage = page;
    info.caps.Usage = usage;
    info.caps.InputReportByteLength = 65;
    info.caps.OutputReportByteLength = output;
    return info;
}

// Returns the virtual time of the collection's first Read request, taken from its recorded
// requests in order. A collection that was never read gives the largest uint64_t, so an EXPECT_LT
// that needs it to come first fails instead of passing by accident.
uint64_t firstRead(const SimCollection& c) {
    for (const auto& r : c.requests)
        if (r.kind == SimRequest::Read) return r.time;
    return ~uint64_t{0};
}

// The reading of one device of the model that sends these status bytes
// (after its 0 byte), on a bus of its own; nothing when there is not one.
std::optional<DeviceReading> readStatus(uint16_t pid, Model model, const Bytes& status) {
    // The device is built on the bus before enumeration so that its collections are listed. Only
    // the table scan runs, not the Nova Elite driver. A fresh bus per call keeps each status from
    // meeting other devices or earlier claims.
    SimBus bus;
    SimSteelSeriesDevice device(bus, pid, model);
    device.status = status;
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    ctx.scanSteelSeriesTable();
    // Both no reading and more than one reading give nullopt, so a caller's ASSERT_TRUE also
    // catches a device read twice.
    if (ctx.readings.size() != 1) return std::nullopt;
    return ctx.readings[0];
}

class SteelSeriesDesk : public MouseDesk {
protected:
    // Nova Elite scan first, then the model table, on the desk's shared bus and context; tests
    // then check ctx and only().
    void scan() { scanWith(&ScanContext::scanSteelSeriesNovaElite, &ScanContext::scanSteelSeriesTable); }
};

TEST(SteelSeriesTable, MatchersAcceptTheirCollectionsOnly) {
    // Each rejecting case changes one thing from an accepted one: the usage (0x0201 for FF43, 2
    // for FFC0), the interface number (1, -1 or 3 where 0 or 4 is wanted), or an output length of
    // 0 for the interface 0 and 3 matchers. The accepted interface 0 case has the consumer page
    // 0x000C and an output length of 2.
    const MatcherCase cases[] = {
        {"FF43", steelSeriesMatchPageFF43, collection(5, 0xFF43, 0x0202, 64), true},
        {"FF43 usage 0201", steelSeriesMatchPageFF43, collection(5, 0xFF43, 0x0201, 64), false},
        {"FFC0", steelSeriesMatchPageFFC0, collection(3, 0xFFC0, 0x0001, 64), true},
        {"FFC0 usage 2", steelSeriesMatchPageFFC0, collection(3, 0xFFC0, 0x0002, 64), false},
        {"interface 0", steelSeriesMatchInterface0, collection(0, 0x000C, 1, 2), true},
        {"interface 0 without output", steelSeriesMatchInterface0, collection(0, 0xFFC0, 1, 0), false},
        {"interface 1 for 0", steelSeriesMatchInterface0, collection(1, 0xFFC0, 1, 64), false},
        {"no interface for 0", steelSeriesMatchInterface0, collection(-1, 0xFFC0, 1, 64), false},
        {"interface 2", steelSeriesMatchInterface2, collection(2, 0xFFC0, 1, 64), true},
        {"interface 3", steelSeriesMatchInterface3, collection(3, 0xFFC0, 1, 64), true},
        {"interface 3 without output", steelSeriesMatchInterface3, collection(3, 0xFFC0, 1, 0), false},
        {"interface 4", steelSeriesMatchInterface4, collection(4, 0xFFC0, 1, 64), true},
        {"interface 3 for 4", steelSeriesMatchInterface4, collection(3, 0xFFC0, 1, 64), false},
    };
    // The case name goes into the failure message, since all cases share this one EXPECT.
    for (const auto& c : cases)
        EXPECT_EQ(c.matcher(c.info), c.accepted) << c.name;
}

TEST(SteelSeriesTable, TenRowsOfDistinctPidsWithoutTheNovaElite) {
    ASSERT_EQ(SteelSeriesModelTable.size(), 10u);
    std::set<uint16_t> pids;
    size_t count = 0;
    for (const auto& row : SteelSeriesModelTable) {
        pids.insert(row.pids.begin(), row.pids.end());
        count += row.pids.size();
    }
    // Equal set size and total count mean no pid is repeated, within a row or across rows.
    EXPECT_EQ(pids.size(), 46u);
    EXPECT_EQ(count, 46u);
    // 0x2244 is the Nova Elite's pid (key steelseries:2244 below), which has its own driver and
    // must not also match a table row.
    EXPECT_EQ(pids.count(0x2244), 0u);
}

TEST(SteelSeriesTable, NovaEliteCollectionOrder) {
    // Every pair that returns true puts the higher usage page first, and both false pairs have the
    // lower page first. The Nova Elite reads below follow the same order: FFC0, then FF00, then
    // the consumer page 000C.
    EXPECT_TRUE(steelSeriesInterfaceOrder(0xFFC0, 0xFF00));
    EXPECT_TRUE(steelSeriesInterfaceOrder(0xFF00, 0x000C));
    EXPECT_TRUE(steelSeriesInterfaceOrder(0xFFFF, 0x0001));
    EXPECT_FALSE(steelSeriesInterfaceOrder(0xFF00, 0xFF43));
    EXPECT_FALSE(steelSeriesInterfaceOrder(0x000C, 0xFFC0));
}

TEST_F(SteelSeriesDesk, Rival650OnCableAndReceiverIsOneDeviceOnItsCable) {
    // Cable pid 0x172B and receiver pid 0x1726 of the same mouse. The one reading keeps the
    // cable's key, connection, level and charging, and it also claims the receiver.
    SimSteelSeriesDevice cable(bus, 0x172B, Model::Rival);
    cable.battery = {true, 80, true};
    SimSteelSeriesDevice receiver(bus, 0x1726, Model::Rival);
    receiver.status = hex("4B 00 00");
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"steelseries:172B");
    EXPECT_EQ(r.name, L"SteelSeries Rival 650 Wireless");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x1038);
    // Both pids are claimed, so no later driver gives either end a reading of its own.
    EXPECT_TRUE(ctx.isClaimed(0x1038, 0x172B));
    EXPECT_TRUE(ctx.isClaimed(0x1038, 0x1726));
    // The receiver, with the lower pid, was read first.
    EXPECT_LT(firstRead(*receiver.vendor), firstRead(*cable.vendor));
}

TEST_F(SteelSeriesDesk, Rival650ReceiverAlone) {
    // On its own the receiver still yields the cable's key, steelseries:172B, so both ends share
    // one key whichever of them is plugged in.
    SimSteelSeriesDevice receiver(bus, 0x1726, Model::Rival);
    receiver.status = hex("4B 00 00");
    scan();
    EXPECT_EQ(only().key, L"steelseries:172B");
    EXPECT_EQ(only().connection, L"2.4 GHz receiver");
    EXPECT_EQ(only().percent, 75);
    EXPECT_FALSE(only().charging);
}

TEST_F(SteelSeriesDesk, ASecondReadingOfOneKeyWithoutTheCableLeavesTheFirst) {
    SimSteelSeriesDevice receiver(bus, 0x1726, Model::Rival);
    receiver.battery.level = 30;
    // Without scan() the interfaces must be listed by hand, and only the table scan runs, after
    // the earlier reading is in place.
    ctx.interfaces = enumerateHidInterfaces();
    DeviceReading earlier;
    earlier.key = L"steelseries:172B";
    earlier.connection = L"2.4 GHz receiver";
    earlier.percent = 90;
    // A reading already held under the Rival 650 key, added for another pid of the same vid.
    ctx.addReading(earlier, 0x1038, 0x1725);
    ctx.scanSteelSeriesTable();
    ASSERT_EQ(ctx.readings.size(), 1u);
    // The receiver's own level of 30 does not replace the 90 already held, yet the receiver pid is
    // still claimed.
    EXPECT_EQ(ctx.readings[0].percent, 90);
    EXPECT_TRUE(ctx.isClaimed(0x1038, 0x1726));
}

TEST_F(SteelSeriesDesk, Rival3AndRivalPro) {
    // The Rival 3 (0x1872) sorts before the Rival Pro (0x1880), so the readings come out in that
    // order.
    SimSteelSeriesDevice rival3(bus, 0x1872, Model::Rival);
    rival3.battery.level = 55;
    SimSteelSeriesDevice pro(bus, 0x1880, Model::RivalPro);
    pro.battery.level = 64;
    // The base station's other reports come first.
    pro.vendor->onWrite = [&pro](const Bytes& w) {
        // Writes shorter than two bytes, or whose second byte is not 0x92, queue nothing, so only
        // the 0x92 request gets the three reports.
        if (w.size() < 2 || w[1] != 0x92) return;
        // Queued 1, 2 and 3 ms after the write. The driver has to pass over the first two, one of
        // them with the same 0x92 command byte, before it reaches the reading it keeps.
        pro.vendor->queueInput(hex("00 92 01 1E"), 1);
        pro.vendor->queueInput(hex("00 05 00 00"), 2);
        pro.vendor->queueInput(hex("00 92 00 40"), 3);
    };
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].name, L"SteelSeries Rival 3 Wireless Gen 2");
    EXPECT_EQ(ctx.readings[0].connection, L"2.4 GHz receiver");
    EXPECT_EQ(ctx.readings[0].percent, 55);
    EXPECT_EQ(ctx.readings[1].key, L"steelseries:1880");
    EXPECT_EQ(ctx.readings[1].name, L"SteelSeries Rival Pro");
    EXPECT_EQ(ctx.readings[1].connection, L"UWB base station");
    EXPECT_EQ(ctx.readings[1].percent, 64);
}

TEST(SteelSeriesStatus, RivalProLevelOutOfRange) {
    // 0x64 is 100 and is read. 0x65 is 101, and it drops the whole reading rather than being
    // clamped.
    EXPECT_FALSE(readStatus(0x1880, Model::RivalPro, hex("92 00 65")));
    EXPECT_TRUE(readStatus(0x1880, Model::RivalPro, hex("92 00 64")));
}

TEST_F(SteelSeriesDesk, RivalProThatDoesNotAnswer) {
    SimSteelSeriesDevice pro(bus, 0x1880, Model::RivalPro);
    // A silent base station yields no reading, and the scan gives it up within 520 ms of virtual
    // time instead of waiting longer.
    pro.silent = true;
    const uint64_t start = bus.now();
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_LE(bus.now() - start, 520u);
}

TEST(SteelSeriesStatus, Arctis9Scale) {
    struct Case {
        uint8_t raw, charging;
        int percent;
    } cases[] = {{127, 1, 50}, {90, 0, 0}, {160, 0, 100}, {154, 0, 100}, {100, 0, 0}};
    for (const auto& c : cases) {
        std::optional<DeviceReading> r = readStatus(0x12C2, Model::Arctis9, Bytes{0x20, 0, 0, c.raw, c.charging});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, L"SteelSeries Arctis 9");
        EXPECT_EQ(r->percent, c.percent) << int(c.raw);
        EXPECT_EQ(r->charging, c.charging == 1);
    }
}

TEST(SteelSeriesStatus, NovaProScaleAndState) {
    Bytes status(16, 0);
    // Byte 6 holds the level step and byte 15 the state. Step 4 gives 50 and step 3 gives 37.
    // State 2 reads as charging, and state 1 reads as disconnected with percent -1, even though
    // the level byte still holds 3.
    status[0] = 0x06;  // its report id
    status[1] = 0xB0;
    status[6] = 4;
    std::optional<DeviceReading> r = readStatus(0x12E0, Model::NovaPro, status);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->percent, 50);
    status[6] = 3;
    status[15] = 2;
    // The same bytes under a second Nova Pro pid. Each readStatus call has a bus of its own, so
    // the two reads do not interact.
    r = readStatus(0x225D, Model::NovaPro, status);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->percent, 37);
    EXPECT_TRUE(r->charging);
    status[15] = 1;
    r = readStatus(0x12E0, Model::NovaPro, status);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->connected);
    EXPECT_EQ(r->percent, -1);
}

TEST(SteelSeriesStatus, ArctisNovaFamily) {
    struct Case {
        uint16_t pid;
        const char* status;
        const wchar_t* name;
        bool connected;
        int percent;
        bool charging;
    } cases[] = {
        {0x2202, "B0 00 03 01 00 00 00", L"SteelSeries Arctis Nova 7", true, 75, true},
        {0x22A1, "B0 00 03 03 00 00 00", L"SteelSeries Arctis Nova 7", true, 3, false},
        {0x22A1, "B0 00 50 00 00 00 00", L"SteelSeries Arctis Nova 7", false, -1, false},
        {0x220E, "B0 03 02 01 00 00 00", L"SteelSeries Arctis 7+", true, 50, true},
        {0x2236, "B0 01 02 00 00 00 00", L"SteelSeries Arctis 7+", false, -1, false},
        {0x2232, "B0 02 00 40 00 00 00", L"SteelSeries Arctis Nova 5", false, -1, false},
        {0x2253, "B0 03 00 40 01 00 00", L"SteelSeries Arctis Nova 5", true, 64, true},
        {0x2269, "B0 03 00 96 00 00 00", L"SteelSeries Arctis Nova 3P Wireless", true, 100, false},
        {0x230A, "B0 00 00 03 03 50 3C", L"SteelSeries Arctis GameBuds", true, 60, false},
        {0x230A, "B0 00 00 00 03 50 3C", L"SteelSeries Arctis GameBuds", true, 60, false},
        {0x230A, "B0 00 00 03 00 50 3C", L"SteelSeries Arctis GameBuds", true, 80, false},
        {0x230A, "B0 00 00 00 00 50 3C", L"SteelSeries Arctis GameBuds", false, -1, false},
    };
    for (const auto& c : cases) {
        // Labels every failure in the loop with the pid in hex and the status string.
        SCOPED_TRACE(testing::Message() << std::hex << c.pid << " " << c.status);
        std::optional<DeviceReading> r = readStatus(c.pid, Model::Nova7, hex(c.status));
        ASSERT_TRUE(r);
        // The key is "steelseries:" followed by the pid in four hex digits, uppercase as in the
        // other keys.
        EXPECT_EQ(r->key, L"steelseries:" + formatHex4(c.pid));
        EXPECT_EQ(r->name, c.name);
        EXPECT_EQ(r->connected, c.connected);
        EXPECT_EQ(r->percent, c.percent);
        EXPECT_EQ(r->charging, c.charging);
        EXPECT_EQ(r->kind, DeviceKind::Headset);
    }
}

TEST_F(SteelSeriesDesk, ArctisNovaHeadsetsFromTheirOwnFirmware) {
    SimSteelSeriesDevice nova7(bus, 0x2202, Model::Nova7);
    nova7.fourSteps = true;
    nova7.battery = {true, 75, false};
    SimSteelSeriesDevice buds(bus, 0x230A, Model::GameBuds);
    buds.battery.level = 80;
    // Levels of 80 and 60 give a reading of 60, the lower bud, the same rule as the GameBuds
    // status cases.
    buds.rightLevel = 60;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"steelseries:2202");
    EXPECT_EQ(ctx.readings[0].percent, 75);
    EXPECT_EQ(ctx.readings[1].key, L"steelseries:230A");
    EXPECT_EQ(ctx.readings[1].percent, 60);
}

TEST_F(SteelSeriesDesk, AeroxOnCableAndReceiver) {
    SimSteelSeriesDevice wireless(bus, 0x1838, Model::Aerox);
    // Receiver 0x1838 and cable 0x183A get two readings with keys of their own, unlike the Rival
    // 650, whose two ends share one.
    wireless.status = hex("D2 95");
    SimSteelSeriesDevice wired(bus, 0x183A, Model::Aerox);
    wired.battery = {true, 40, false};
    scan();
    // Cable and receiver have keys of their own.
    ASSERT_EQ(ctx.readings.size(), 2u);
    EXPECT_EQ(ctx.readings[0].key, L"steelseries:1838");
    EXPECT_EQ(ctx.readings[0].name, L"SteelSeries Aerox 3 Wireless");
    EXPECT_EQ(ctx.readings[0].connection, L"2.4 GHz receiver");
    EXPECT_EQ(ctx.readings[0].percent, 100);
    EXPECT_TRUE(ctx.readings[0].charging);
    EXPECT_EQ(ctx.readings[1].connection, L"USB cable");
    EXPECT_EQ(ctx.readings[1].percent, 40);
    // Byte 1 of the first write picks the command: 0xD2 for the receiver, 0x92 for the cable.
    EXPECT_EQ(wireless.vendor->sent(SimRequest::Write).front()[1], 0xD2);
    EXPECT_EQ(wired.vendor->sent(SimRequest::Write).front()[1], 0x92);
}

TEST(SteelSeriesStatus, AeroxLevelByte) {
    struct Case {
        uint16_t pid;
        uint8_t byte;
        bool connected;
        int percent;
        bool charging;
        const wchar_t* name;
    } cases[] = {
        {0x1852, 0x80, false, -1, false, L"SteelSeries Aerox 5 Wireless"},
        {0x1858, 0x16, true, -1, false, L"SteelSeries Aerox 9 Wireless"},
        {0x1840, 0x01, true, 0, false, L"SteelSeries Prime Wireless"},
        {0x185A, 0x0B, true, 50, false, L"SteelSeries Aerox 9 Wireless"},
    };
    for (const auto& c : cases) {
        std::optional<DeviceReading> r = readStatus(c.pid, Model::Aerox, Bytes{0xD2, c.byte});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->connected, c.connected) << int(c.byte);
        EXPECT_EQ(r->percent, c.percent) << int(c.byte);
        EXPECT_EQ(r->charging, c.charging) << int(c.byte);
        EXPECT_EQ(r->name, c.name);
    }
}

TEST_F(SteelSeriesDesk, OlderArctisHeadsets) {
    // Pids 0x1252, 0x1260 and 0x12B3 come out in that order. The Arctis 7 shares ArctisPro7
    // firmware with the Arctis Pro but is named by its own pid.
    SimSteelSeriesDevice arctis1(bus, 0x12B3, Model::Arctis1);
    arctis1.battery.level = 45;
    SimSteelSeriesDevice pro(bus, 0x1252, Model::ArctisPro7);
    pro.battery.level = 88;
    SimSteelSeriesDevice arctis7(bus, 0x1260, Model::ArctisPro7);
    arctis7.battery.on = false;
    scan();
    // In ascending pid order.
    ASSERT_EQ(ctx.readings.size(), 3u);
    EXPECT_EQ(ctx.readings[0].name, L"SteelSeries Arctis Pro");
    EXPECT_EQ(ctx.readings[0].percent, 88);
    EXPECT_EQ(ctx.readings[1].name, L"SteelSeries Arctis 7");
    EXPECT_FALSE(ctx.readings[1].connected);
    // No "0 %" to be kept as its last known level.
    EXPECT_EQ(ctx.readings[1].percent, -1);
    EXPECT_EQ(ctx.readings[2].name, L"SteelSeries Arctis 1 Wireless");
    EXPECT_EQ(ctx.readings[2].percent, 45);
}

TEST(SteelSeriesStatus, ArctisProWirelessWithAndWithoutTheLeadingZero) {
    // Each pass has its own bus and context, so the first pass leaves no claim and no reading for
    // the second to see.
    for (const bool leadingZero : {true, false}) {
        SCOPED_TRACE(leadingZero);
        SimBus caseBus;
        SimSteelSeriesDevice headset(caseBus, 0x1290, Model::ArctisProWireless);
        headset.takesLeadingZero = leadingZero;
        headset.battery.level = 75;
        ScanContext caseCtx;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanSteelSeriesTable();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        EXPECT_EQ(caseCtx.readings[0].name, L"SteelSeries Arctis Pro Wireless");
        EXPECT_EQ(caseCtx.readings[0].percent, 75);
    }
}

TEST_F(SteelSeriesDesk, ArctisProWirelessOff) {
    SimSteelSeriesDevice off(bus, 0x1290, Model::ArctisProWireless);
    off.battery.on = false;
    scan();
    EXPECT_FALSE(only().connected);
    EXPECT_EQ(only().percent, -1);
    // A single write reaches the headset, so its reply that it is off ends the exchange after the
    // first command.
    EXPECT_EQ(off.vendor->count(SimRequest::Write), 1);
}

TEST_F(SteelSeriesDesk, ArctisProWirelessThatAnswersLateIsReadToTheEnd) {
    // Only the second form of each command is taken, just before its second
    // ends, and every write takes the headset the whole 500 ms: the first
    // form waits out its write and its second both times.
    SimSteelSeriesDevice headset(bus, 0x1290, Model::ArctisProWireless);
    headset.takesLeadingZero = false;
    headset.battery.level = 75;
    headset.vendor->writeDelayMs = 500;
    headset.replyDelayMs = 500 + 1000 - 1;
    const uint64_t start = bus.now();
    scan();
    EXPECT_TRUE(only().connected);
    EXPECT_EQ(only().percent, 75);
    // The first form of each command costs 500 ms for the write plus a 1000 ms wait, 1500 ms in
    // all. The second form costs 500 plus 999, 1499 ms. Two commands give 2 × (1500 + 1499) = 5998
    // ms, with under 100 ms of slack above it.
    EXPECT_GE(bus.now() - start, 2 * (1500u + 1499u));
    EXPECT_LT(bus.now() - start, 2 * (1500u + 1499u) + 100u);
}

TEST_F(SteelSeriesDesk, SilentHeadsetLeavesItsPairUnclaimed) {
    SimSteelSeriesDevice headset(bus, 0x12C2, Model::Arctis9);
    headset.silent = true;
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1038, 0x12C2));
}

// --- Arctis Nova Elite -----------------------------------------------------------------

TEST_F(SteelSeriesDesk, NovaEliteReadsItsCollectionsVendorFirstAndAsksFFC0) {
    SimNovaEliteBase base(bus);
    base.battery = {true, 80, true};
    // With level and state reports off, only the full status, read after the single FFC0 request,
    // can supply the reading.
    base.levelReports = base.stateReports = false;
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"steelseries:2244");
    EXPECT_EQ(r.name, L"SteelSeries Arctis Nova Elite");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.connection, L"Base station");
    EXPECT_EQ(r.percent, 80);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, 0x1038);
    EXPECT_TRUE(ctx.isClaimed(0x1038, 0x2244));
    // The request goes to the FFC0 collection only. FF00 and the consumer collection are only
    // read.
    EXPECT_EQ(base.vendorFFC0->count(SimRequest::Write), 1);
    EXPECT_EQ(base.vendorFF00->count(SimRequest::Write), 0);
    EXPECT_LT(firstRead(*base.vendorFFC0), firstRead(*base.vendorFF00));
    EXPECT_LT(firstRead(*base.vendorFF00), firstRead(*base.consumer));
    EXPECT_LT(bus.now() - start, 200u);  // the full status ends the wait at once
    // Each of the three collections is flushed exactly once before use, so stale input cannot pass
    // for a reply.
    for (const SimCollection* c : {base.consumer, base.vendorFF00, base.vendorFFC0})
        EXPECT_EQ(c->count(SimRequest::Flush), 1);
}

TEST_F(SteelSeriesDesk, NovaEliteShortReports) {
    SimNovaEliteBase base(bus);
    base.battery = {true, 64, false};
    // With the full status off, level and charging must come from the short level and state
    // reports.
    base.fullStatus = false;
    scan();
    EXPECT_EQ(only().percent, 64);
    EXPECT_FALSE(only().charging);
}

TEST_F(SteelSeriesDesk, NovaEliteWithItsHeadsetOffLeavesThePairUnclaimed) {
    SimNovaEliteBase base(bus);
    base.battery.on = false;
    base.fullStatus = false;
    const uint64_t start = bus.now();
    // With no headset there is no reading and the pid stays unclaimed, and the scan still ends
    // within 200 ms.
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x1038, 0x2244));
    EXPECT_LT(bus.now() - start, 200u);
}

TEST_F(SteelSeriesDesk, NovaEliteLevelWithoutStateWaitsTheWholeWindow) {
    SimNovaEliteBase base(bus);
    // All three report kinds are off. Only the two consumer reports queued after the request
    // arrive.
    base.fullStatus = base.stateReports = base.levelReports = false;
    base.vendorFFC0->onWrite = [&base](const Bytes&) {
        base.consumer->queueInput(hex("07 B7 FF 00 02"), 5);  // out of range: ignored
        // This report is taken and gives 64 with charging. With no state report the wait cannot
        // end early, so the scan spans its full 1000 ms window, below 1100 ms.
        base.consumer->queueInput(hex("07 B7 40 00 02"), 10);
    };
    const uint64_t start = bus.now();
    scan();
    EXPECT_EQ(only().percent, 64);
    EXPECT_TRUE(only().charging);
    EXPECT_GE(bus.now() - start, 1000u);
    EXPECT_LT(bus.now() - start, 1100u);
}

TEST_F(SteelSeriesDesk, NovaEliteKeepsReadingACollectionWhoseReadsOnlyTimeOut) {
    // The tick count moves in steps, so some 30 ms reads seem to end after
    // 16 ms; wherever the steps fall, the late full status is still read.
    SimNovaEliteBase base(bus);
    base.battery = {true, 55, false};
    base.levelReports = base.stateReports = false;
    base.replyDelayMs = 300;
    // The tick count moves in 16 ms steps, and the full status comes 300 ms late.
    bus.tickStepMs = 16;
    for (uint64_t phase = 0; phase < 16; ++phase) {
        SCOPED_TRACE(phase);
        // Moves to the next 16 ms step plus the phase. For example, now = 100 and phase 3 give (6
        // + 1) × 16 + 3 = 115, so the 16 passes start at every offset within a step.
        bus.advanceTo((bus.now() / 16 + 1) * 16 + phase);
        scan();
        EXPECT_EQ(only().percent, 55);
    }
}

TEST_F(SteelSeriesDesk, NovaEliteWhoseReadsAllFailEndsTheWaitAtOnce) {
    // Every collection of interface 3 has an output report only.
    for (int col = 1; col <= 2; ++col) {
        // Two bare collections of interface 3 on the Nova Elite pid, with no SimNovaEliteBase
        // behind them.
        SimCollection& c = bus.add(simHidPath(0x1038, 0x2244, 3, col), 0x1038, 0x2244, 0xFFC0, 0x0001, 0, 64, 0);
        // Writes succeed but queue nothing, so only the failing reads can end the scan, which must
        // happen within 50 ms.
        c.onWrite = [](const Bytes&) {};
    }
    const uint64_t start = bus.now();
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_LT(bus.now() - start, 50u);
}

TEST_F(SteelSeriesDesk, NovaEliteUnpluggedAfterTheRequest) {
    SimNovaEliteBase base(bus);
    base.vendorFFC0->onWrite = [&base](const Bytes&) {
        // Every collection goes away right after the request, so all later reads fail. There is no
        // reading, and the scan ends within 100 ms.
        for (SimCollection* c : {base.consumer, base.vendorFF00, base.vendorFFC0})
            c->unplug();
    };
    const uint64_t start = bus.now();
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_LT(bus.now() - start, 100u);
}

TEST(NovaEliteReports, FormatsAndBounds) {
    // The status builds up across calls: level stays -1 until a report with a valid level arrives.
    NovaEliteStatus s;
    applyNovaEliteReport(hex("07 B7 40 00"), s);  // four bytes: not examined
    EXPECT_EQ(s.level, -1);
    Bytes full = report(16, "01 B0 00 00 00 00 C8");  // level 200 ignored, state taken
    // Sets the last two bytes of the 16-byte report. From this report the checks below take state
    // 0 and charging, while its level of 200 is refused.
    full[14] = 0;
    full[15] = 2;
    applyNovaEliteReport(full, s);
    EXPECT_EQ(s.level, -1);
    EXPECT_EQ(s.state, 0);
    EXPECT_TRUE(s.charging);
    applyNovaEliteReport(report(15, "01 B0 00 00 00 00 50"), s);  // 15 bytes: too short
    EXPECT_EQ(s.level, -1);
    // A valid short level report sets level 50 and clears the charging set by the full report
    // before it.
    applyNovaEliteReport(hex("07 B7 32 00 00"), s);
    EXPECT_EQ(s.level, 50);
    EXPECT_FALSE(s.charging);
    applyNovaEliteReport(hex("07 B5 00 00 01"), s);
    EXPECT_EQ(s.state, 1);
}

}  // namespace
