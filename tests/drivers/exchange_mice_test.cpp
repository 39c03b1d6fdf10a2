// Niceboy, NZXT and Cooler Master mice: one request, one answer, on the
// simulated bus and the virtual clock.
#include "devices/scan_context.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/bytes.h"
#include "tests/sim/scratch.h"
#include "tests/sim/exchange_mouse.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Enumerates the interfaces present on the bus at call time, so each test builds its devices
// before calling it.
ScanContext freshScan() {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    return ctx;
}

// --- Niceboy ---------------------------------------------------------------------

struct NiceboyMouse : SimExchangeDevice {
    // The mouse takes the four-byte request 05 24 FA 48 on pid 0xFA02, interface 0, with 33-byte
    // reports.
    explicit NiceboyMouse(SimBus& bus, const Bytes& answer)
        : SimExchangeDevice(bus, simHidPath(0x248A, 0xFA02, 0), 0x248A, 0xFA02, 0x0001, 0x0000, 33, 33,
                            hex("05 24 FA 48"), answer, 9) {}
};

// Rows pair a reply with the millivolts and percent read from it. Percent moves in steps: 3696 mV
// reads 40 %, 4 mV still reads 10 %, and a zero voltage reads as asleep with percent -1. Only the
// row whose last byte is 01 is charging.
TEST(NiceboyMouse, VoltageStepsAndSleep) {
    struct Case {
        const char* reply;
        int millivolts, percent;
        bool charging, asleep;
    } cases[] = {
        {"05 00 FA 48 00 04 00", 4224, 100, false, false},
        {"05 00 FA 48 80 03 01", 3696, 40, true, false},  // reaches only the 3500 step
        {"05 00 FA 48 01 00 00", 4, 10, false, false},
        {"05 00 FA 48 00 00 00", 0, -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        SimBus bus;
        NiceboyMouse mouse(bus, hex(c.reply));
        mouse.collection.product = L"2.4G Receiver";
        ScanContext ctx = freshScan();
        ctx.scanNiceboyMouse();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"niceboy:FA02");
        EXPECT_EQ(r.name, L"Niceboy MW400");
        EXPECT_EQ(r.millivolts, c.millivolts);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.asleep, c.asleep);
        // The request goes out padded to the 33-byte report length.
        EXPECT_EQ(mouse.collection.sent(SimRequest::Write).at(0), report(33, "05 24 FA 48"));
        EXPECT_TRUE(ctx.isClaimed(0x248A, 0xFA02));
    }
}

// With no answer there is no reading and no claim, and the scan gives up within 520 ms of virtual
// time.
TEST(NiceboyMouse, SilentMouseIsLeftUnclaimedAfterItsWindow) {
    SimBus bus;
    NiceboyMouse mouse(bus, {});
    ScanContext ctx = freshScan();
    const uint64_t start = bus.now();
    ctx.scanNiceboyMouse();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0x248A, 0xFA02));
    EXPECT_LE(bus.now() - start, 520u);
}

// --- NZXT ------------------------------------------------------------------------

Bytes nzxtReply(const char* voltage, const char* level, uint8_t flags) {
    // Builds a 28-byte reply whose index 0 is the report id, so each field sits at 1 plus its
    // payload offset; voltage and level are copied as two bytes in the order given, and flags goes
    // at payload offset 22.
    Bytes r = hex("00 4E 02 97");
    r.resize(28, 0);
    const Bytes v = hex(voltage), l = hex(level);
    r[1 + 8] = v[0];
    r[1 + 9] = v[1];
    r[1 + 17] = l[0];
    r[1 + 18] = l[1];
    r[1 + 22] = flags;
    return r;
}

// A 65-byte request with bytes 1 to 3 and byte 5 set, on interface 0; the tests use the pids
// 0x2129 and 0x2101.
std::unique_ptr<SimExchangeDevice> addLiftElite(SimBus& bus, uint16_t pid, const Bytes& answer) {
    Bytes request(65, 0);
    request[1] = 0x4E;
    request[2] = 0x02;
    request[3] = 0x81;
    request[5] = 0xB0;
    return std::make_unique<SimExchangeDevice>(bus, simHidPath(0x1E71, pid, 0), 0x1E71, pid, 0xFFCA, 0x0001, 65, 65,
                                               request, answer);
}

