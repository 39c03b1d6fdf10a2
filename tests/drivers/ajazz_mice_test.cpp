// Ajazz mice of three chips on the simulated bus.
#include "drivers/more_mice.h"
#include "drivers/toolkit.h"
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/ajazz_mice.h"
#include "tests/sim/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AjazzMice = MouseDesk;

// Each case adds one status mouse under a fresh product id and unplugs it at the end, so only()
// sees exactly one device per pass. M139 and M199 give the names AJ139 and AJ199, while a control
// byte, another first letter or embedded zeros fall back to the generic name. On 0x249A a link
// byte of 0 reads as disconnected with percent -1; on the cable id 0x248A the link byte is
// ignored. A level of 0x50 reads as 80 and 0x28 as 40.
TEST_F(AjazzMice, StatusReplyModelTextLevelAndLink) {
    using namespace std::string_literals;
    struct Case {
        uint16_t vid;
        std::string model;
        uint8_t charging, level, linked;
        const wchar_t* name;
        bool connected;
        int32_t percent;
    } cases[] = {
        {0x249A, "M139", 1, 0x50, 1, L"Ajazz AJ139", true, 80},
        {0x249A, "M139", 1, 0x50, 0, L"Ajazz AJ139", false, -1},  // the receiver's mouse is off
        {0x249A, "M13\x01"s, 0, 0x50, 1, L"Ajazz mouse", true, 80},
        {0x249A, "X139", 0, 0x50, 1, L"Ajazz mouse", true, 80},
        {0x249A, "M1\0\0"s, 0, 0x50, 1, L"Ajazz mouse", true, 80},
        {0x248A, "M199", 0, 0x28, 0, L"Ajazz AJ199", true, 40},  // a cable is always linked
    };
    uint16_t pid = 0x5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pre-incrementing pid gives each case its own key. The std::string literals keep the
        // embedded zero bytes of "M1\0\0", which a plain char pointer would cut short.
        auto mouse = addAjazzStatusMouse(bus, c.vid, ++pid, ajazzStatusReport(c.model, c.charging, c.level, c.linked));
        scanWith(&ScanContext::scanAjazzMice);
        const DeviceReading& r = only();
        EXPECT_EQ(r.key, L"ajazz:" + formatHex4(c.vid) + L":" + formatHex4(pid));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging != 0);
        EXPECT_EQ(r.connection, c.vid == 0x248A ? L"USB cable" : L"2.4 GHz receiver");
        // Every case expects the same first write, a report of 33 bytes starting 00 10, whatever
        // the model.
        EXPECT_EQ(mouse->collection.sent(SimRequest::Write).at(0), report(33, "00 10"));
        mouse->collection.unplug();
    }
}

