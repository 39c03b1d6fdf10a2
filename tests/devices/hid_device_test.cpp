// HidDevice, enumeration and product strings, through the real code on the
// simulated bus.
#include "devices/display_name.h"
#include "devices/hid_device.h"
#include "tests/sim/bytes.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

using K = SimRequest::Kind;

// The info is built from the collection's own fields, with the interface number parsed from its
// path, so vendor, made with interface 2, gets 2.
HidInterfaceInfo infoOf(const SimCollection& c) {
    HidInterfaceInfo info;
    info.path = c.path;
    info.vid = c.vid;
    info.pid = c.pid;
    info.interfaceNumber = parseInterfaceNumber(c.path);
    info.caps = c.caps;
    return info;
}

class HidDeviceTest : public ::testing::Test {
protected:
    SimBus bus;
    // A vendor collection of a receiver: 65-byte output and input reports
    // without report ids, 9-byte feature report.
    SimCollection& vendor = bus.add(simHidPath(0x1234, 0x5678, 2), 0x1234, 0x5678, 0xFF00, 0x01, 33, 65, 9);
};

// Every output report is sent at the collection's 65-byte output length. Three bytes are
// zero-padded to 65 and 70 bytes are cut to 65. An empty report is refused before any write, which
// is why only three writes are recorded.
TEST_F(HidDeviceTest, OutputReportsArePaddedOrCutToTheCollectionLength) {
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    EXPECT_TRUE(dev.writeOutput(hex("01 02 03"), 100));
    EXPECT_TRUE(dev.writeOutput(Bytes(70, 0xAB), 100));
    EXPECT_FALSE(dev.writeOutput({}, 100));
    const uint8_t raw[] = {0x10, 0x20};
    // The raw-pointer overload pads in the same way: two bytes become a 65-byte report.
    EXPECT_TRUE(dev.writeOutputBytes(raw, 2, 100));

    auto writes = vendor.sent(K::Write);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], report(65, "01 02 03"));
    EXPECT_EQ(writes[1], Bytes(65, 0xAB));
    EXPECT_EQ(writes[2], report(65, "10 20"));
}

// getFeature sends a 9-byte request, the feature length, with the report id in byte 0. The reply
// is returned whole, including the device's own byte 0, which here is 00 rather than the id. A
// request the device refuses returns false.
TEST_F(HidDeviceTest, FeatureReportsUseTheFullFeatureLengthAndKeepByteZero) {
    vendor.onGetFeature = [](uint8_t id, Bytes& r) {
        r = hex("00 11 22 33 44 55 66 77 88");
        return id == 5;
    };
    HidDevice dev;
    ASSERT_TRUE(dev.openNoAccess(infoOf(vendor)));
    Bytes buffer;
    ASSERT_TRUE(dev.getFeature(0x05, buffer));
    EXPECT_EQ(vendor.sent(K::GetFeature).at(0), report(9, "05"));
    EXPECT_EQ(buffer, hex("00 11 22 33 44 55 66 77 88"));  // no stripping of byte 0 here
    EXPECT_FALSE(dev.getFeature(0x06, buffer));

    EXPECT_TRUE(dev.setFeature(hex("07 01")));
    // setFeature pads or cuts to the feature length too: "07 01" becomes 9 bytes and twelve bytes
    // are cut to 9.
    EXPECT_TRUE(dev.setFeature(Bytes(12, 0x01)));
    auto sets = vendor.sent(K::SetFeature);
    EXPECT_EQ(sets.at(0), report(9, "07 01"));
    EXPECT_EQ(sets.at(1), Bytes(9, 0x01));
}

// Every report length of this collection is zero, so each call fails before any request. The
// request log holds only the open. readInput returns -1 with lastReadFailed true, which marks a
// failure rather than a timeout.
TEST_F(HidDeviceTest, ReportCallsOnZeroLengthsFailWithoutIo) {
    auto& bare = bus.add(simHidPath(0x1234, 0x0001), 0x1234, 0x0001, 0xFF00, 1, 0, 0, 0);
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(bare)));
    Bytes buffer;
    uint8_t value = 0;
    EXPECT_FALSE(dev.getFeature(1, buffer));
    EXPECT_FALSE(dev.setFeature(hex("01")));
    EXPECT_FALSE(dev.getInputReport(1, buffer));
    EXPECT_FALSE(dev.getFeatureByte(1, value));
    EXPECT_FALSE(dev.writeOutput(hex("01"), 100));
    EXPECT_EQ(dev.readInput(buffer, 100), -1);
    EXPECT_TRUE(dev.lastReadFailed());
    EXPECT_EQ(dev.setOutputReportAndRead(hex("01"), buffer, 100), -1);
    EXPECT_EQ(bare.requests.size(), 1u);  // only the open
}

