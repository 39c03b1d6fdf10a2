// Galaxy Buds: status frames decoded from bytes, and the scan against
// simulated RFCOMM peers on the virtual clock.
#include "devices/bluetooth_properties.h"
#include "devices/deadline.h"
#include "devices/scan_context.h"
#include "drivers/galaxy_buds.h"
#include "drivers/papi_framing.h"
#include "tests/sim/bluetooth_nodes.h"
#include "tests/sim/bytes.h"
#include "tests/sim/rfcomm_peers.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr GUID kBudsService = {0x2E73A4AD, 0x332D, 0x41FC, {0x90, 0xE2, 0x16, 0xBE, 0xF0, 0x65, 0x23, 0xF2}};
constexpr GUID kSerialPort = {0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
constexpr GUID kFirstGeneration = {0x00001102, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFD}};
constexpr uint64_t kBuds = 0xA1B2C3D4E5F6;

// A frame around id and payload, with its CRC.
Bytes frame(BudsFrameFormat format, uint8_t id, const Bytes& payload) {
    // The length counts the id byte and the two CRC bytes, but not the header or the end byte. A
    // 5-byte payload gives 8, as in the FD 08 00 61 ... frames below.
    const size_t len = payload.size() + 3;
    Bytes body = {id};
    body.insert(body.end(), payload.begin(), payload.end());
    // The CRC covers only the id and payload, so a header byte changed afterwards leaves it
    // matching.
    const uint16_t crc = crc16Xmodem(body);
    // Current frames start FD, then the length over two bytes with the low byte first.
    // First-generation frames start FE, then a zero byte, then a single length byte.
    Bytes f = format == BudsFrameFormat::Current
                  ? Bytes{0xFD, static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8)}
                  : Bytes{0xFE, 0x00, static_cast<uint8_t>(len)};
    f.insert(f.end(), body.begin(), body.end());
    // The CRC goes low byte first, then the end byte: DD for Current and EE for FirstGeneration.
    f.insert(f.end(), {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                       static_cast<uint8_t>(format == BudsFrameFormat::Current ? 0xDD : 0xEE)});
    return f;
}

// Concatenates the parts in order, to put noise before a frame or two frames back to back.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Holds the three levels as one comparable value, so EXPECT_EQ checks all of them at once; -1
// means no level.
struct Levels {
    int32_t left, right, caseLevel;
    bool operator==(const Levels&) const = default;
};
// Lets gtest print a mismatching Levels as left/right/case.
std::ostream& operator<<(std::ostream& os, const Levels& l) {
    return os << l.left << "/" << l.right << "/" << l.caseLevel;
}

