// The 0x83 feature exchange and the vendor-table driver at the head of the
// chain: Glorious, Hitscan, G-Wolves and the WLMouse YING, through the
// simulated mouse.
#include "devices/scan_context.h"
#include "drivers/feature83_protocol.h"
#include "drivers/gwolves_models.h"
#include "tests/sim/bytes.h"
#include "tests/sim/feature83_mouse.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;
using Verdict = Feature83Verdict;

// --- The exchange on bytes alone --------------------------------------------------

TEST(Feature83Protocol, RequestIs65BytesWithItsThreeMarks) {
    // report(65, ...) pads the listed marks with zeros, so the request is those seven bytes
    // followed by 58 zero bytes.
    const Bytes request = feature83Request();
    ASSERT_EQ(request.size(), 65u);
    EXPECT_EQ(request, report(65, "00 00 00 02 02 00 83"));
}

// One reply handed straight to one judge function; status, charging and level are compared only
// when the expected verdict is Accept.
struct JudgeCase {
    const char* what;
    // The bool is lastSend, and the reply struct is read back only after an Accept.
    Verdict (*judge)(const Bytes&, bool, Feature83Reply&);
    const char* reply;  // padded with zeros to 65 bytes
    bool lastSend;
    Verdict verdict;
    uint8_t status, charging, level;  // when accepted
};

TEST(Feature83Protocol, EachDriverJudgesRepliesItsOwnWay) {
    // In the normal layout status sits in byte 1, charging in byte 7 and level in byte 8, so "00
    // A1 00 02 02 00 83 01 00" gives 0xA1, 1 and 0. The shifted layout moves each one byte
    // earlier, so "A1 00 00 02 00 83 01 2A" gives 0xA1, 1 and 0x2A, which is 42. The table judge
    // calls 0xA0 Unusable unless lastSend is set, and then accepts it as it is.
    const JudgeCase cases[] = {
        {"table: level", judgeFeature83Table, "00 A1 00 02 02 00 83 01 00", false, Verdict::Accept, 0xA1, 1, 0},
        {"table: other 0xAx at once", judgeFeature83Table, "00 A5 00 02 02 00 83", false, Verdict::Accept, 0xA5, 0, 0},
        {"table: asleep asks again", judgeFeature83Table, "00 A0 00 02 02 00 83", false, Verdict::Unusable, 0, 0, 0},
        {"table: asleep on the last send", judgeFeature83Table, "00 A0 00 02 02 00 83", true, Verdict::Accept, 0xA0, 0, 0},
        {"table: no 0x83 echo", judgeFeature83Table, "00 A1 00 02 02 00 84 00 37", false, Verdict::End, 0, 0, 0},
        {"table: status not 0xAx", judgeFeature83Table, "00 B1 00 02 02 00 83 00 37", false, Verdict::End, 0, 0, 0},
        {"arbiter: normal", judgeFeature83Arbiter, "00 A2 00 02 02 00 83 00 2A", false, Verdict::Accept, 0xA2, 0, 42},
        {"arbiter: shifted", judgeFeature83Arbiter, "A1 00 00 02 00 83 01 2A", false, Verdict::Accept, 0xA1, 1, 42},
        {"arbiter: asleep", judgeFeature83Arbiter, "00 A0 00 02 02 00 83 00 FF", false, Verdict::Accept, 0xA0, 0, 0xFF},
        {"arbiter: level above 100", judgeFeature83Arbiter, "00 A1 00 02 02 00 83 00 65", false, Verdict::Unusable, 0, 0, 0},
        {"arbiter: unknown status", judgeFeature83Arbiter, "00 A5 00 02 02 00 83 00 10", false, Verdict::Unusable, 0, 0, 0},
        {"arbiter: zeros", judgeFeature83Arbiter, "", false, Verdict::Unusable, 0, 0, 0},
        {"wlmouse: level", judgeFeature83Wlmouse, "00 A1 00 02 02 00 83 00 00", false, Verdict::Accept, 0xA1, 0, 0},
        {"wlmouse: shifted is not its layout", judgeFeature83Wlmouse, "A1 00 00 02 00 83 01 2A", false, Verdict::Unusable, 0, 0, 0},
        {"wlmouse: byte 3 must echo too", judgeFeature83Wlmouse, "00 A1 00 00 02 00 83 00 10", false, Verdict::Unusable, 0, 0, 0},
        {"wlmouse: level above 100 ends", judgeFeature83Wlmouse, "00 A2 00 02 02 00 83 00 C8", false, Verdict::End, 0, 0, 0},
        {"lamzu: normal", judgeFeature83Lamzu, "00 A1 00 02 02 00 83 01 1E", false, Verdict::Accept, 0xA1, 1, 30},
        {"lamzu: shifted", judgeFeature83Lamzu, "A1 00 00 02 00 83 00 1E", false, Verdict::Accept, 0xA1, 0, 30},
        {"lamzu: 0xA2 is not enough", judgeFeature83Lamzu, "00 A2 00 02 02 00 83 00 1E", false, Verdict::Unusable, 0, 0, 0},
        {"lamzu: asleep is not enough", judgeFeature83Lamzu, "00 A0 00 02 02 00 83 00 1E", false, Verdict::Unusable, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Feature83Reply out;
        // With an empty reply string report yields 65 zero bytes, which the "arbiter: zeros" row
        // expects to be Unusable.
        EXPECT_EQ(c.judge(report(65, c.reply), c.lastSend, out), c.verdict);
        if (c.verdict != Verdict::Accept) continue;
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.charging, c.charging);
        EXPECT_EQ(out.level, c.level);
    }
}