// A report whose first byte is 0 loses that byte, so a 33-byte report yields 32 bytes, A1 B2 and
// zeros. A nonzero first byte is taken as a report id and kept, giving 33.
TEST_F(HidDeviceTest, ReadsDropALeadingZeroByteOnly) {
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    Bytes reply;
    vendor.queueInput(report(33, "00 A1 B2"));
    EXPECT_EQ(dev.readInput(reply, 100), 32);
    EXPECT_EQ(reply, fitToLength(hex("A1 B2"), 32));

    vendor.queueInput(report(33, "11 A1"));
    EXPECT_EQ(dev.readInput(reply, 100), 33);
    EXPECT_EQ(reply[0], 0x11);

    auto& tiny = bus.add(simHidPath(0x1234, 0x0002), 0x1234, 0x0002, 0xFF00, 1, 1, 1, 0);
    HidDevice one;
    ASSERT_TRUE(one.openReadWrite(infoOf(tiny)));
    tiny.queueInput(hex("00"));
    // On a one-byte collection a lone 0 byte reduces to nothing: the read returns 0 and an empty
    // reply.
    EXPECT_EQ(one.readInput(reply, 100), 0);
    EXPECT_TRUE(reply.empty());
    // Each write answers with that lone 0 byte 5 ms later, so exchange gets a reply that is empty
    // after the strip.
    tiny.onWrite = [&](const Bytes&) { tiny.queueInput(hex("00"), 5); };
    EXPECT_FALSE(one.exchange(hex("01"), reply, 100));  // a lone 0 byte is no reply
}

// All waits are measured with bus.now(), the simulated clock, so a timeout costs no real time and
// the bounds can be checked to the millisecond.
TEST_F(HidDeviceTest, ReadTimeOutsRunOnTheVirtualClock) {
    HidDevice dev;
    ASSERT_TRUE(dev.openReadOnly(infoOf(vendor)));
    Bytes reply;

    uint64_t start = bus.now();
    EXPECT_EQ(dev.readInput(reply, 0), -1);  // nothing queued: at once
    EXPECT_LE(bus.now() - start, 1u);
    // A -1 with lastReadFailed false means a timeout, even one of 0 ms.
    EXPECT_FALSE(dev.lastReadFailed());  // timed out, however soon

    vendor.queueInput(report(33, "00 01"));
    EXPECT_EQ(dev.readInput(reply, 0), 32);  // already queued: taken

    start = bus.now();
    vendor.queueInput(report(33, "00 02"), 40);
    // The report queued 40 ms ahead ends the 500 ms read as soon as it lands, at most 41 ms later.
    EXPECT_EQ(dev.readInput(reply, 500), 32);
    EXPECT_EQ(reply[0], 0x02);
    EXPECT_LE(bus.now() - start, 41u);

    start = bus.now();
    // A report 800 ms ahead misses a 500 ms read, which returns -1 somewhere between 500 and 800
    // ms.
    vendor.queueInput(report(33, "00 03"), 800);
    EXPECT_EQ(dev.readInput(reply, 500), -1);
    EXPECT_FALSE(dev.lastReadFailed());
    EXPECT_GE(bus.now() - start, 500u);
    EXPECT_LT(bus.now() - start, 800u);
    // The late report arrives after the cancelled read and waits in the queue.
    EXPECT_EQ(dev.readInput(reply, 1000), 32);
    EXPECT_EQ(reply[0], 0x03);
    EXPECT_FALSE(dev.lastReadFailed());
}

// A report queued before the handle was opened is not delivered to it, so the 50 ms read times
// out.
TEST_F(HidDeviceTest, ReportsBeforeAnOpenAreNotThisHandles) {
    vendor.queueInput(report(33, "00 01"));
    HidDevice dev;
    ASSERT_TRUE(dev.openReadOnly(infoOf(vendor)));
    Bytes reply;
    EXPECT_EQ(dev.readInput(reply, 50), -1);
}