// A 0x61 payload holds the left, right and case levels at offsets 2, 3 and 7; a 0x60 payload holds
// them at 1, 2 and 6. A level of 0 or above 100, or an offset past the payload's end, gives -1. A
// first-generation frame gives no case even when that byte is present. With several frames the
// last one counts, so the result is 30/40, not 10/20.
TEST(GalaxyBudsFrames, StatusFramesGiveTheLastFramesLevels) {
    // Holds an FD start byte with no valid frame behind it, so the scanner has to move past it to
    // reach the real frame.
    const Bytes noise = hex("00 FD 01 FF DD 13 37");
    struct Case {
        const char* what;
        Bytes bytes;
        BudsFrameFormat format;
        Levels levels;
    } cases[] = {
        {"0x61, no case", hex("FD 08 00 61 00 00 50 3C 00 8E 04 DD"), BudsFrameFormat::Current, {80, 60, -1}},
        {"0x61 with the case", hex("FD 0B 00 61 00 00 50 3C 00 00 00 2D 98 11 DD"), BudsFrameFormat::Current,
         {80, 60, 45}},
        {"first generation: no case", hex("FE 00 0B 61 00 00 50 3C 00 00 00 2D 98 11 EE"),
         BudsFrameFormat::FirstGeneration, {80, 60, -1}},
        {"0x60", hex("FD 0A 00 60 00 00 46 00 00 00 1E AA A2 DD"), BudsFrameFormat::Current, {-1, 70, 30}},
        {"0x60 short of the case", frame(BudsFrameFormat::Current, 0x60, hex("00 21 22 00 00 00")),
         BudsFrameFormat::Current, {33, 34, -1}},
        {"level 101 and 0", frame(BudsFrameFormat::Current, 0x61, hex("00 00 65 00")), BudsFrameFormat::Current,
         {-1, -1, -1}},
        {"after noise", join({noise, hex("FD 08 00 61 00 00 50 3C 00 8E 04 DD")}), BudsFrameFormat::Current,
         {80, 60, -1}},
        {"two frames: the second", join({frame(BudsFrameFormat::Current, 0x61, hex("00 00 0A 14")),
                                         frame(BudsFrameFormat::Current, 0x61, hex("00 00 1E 28"))}),
         BudsFrameFormat::Current, {30, 40, -1}},
        {"a long frame (10-bit length)", frame(BudsFrameFormat::Current, 0x61, [] {
             // 300 payload bytes give a length of 303 (0x012F), so the length's high byte is in
             // use.
             Bytes p(300, 0x00);
             p[2] = 55, p[3] = 66, p[7] = 77;
             return p;
         }()),
         BudsFrameFormat::Current, {55, 66, 77}},
    };
    for (const Case& c : cases) {
        GalaxyBudsLevels out;
        // ASSERT stops the case here, since a refused frame leaves nothing in out to compare.
        ASSERT_TRUE(scanGalaxyBudsFrames(c.bytes.data(), c.bytes.size(), c.format, out)) << c.what;
        EXPECT_EQ((Levels{out.left, out.right, out.caseLevel}), c.levels) << c.what;
    }
}

TEST(GalaxyBudsFrames, RejectedFramesGiveNothing) {
    // Index 2 is the length's high byte. Its 0x20 bit marks the frame as a fragment, while the
    // CRC, built over id and payload only, still matches.
    Bytes fragment = frame(BudsFrameFormat::Current, 0x61, hex("00 00 50 3C 00"));
    fragment[2] |= 0x20;  // a correct CRC does not save a fragment
    struct Case {
        const char* what;
        Bytes bytes;
        BudsFrameFormat format;
    } cases[] = {
        {"fragment bit", fragment, BudsFrameFormat::Current},
        {"CRC off by one", hex("FD 08 00 61 00 00 50 3C 00 8F 04 DD"), BudsFrameFormat::Current},
        {"end byte DC", hex("FD 08 00 61 00 00 50 3C 00 8E 04 DC"), BudsFrameFormat::Current},
        {"message 0x62", frame(BudsFrameFormat::Current, 0x62, hex("00 00 50 3C 00")), BudsFrameFormat::Current},
        {"0x61 with three payload bytes", frame(BudsFrameFormat::Current, 0x61, hex("00 00 50")),
         BudsFrameFormat::Current},
        {"format 0 read as format 1", hex("FD 08 00 61 00 00 50 3C 00 8E 04 DD"), BudsFrameFormat::FirstGeneration},
        {"cut before its end byte", hex("FD 08 00 61 00 00 50 3C 00 8E 04"), BudsFrameFormat::Current},
        {"length under 3", hex("FD 02 00 61 00 00 DD"), BudsFrameFormat::Current},
        {"empty", {}, BudsFrameFormat::Current},
    };
    for (const Case& c : cases) {
        // Starts at 7, so the check below shows that a rejected frame leaves the output unwritten.
        GalaxyBudsLevels out{7, 7, 7};
        EXPECT_FALSE(scanGalaxyBudsFrames(c.bytes.data(), c.bytes.size(), c.format, out)) << c.what;
        EXPECT_EQ(out.left, 7) << c.what;  // untouched
    }
}

