// CHERRY, Sonix and Semico keyboards: one request and one reply each, with
// their links, names, sleeping and switched-off keyboards.
#include "tests/drivers/mouse_desk.h"
#include "tests/sim/bytes.h"
#include "tests/sim/exchange_mouse.h"
#include "tests/sim/keyboard_exchanges.h"

#include <memory>
#include <vector>

namespace {

// When the device was first written to; ~0 when never.
uint64_t firstWrite(const SimExchangeDevice& d) {
    // Returns the time of the first Write in the logged requests; ~0 sorts after any real time, so
    // a device never written counts as asked last in the ordering checks below.
    for (const SimRequest& r : d.collection.requests)
        if (r.kind == SimRequest::Write) return r.time;
    return ~uint64_t{0};
}

// Devices sit behind unique_ptr so the references the helpers hand back stay valid when the vector
// grows: push_back moves the pointers, never the devices themselves.
class KeyboardDesk : public MouseDesk {
protected:
    std::vector<std::unique_ptr<SimExchangeDevice>> devices;

    // Each helper places the vendor collection where its maker's scan looks for it: CHERRY on
    // interface 2, Sonix on interface 3 with its product string, Semico on interface 0 with an
    // optional product string; the CHERRY pid picks cable (0x00E3) or receiver (0x00EA) in the
    // tests below.
    SimExchangeDevice& cherry(uint16_t pid, const Bytes& reply) {
        return add(simHidPath(0x046A, pid, 2), 0x046A, pid, 0xFF1C, 0x92, 64, cherryRequest(), reply);
    }
    SimExchangeDevice& sonix(uint16_t vid, uint16_t pid, const Bytes& reply, const wchar_t* product) {
        auto& d = add(simHidPath(vid, pid, 3), vid, pid, 0xFF60, 0x61, 33, sonixRequest(), reply);
        d.collection.product = product;
        return d;
    }
    SimExchangeDevice& semico(uint16_t pid, const Bytes& reply, const wchar_t* product = L"") {
        auto& d = add(simHidPath(0x1A2C, pid, 0), 0x1A2C, pid, 0xFF02, 0x02, 65, semicoRequest(), reply);
        d.collection.product = product;
        return d;
    }
    // The one length is given for both report lengths of the collection, together with the request
    // the device expects and the reply it gives back.
    SimExchangeDevice& add(const std::wstring& path, uint16_t vid, uint16_t pid, uint16_t page, uint16_t usage,
                           uint16_t length, const Bytes& request, const Bytes& reply) {
        devices.push_back(
            std::make_unique<SimExchangeDevice>(bus, path, vid, pid, page, usage, length, length, request, reply));
        return *devices.back();
    }
};

// Rows map the reply's level and charging bytes to a reading: 0x40 gives 64 %, while 0xFF and 101
// both mark the keyboard asleep with percent -1 and charging cleared, even though the charging
// byte is 1 in the 0xFF row; level 0 is an empty battery, not sleep.
TEST_F(KeyboardDesk, CherryLevelsAndSleep) {
    struct Case {
        const char* what;
        uint8_t level, charging;
        int percent;
        bool charges, asleep;
    } cases[] = {
        {"awake", 0x40, 1, 64, true, false},
        {"asleep", 0xFF, 1, -1, false, true},
        {"101 is asleep", 101, 0, -1, false, true},
        {"empty", 0, 0, 0, false, false},
    };
    // Each row gets its own bus and ScanContext, so nothing read or claimed in one row carries
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        SimExchangeDevice keyboard(desk, simHidPath(0x046A, 0x00EA, 2), 0x046A, 0x00EA, 0xFF1C, 0x92, 64, 64,
                                   cherryRequest(), cherryReply(c.level, c.charging));
        local.interfaces = enumerateHidInterfaces();
        local.scanCherryKeyboard();
        ASSERT_EQ(local.readings.size(), 1u);
        const DeviceReading& r = local.readings[0];
        EXPECT_EQ(r.key, L"cherry:mx30s");
        EXPECT_EQ(r.name, L"CHERRY MX 3.0S Wireless");
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.kind, DeviceKind::Keyboard);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.charging, c.charges);
        EXPECT_EQ(r.asleep, c.asleep);
        EXPECT_TRUE(r.connected);
        // The 1800-second grace holds in every row, the asleep ones included.
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.vid, 0x046A);
    }
}