// getFeatureByte works only on an overlapped handle and never for id 0. It sends a two-byte buffer
// holding the id and 0xFF, and takes byte 1 only when the reply's byte 0 repeats the id. It
// refuses a report whose feature length is not 2 bytes. A feature request that never completes is
// given up after 200 to 202 ms.
TEST_F(HidDeviceTest, GetFeatureByte) {
    // Per-id lengths: reports 7 and 8 are two bytes, while report 9 keeps the collection's 9-byte
    // length.
    vendor.featureLengths[7] = 2;
    vendor.featureLengths[8] = 2;
    vendor.onGetFeature = [](uint8_t id, Bytes& r) {
        if (id == 7) r = hex("07 64");
        if (id == 8) r = hex("09 64");  // answers with another id
        return id == 7 || id == 8 || id == 9;
    };
    Bytes unused;
    uint8_t value = 0;
    HidDevice dev;

    ASSERT_TRUE(dev.openNoAccess(infoOf(vendor)));
    EXPECT_FALSE(dev.getFeatureByte(7, value));  // not overlapped
    EXPECT_EQ(vendor.count(K::GetFeatureIoctl), 0);

    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    // Id 0 is refused before any ioctl is sent, as the unchanged count shows.
    EXPECT_FALSE(dev.getFeatureByte(0, value));
    EXPECT_EQ(vendor.count(K::GetFeatureIoctl), 0);
    ASSERT_TRUE(dev.getFeatureByte(7, value));
    EXPECT_EQ(value, 0x64);
    EXPECT_EQ(vendor.sent(K::GetFeatureIoctl).back(), hex("07 FF"));
    EXPECT_FALSE(dev.getFeatureByte(8, value));
    EXPECT_FALSE(dev.getFeatureByte(9, value));  // report 9 is 9 bytes long: a 2-byte buffer is refused

    // With feature requests never completing, the call ends on its own after about 200 ms; no
    // timeout is passed to it.
    vendor.featureDelayMs = SimCollection::kNever;
    const uint64_t start = bus.now();
    EXPECT_FALSE(dev.getFeatureByte(7, value));
    EXPECT_GE(bus.now() - start, 200u);
    EXPECT_LE(bus.now() - start, 202u);
}

// exchange flushes the input queue, writes, then reads. The stale 55 report queued before the
// request is dropped by the flush, and the reply is the AA that the write causes 3 ms later.
TEST_F(HidDeviceTest, ExchangeFlushesWritesThenReads) {
    vendor.onWrite = [&](const Bytes& r) { vendor.queueInput(report(33, "00 AA") , 3); (void)r; };
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    vendor.queueInput(report(33, "00 55"));  // stale, arrives before the request
    Bytes reply;
    ASSERT_TRUE(dev.exchange(hex("01"), reply, 100));
    EXPECT_EQ(reply[0], 0xAA);

    std::vector<K> order;
    for (auto& r : vendor.requests) order.push_back(r.kind);
    EXPECT_EQ(order, (std::vector<K>{K::Open, K::Flush, K::Write, K::Read}));
}

// When the write never completes, exchange fails without starting a read. At least 500 ms pass
// even though 100 was passed as the timeout.
TEST_F(HidDeviceTest, ExchangeWhoseWriteTimesOutDoesNotRead) {
    vendor.writeDelayMs = SimCollection::kNever;
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    Bytes reply;
    const uint64_t start = bus.now();
    EXPECT_FALSE(dev.exchange(hex("01"), reply, 100));
    EXPECT_EQ(vendor.count(K::Read), 0);
    EXPECT_GE(bus.now() - start, 500u);
}

// The read is started before the output report is sent, so an answer queued the instant the
// request lands is caught. The request log shows Read before SetOutputReport, and the request is
// padded to 65 bytes.
TEST_F(HidDeviceTest, SetOutputReportAndReadStartsTheReadFirst) {
    // The device answers the moment the request lands.
    vendor.onSetOutputReport = [&](const Bytes& r) {
        vendor.queueInput(report(33, "00 42"));
        return r[0] == 0x01;
    };
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    Bytes reply;
    EXPECT_EQ(dev.setOutputReportAndRead(hex("01 02"), reply, 100), 32);
    EXPECT_EQ(reply[0], 0x42);
    EXPECT_EQ(vendor.sent(K::SetOutputReport).at(0), report(65, "01 02"));
    std::vector<K> order;
    for (auto& r : vendor.requests) order.push_back(r.kind);
    EXPECT_EQ(order, (std::vector<K>{K::Open, K::Read, K::SetOutputReport}));

    // A refused request cancels the read and fails at once.
    const uint64_t start = bus.now();
    // The device refuses a first byte of 02, so the pending read is cancelled and -1 returns
    // within 5 ms instead of waiting out 1000.
    EXPECT_EQ(dev.setOutputReportAndRead(hex("02"), reply, 1000), -1);
    EXPECT_LE(bus.now() - start, 5u);
}

