// The whole chain over a desk of mice that speak the 0x83 feature exchange:
// each of the four drivers finds its own, one mouse sleeps, one G-Wolves
// mouse does not answer and is left for the drivers after them.
#include "drivers/scan_dispatcher.h"
#include "tests/drivers/driver_scan.h"
#include "tests/sim/feature83_mouse.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

// Builds one simulated bus holding eight feature-0x83 mice beside the devices from
// addWineVirtualDevices, runs scanWholeChain once, and compares its readings with the wants table
// position by position. Six mice give one reading each. gwolvesSilent never answers, so it yields
// nothing and its vendor and product pair stays unclaimed. The arbiter pair yields a single
// reading whose values come from arbiterCable but whose key carries the receiver's product id,
// while arbiterReceiver is claimed without getting any request. Each mouse's other collections
// must have been opened only once, during enumeration.
TEST(Feature83Chain, EveryMouseOnceAndTheSilentOneLeftUnclaimed) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();

    SimFeature83Mouse glorious(bus, 0x258A, 0x2022, L"Glorious Model O Wireless");
    glorious.level = 70;
    SimFeature83Mouse gwolvesCable(bus, 0x33E4, 0x5404, L"HTS Plus ACE");
    gwolvesCable.level = 55;
    SimFeature83Mouse gwolvesSilent(bus, 0x33E4, 0x5219, L"HTS Plus Pro Receiver");
    // Silent leaves every exchange unanswered, which is why no row of wants stands for this mouse.
    gwolvesSilent.behaviour = SimFeature83Mouse::Behaviour::Silent;
    SimFeature83Mouse arbiterCable(bus, 0x373E, 0x0009, L"Akitsu");
    // Shifted moves status, charging and level one byte earlier in the reply, and the arbiter row
    // still expects 42 percent and charging from it.
    arbiterCable.layout = SimFeature83Mouse::Layout::Shifted;
    arbiterCable.level = 42;
    arbiterCable.charging = true;
    SimFeature83Mouse arbiterReceiver(bus, 0x373E, 0x000A, L"Akitsu Receiver");
    SimFeature83Mouse lamzu(bus, 0x37B0, 0x0054, L"LAMZU 4K Receiver");
    lamzu.level = 40;
    SimFeature83Mouse ying(bus, 0x36A7, 0xA874, L"YING Receiver");
    ying.level = 90;
    SimFeature83Mouse wlmouseOff(bus, 0x36A7, 0xA885, L"Beast X Mini Receiver");
    // Status 0xA0 with no level set becomes the last row: asleep, percent -1 and a grace of 1800.
    wlmouseOff.status = 0xA0;

    const ScanContext ctx = scanWholeChain();

    struct Want {
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* connection;
        int percent;
        bool charging, asleep;
        int grace;
        uint16_t vid;
    } wants[] = {
        {L"glorious:2022", L"Glorious Model O Wireless", L"2.4 GHz receiver", 70, false, false, 0, 0x258A},
        {L"gwolves:5404", L"G-Wolves HTS Plus ACE", L"USB cable", 55, true, false, 0, 0x33E4},
        {L"wlmouse:A874", L"WLMouse YING", L"2.4 GHz receiver", 90, false, false, 0, 0x36A7},
        {L"arbiter:373E:000A", L"Arbiter Studio Akitsu", L"USB cable", 42, true, false, 1800, 0x373E},
        {L"lamzu:37B0:0054", L"LAMZU Mini", L"2.4 GHz receiver", 40, false, false, 0, 0x37B0},
        {L"wlmouse:A885", L"WLMouse Beast X Mini", L"2.4 GHz receiver", -1, false, true, 1800, 0x36A7},
    };
    // The sizes must match before the loop indexes readings, and because rows are compared by
    // index, the order in which the chain emits readings is checked too.
    ASSERT_EQ(ctx.readings.size(), std::size(wants));
    for (size_t i = 0; i < std::size(wants); ++i) {
        const Want& w = wants[i];
        const DeviceReading& r = ctx.readings[i];
        // Narrows the wide key one character at a time, enough for these ASCII keys, so a failure
        // names its row.
        SCOPED_TRACE(testing::Message() << std::string(w.key, w.key + wcslen(w.key)));
        EXPECT_EQ(r.key, w.key);
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.kind, DeviceKind::Mouse);
        EXPECT_EQ(r.connection, w.connection);
        EXPECT_EQ(r.percent, w.percent);
        EXPECT_EQ(r.charging, w.charging);
        EXPECT_EQ(r.asleep, w.asleep);
        EXPECT_TRUE(r.connected);
        EXPECT_EQ(r.graceSeconds, w.grace);
        EXPECT_EQ(r.vid, w.vid);
    }
    EXPECT_FALSE(ctx.isClaimed(0x33E4, 0x5219));
    EXPECT_TRUE(ctx.isClaimed(0x373E, 0x000A));
    EXPECT_EQ(arbiterReceiver.requests, 0);
    // No receiver's mouse, keyboard or consumer collection was opened beyond enumeration.
    for (SimFeature83Mouse* m : {&glorious, &gwolvesCable, &gwolvesSilent, &arbiterCable, &arbiterReceiver, &lamzu,
                                 &ying, &wlmouseOff})
        for (SimCollection* c : m->others) EXPECT_EQ(c->count(SimRequest::Open), 1);
}

}  // namespace