// The cable pid is asked before the receiver; once the cable answers, the receiver is never
// written to, and only the cable's pid is claimed.
TEST_F(KeyboardDesk, CherryCableAnswersFirstAndTheReceiverIsLeftAlone) {
    auto& cable = cherry(0x00E3, cherryReply(90, 0));
    auto& receiver = cherry(0x00EA, cherryReply(80, 0));
    scanWith(&ScanContext::scanCherryKeyboard);
    EXPECT_EQ(only().connection, L"USB cable");
    EXPECT_EQ(only().percent, 90);
    EXPECT_EQ(cable.answered, 1);
    EXPECT_EQ(receiver.collection.count(SimRequest::Write), 0);
    EXPECT_TRUE(ctx.isClaimed(0x046A, 0x00E3));
    EXPECT_FALSE(ctx.isClaimed(0x046A, 0x00EA));
}

// An empty reply and a silent receiver each get two writes; at 400 ms per unanswered write the
// scan takes 4 × 400 = 1600 ms, gives no reading and claims nothing.
TEST_F(KeyboardDesk, SilentCherryIsAskedTwicePerLink) {
    auto& cable = cherry(0x00E3, {});
    auto& receiver = cherry(0x00EA, cherryReply(55, 0));
    receiver.silent = true;
    scanWith(&ScanContext::scanCherryKeyboard);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(cable.collection.count(SimRequest::Write), 2);
    EXPECT_EQ(receiver.collection.count(SimRequest::Write), 2);
    EXPECT_EQ(elapsed(), 4 * 400u);
}

// The request has 300 ms to be taken: a keyboard that never takes it is left
// after that one write, not asked a second time.
TEST_F(KeyboardDesk, CherryWriteThatIsNotTakenEndsTheCollection) {
    // kNever keeps the write from ever being taken, so the time spent is the write's window alone.
    auto& cable = cherry(0x00E3, cherryReply(70, 0));
    cable.collection.writeDelayMs = SimCollection::kNever;
    scanWith(&ScanContext::scanCherryKeyboard);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(cable.collection.count(SimRequest::Write), 1);
    EXPECT_NEAR(static_cast<double>(elapsed()), 300.0, 5.0);
}

// Names drop a trailing " 2.4G" ("Gaming KB 2.4G" becomes "Gaming KB"), but a product that is only
// the suffix keeps it, trimmed to "2.4G"; an empty product falls back to "Wireless keyboard".
// Level 0x4B gives 75 %; levels 0 and 120 both give percent -1 and not connected, yet still a
// reading.
TEST_F(KeyboardDesk, SonixLevelsAndNames) {
    struct Case {
        const char* what;
        uint8_t level;
        const wchar_t* product;
        int percent;
        bool connected;
        const wchar_t* name;
    } cases[] = {
        {"linked", 0x4B, L"Gaming KB 2.4G", 75, true, L"Gaming KB"},
        {"not linked", 0, L"Gaming KB", -1, false, L"Gaming KB"},
        {"above 100", 120, L"Gaming KB", -1, false, L"Gaming KB"},
        {"suffix alone stays", 50, L" 2.4G", 50, true, L"2.4G"},
        {"no product string", 50, L"", 50, true, L"Wireless keyboard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        SimExchangeDevice keyboard(desk, simHidPath(0x0C45, 0xFEFE, 3), 0x0C45, 0xFEFE, 0xFF60, 0x61, 33, 33,
                                   sonixRequest(), sonixReply(c.level));
        keyboard.collection.product = c.product;
        local.interfaces = enumerateHidInterfaces();
        local.scanSonixKeyboards();
        ASSERT_EQ(local.readings.size(), 1u);
        const DeviceReading& r = local.readings[0];
        EXPECT_EQ(r.key, L"sonix:0C45:FEFE");
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.graceSeconds, 1800);
        EXPECT_EQ(r.vid, 0x0C45);
        // The pid is claimed in every row, the unlinked ones included.
        EXPECT_TRUE(local.isClaimed(0x0C45, 0xFEFE));
    }
}