// Voltage is big-endian: 10 04 is 0x1004 = 4100 mV, and 0B B8 = 3000 reads as 3000, but 0B B7 =
// 2999 and 11 95 = 4501 both read as 0. Level 4B 00 gives 75 %, and flag 0x01 gives charging. Both
// pids share one reading keyed on 2101, though the answer came from 2129.
TEST(NzxtLiftElite, OneReadingForBothPidsBigEndianVoltage) {
    struct Case {
        const char* voltage;
        int millivolts;
    } cases[] = {{"10 04", 4100}, {"0B B7", 0}, {"11 95", 0}, {"0B B8", 3000}};
    for (const auto& c : cases) {
        SimBus bus;
        auto dongle = addLiftElite(bus, 0x2129, nzxtReply(c.voltage, "4B 00", 0x01));
        auto other = addLiftElite(bus, 0x2101, nzxtReply("10 04", "10 00", 0x00));
        ScanContext ctx = freshScan();
        ctx.scanNzxtLiftElite();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"nzxt:2101");
        EXPECT_EQ(r.name, L"NZXT Lift Elite");
        EXPECT_EQ(r.percent, 75);
        EXPECT_TRUE(r.charging);
        EXPECT_EQ(r.millivolts, c.millivolts);
        // The answer on 2129 leaves 2101 unopened, but claimed.
        EXPECT_EQ(other->collection.count(SimRequest::Write), 0);
        EXPECT_TRUE(ctx.isClaimed(0x1E71, 0x2129));
        EXPECT_TRUE(ctx.isClaimed(0x1E71, 0x2101));
    }
}

// A silent mouse still yields a reading, asleep with percent -1, and its own pid is claimed;
// 0x2129 was never on this desk.
TEST(NzxtLiftElite, SilenceGivesAnAsleepReadingAndAClaim) {
    SimBus bus;
    auto mouse = addLiftElite(bus, 0x2101, {});
    ScanContext ctx = freshScan();
    ctx.scanNzxtLiftElite();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_TRUE(ctx.readings[0].asleep);
    EXPECT_EQ(ctx.readings[0].percent, -1);
    EXPECT_TRUE(ctx.isClaimed(0x1E71, 0x2101));
    EXPECT_FALSE(ctx.isClaimed(0x1E71, 0x2129));

    // A level above 100 is no answer; reports of no interest use up the ten reads.
    SimBus noisy;
    // 65 00 puts the level at 0x65 = 101, and the same reply comes every time, so no read is taken
    // and the result matches silence.
    auto chatty = addLiftElite(noisy, 0x2129, nzxtReply("10 04", "65 00", 0x00));
    ScanContext again = freshScan();
    again.scanNzxtLiftElite();
    ASSERT_EQ(again.readings.size(), 1u);
    EXPECT_TRUE(again.readings[0].asleep);
}

// --- Cooler Master -----------------------------------------------------------------

Bytes coolerMasterReply(char model, uint8_t level, uint8_t charging, uint8_t onReceiver) {
    // Builds a 16-byte reply: the 00 47 81 header, the model letter, then level, charging and
    // receiver flag at payload offsets 10 to 12, one past the report id.
    Bytes r = hex("00 47 81");
    r.push_back(static_cast<uint8_t>(model));
    r.resize(16, 0);
    r[1 + 10] = level;
    r[1 + 11] = charging;
    r[1 + 12] = onReceiver;
    return r;
}

// The Cooler Master collection sits on interface 3 and takes the request 00 46 81 00.
std::unique_ptr<SimExchangeDevice> addCoolerMaster(SimBus& bus, uint16_t pid, const Bytes& answer) {
    return std::make_unique<SimExchangeDevice>(bus, simHidPath(0x2516, pid, 3), 0x2516, pid, 0xFF0A, 0x0001, 65, 65,
                                               hex("00 46 81 00"), answer);
}