// After the unplug the read fails at once with lastReadFailed true, the write fails too, and
// together they take at most 2 ms. A fresh open of the same path fails.
TEST_F(HidDeviceTest, UnpluggedDeviceFailsAtOnce) {
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    vendor.unplug();
    Bytes reply;
    const uint64_t start = bus.now();
    EXPECT_EQ(dev.readInput(reply, 1000), -1);
    EXPECT_TRUE(dev.lastReadFailed());
    EXPECT_FALSE(dev.writeOutput(hex("01"), 1000));
    EXPECT_LE(bus.now() - start, 2u);
    EXPECT_FALSE(HidDevice().openNoAccess(infoOf(vendor)));
}

// A failed open first closes the handle already held, so dev ends closed and vendor has no open
// handle. A no-access open of the mouse succeeds but is not overlapped. Moving leaves the source
// closed. Move-assignment closes the mouse handle and takes over vendor's, so when the moved-from
// object is destroyed the handle stays open.
TEST_F(HidDeviceTest, OpeningAgainClosesFirstAndMovesTransferOwnership) {
    auto& mouse = bus.add(simHidPath(0x1234, 0x5678, 0), 0x1234, 0x5678, 0x01, 0x02, 8, 0, 0);
    HidDevice dev;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    EXPECT_FALSE(dev.openReadWrite(infoOf(mouse)));  // Windows holds mice exclusively
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(vendor.openHandles(), 0);
    ASSERT_TRUE(dev.openNoAccess(infoOf(mouse)));
    EXPECT_FALSE(dev.overlapped);

    HidDevice moved(std::move(dev));
    EXPECT_FALSE(dev.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.info.path, mouse.path);
    {
        HidDevice other;
        ASSERT_TRUE(other.openReadOnly(infoOf(vendor)));
        moved = std::move(other);
    }
    EXPECT_EQ(mouse.openHandles(), 0);
    EXPECT_EQ(vendor.openHandles(), 1);
    moved.close();
    // Each open is matched by exactly one close, so no handle was closed twice or lost in the
    // moves.
    EXPECT_EQ(bus.stats.opens, bus.stats.closes);
}

TEST_F(HidDeviceTest, ListeningEndsOnTheAnswerOrAtTheDeadlineAndNeverSpins) {
    HidDevice dev, other;
    ASSERT_TRUE(dev.openReadWrite(infoOf(vendor)));
    auto& second = bus.add(simHidPath(0x1234, 0x5678, 3), 0x1234, 0x5678, 0xFF00, 0x02, 33, 65, 0);
    ASSERT_TRUE(other.openReadWrite(infoOf(second)));
    HidDevice* const both[] = {&dev, &other};

    // The answer comes on the second collection after two reports of no interest.
    vendor.queueInput(hex("00 01"), 5);
    // Vendor's reports at 5 and 10 ms are not what the callback wants, and second's AA at 40 ms
    // is. All three are seen and the listen ends well before its 1000 ms deadline.
    vendor.queueInput(hex("00 02"), 10);
    second.queueInput(hex("00 AA"), 40);
    std::vector<Bytes> seen;
    uint64_t start = bus.now();
    EXPECT_TRUE(listenForInput(both, Deadline::after(1000), [&](HidDevice& from, const Bytes& report) {
        seen.push_back(report);
        return &from == &other && report[0] == 0xAA;
    }));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_LT(bus.now() - start, 100u);

    // Nothing answers: false at the deadline, not before, not long after.
    start = bus.now();
    // The single-device overload. Nobody answers, so it ends no sooner than 300 ms and less than
    // one listening slice past it.
    EXPECT_FALSE(listenForInput(dev, Deadline::after(300), [](const Bytes&) { return true; }));
    EXPECT_GE(bus.now() - start, 300u);
    EXPECT_LT(bus.now() - start, 300u + kListenSliceMs);

    // A gone device fails its read at once and nothing more can come from it:
    // the listener asks it no more, and ends when none is left, neither
    // asking again and again nor waiting out the deadline.
    vendor.unplug();
    // After the unplug, vendor's read fails once and vendor is dropped from the listen. Exactly
    // one more Read reaches it while the listen waits 200 ms for second's BB.
    const int vendorReads = vendor.count(K::Read);
    second.queueInput(hex("00 BB"), 200);
    start = bus.now();
    EXPECT_TRUE(listenForInput(both, Deadline::after(600), [&](HidDevice& from, const Bytes&) { return &from == &other; }));
    EXPECT_GE(bus.now() - start, 200u);
    EXPECT_EQ(vendor.count(K::Read) - vendorReads, 1);
    second.unplug();
    const int readsBefore = vendor.count(K::Read) + second.count(K::Read);
    start = bus.now();
    // With both collections gone, each is read once, fails and is dropped. The listen returns
    // false before one slice passes, without waiting for its 600 ms deadline.
    EXPECT_FALSE(listenForInput(both, Deadline::after(600), [](HidDevice&, const Bytes&) { return true; }));
    EXPECT_LT(bus.now() - start, static_cast<uint64_t>(kListenSliceMs));
    EXPECT_EQ(vendor.count(K::Read) + second.count(K::Read) - readsBefore, 2);

    // With no open collection there is nothing to wait for.
    HidDevice closed;
    start = bus.now();
    // A closed device gives nothing to wait on, so the listen returns false without the clock
    // moving at all.
    EXPECT_FALSE(listenForInput(closed, Deadline::after(600), [](const Bytes&) { return true; }));
    EXPECT_EQ(bus.now(), start);
}