// hex keeps exactly the listed bytes, unlike report, so each reply below is either one byte short
// of the field its layout needs or just long enough.
TEST(Feature83Protocol, ShortRepliesAreNeverReadPastTheirEnd) {
    Feature83Reply out;
    // Shifted fields at 3 and 5 but only seven bytes: not even the shifted layout fits.
    EXPECT_EQ(judgeFeature83Arbiter(hex("A1 00 00 02 00 83 01"), false, out), Verdict::Unusable);
    EXPECT_EQ(judgeFeature83Arbiter(hex("A1 00 00 02 00 83 01 2A"), false, out), Verdict::Accept);
    // Eight bytes end at index 7, one short of the normal level byte, so both the table and
    // wlmouse judges end the exchange instead of reading on.
    EXPECT_EQ(judgeFeature83Table(hex("00 A1 00 02 02 00 83 00"), false, out), Verdict::End);
    EXPECT_EQ(judgeFeature83Wlmouse(hex("00 A1 00 02 02 00 83 00"), false, out), Verdict::End);
    // Nine bytes do reach the normal level byte, yet the lamzu judge still returns Unusable.
    EXPECT_EQ(judgeFeature83Lamzu(hex("00 A1 00 02 02 00 83 00 1E"), false, out), Verdict::Unusable);
    // Both readers give status 0 for a reply shorter than their layout, even when the status byte
    // itself is present.
    EXPECT_EQ(readFeature83Normal(hex("00 A1")).status, 0);
    EXPECT_EQ(readFeature83Shifted(hex("A1")).status, 0);
}

// Sends, reads and waits of each variant against a mouse that never has a
// reply ready, in virtual time.
TEST(Feature83Protocol, SendsReadsAndWaitsOfEachVariant) {
    // Worked numbers: arbiter makes 2 sends with 3 reads each after waits of 100, 60 and 60 ms,
    // which is 440 ms of sleep plus 8 ms of requests. wlmouse makes 2 sends with 6 reads of 60 ms
    // each, 720 plus 14. lamzu stops after one send, one read and 100 ms, 102 in all.
    struct Case {
        const char* what;
        Feature83Variant variant;
        int sends, reads;
        uint64_t sleptMs;
    } cases[] = {
        {"arbiter", kFeature83Arbiter, 2, 6, 2 * (100 + 60 + 60)},
        {"wlmouse", kFeature83Wlmouse, 2, 12, 2 * 6 * 60},
        {"lamzu", kFeature83Lamzu, 1, 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBus bus;
        SimFeature83Mouse mouse(bus, 0x1234, 0x0001);
        mouse.behaviour = SimFeature83Mouse::Behaviour::Silent;
        HidDevice device;
        // The last enumerated interface is opened without access rights, and the counts below show
        // its requests reaching mouse.vendor.
        ASSERT_TRUE(device.openNoAccess(enumerateHidInterfaces().back()));
        const uint64_t start = bus.now();
        // Under Silent no read ever gets a reply, so each variant returns an empty result once its
        // sends and reads run out.
        EXPECT_FALSE(feature83Exchange(device, c.variant));
        EXPECT_EQ(mouse.vendor->count(K::SetFeature), c.sends);
        EXPECT_EQ(mouse.vendor->count(K::GetFeature), c.reads);
        // Each control request costs the bus a millisecond besides the sleeps.
        EXPECT_EQ(bus.now() - start, c.sleptMs + c.sends + c.reads);
    }
}

// busyReads = 2 makes the first two reads come back without a reply, so the arbiter variant gets
// 42 on its third read of the first send. The counters are never reset, so later checks count on
// from these totals.
TEST(Feature83Protocol, AReplyAfterBusyReadsAndAFailedGetEndingAtOnce) {
    SimBus bus;
    SimFeature83Mouse mouse(bus, 0x1234, 0x0001);
    mouse.busyReads = 2;
    mouse.level = 42;
    HidDevice device;
    ASSERT_TRUE(device.openNoAccess(enumerateHidInterfaces().back()));
    auto reply = feature83Exchange(device, kFeature83Arbiter);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->level, 42);
    EXPECT_EQ(mouse.vendor->count(K::SetFeature), 1);
    EXPECT_EQ(mouse.vendor->count(K::GetFeature), 3);

    mouse.behaviour = SimFeature83Mouse::Behaviour::FailsGet;
    // FailsGet adds exactly one send and one read, because the failed read ends the exchange at
    // once rather than running the wlmouse variant's two sends and twelve reads.
    EXPECT_FALSE(feature83Exchange(device, kFeature83Wlmouse));
    EXPECT_EQ(mouse.vendor->count(K::SetFeature), 2);
    EXPECT_EQ(mouse.vendor->count(K::GetFeature), 4);

    mouse.behaviour = SimFeature83Mouse::Behaviour::FailsSet;
    EXPECT_FALSE(feature83Exchange(device, kFeature83Wlmouse));
    EXPECT_EQ(mouse.vendor->count(K::GetFeature), 4);  // nothing read after a failed send
}