// Cable pids fix the model whatever the letter (0x0169 MM712, 0x0167 MM731); on the receiver
// 0x01B7 the letter decides: 'P' gives MM712, 'p' gives MM731, and anything else gives the generic
// name. Levels 0 and 101 read -1 on the receiver, while 1 and 100 pass as they are.
TEST(CoolerMasterMice, NamesLevelsAndLinks) {
    struct Case {
        uint16_t pid;
        char model;
        uint8_t level, onReceiver;
        const wchar_t* name;
        int percent;
        const wchar_t* connection;
    } cases[] = {
        {0x0169, 'x', 50, 0, L"Cooler Master MM712", 50, L"USB cable"},
        {0x0167, 'P', 1, 0, L"Cooler Master MM731", 1, L"USB cable"},
        {0x01B7, 'P', 100, 1, L"Cooler Master MM712", 100, L"2.4 GHz receiver"},
        {0x01B7, 'p', 0, 1, L"Cooler Master MM731", -1, L"2.4 GHz receiver"},
        {0x01B7, 'x', 101, 1, L"Cooler Master wireless mouse", -1, L"2.4 GHz receiver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        SimBus bus;
        auto mouse = addCoolerMaster(bus, c.pid, coolerMasterReply(c.model, c.level, 0, c.onReceiver));
        ScanContext ctx = freshScan();
        ctx.scanCoolerMasterMice();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        // The key ends with the pid as four upper-case hex digits.
        EXPECT_EQ(r.key, L"coolermaster:" + std::wstring(c.pid == 0x0169 ? L"0169" : c.pid == 0x0167 ? L"0167" : L"01B7"));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.connection, c.connection);
    }
}

// The cable answers with level 0 and charging 1, the receiver with 64; the merged reading keeps
// the cable's key, link and charging and takes 64 from the receiver, whose pid is claimed as well.
TEST(CoolerMasterMice, CableAndReceiverOfOneMouseMerge) {
    SimBus bus;
    auto cable = addCoolerMaster(bus, 0x0169, coolerMasterReply('x', 0, 1, 0));
    auto receiver = addCoolerMaster(bus, 0x01B7, coolerMasterReply('P', 64, 0, 1));
    ScanContext ctx = freshScan();
    ctx.scanCoolerMasterMice();
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    EXPECT_EQ(r.key, L"coolermaster:0169");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_TRUE(r.charging);
    // The cable gave no level; the receiver's fills it in rather than being lost.
    EXPECT_EQ(r.percent, 64);
    EXPECT_TRUE(ctx.isClaimed(0x2516, 0x01B7));
}

}  // namespace

// --- The whole chain ---------------------------------------------------------------

namespace {

// A desk where these mice share vendor ids with other makers' receivers:
// each pair goes to its own step, and each mouse gives one reading.
TEST(ExchangeMiceChain, SharedVendorIdsAndTwinPids) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    // The MSI mouse's answer is its request header padded to 15 bytes, with 0x3C appended as byte
    // 15.
    SimExchangeDevice gm31(bus, simHidPath(0x0DB0, 0x0D3C, 1), 0x0DB0, 0x0D3C, 0xFF00, 0x0001, 65, 65,
                           hex("00 0F 20"), [] {
                               Bytes r = hex("00 0F 20");
                               r.resize(15, 0);
                               r.push_back(0x3C);
                               return r;
                           }());
    // Neighbours on the same vendor ids, read (or not) by other steps.
    bus.add(simHidPath(0x0DB0, 0x197E, 1), 0x0DB0, 0x197E, 0xFF00, 0x0001, 65, 65, 0);  // Rongyuan receiver
    // None of these neighbours is among the expected keys, so none of them may yield a reading.
    bus.add(simHidPath(0x248A, 0x5B2F, 1), 0x248A, 0x5B2F, 0xFF02, 0x0002, 17, 17, 0);  // Delux receiver
    bus.add(simHidPath(0x248A, 0xFF30, 1), 0x248A, 0xFF30, 0xFF01, 0x0001, 64, 64, 0);  // Machenike cable
    bus.add(simHidPath(0x248A, 0x5C2F, 2), 0x248A, 0x5C2F, 0xFF00, 0x0001, 32, 32, 0);  // Ajazz cable
    NiceboyMouse niceboy(bus, hex("05 00 FA 48 00 04 00"));
    auto liftDongle = addLiftElite(bus, 0x2129, nzxtReply("10 04", "4B 00", 0x01));
    auto liftCable = addLiftElite(bus, 0x2101, {});
    auto mm712Cable = addCoolerMaster(bus, 0x0169, coolerMasterReply('x', 50, 1, 0));
    auto mm712Receiver = addCoolerMaster(bus, 0x01B7, coolerMasterReply('P', 50, 0, 1));

    std::vector<std::wstring> keys;
    // Keys come back in chain order, one per mouse: the Lift Elite's two pids and the MM712's
    // cable and receiver each collapse into a single reading.
    for (const auto& r : scanAllDevices()) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"msi:0D3C", L"niceboy:FA02", L"nzxt:2101", L"coolermaster:0169"}));
}

}  // namespace