// Flipping the lowest bit of the final byte breaks the checksum, and 0x65 is 101, above any valid
// level. Each mouse is asked and answers exactly once, and neither gives a reading or a claim.
TEST_F(AjazzMice, BadChecksumOrLevelLeavesThePairUnclaimed) {
    Bytes badSum = ajazzStatusReport("M139", 0, 0x50, 1);
    badSum.back() ^= 1;
    auto wrongSum = addAjazzStatusMouse(bus, 0x249A, 0x5001, badSum);
    auto tooHigh = addAjazzStatusMouse(bus, 0x249A, 0x5002, ajazzStatusReport("M139", 0, 0x65, 1));
    scanWith(&ScanContext::scanAjazzMice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_TRUE(ctx.claimed.empty());
    EXPECT_EQ(wrongSum->answered, 1);
    EXPECT_EQ(tooHigh->answered, 1);
}

// Byte 2 of the answer is the level, so 0x46 is 70. Zero reads as disconnected with percent -1,
// while a nonzero first byte or a level of 0x65 gives no reading at all. An empty product string
// falls back to AJAZZ mouse, and every case sends the same feature request, report 65 with 00 F7.
TEST_F(AjazzMice, FeatureReportFiveMice) {
    struct Case {
        const char* answer;
        const wchar_t* product;
        const wchar_t* name;
        bool read, connected;
        int32_t percent;
    } cases[] = {
        {"00 00 46", L"AJ199 Max", L"AJ199 Max", true, true, 70},
        {"00 00 00", L"AJ199 Max", L"AJ199 Max", true, false, -1},
        {"00 00 00", L"", L"AJAZZ mouse", true, false, -1},
        {"01 00 46", L"AJ199 Max", L"", false, false, -1},
        {"00 00 65", L"AJ199 Max", L"", false, false, -1},
    };
    uint16_t pid = 0x4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        SimAjazzAjMouse mouse(bus, ++pid, hex(c.answer), c.product);
        scanWith(&ScanContext::scanAjazzAjMice);
        ASSERT_EQ(ctx.readings.size(), c.read ? 1u : 0u);
        EXPECT_EQ(mouse.collection.sent(SimRequest::SetFeature).at(0), report(65, "00 F7"));
        if (c.read) {
            EXPECT_EQ(only().key, L"ajazzaj:3151:" + formatHex4(pid));
            EXPECT_EQ(only().name, c.name);
            EXPECT_EQ(only().connected, c.connected);
            EXPECT_EQ(only().percent, c.percent);
            EXPECT_EQ(only().connection, L"2.4 GHz receiver");
        }
        mouse.collection.unplug();
    }
}

// The short form goes first, and the longer form follows only when the mouse leaves the first
// unanswered, on the same handle. On the cable id 0xA8A4 level 0 still reads as connected at 0
// percent, while on 0xA8A5 it reads as disconnected with -1. A level of 0x3C reads as 60.
TEST_F(AjazzMice, Model139FallsBackToTheLongerForm) {
    struct Case {
        uint16_t vid;
        uint8_t level, charging;
        bool answersFirstForm;
        bool connected;
        int32_t percent;
    } cases[] = {
        {0xA8A4, 0, 0, false, true, 0},  // the cable is connected at level 0
        {0xA8A5, 0, 1, true, false, -1},
        {0xA8A5, 0x3C, 1, false, true, 60},
    };
    int instance = 0;
    for (const auto& c : cases) {
        SimAjazz139Mouse mouse(bus, c.vid, c.level, c.charging, c.answersFirstForm, ++instance);
        scanWith(&ScanContext::scanAjazz139Mice);
        const DeviceReading& r = only();
        EXPECT_EQ(r.key, L"ajazz139:" + formatHex4(c.vid) + L":2255");
        EXPECT_EQ(r.name, L"AJAZZ wireless mouse");
        EXPECT_EQ(r.connection, c.vid == 0xA8A4 ? L"USB cable" : L"2.4 GHz receiver");
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging != 0);
        std::vector<Bytes> expected{report(65, "00 55 30 A5 2E 2E")};
        if (!c.answersFirstForm) expected.push_back(report(65, "00 55 30 A5 0B 2E 01 01"));
        EXPECT_EQ(mouse.collection.sent(SimRequest::Write), expected);
        EXPECT_EQ(mouse.collection.count(SimRequest::Open), 2);  // enumeration's, then one for both forms
        mouse.collection.unplug();
    }
}

// Clearing onWrite leaves both forms unanswered, so two writes go out and nothing is read or
// claimed. The scan must end within 700 plus 800 ms, with a 50 ms margin.
TEST_F(AjazzMice, Model139SilentOnBothForms) {
    SimAjazz139Mouse mouse(bus, 0xA8A5, 0x3C, 0, false);
    mouse.collection.onWrite = nullptr;
    scanWith(&ScanContext::scanAjazz139Mice);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(0xA8A5, 0x2255));
    EXPECT_EQ(mouse.collection.count(SimRequest::Write), 2);
    EXPECT_LE(elapsed(), 700u + 800u + 50u);
}

}  // namespace