// --- The vendor-table driver ---------------------------------------------------

class Feature83Table : public ::testing::Test {
protected:
    // Each test gets a fresh bus and context; mice built inside a test attach to this bus and are
    // seen only when scan enumerates.
    SimBus bus;
    ScanContext ctx;

    void scan() {
        // scanFeature83Table works from ctx.interfaces, so enumeration has to come after the
        // simulated mice are built and before the scan.
        ctx.interfaces = enumerateHidInterfaces();
        ctx.scanFeature83Table();
    }
    // Records a failure unless exactly one reading came out, but still returns a reference: the
    // static default reading keeps later checks from touching an empty vector.
    const DeviceReading& only() {
        EXPECT_EQ(ctx.readings.size(), 1u);
        static const DeviceReading none;
        return ctx.readings.empty() ? none : ctx.readings.front();
    }
};

TEST_F(Feature83Table, GloriousReceiverAtLevelZeroShowsOnePercent) {
    SimFeature83Mouse receiver(bus, 0x258A, 0x2022);
    // Level 0 with charging set must show as 1 percent rather than 0, with charging taken from
    // byte 7.
    receiver.level = 0;
    receiver.charging = true;
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"glorious:2022");
    EXPECT_EQ(r.name, L"Glorious Model O Wireless");
    EXPECT_EQ(r.kind, DeviceKind::Mouse);
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_TRUE(r.charging);
    EXPECT_EQ(r.percent, 1);
    EXPECT_TRUE(r.connected);
    EXPECT_FALSE(r.asleep);
    EXPECT_EQ(r.vid, 0x258A);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_TRUE(ctx.isClaimed(0x258A, 0x2022));
    // The request went out as a 65-byte feature report on a no-access handle.
    ASSERT_EQ(receiver.vendor->sent(K::SetFeature).size(), 1u);
    EXPECT_EQ(receiver.vendor->sent(K::SetFeature)[0], feature83Request());
    // Each open of the vendor collection must have asked for access 0.
    for (const SimRequest& q : receiver.vendor->requests)
        if (q.kind == K::Open) {
            EXPECT_EQ(q.access, 0u);
        }
    // The receiver's mouse, keyboard and consumer collections: enumeration only.
    for (SimCollection* c : receiver.others) EXPECT_EQ(c->count(K::Open), 1);
}

// Status 0xA0 is Unusable on the first send, so the receiver is asked again. The second request is
// the last send, and its 0xA0 reply is accepted as asleep with percent -1.
TEST_F(Feature83Table, ReceiverWhoseMouseIsOffIsAskedTwiceAndShownAsleep) {
    SimFeature83Mouse receiver(bus, kGwolvesVid, 0x5403);
    receiver.status = 0xA0;
    receiver.charging = true;
    const uint64_t start = bus.now();
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"gwolves:5403");
    EXPECT_EQ(r.name, L"G-Wolves HTS Plus ACE");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_TRUE(r.asleep);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.percent, -1);
    EXPECT_TRUE(r.charging);  // byte 7 counts even while asleep
    EXPECT_EQ(receiver.requests, 2);
    // settleMs, 400 ms, settleMs, plus a millisecond per open and request.
    EXPECT_GE(bus.now() - start, 600u);
    // A window of 600 to 619 ms leaves 200 to 219 ms for the two settle waits and the per-request
    // milliseconds together.
    EXPECT_LT(bus.now() - start, 620u);
}

