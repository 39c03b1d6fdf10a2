// MSI mice on the simulated bus: the GM31 answers its request, the GM41 only
// pushes status reports of its own.
#include "devices/scan_context.h"
#include "tests/sim/bytes.h"
#include "tests/sim/exchange_mouse.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kMsi = 0x0DB0;

// The GM31's answer: 0F 20, then byte 14 (after the report id) holds level
// and charging.
Bytes gm31Reply(uint8_t byte14) {
    // The reply starts with the request's three bytes. resize(15) pads with zeros so that
    // push_back puts byte14 at index 15, which is byte 14 counting after the leading report id.
    Bytes r = hex("00 0F 20");
    r.resize(15, 0);
    r.push_back(byte14);
    return r;
}

// A GM41 is one collection on usage page 0xFF10, usage 6. interfaceNumber defaults to 1, the
// interface the driver reads.
SimCollection& addGm41(SimBus& bus, uint16_t pid, int interfaceNumber = 1) {
    return bus.add(simHidPath(kMsi, pid, interfaceNumber), kMsi, pid, 0xFF10, 0x0006, 8, 0, 0);
}

// Each call builds a new ScanContext from the collections that exist when it runs and runs only
// the MSI driver. Seeding claimed lets a test act as if an earlier driver had taken a device.
ScanContext scan(std::set<VidPid> claimed = {}) {
    ScanContext ctx;
    ctx.interfaces = enumerateHidInterfaces();
    ctx.claimed = std::move(claimed);
    ctx.scanMsiMice();
    return ctx;
}

TEST(MsiMice, TheGm31ReceiverAnswersItsRequest) {
    struct Case {
        uint8_t byte14;
        int percent;
        bool charging, asleep;
    } cases[] = {{0x85, 5, true, false}, {0x50, 80, false, false}, {0x00, -1, false, true}, {0x80, 0, true, false}};
    // By these cases, bit 7 of byte 14 gives charging and the other bits give the percent. 0x85
    // reads as 5% and charging, 0x50 as 80%, and 0x80 as 0% and charging. A zero byte reads as
    // asleep with percent -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte14);
        SimBus bus;
        SimExchangeDevice gm31(bus, simHidPath(kMsi, 0x0D3C, 1), kMsi, 0x0D3C, 0xFF00, 0x0001, 65, 65, hex("00 0F 20"),
                               gm31Reply(c.byte14));
        const ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"msi:0D3C");
        EXPECT_EQ(r.name, L"MSI Clutch GM31 Lightweight Wireless");
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.kind, DeviceKind::Mouse);
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_EQ(r.detail, L"");
        // The request goes out as a 65-byte report, matching the 65 given for the collection
        // above.
        EXPECT_EQ(gm31.collection.sent(SimRequest::Write).at(0), report(65, "00 0F 20"));
    }
}

TEST(MsiMice, TheGm41IsReadFromItsOwnStatusReports) {
    struct Case {
        uint8_t raw;
        int percent;
        const wchar_t* detail;
    } cases[] = {
        {0x64, 69, L"approximate (raw 0x64, flags 0x03)"},
        {0x00, 18, L"approximate (raw 0x00, flags 0x03)"},
        {0xA0, 99, L"approximate (raw 0xA0, flags 0x03)"},
        {0xA1, 100, L"approximate (raw 0xA1, flags 0x03)"},
    };
    for (const auto& c : cases) {
        SimBus bus;
        SimCollection& cable = addGm41(bus, 0x0D4B);
        cable.queueInput(hex("00 A0 55 06 03"), 100);  // not a status report: byte 2 is not 07
        // The status report comes 300 ms in, after the non-status one. Each case pairs a raw byte
        // with the percent the driver derives, e.g. raw 0x64 gives 69. The detail text records the
        // raw byte and the flags byte.
        cable.queueInput(Bytes{0x00, 0xA0, c.raw, 0x07, 0x03, 0x00, 0x00}, 300);
        const ScanContext ctx = scan();
        ASSERT_EQ(ctx.readings.size(), 1u);
        const DeviceReading& r = ctx.readings[0];
        EXPECT_EQ(r.key, L"msi:0D4B");
        EXPECT_EQ(r.connection, L"USB cable");
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_FALSE(r.charging);
        EXPECT_EQ(r.detail, c.detail);
        // The GM41 is only listened to: nothing is ever written to it.
        EXPECT_EQ(cable.count(SimRequest::Write), 0);
    }
}

TEST(MsiMice, SilenceWrongInterfacesAndTheVersaGateGiveNothing) {
    SimBus bus;
    // A sleeping GM41 costs its whole window and is left unclaimed.
    addGm41(bus, 0x0D4C);
    // Bus time before the scan. With no input queued, the driver waits out a window of about 2000
    // ms (the bounds allow up to 100 ms more) and claims nothing.
    const uint64_t start = bus.now();
    ScanContext ctx = scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(kMsi, 0x0D4C));
    EXPECT_GE(bus.now() - start, 2000u);
    EXPECT_LT(bus.now() - start, 2100u);

    // Only interface 1 is the mouse's.
    SimBus other;
    // This device gives the same reply as a working GM31 but sits on interface 0, so the driver
    // skips it without writing.
    SimExchangeDevice wrong(other, simHidPath(kMsi, 0x0D3C, 0), kMsi, 0x0D3C, 0xFF00, 0x0001, 65, 65, hex("00 0F 20"),
                            gm31Reply(0x40));
    EXPECT_TRUE(scan().readings.empty());
    EXPECT_EQ(wrong.collection.count(SimRequest::Write), 0);

    // A VERSA 300 claimed earlier in the chain stops the whole driver.
    SimExchangeDevice gm31(other, simHidPath(kMsi, 0x0D3C, 1), kMsi, 0x0D3C, 0xFF00, 0x0001, 65, 65, hex("00 0F 20"),
                           gm31Reply(0x40));
    // With 0x9E22 under the MSI vendor id already claimed, the driver sends nothing at all, even
    // to the GM31 on interface 1. The next scan, with no claims seeded, reads that GM31 alone.
    EXPECT_TRUE(scan({{kMsi, 0x9E22}}).readings.empty());
    EXPECT_EQ(gm31.collection.count(SimRequest::Write), 0);
    EXPECT_EQ(scan().readings.size(), 1u);
}

}  // namespace