// Flipping one bit of byte 32, the last of the 33-byte reply, makes the reply fail its check: the
// keyboard is asked twice at 500 ms each and left unclaimed, and the same pid on interface 1 is
// never written to.
TEST_F(KeyboardDesk, SonixRetriesOnceAndAsksOnlyInterfaceThree) {
    Bytes badSum = sonixReply(60);
    badSum[32] ^= 1;
    auto& wrong = sonix(0x05AC, 0x024F, badSum, L"KB");
    auto& otherInterface = add(simHidPath(0x05AC, 0x024F, 1), 0x05AC, 0x024F, 0xFF60, 0x61, 33, sonixRequest(),
                               sonixReply(60));
    scanWith(&ScanContext::scanSonixKeyboards);
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_EQ(wrong.collection.count(SimRequest::Write), 2);
    EXPECT_EQ(otherInterface.collection.count(SimRequest::Write), 0);
    EXPECT_EQ(elapsed(), 2 * 500u);
    EXPECT_FALSE(ctx.isClaimed(0x05AC, 0x024F));
}

// The receiver answers with level 0 and link 0, so the cable gives the reading: 0x5A is 90 %. One
// key covers both pids, and both are claimed.
TEST_F(KeyboardDesk, SemicoReceiverOffThenCableOnline) {
    auto& receiver = semico(0x8FFF, semicoReply(0, 0));
    auto& cable = semico(0xA034, semicoReply(0x5A, 1));
    scanWith(&ScanContext::scanSemicoKeyboards);
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"semico:1A2C");
    EXPECT_EQ(r.name, L"Attack Shark X98");
    EXPECT_EQ(r.connection, L"USB cable");
    EXPECT_EQ(r.percent, 90);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.graceSeconds, 1800);
    EXPECT_EQ(r.vid, 0x1A2C);
    EXPECT_TRUE(ctx.isClaimed(0x1A2C, 0x8FFF));
    EXPECT_TRUE(ctx.isClaimed(0x1A2C, 0xA034));
    // The receiver was asked before the cable.
    EXPECT_LT(firstWrite(receiver), firstWrite(cable));
}

// Devices are added cables first and receiver last, so the order checked below comes from the scan
// and not from enumeration.
TEST_F(KeyboardDesk, SemicoReceiverIsAskedBeforeBothCables) {
    // Enumerated cables first: the receiver still goes first, and the cables
    // keep their ascending order behind it.
    auto& ak820 = semico(0xA036, semicoReply(0, 0));
    auto& x98 = semico(0xA034, semicoReply(0, 0));
    auto& receiver = semico(0x8FFF, semicoReply(0, 0));
    scanWith(&ScanContext::scanSemicoKeyboards);
    EXPECT_LT(firstWrite(receiver), firstWrite(x98));
    EXPECT_LT(firstWrite(x98), firstWrite(ak820));
    // Every one off: one offline reading, named after the last cable.
    EXPECT_EQ(only().name, L"AJAZZ AK820 Max Plus");
    // With all three off there is one reading, marked not connected, named after the AK820 cable
    // 0xA036, the last one asked.
    EXPECT_FALSE(only().connected);
}

