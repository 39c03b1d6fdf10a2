// Keychron devices on a desk: the Nape Pro's echo commands on its receiver and
// cable, the mice behind the Feature51 receivers, and the command frames of
// every other Keychron product with their 4K, receiver and cable paths.
#include "devices/scan_context.h"
#include "drivers/keychron_protocol.h"
#include "tests/sim/bytes.h"
#include "tests/sim/feature51_responder.h"
#include "tests/sim/keychron_command_device.h"
#include "tests/sim/keychron_echo_device.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

// Vendor id given to every collection the Desk adds.
constexpr uint16_t kKeychron = 0x3434;

// One desk: a bus, the Keychron collections on it, one run of the driver.
class Desk {
public:
    // Collections are added to this bus before scan(), which enumerates whatever it holds at that
    // moment.
    SimBus bus;
    // Kept after the scan so that only() and isClaimed() can inspect the result.
    ScanContext ctx;

    // A device as Windows shows it: its mouse collection and the vendor one.
    SimCollection& add(uint16_t pid, uint16_t page, uint16_t usage, uint16_t in, uint16_t out, uint16_t feature,
                       const std::wstring& product = L"", int mi = 1) {
        // Each device also gets a page 0x01, usage 0x02 collection on interface 0 with an 8-byte
        // input, so the driver sees it beside the vendor one.
        bus.add(simHidPath(kKeychron, pid, 0), kKeychron, pid, 0x01, 0x02, 8, 0, 0).product = product;
        // The vendor collection is returned so a simulated device can be attached to it.
        auto& c = bus.add(simHidPath(kKeychron, pid, mi), kKeychron, pid, page, usage, in, out, feature);
        c.product = product;
        return c;
    }
    // Page 0xFF60, usage 0x61 with 33-byte input and output, as used by the Nape Pro echo devices.
    SimCollection& addRawHid(uint16_t pid) { return add(pid, 0xFF60, 0x61, 33, 33, 0); }
    // Page 0x008C with a 64-byte feature report. The usage can be changed to show that any usage
    // on the page is accepted.
    SimCollection& addFeature51Receiver(uint16_t pid, uint16_t usage = 0x01) {
        return add(pid, 0x008C, usage, 33, 33, 64);
    }
    SimCollection& addCommand(uint16_t pid, uint16_t page, const std::wstring& product = L"Keychron M5") {
        // The usage is 0x01 only on page 0xFF0A and 0x00 on any other page, and both reports are
        // 65 bytes.
        return add(pid, page, page == 0xFF0A ? 0x01 : 0x00, 65, 65, 0, product);
    }
    // The virtual milliseconds the driver took.
    uint64_t scan() {
        // Enumeration happens here, so any collection added after scan() is not seen until the
        // next call.
        ctx.interfaces = enumerateHidInterfaces();
        const uint64_t start = bus.now();
        ctx.scanKeychronDevices();
        return bus.now() - start;
    }
    // Checks for exactly one reading. When there is none it returns a static empty reading, so
    // callers can still read fields without indexing an empty vector.
    const DeviceReading& only() const {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

// A frame is 65 bytes: report id 00, then the command, 0x81 and the argument, and a last byte
// chosen so that bytes 1 to 64 sum to 0xA1. For example, 01+81+01 = 0x83 and 0xA1 - 0x83 = 0x1E.
// For A1 and 7F the sum is already 0x1A1, so the check is 00.
TEST(KeychronFrames, EveryFrameSumsToA1) {
    struct Case {
        uint8_t cmd, arg, check;
    } cases[] = {{0x01, 0x01, 0x1E}, {0x41, 0x01, 0xDE}, {0x40, 0x00, 0xE0}, {0xA1, 0x7F, 0x00}};
    for (const auto& c : cases) {
        const Bytes frame = keychronTransactFrame(c.cmd, c.arg);
        ASSERT_EQ(frame.size(), 65u);
        Bytes want = report(64, "00");
        // report(64, ...) gives the first 64 bytes, and the check byte is pushed as the 65th.
        want[1] = c.cmd, want[3] = 0x81, want[4] = c.arg, want.push_back(c.check);
        EXPECT_EQ(toHex(frame), toHex(want));
        // The sum skips the report id and is truncated to a byte, so it is taken mod 256.
        EXPECT_EQ(static_cast<uint8_t>(std::accumulate(frame.begin() + 1, frame.end(), 0u)), 0xA1);
    }
}

// A receiver that lists 0x0440 as paired and on reports the mouse itself after two commands, B2
// and then A7 31, and claims the receiver.
TEST(KeychronDesk, NapeProThroughItsReceiver) {
    Desk d;
    SimKeychronEchoDevice dongle(d.addRawHid(0xD026));
    dongle.paired = {{0x1234, 1}, {0x0440, 1}};
    dongle.level = 64;
    dongle.charging = 1;
    SimKeychronEchoDevice cable(d.addRawHid(0x0440));
    d.scan();
    const DeviceReading& r = d.only();
    EXPECT_EQ(r.key, L"keychron:nape");
    EXPECT_EQ(r.name, L"Keychron Nape Pro");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 64);
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.vid, kKeychron);
    const std::vector<Bytes> sent = dongle.commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(toHex(sent[0]), toHex(report(33, "00 B2")));
    EXPECT_EQ(toHex(sent[1]), toHex(report(33, "00 A7 31")));
    EXPECT_TRUE(d.ctx.isClaimed(kKeychron, 0xD026));
    // The cable is never asked, because the pass ends at the first reading.
    EXPECT_TRUE(cable.commands().empty());  // the pass ends at the first reading
}

