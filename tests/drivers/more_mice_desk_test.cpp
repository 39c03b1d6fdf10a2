// The sub-chain of further mice through the whole chain: one desk with every
// family on it, and which driver reads which pair.
#include "drivers/more_mice.h"
#include "drivers/scan_dispatcher.h"
#include "drivers/xenta_mice.h"
#include "tests/sim/ajazz_mice.h"
#include "tests/sim/bytes.h"
#include "tests/sim/delux_mouse.h"
#include "tests/sim/exchange_mouse.h"
#include "tests/sim/wraith_mouse.h"
#include "tests/sim/xenta_mouse.h"

#include <gtest/gtest.h>

namespace {

// Resets the Xenta states, the Delux sequence and the Wraith model ids before and after each test,
// so that state the drivers keep between scans never carries over from one test to the next.
class MoreMiceDesk : public ::testing::Test {
protected:
    MoreMiceDesk() { reset(); }
    ~MoreMiceDesk() override { reset(); }
    static void reset() {
        resetXentaStates();
        resetDeluxSequence();
        resetWraithModelIds();
    }
    SimBus bus;
};

TEST_F(MoreMiceDesk, EveryPairReadOnceByItsDriver) {
    // A 33-byte status with the 0xB4 header and the level in byte 20, built the same way as in the
    // Motospeed tests.
    Bytes motospeedStatus(33, 0);
    motospeedStatus[0] = 0xB4;
    motospeedStatus[20] = 0x46;
    SimExchangeDevice motospeed(bus, simHidPath(0x0BDA, 0xFFE0, 4), 0x0BDA, 0xFFE0, 0xFF00, 0x0001, 33, 33,
                                hex("B5 06"), motospeedStatus);
    SimXentaMouse xenta(bus, 0xFA65);
    xenta.push(SimXentaMouse::frame(0x30, 1, 80), 100);
    xenta.push(SimXentaMouse::frame(0x30, 1, 80), 200);
    // The Delux cable also shows a collection the 00 10 chip would answer on.
    SimDeluxMouse deluxCable(bus, 0x5B2E, {SimDeluxMouse::status(1, 0x50, 1)});
    SimDeluxMouse deluxReceiver(bus, 0x5B2F, {SimDeluxMouse::status(1, 0x50, 0)});
    // An Ajazz status mouse under the Delux cable's vid and pid. It must never be written to,
    // because the Delux driver reads that pair first.
    auto deluxLookalike = addAjazzStatusMouse(bus, 0x248A, 0x5B2E, ajazzStatusReport("M139", 0, 50, 1));
    auto ajazz = addAjazzStatusMouse(bus, 0x248A, 0x5C00, ajazzStatusReport("M199", 1, 30, 0));
    SimAjazzAjMouse ajazzAj(bus, 0x4011, hex("00 00 3C"), L"AJ199 Max");
    SimAjazz139Mouse ajazz139(bus, 0xA8A4, 90, 1);
    SimWraithMouse incott(bus, 0x522C, 19);
    incott.battery = hex("09 89 3C 00");
    incott.statusReport = hex("09 50");
    SimWraithMouse wraith(bus, 0x622C, 18);
    wraith.statusReport = hex("09 50");

    std::vector<std::wstring> keys;
    for (const DeviceReading& r : scanAllDevices()) keys.push_back(r.key);
    // Keys come out in dispatcher order, one per pair. Even where two simulated devices share a
    // pair, only one reading is made.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"motospeed:FFE0", L"xenta:FA65", L"delux:m800", L"ajazz:248A:5C00",
                                               L"ajazzaj:3151:4011", L"ajazz139:A8A4:2255", L"wraithw1:622C",
                                               L"incott:522C"}));
    // Reading the Delux cable claims the receiver, so the receiver is never asked.
    EXPECT_EQ(deluxReceiver.collection.count(SimRequest::SetFeature), 0);
    EXPECT_EQ(deluxLookalike->collection.count(SimRequest::Write), 0);
    EXPECT_TRUE(incott.wakes.empty());
}

}  // namespace