// Each row puts the receiver on the desk, adds a cable only when cablePid is non-zero, and checks
// the reading, if any, plus the pids claimed in claim order.
TEST_F(KeyboardDesk, SemicoReadings) {
    struct Case {
        const char* what;
        Bytes receiverReply;
        const wchar_t* product;
        uint16_t cablePid;  // 0: none on the desk
        Bytes cableReply;
        // Expected; name nullptr: no reading.
        const wchar_t* name;
        const wchar_t* connection;
        int percent;
        bool connected;
        int grace;
        uint16_t vid;
        std::vector<uint16_t> claimed;
    } cases[] = {
        {"receiver off alone", semicoReply(0, 0), L"Keyboard", 0, {}, L"Wireless keyboard", L"2.4 GHz receiver", -1,
         false, 0, 0, {0x8FFF}},
        {"receiver online, cable seen", semicoReply(70, 2), L"Keyboard", 0xA036, {}, L"AJAZZ AK820 Max Plus",
         L"2.4 GHz receiver", 70, true, 1800, 0x1A2C, {0x8FFF, 0xA036}},
        {"receiver online, its product", semicoReply(70, 3), L"K98 Wireless", 0, {}, L"K98 Wireless",
         L"2.4 GHz receiver", 70, true, 1800, 0x1A2C, {0x8FFF}},
        {"receiver online, generic product", semicoReply(70, 1), L"2.4 Wireless Device", 0, {}, L"Wireless keyboard",
         L"2.4 GHz receiver", 70, true, 1800, 0x1A2C, {0x8FFF}},
        {"link state 4", semicoReply(70, 4), L"Keyboard", 0, {}, nullptr, nullptr, 0, false, 0, 0, {}},
        {"level 101", semicoReply(101, 1), L"Keyboard", 0, {}, nullptr, nullptr, 0, false, 0, 0, {}},
        {"cable off too", semicoReply(0, 0), L"Keyboard", 0xA034, semicoReply(0, 0), L"Attack Shark X98",
         L"2.4 GHz receiver", -1, false, 0, 0, {0x8FFF, 0xA034}},
    };
    // An online receiver takes its name from a cable on the desk if there is one, else from its
    // product unless that is "2.4 Wireless Device"; link state 4 and level 101 give neither
    // reading nor claim; an off receiver reads -1 with grace 0 and vid 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus desk;
        ScanContext local;
        SimExchangeDevice receiver(desk, simHidPath(0x1A2C, 0x8FFF, 0), 0x1A2C, 0x8FFF, 0xFF02, 0x02, 65, 65,
                                   semicoRequest(), c.receiverReply);
        receiver.collection.product = c.product;
        std::unique_ptr<SimExchangeDevice> cable;
        if (c.cablePid)
            cable = std::make_unique<SimExchangeDevice>(desk, simHidPath(0x1A2C, c.cablePid, 0), 0x1A2C, c.cablePid,
                                                        0xFF02, 0x02, 65, 65, semicoRequest(), c.cableReply);
        local.interfaces = enumerateHidInterfaces();
        local.scanSemicoKeyboards();
        // A row with name nullptr expects no reading; its claims are still compared before the row
        // moves on.
        ASSERT_EQ(local.readings.size(), c.name ? 1u : 0u);
        std::vector<uint16_t> claimed;
        // Only pids are gathered, in the order the scan claimed them, so the comparison also
        // checks that order.
        for (const VidPid& p : local.claimed) claimed.push_back(p.pid);
        EXPECT_EQ(claimed, c.claimed);
        if (!c.name) continue;
        const DeviceReading& r = local.readings[0];
        EXPECT_EQ(r.key, L"semico:1A2C");
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.connection, c.connection);
        EXPECT_EQ(r.percent, c.percent);
        EXPECT_EQ(r.connected, c.connected);
        EXPECT_EQ(r.graceSeconds, c.grace);
        EXPECT_EQ(r.vid, c.vid);
        EXPECT_EQ(r.kind, DeviceKind::Keyboard);
    }
}

}  // namespace