TEST_F(Feature83Table, AMouseThatWakesForTheSecondRequestGivesItsLevel) {
    SimFeature83Mouse receiver(bus, kGwolvesVid, 0x5403);
    // firstStatuses answers the first request with 0xA0 and later ones with the normal status, so
    // the second request returns level 64.
    receiver.firstStatuses = {0xA0};
    receiver.level = 64;
    scan();
    EXPECT_EQ(only().percent, 64);
    EXPECT_FALSE(only().asleep);
    EXPECT_EQ(receiver.requests, 2);
}

// Receiver PID 0x5403 and cable PID 0x5404 give separate keys, matching gwolvesIsCable at the
// bottom of the file.
TEST_F(Feature83Table, CableAndReceiverOfOneGwolvesMouseAreTwoKeys) {
    SimFeature83Mouse receiver(bus, kGwolvesVid, 0x5403);
    receiver.level = 30;
    SimFeature83Mouse cable(bus, kGwolvesVid, 0x5404);
    // Level 0x37 is 55 and shows as 55 percent.
    cable.level = 0x37;
    scan();
    ASSERT_EQ(ctx.readings.size(), 2u);
    const DeviceReading& viaReceiver = ctx.readings[0];
    const DeviceReading& viaCable = ctx.readings[1];
    EXPECT_EQ(viaReceiver.key, L"gwolves:5403");
    EXPECT_FALSE(viaReceiver.charging);
    EXPECT_EQ(viaCable.key, L"gwolves:5404");
    EXPECT_EQ(viaCable.name, L"G-Wolves HTS Plus ACE");
    EXPECT_EQ(viaCable.connection, L"USB cable");
    EXPECT_TRUE(viaCable.charging);  // on its cable a mouse charges
    EXPECT_EQ(viaCable.percent, 55);
}

// Status 0xA5 at level 50 and status 0xA1 at level 0xFF both show as asleep after a single
// request, since the table judge accepts a 0xAx reply other than 0xA0 on the first send.
TEST_F(Feature83Table, OtherStatusesShowTheMouseAsleepAtOnce) {
    struct Case {
        uint8_t status, level;
    } cases[] = {{0xA5, 50}, {0xA1, 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.status} << " " << int{c.level});
        // Each case builds its own bus and context so that mice from earlier cases are not
        // enumerated again.
        SimBus caseBus;
        ScanContext caseCtx;
        SimFeature83Mouse mouse(caseBus, 0x3770, 0x0194);
        mouse.status = c.status;
        mouse.level = c.level;
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanFeature83Table();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.key, L"hitscan:0194");
        EXPECT_EQ(r.name, L"Hitscan Hyperlight N");
        EXPECT_EQ(r.connection, L"USB cable");
        EXPECT_TRUE(r.asleep);
        EXPECT_EQ(r.percent, -1);
        EXPECT_EQ(mouse.requests, 1);
    }
}

TEST_F(Feature83Table, AMouseThatDoesNotAnswerStaysUnclaimedForLaterDrivers) {
    using B = SimFeature83Mouse::Behaviour;
    // Silent, Garbage and the two failing transfers must all leave no reading and leave the pair
    // unclaimed, so later drivers can still try it.
    for (B behaviour : {B::Silent, B::Garbage, B::FailsGet, B::FailsSet}) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        SimBus caseBus;
        ScanContext caseCtx;
        SimFeature83Mouse mouse(caseBus, kGwolvesVid, 0x5219);
        mouse.behaviour = behaviour;
        // The added collection also carries a 65-byte feature report, so the driver attempts it as
        // well.
        mouse.addFeatureCollection(0xFF00, 0x01, 65, 4);  // a second candidate, also tried
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanFeature83Table();
        EXPECT_TRUE(caseCtx.readings.empty());
        EXPECT_FALSE(caseCtx.isClaimed(kGwolvesVid, 0x5219));
        // Two opens per collection: one during enumeration and one for the exchange attempt.
        for (SimCollection* c : mouse.featureCollections) EXPECT_EQ(c->count(K::Open), 2);
        // Nothing usable: no second request after the first.
        for (SimCollection* c : mouse.featureCollections) EXPECT_LE(c->count(K::SetFeature), 1);
    }
}