// Puts named Bluetooth devices on a simulated bus whose RFCOMM peers answer connects on the
// virtual clock.
class GalaxyBuds : public ::testing::Test {
protected:
    SimBus bus;
    SimRfcommPeers peers{bus};

    // By default the device is connected, at kBuds' address.
    SimBluetoothDevice& device(const std::wstring& name, uint64_t address = kBuds, bool connected = true) {
        devices_.emplace_back(bus, name, address);
        devices_.back().withConnected(connected);
        return devices_.back();
    }
    // Runs the scan on a fresh context, copies its readings out, and returns the virtual
    // milliseconds it took.
    uint64_t scan(std::vector<DeviceReading>& readings) {
        ScanContext ctx;
        const uint64_t t0 = bus.now();
        ctx.scanGalaxyBuds();
        readings = ctx.readings;
        return bus.now() - t0;
    }
    // Maps each connect attempt, in order, to 1 for kBudsService, 2 for kSerialPort and 3 for any
    // other service.
    std::vector<int> servicesTried() const {
        std::vector<int> out;
        for (const auto& a : peers.attempts)
            out.push_back(IsEqualGUID(a.service, kBudsService) ? 1 : IsEqualGUID(a.service, kSerialPort) ? 2 : 3);
        return out;
    }

private:
    // A deque, so references that device() returned stay valid as more devices are added.
    std::deque<SimBluetoothDevice> devices_;
};

TEST_F(GalaxyBuds, FirstServiceAnswersWithFramesSplitAcrossReceivesAfterNoise) {
    device(L"Galaxy Buds2 Pro");
    // The payload holds left 0x50 (80), right 0x3C (60) and case 0x2D (45) at offsets 2, 3 and 7.
    const Bytes status = frame(BudsFrameFormat::Current, 0x61, hex("01 02 50 3C 00 00 00 2D 00"));
    // Noise comes at 50 ms, the frame's first five bytes at 120 ms, and the rest at 400 ms.
    peers.add(kBuds, kBudsService)
        .talks({{50, hex("13 FD 37 00")}, {120, Bytes(status.begin(), status.begin() + 5)},
                {400, Bytes(status.begin() + 5, status.end())}});
    std::vector<DeviceReading> readings;
    // The connect takes 40 ms. Listening ends with the 400 ms chunk that completes the frame;
    // neither the noise nor the partial frame ends it earlier.
    EXPECT_EQ(scan(readings), 40u + 400u);
    ASSERT_EQ(readings.size(), 1u);
    const DeviceReading& r = readings[0];
    EXPECT_EQ(r.key, L"galaxybuds:A1B2C3D4E5F6");
    EXPECT_EQ(r.name, L"Galaxy Buds2 Pro");
    EXPECT_EQ(r.connection, L"Bluetooth");
    EXPECT_EQ(r.kind, DeviceKind::Headset);
    EXPECT_EQ(r.percent, 60);
    EXPECT_EQ(r.detail, L"L 80%, R 60%, case 45%");
    EXPECT_EQ(r.graceSeconds, 180);
    EXPECT_FALSE(r.charging);
    EXPECT_EQ(servicesTried(), std::vector<int>{1});
    // Every socket the scan opened is closed again.
    EXPECT_EQ(peers.openSockets(), 0);
}