// Embedded nulls, C0 and C1 controls and DEL are removed, though the "[7m" after ESC stays.
// Leading and trailing whitespace, including tab, U+3000 and no-break space, is trimmed. Lone
// surrogates and noncharacters become U+FFFD, including U+FDD0 to U+FDEF and plane ends such as
// U+1FFFE and U+10FFFF, while U+1FFFD is kept. An empty result falls back to the fallback text.
TEST(DisplayName, CleanedOfWhatNoScreenShouldShow) {
    struct Case {
        std::wstring raw, fallback, expected;
    } cases[] = {
        {L"G502 X", L"Mouse", L"G502 X"},
        {std::wstring(L"Corsair\0\0\0 VOID Pro", 20), L"", L"Corsair VOID Pro"},
        {L"\x0001" L"Arctis\x001B[7m\x007F 7\x0085\x009F", L"", L"Arctis[7m 7"},
        {L"  \t MX Keys \x3000", L"", L"MX Keys"},
        {L"MX Master \xDC00", L"", L"MX Master \xFFFD"},      // lone low surrogate
        {L"Pro \xD83D", L"", L"Pro \xFFFD"},                  // lone high surrogate at the end
        {L"\xD83D\xDE00 Buds", L"", L"\xD83D\xDE00 Buds"},  // a pair stays
        {L"\xDE00\xD83D", L"", L"\xFFFD\xFFFD"},            // the wrong way round is two lone ones
        {L"Pad\xFFFE\xFFFF", L"", L"Pad\xFFFD\xFFFD"},        // noncharacters
        {L"\xFDCF\xFDD0\xFDEF\xFDF0", L"", L"\xFDCF\xFFFD\xFFFD\xFDF0"},
        {L"\xD83F\xDFFE \xDBFF\xDFFF \xD83F\xDFFD", L"", L"\xFFFD \xFFFD \xD83F\xDFFD"},  // U+1FFFE, U+10FFFF
        {L"Caf\x00E9 \x00A0", L"", L"Caf\x00E9"},
        {std::wstring(3, L'\0'), L"Headset", L"Headset"},
        {L" \x0007 ", L"", L""},
    };
    // Each failure is labelled with the expected text, because the raw text may hold characters
    // that print badly.
    for (const auto& c : cases) EXPECT_EQ(cleanDisplayName(c.raw, c.fallback), c.expected) << c.expected;
}