// If the receiver does not show 0x0440 as on, including when a later record for it says off, it
// asks nothing more and stays unclaimed, and the cable supplies the reading.
TEST(KeychronDesk, NapeProReceiverWithoutItsMouseLeavesItToTheCable) {
    struct Case {
        const char* what;
        std::vector<SimKeychronEchoDevice::Paired> paired;
    } cases[] = {
        {"paired but off", {{0x0440, 0}}},
        {"the last record decides", {{0x0440, 1}, {0x0440, 0}}},
        {"another device", {{0x0441, 1}}},
        {"no paired list", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        SimKeychronEchoDevice dongle(d.addRawHid(0xD026));
        dongle.paired = c.paired;
        SimKeychronEchoDevice cable(d.addRawHid(0x0440));
        cable.level = 33;
        d.scan();
        EXPECT_EQ(d.only().connection, L"USB cable");
        EXPECT_EQ(d.only().percent, 33);
        EXPECT_FALSE(d.only().charging);
        // Only the first command reaches the dongle.
        EXPECT_EQ(dongle.commands().size(), 1u);  // its battery is not asked
        EXPECT_FALSE(d.ctx.isClaimed(kKeychron, 0xD026));
        EXPECT_TRUE(d.ctx.isClaimed(kKeychron, 0x0440));
    }
}

// A cable level of 101, or no battery answer at all, gives no reading and no claim.
TEST(KeychronDesk, NapeProCableWithoutALevelGivesNothing) {
    for (bool answers : {true, false}) {
        Desk d;
        SimKeychronEchoDevice cable(d.addRawHid(0x0440));
        cable.level = 101;
        cable.answersBattery = answers;
        EXPECT_LE(d.scan(), 610u);  // one 600 ms wait at most
        EXPECT_TRUE(d.ctx.readings.empty());
        EXPECT_FALSE(d.ctx.isClaimed(kKeychron, 0x0440));
    }
}

// A mouse behind a Feature51 receiver is keyed and named by the mouse's product id, but the claim
// goes to the receiver and not to the mouse id. Level 0x46 reads as 70.
TEST(KeychronDesk, ReceiverMouseIsKeyedByTheMouseAndClaimsTheReceiver) {
    struct Case {
        uint16_t receiver, mouse;
        const wchar_t* key;
        const wchar_t* name;
    } cases[] = {
        {0xD030, 0xD034, L"keychron:D034", L"Keychron mouse"},
        {0xD030, 0xD03F, L"keychron:D03F", L"Keychron M6"},
        {0xD031, 0xD044, L"keychron:D044", L"Keychron M7"},
        {0xD031, 0xD03E, L"keychron:D03E", L"Keychron M3 mini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mouse);
        Desk d;
        // Any usage on the Feature51 page.
        auto& collection = d.addFeature51Receiver(c.receiver, 0x02);
        SimFeature51Mouse mouse(collection);
        mouse.vid = kKeychron;
        mouse.pid = c.mouse;
        mouse.level = 0x46;
        mouse.charging = 1;
        mouse.answerDelayMs = 100;  // the third poll takes it
        d.scan();
        const DeviceReading& r = d.only();
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.kind, DeviceKind::Mouse);
        EXPECT_EQ(r.percent, 70);
        EXPECT_TRUE(r.charging);
        EXPECT_TRUE(d.ctx.isClaimed(kKeychron, c.receiver));
        EXPECT_FALSE(d.ctx.isClaimed(kKeychron, c.mouse));
        const std::vector<Bytes> sent = collection.sent(SimRequest::SetFeature);
        ASSERT_EQ(sent.size(), 1u);
        // A single 51 06 feature report is sent, even though the answer arrives only on a later
        // poll.
        EXPECT_EQ(toHex(sent[0]), toHex(report(64, "51 06")));
    }
}

// Which Feature51 answers give a reading: level 0 is accepted, and so is a collection whose
// read-write open fails. A late answer, a link other than the receiver, another vendor id or level
// 101 give nothing.
TEST(KeychronDesk, ReceiverMouseAnswers) {
    struct Case {
        const char* what;
        std::function<void(SimCollection&, SimFeature51Mouse&)> set;
        bool reading;
    } cases[] = {
        {"read-write refused: opened without access",
         [](SimCollection& c, SimFeature51Mouse&) { c.openFailsRead = c.openFailsWrite = true; }, true},
        {"level 0", [](SimCollection&, SimFeature51Mouse& m) { m.level = 0; }, true},
        {"answers after the fifth poll", [](SimCollection&, SimFeature51Mouse& m) { m.answerDelayMs = 210; }, false},
        {"not through the receiver", [](SimCollection&, SimFeature51Mouse& m) { m.link = 0; }, false},
        {"another vendor", [](SimCollection&, SimFeature51Mouse& m) { m.vid = 0x248A; }, false},
        {"level 101", [](SimCollection&, SimFeature51Mouse& m) { m.level = 101; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        auto& collection = d.addFeature51Receiver(0xD030);
        SimFeature51Mouse mouse(collection);
        mouse.vid = kKeychron;
        mouse.pid = 0xD032;
        // The case is applied after the mouse is built, so it can override both the mouse fields
        // and the collection's open flags.
        c.set(collection, mouse);
        // At most five 40 ms polls, 200 ms plus slack.
        EXPECT_LE(d.scan(), 210u);  // five 40 ms polls at most
        EXPECT_EQ(d.ctx.readings.size(), c.reading ? 1u : 0u);
        EXPECT_EQ(d.ctx.isClaimed(kKeychron, 0xD030), c.reading);
    }
}

// The 4K path sends three frames, 01 01, 41 01 and 40 00, with the same arguments as the frame
// test above. Model 0x0624 is named M6 4K.
TEST(KeychronDesk, FourKReceiver) {
    Desk d;
    SimKeychronCommandDevice mouse(d.addCommand(0xD048, 0xFF0A, L"Keychron 4K Link"));
    mouse.asFourK(85, 1, 0x0624);
    d.scan();
    const DeviceReading& r = d.only();
    EXPECT_EQ(r.key, L"keychron:D048");
    EXPECT_EQ(r.name, L"Keychron M6 4K");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.percent, 85);
    EXPECT_TRUE(r.charging);
    EXPECT_TRUE(d.ctx.isClaimed(kKeychron, 0xD048));
    ASSERT_EQ(mouse.frames.size(), 3u);
    // The simulator counted no bad frames, so every frame passed its check.
    EXPECT_EQ(mouse.badFrames, 0);
    EXPECT_EQ(toHex(Bytes(mouse.frames[0].begin(), mouse.frames[0].begin() + 5)), "01 00 81 01 00");
    EXPECT_EQ(toHex(Bytes(mouse.frames[1].begin(), mouse.frames[1].begin() + 5)), "41 00 81 01 00");
    EXPECT_EQ(toHex(Bytes(mouse.frames[2].begin(), mouse.frames[2].begin() + 5)), "40 00 81 00 00");
}

// On the 4K path level 0 gives no reading, unlike the receiver path. An unknown or missing model
// falls back to the product string. A status from vendor 362D takes its level from the other
// status bytes, here 20.
TEST(KeychronDesk, FourKAnswers) {
    struct Case {
        const char* what;
        std::function<void(SimKeychronCommandDevice&)> set;
        const wchar_t* name;  // nullptr: no reading
        int percent;
    } cases[] = {
        {"level 0", [](SimKeychronCommandDevice& m) { m.wireless->level = 0; }, nullptr, 0},
        {"no wireless status", [](SimKeychronCommandDevice& m) { m.wireless.reset(); }, nullptr, 0},
        {"unknown model", [](SimKeychronCommandDevice& m) { m.modelCode = 0x0999; }, L"Keychron M5", 85},
        {"no model", [](SimKeychronCommandDevice& m) { m.modelCode.reset(); }, L"Keychron M5", 85},
        {"M3 mini 4K", [](SimKeychronCommandDevice& m) { m.modelCode = 0x0622; }, L"Keychron M3 mini 4K", 85},
        // A status for this vendor is no 4K mouse: its level comes from bytes 10-11.
        {"vendor 362D", [](SimKeychronCommandDevice& m) { m.status->vid = 0x362D, m.wireless->level11 = 20; },
         L"Keychron M5", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        SimKeychronCommandDevice mouse(d.addCommand(0xD048, 0xFF0A));
        mouse.asFourK(85, 0, 0x0624);
        c.set(mouse);
        d.scan();
        ASSERT_EQ(d.ctx.readings.size(), c.name ? 1u : 0u);
        EXPECT_EQ(d.ctx.isClaimed(kKeychron, 0xD048), c.name != nullptr);
        if (!c.name) continue;
        EXPECT_EQ(d.only().name, c.name);
        EXPECT_EQ(d.only().percent, c.percent);
    }
}

// Receiver and cable paths on page 0xFF00. The receiver accepts level 0, but the cable rejects
// level 0 and links 0 and 9. On the wireless status, charge state 2 reads as not charging and 4 is
// rejected.
TEST(KeychronDesk, ReceiverAndCablePaths) {
    using Device = SimKeychronCommandDevice;
    struct Case {
        const char* what;
        std::function<void(Device&)> set;
        const wchar_t* connection;  // nullptr: no reading
        int percent;
        bool charging;
    } cases[] = {
        {"receiver", [](Device& m) { m.asReceiver(40, 0); }, L"2.4 GHz receiver", 40, false},
        {"receiver level 0", [](Device& m) { m.asReceiver(0, 0); }, L"2.4 GHz receiver", 0, false},
        // The status path takes any charge state but 0 as charging.
        {"receiver charge state 2", [](Device& m) { m.asReceiver(40, 2); }, L"2.4 GHz receiver", 40, true},
        {"receiver level 101", [](Device& m) { m.asReceiver(101, 0); }, nullptr, 0, false},
        {"another vendor's status, wireless status",
         [](Device& m) {
             m.status = Device::Status{1, 0x2B1A, 0, 0};
             m.wireless = Device::Wireless{0, 0, 1, 30};
         },
         L"2.4 GHz receiver", 30, true},
        {"wireless charge state 2", [](Device& m) { m.wireless = Device::Wireless{0, 0, 2, 30}; },
         L"2.4 GHz receiver", 30, false},
        {"wireless charge state 4", [](Device& m) { m.wireless = Device::Wireless{0, 0, 4, 30}; }, nullptr, 0, false},
        {"cable", [](Device& m) { m.asCable(50, 1); }, L"USB cable", 50, true},
        {"cable level 0", [](Device& m) { m.asCable(0, 0); }, nullptr, 0, false},
        {"cable link 0", [](Device& m) { m.asCable(50, 0, 0); }, nullptr, 0, false},
        {"cable link 9", [](Device& m) { m.asCable(50, 0, 9); }, nullptr, 0, false},
        {"cable charge state 4", [](Device& m) { m.asCable(50, 4); }, nullptr, 0, false},
        {"silent", [](Device&) {}, nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        SimKeychronCommandDevice mouse(d.addCommand(0xD050, 0xFF00));
        c.set(mouse);
        // Two 600 ms waits at most, 1200 ms plus slack, even for a device that never answers.
        EXPECT_LE(d.scan(), 1210u);  // two 600 ms waits at most
        EXPECT_EQ(mouse.badFrames, 0);
        ASSERT_EQ(d.ctx.readings.size(), c.connection ? 1u : 0u);
        EXPECT_EQ(d.ctx.isClaimed(kKeychron, 0xD050), c.connection != nullptr);
        if (!c.connection) continue;
        const DeviceReading& r = d.only();
        EXPECT_EQ(r.key, L"keychron:D050");
        EXPECT_EQ(r.name, L"Keychron M5");
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charging);
    }
}

// The product string becomes the name unless it is empty or contains "Ultra-Link" or "Receiver",
// in which case the name is "Keychron mouse".
TEST(KeychronDesk, NamesFromTheProductString) {
    struct Case {
        const wchar_t* product;
        const wchar_t* name;
    } cases[] = {
        {L"Keychron M5", L"Keychron M5"},
        {L"Keychron Ultra-Link 8K", L"Keychron mouse"},
        {L"Keychron M5 Receiver", L"Keychron mouse"},
        {L"", L"Keychron mouse"},
        {L"Keychron receiver", L"Keychron receiver"},  // the words are matched with their case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product);
        Desk d;
        SimKeychronCommandDevice mouse(d.addCommand(0xD050, 0xFF00, c.product));
        mouse.asReceiver(40, 0);
        d.scan();
        EXPECT_EQ(d.only().name, c.name);
    }
}

// Command frames are sent only to unclaimed products with 65-byte vendor collections. The
// Feature51 receiver is read first and claimed, so its command collection gets nothing. A 64-byte
// input or page 0xFEFF disqualifies the others.
TEST(KeychronDesk, CommandFramesGoOnlyToUnclaimedProductsWith65ByteVendorCollections) {
    Desk d;
    // A receiver read over the Feature51 frame; its command collection is
    // then left alone.
    SimFeature51Mouse receiverMouse(d.addFeature51Receiver(0xD030));
    receiverMouse.vid = kKeychron;
    receiverMouse.pid = 0xD035;
    // Added directly to the bus, with the same product id as the Feature51 receiver, on interface
    // 2 and with no extra mouse collection.
    auto& beside = d.bus.add(simHidPath(kKeychron, 0xD030, 2), kKeychron, 0xD030, 0xFF00, 0x00, 65, 65, 0);
    SimKeychronCommandDevice besideDevice(beside);
    besideDevice.asReceiver(10, 0);
    // Collections the command frames are not for.
    SimKeychronCommandDevice shortInput(d.add(0xD051, 0xFF00, 0x00, 64, 65, 0));
    shortInput.asReceiver(10, 0);
    SimKeychronCommandDevice standardPage(d.add(0xD052, 0xFEFF, 0x00, 65, 65, 0));
    standardPage.asReceiver(10, 0);
    d.scan();
    EXPECT_EQ(d.only().key, L"keychron:D035");
    EXPECT_EQ(d.only().name, L"Keychron M1");
    EXPECT_TRUE(besideDevice.frames.empty());
    EXPECT_TRUE(shortInput.frames.empty());
    EXPECT_TRUE(standardPage.frames.empty());
}

}  // namespace