TEST_F(GalaxyBuds, ServicesAreTriedInOrderUntilOneSendsAStatusFrame) {
    device(L"Galaxy Buds");
    peers.add(kBuds, kBudsService).refuses();
    SimRfcommService noise;
    // Noise followed by a close: the scan moves on after 100 ms instead of waiting out its
    // listening time.
    noise.talks({{100, hex("01 02 03")}}).closesAfterChunks = true;
    peers.add(kBuds, kSerialPort) = noise;
    peers.add(kBuds, kFirstGeneration).talks({{200, frame(BudsFrameFormat::FirstGeneration, 0x60, hex("00 00 46"))}});
    std::vector<DeviceReading> readings;
    // The refused connect costs 40, the noisy service 40 + 100 until it closes, and the third
    // service 40 + 200 until its first-generation frame arrives.
    EXPECT_EQ(scan(readings), 40u + (40u + 100u) + (40u + 200u));
    EXPECT_EQ(servicesTried(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].percent, 70);
    // The 0x60 payload 00 00 46 gives left 0 and right 70. The zero left shows as "-", and with no
    // case byte the detail has no case part.
    EXPECT_EQ(readings[0].detail, L"L -, R 70%");
}

// Every way a service fails moves on to the next, each costing its own
// connect and listening time-outs: nothing ends the device before its last
// service.
TEST_F(GalaxyBuds, EveryWayAServiceFailsMovesOnToTheNext) {
    // Sent at 3100 ms, after the 3000 ms listening time, so the case below expects it never to
    // arrive.
    const Bytes goodFrame = frame(BudsFrameFormat::Current, 0x61, hex("00 00 50 3C"));
    const SimRfcommService refuses = SimRfcommService{}.refuses();
    const SimRfcommService silent = SimRfcommService{}.silent();
    SimRfcommService opensLate = SimRfcommService{}.silent();
    // 3500 ms stays under the 4000 ms connect time-out, so the socket opens and then listens for
    // its full 3000 ms.
    opensLate.connectMs = 3500;
    SimRfcommService closesAfterNoise = SimRfcommService{}.talks({{100, hex("01 02 03")}});
    closesAfterNoise.closesAfterChunks = true;
    SimRfcommService floods = SimRfcommService{}.talks({});
    // A 1000-byte flood with no frame in it. The case below expects the scan to stop after 8192
    // bytes, 90 ms into listening.
    floods.flood = Bytes(1000, 0xAA);
    // As the costs show, a refused connect costs 40 ms, an unanswered one 4000 ms, and an open but
    // silent channel 3000 ms of listening after its connect.
    struct Case {
        const char* what;
        SimRfcommService services[3];
        uint64_t cost;
        size_t received;
        size_t attempts;
    } cases[] = {
        {"refuses", {refuses, refuses, refuses}, 3 * 40, 0, 3},
        {"never answers the connect", {SimRfcommService{}.neverAnswers(), refuses, refuses}, 4000 + 2 * 40, 0, 3},
        {"silent", {silent, refuses, refuses}, 40 + 3000 + 2 * 40, 0, 3},
        {"opens late and stays silent", {opensLate, refuses, refuses}, 3500 + 3000 + 2 * 40, 0, 3},
        {"closes after noise", {closesAfterNoise, refuses, refuses}, 40 + 100 + 2 * 40, 3, 3},
        // Bytes that are no frame may be another generation's.
        {"noise, then silence", {SimRfcommService{}.talks({{100, hex("01 02 03")}}), refuses, refuses},
         40 + 3000 + 2 * 40, 3, 3},
        {"floods without a frame", {floods, refuses, refuses}, 40 + 90 + 2 * 40, 8192, 3},
        {"a frame after the listening time", {SimRfcommService{}.talks({{3100, goodFrame}}), refuses, refuses},
         40 + 3000 + 2 * 40, 0, 3},
        // Each service its own connect and listen.
        {"silent on all three", {silent, silent, silent}, 3 * (40 + 3000), 0, 3},
        {"a connect that never settles, then a silent channel",
         {SimRfcommService{}.neverAnswers(), silent, refuses}, 4000 + 40 + 3000 + 40, 0, 3},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh bus, so the clock, the byte count and the attempts all start from
        // zero.
        SimBus caseBus;
        SimRfcommPeers casePeers(caseBus);
        SimBluetoothDevice d(caseBus, L"Galaxy Buds Live", kBuds);
        d.withConnected(true);
        casePeers.add(kBuds, kBudsService) = c.services[0];
        casePeers.add(kBuds, kSerialPort) = c.services[1];
        casePeers.add(kBuds, kFirstGeneration) = c.services[2];
        ScanContext ctx;
        const uint64_t t0 = caseBus.now();
        ctx.scanGalaxyBuds();
        EXPECT_TRUE(ctx.readings.empty()) << c.what;
        EXPECT_EQ(caseBus.now() - t0, c.cost) << c.what;
        EXPECT_EQ(casePeers.bytesReceived, c.received) << c.what;
        EXPECT_EQ(casePeers.attempts.size(), c.attempts) << c.what;
        EXPECT_EQ(casePeers.openSockets(), 0) << c.what;
    }
}