// The digits after the first "mi_", in any case, are read as hex, so "mi_0a" is 10. A path without
// the marker gives -1, and a marker with no digits gives 0.
TEST(InterfaceNumber, FromTheFirstMiMarkerInAnyCase) {
    struct Case {
        const wchar_t* path;
        int32_t expected;
    } cases[] = {
        {L"\\\\?\\HID#VID_046D&PID_C539&MI_01&Col02#8&1a2b3c&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}", 1},
        {L"\\\\?\\hid#vid_046d&pid_c539&mi_0a#8&1&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", 10},
        {L"\\\\?\\hid#{00001124-0000-1000-8000-00805f9b34fb}_vid&0002046d_pid&b023#9&1&0&0000#{x}", -1},
        {L"\\\\?\\hid#vid_1&pid_2&mi_#x", 0},
    };
    for (auto& c : cases) EXPECT_EQ(parseInterfaceNumber(c.path), c.expected) << c.path;
}

// hidden fails its no-access open and is left out. noAttributes is listed with vid and pid 0 but
// keeps its caps. noCaps is listed with zero report lengths and no product string. Paths keep
// their letter case.
TEST_F(HidDeviceTest, EnumerationListsWhatOpensWithoutAccess) {
    auto& upper = bus.add(simHidPath(0x046D, 0xC539, 1, 2), 0x046D, 0xC539, 0xFF00, 2, 20, 20, 0);
    auto& hidden = bus.add(simHidPath(0x046D, 0xC540), 0x046D, 0xC540, 0xFF00, 1, 7, 7, 0);
    hidden.openFailsNoAccess = true;
    auto& noAttributes = bus.add(simHidPath(0x1111, 0x2222, 0), 0x1111, 0x2222, 0x0C, 1, 3, 0, 0);
    noAttributes.attributesFail = true;
    auto& noCaps = bus.add(simHidPath(0x3333, 0x4444), 0x3333, 0x4444, 0xFF00, 1, 8, 8, 8);
    noCaps.preparsedFails = true;

    auto list = enumerateHidInterfaces();
    ASSERT_EQ(list.size(), 4u);  // vendor, upper, noAttributes, noCaps in bus order
    EXPECT_EQ(list[0].path, vendor.path);
    EXPECT_EQ(list[0].interfaceNumber, 2);
    EXPECT_EQ(list[0].caps.FeatureReportByteLength, 9);
    EXPECT_EQ(list[1].path, upper.path);  // case kept
    EXPECT_EQ(list[1].interfaceNumber, 1);
    EXPECT_EQ(list[1].vid, 0x046D);
    EXPECT_EQ(list[1].caps.UsagePage, 0xFF00);
    EXPECT_EQ(list[2].vid, 0);
    EXPECT_EQ(list[2].pid, 0);
    EXPECT_EQ(list[2].caps.UsagePage, 0x0C);
    EXPECT_EQ(list[3].vid, 0x3333);
    EXPECT_EQ(list[3].caps.InputReportByteLength, 0);
    EXPECT_TRUE(list[3].product.empty());

    HidDevice dev;
    // noCaps opens, but with its lengths read as zero every report call fails, as with the bare
    // collection above.
    ASSERT_TRUE(dev.openReadWrite(list[3]));
    Bytes buffer;
    EXPECT_FALSE(dev.getFeature(1, buffer));
    EXPECT_FALSE(dev.writeOutput(hex("01"), 10));
}

// The product string has trailing whitespace trimmed and embedded nulls removed. A lone surrogate
// becomes U+FFFD and BEL is dropped.
TEST_F(HidDeviceTest, ProductStrings) {
    vendor.product = L"G Pro Wireless  \t";
    EXPECT_EQ(readHidProductString(infoOf(vendor)), L"G Pro Wireless");
    vendor.product = std::wstring(200, L'x');
    // Two hundred characters come back cut to 127.
    EXPECT_EQ(readHidProductString(infoOf(vendor)).size(), 127u);
    vendor.product = std::wstring(L"Corsair\0\0\0 VOID Pro\0\0", 21);
    EXPECT_EQ(readHidProductString(infoOf(vendor)), L"Corsair VOID Pro");
    vendor.product = L"MX Master \xDC01\x0007";
    EXPECT_EQ(readHidProductString(infoOf(vendor)), L"MX Master \xFFFD");
    vendor.productFails = true;
    // A failing product query, a failing no-access open, and a path not on the bus each give an
    // empty string rather than an error.
    EXPECT_EQ(readHidProductString(infoOf(vendor)), L"");
    vendor.openFailsNoAccess = true;
    EXPECT_EQ(readHidProductString(infoOf(vendor)), L"");
    HidInterfaceInfo missing;
    missing.path = L"\\\\?\\hid#nothing";
    EXPECT_EQ(readHidProductString(missing), L"");
}

}  // namespace