TEST_F(Feature83Table, OnlyCollectionsWithA65ByteFeatureReportAreTried) {
    SimFeature83Mouse mouse(bus, kGwolvesVid, 0x3508);
    // With the vendor report cut to 64 bytes and the added collection at 66, neither qualifies, so
    // each is opened only during enumeration.
    mouse.vendor->caps.FeatureReportByteLength = 64;
    SimCollection& longer = mouse.addFeatureCollection(0xFFFF, 0x00, 66, 4);
    scan();
    EXPECT_TRUE(ctx.readings.empty());
    EXPECT_FALSE(ctx.isClaimed(kGwolvesVid, 0x3508));
    EXPECT_EQ(mouse.vendor->count(K::Open), 1);
    EXPECT_EQ(longer.count(K::Open), 1);
}

// The YING's extra usage-1 collection on page 0xFFFF and the vendor collection of PID 0xA879 both
// stay at their enumeration open, and 0xA879 is left unclaimed.
TEST_F(Feature83Table, WlmouseOnlyTheYingsVendorCollectionIsOpened) {
    SimFeature83Mouse ying(bus, 0x36A7, 0xA874);
    SimCollection& usageOne = ying.addFeatureCollection(0xFFFF, 0x01, 65, 4);
    SimFeature83Mouse other(bus, 0x36A7, 0xA879);  // a model-table mouse
    scan();
    const DeviceReading& r = only();
    EXPECT_EQ(r.key, L"wlmouse:A874");
    EXPECT_EQ(r.name, L"WLMouse YING");
    EXPECT_EQ(r.connection, L"2.4 GHz receiver");
    EXPECT_EQ(usageOne.count(K::Open), 1);
    EXPECT_EQ(other.vendor->count(K::Open), 1);
    EXPECT_FALSE(ctx.isClaimed(0x36A7, 0xA879));
}

// For the unlisted PID 0x2015 the name is the product string, or "Wireless device" when that is
// empty. The rows show the kind is Keyboard with two keyboard collections or with a product naming
// a keyboard, and Mouse otherwise.
TEST_F(Feature83Table, UnknownGloriousPidsAreNamedAndKindedFromTheProduct) {
    struct Case {
        const wchar_t* product;
        int keyboardCollections;
        const wchar_t* name;
        DeviceKind kind;
    } cases[] = {
        {L"USB Receiver", 2, L"USB Receiver", DeviceKind::Keyboard},
        {L"USB Receiver", 1, L"USB Receiver", DeviceKind::Mouse},
        {L"Glorious Wireless Keyboard", 0, L"Glorious Wireless Keyboard", DeviceKind::Keyboard},
        {L"", 1, L"Wireless device", DeviceKind::Mouse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyboardCollections);
        SimBus caseBus;
        ScanContext caseCtx;
        SimFeature83Mouse receiver(caseBus, 0x258A, 0x2015, c.product);
        if (c.keyboardCollections == 2) {
            // Adds one more collection on page 0x01 with usage 0x06, the HID keyboard usage, which
            // gives the receiver its second keyboard collection.
            caseBus.add(simHidPath(0x258A, 0x2015, 2, 0), 0x258A, 0x2015, 0x01, 0x06, 9, 2, 0);
        } else if (c.keyboardCollections == 0) {
            receiver.others[0]->present = false;  // no mouse collection either
            receiver.others[1]->present = false;
        }
        caseCtx.interfaces = enumerateHidInterfaces();
        caseCtx.scanFeature83Table();
        ASSERT_EQ(caseCtx.readings.size(), 1u);
        const DeviceReading& r = caseCtx.readings[0];
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.connection, L"2.4 GHz receiver");
        EXPECT_EQ(r.key, L"glorious:2015");
    }
}

// Unknown PID 0x0001 falls back to a generic wireless name. 0x5404 and 0x7908 count as cable PIDs,
// while receiver PID 0x5403 and 0x0000 do not.
TEST(GwolvesModels, NamesAndCablePids) {
    EXPECT_STREQ(gwolvesModelName(0x5404), L"G-Wolves HTS Plus ACE");
    EXPECT_STREQ(gwolvesModelName(0x7913), L"G-Wolves HT-S2");
    EXPECT_STREQ(gwolvesModelName(0x0001), L"G-Wolves wireless mouse");
    EXPECT_TRUE(gwolvesIsCable(0x5404));
    EXPECT_TRUE(gwolvesIsCable(0x7908));
    EXPECT_FALSE(gwolvesIsCable(0x5403));
    EXPECT_FALSE(gwolvesIsCable(0x0000));
}

}  // namespace