// A device is tried only when it is connected, has "buds" in its name in any letter case, and its
// instance id has a DEV_ segment of twelve hex digits that are not all zero. The key keeps those
// digits as they are written.
TEST(GalaxyBudsCandidates, ConnectedBluetoothDevicesNamedBudsWithAWholeAddress) {
    struct Case {
        const char* what;
        const wchar_t* instanceId;
        const wchar_t* name;
        bool connected;
        const wchar_t* key;  // nullptr: not tried
    } cases[] = {
        {"Galaxy Buds", L"BTHENUM\\DEV_A1B2C3D4E5F6\\7&1&0&BLUETOOTHDEVICE_A1B2C3D4E5F6", L"Galaxy Buds+", true,
         L"galaxybuds:A1B2C3D4E5F6"},
        {"lower-case id kept as written", L"bthenum\\dev_a1b2c3d4e5f6\\7&1&0", L"Galaxy Buds FE", true,
         L"galaxybuds:a1b2c3d4e5f6"},
        {"any maker's buds", L"BTHENUM\\DEV_A1B2C3D4E5F6\\7&1&0", L"Pixel BUDS Pro", true,
         L"galaxybuds:A1B2C3D4E5F6"},
        {"not connected", L"BTHENUM\\DEV_A1B2C3D4E5F6\\7&1&0", L"Galaxy Buds2 Pro", false, nullptr},
        {"11 digits", L"BTHENUM\\DEV_12345678901\\7&1&0", L"Galaxy Buds", true, nullptr},
        {"not hexadecimal", L"BTHENUM\\DEV_12345678901G\\7&1&0", L"Galaxy Buds", true, nullptr},
        {"address 0", L"BTHENUM\\DEV_000000000000\\7&1&0", L"Galaxy Buds", true, nullptr},
        {"a profile node", L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&1&0&A1B2C3D4E5F6_C00000000",
         L"Galaxy Buds Serial", true, nullptr},
        {"not named buds", L"BTHENUM\\DEV_A1B2C3D4E5F6\\7&1&0", L"WH-1000XM4", true, nullptr},
    };
    for (const Case& c : cases) {
        SimBus bus;
        SimRfcommPeers peers(bus);
        SimDeviceNode& node = bus.addNode(c.instanceId, kBluetoothSetupClass);
        setSimFriendlyName(node, c.name);
        setSimBluetoothConnected(node, c.connected);
        // The peer answers at this address within 10 ms, so every device that is tried gives a
        // reading.
        peers.add(0xA1B2C3D4E5F6, kBudsService).talks({{10, frame(BudsFrameFormat::Current, 0x61, hex("00 00 20 30"))}});
        ScanContext ctx;
        ctx.scanGalaxyBuds();
        // No key means the device must never be connected to, and so gives no reading.
        if (!c.key) {
            EXPECT_TRUE(peers.attempts.empty()) << c.what;
            EXPECT_TRUE(ctx.readings.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(ctx.readings.size(), 1u) << c.what;
        EXPECT_EQ(ctx.readings[0].key, c.key) << c.what;
        EXPECT_EQ(ctx.readings[0].name, c.name) << c.what;
    }
}

}  // namespace
