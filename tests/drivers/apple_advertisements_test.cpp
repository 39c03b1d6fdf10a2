// The Apple advertisement cache: proximity-pairing records decoded from
// manufacturer data, stored per sender and looked up for a paired device,
// and the Received handler fed simulated event objects.
#include "drivers/apple_advertisements.h"
#include "tests/sim/advertisement_watcher.h"
#include "tests/sim/bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace winrt_bluetooth_advertisement;

// One minute, in the millisecond ticks that the store and find functions take.
constexpr uint64_t kMinute = 60000;

// Groups the six battery fields of an AppleAdvertisement, so that a whole decode is compared in
// one EXPECT_EQ and printed readably when it fails.
struct Levels {
    int32_t left, right, caseLevel;
    bool leftCharging, rightCharging, caseCharging;
};

Levels levelsOf(const AppleAdvertisement& a) {
    return {a.left, a.right, a.caseLevel, a.leftCharging, a.rightCharging, a.caseCharging};
}

bool operator==(const Levels& a, const Levels& b) {
    return a.left == b.left && a.right == b.right && a.caseLevel == b.caseLevel && a.leftCharging == b.leftCharging &&
           a.rightCharging == b.rightCharging && a.caseCharging == b.caseCharging;
}

// Prints, for example, L70+ R100+ C40, with a plus after each part that is charging.
std::ostream& operator<<(std::ostream& os, const Levels& l) {
    return os << "L" << l.left << (l.leftCharging ? "+" : "") << " R" << l.right << (l.rightCharging ? "+" : "")
              << " C" << l.caseLevel << (l.caseCharging ? "+" : "");
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Levels are nibbles counted in tens: 0x7A gives left 70 and right 100, and 0x20 in the status
// byte swaps the two sides. In 0x34 the low nibble 4 is the case at 40 and the high nibble marks
// both buds charging, while in 0x43 the high nibble marks only the case. A nibble of F gives -1,
// as the right side of 0x5F does.
TEST(AppleRecord, DecodesLevelsChargingAndTheSwapBit) {
    struct Case {
        const char* what;
        Bytes data;
        bool singleBattery;
        Levels levels;
    } cases[] = {
        {"two buds", simProximityRecord(0x2014, 0x00, 0x7A, 0x34), false, {70, 100, 40, true, true, false}},
        {"swapped", simProximityRecord(0x2014, 0x20, 0x7A, 0x34), false, {100, 70, 40, true, true, false}},
        {"case charging, filler read by nobody", simProximityRecord(0x200E, 0xDF, 0x5F, 0x43, 0xFF), false,
         {50, -1, 30, false, false, true}},
        {"single battery from the high nibble", simProximityRecord(0x200A, 0x00, 0x90, 0x20), true,
         {90, -1, -1, true, false, false}},
        {"single battery from the low nibble", simProximityRecord(0x200A, 0x00, 0x05, 0x10), true,
         {50, -1, -1, true, false, false}},
        {"another record first", concat(hex("10 02 AA BB"), simProximityRecord(0x2014, 0x00, 0x88, 0x0F)), false,
         {80, 80, -1, false, false, false}},
    };
    for (const Case& c : cases) {
        AppleAdvertisement a;
        ASSERT_TRUE(decodeAppleManufacturerData(c.data.data(), c.data.size(), a)) << c.what;
        // The proximity record is the last 27 bytes of the data, whatever comes before it, and its
        // model is stored little-endian at offsets 3 and 4.
        EXPECT_EQ(a.model, c.data[c.data.size() - 27 + 3] | (c.data[c.data.size() - 27 + 4] << 8)) << c.what;
        EXPECT_EQ(a.singleBattery, c.singleBattery) << c.what;
        EXPECT_EQ(levelsOf(a), c.levels) << c.what;
    }
}

// Each case must fail. They cover a wrong length or version byte, a model high byte other than 20
// and a record cut short. They also cover a record with no level, a single-battery nibble over 10,
// and data too short to hold a record header.
TEST(AppleRecord, PassesOverWhatIsNotAUsableProximityRecord) {
    Bytes cut = simProximityRecord(0x2014, 0x00, 0x7A, 0x34);
    cut.pop_back();
    Bytes wrongLength = simProximityRecord(0x2014, 0x00, 0x7A, 0x34);
    // Byte 1 is the record's length byte and byte 2 must be 01; each copy breaks exactly one of
    // them.
    wrongLength[1] = 0x18;
    Bytes wrongVersion = simProximityRecord(0x2014, 0x00, 0x7A, 0x34);
    wrongVersion[2] = 0x02;
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"length byte 18", wrongLength},
        {"byte 2 not 01", wrongVersion},
        {"model high byte 21", simProximityRecord(0x2114, 0x00, 0x7A, 0x34)},
        {"cut to 26 bytes", cut},
        {"no level at all", simProximityRecord(0x2014, 0x00, 0xFF, 0x0F)},
        {"single battery, low nibble above 10", simProximityRecord(0x200A, 0x00, 0x0B, 0x00)},
        {"a length running past the end", hex("10 30 AA BB")},
        {"one byte", hex("07")},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        // Bytes past the buffer would be read from a guard the decoder must never reach.
        Bytes guarded = c.data;
        guarded.insert(guarded.end(), {0x07, 0x19, 0x01, 0x14, 0x20, 0x00, 0x55, 0x05});
        AppleAdvertisement a;
        // The size passed excludes the guard, so any success here would come from bytes the
        // decoder was told are not there.
        EXPECT_FALSE(decodeAppleManufacturerData(guarded.data(), c.data.size(), a)) << c.what;
    }
    // A record passed over lets the walk go on to a good one.
    const Bytes both = concat(wrongVersion, simProximityRecord(0x2014, 0x00, 0x66, 0x06));
    AppleAdvertisement a;
    // The record with the wrong version is skipped by its length, and the following one decodes:
    // 0x66 gives a left level of 60.
    ASSERT_TRUE(decodeAppleManufacturerData(both.data(), both.size(), a));
    EXPECT_EQ(a.left, 60);
}

class AppleCache : public ::testing::Test {
protected:
    // The cache is shared across tests, so each test starts and ends with it empty.
    void SetUp() override { resetAppleAdvertisements(); }
    void TearDown() override { resetAppleAdvertisements(); }

    // Builds an entry with levels only; -1 stands for a part whose level is unknown.
    static AppleAdvertisement buds(int32_t left, int32_t right, int32_t caseLevel, uint16_t model = 0x2014) {
        AppleAdvertisement a;
        a.model = model;
        a.left = left;
        a.right = right;
        a.caseLevel = caseLevel;
        return a;
    }
    // A base far from zero, so the later t - 100000 stays positive.
    static constexpr uint64_t t = 50'000'000;
};

TEST_F(AppleCache, TwoBudsFromTwoAddressesAreJoinedWithinFifteenSeconds) {
    storeAppleAdvertisement(1, buds(80, -1, -1), -70, t);
    storeAppleAdvertisement(2, buds(-1, 60, 40), -60, t + 5000);
    AppleAdvertisement out;
    // Entries 5 s apart from addresses 1 and 2 are joined. The stronger one at -60 is the base,
    // and the left level it lacks comes from the other, giving L80 R60 C40.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0x2014, .connected = true}, t + 6000, out));
    EXPECT_EQ(out.rssi, -60);  // the stronger of two fresh entries is the base
    EXPECT_EQ(levelsOf(out), (Levels{80, 60, 40, false, false, false}));

    // A third entry 16 s from the best one is not merged; another model never is.
    resetAppleAdvertisements();
    storeAppleAdvertisement(1, buds(-1, 60, -1), -50, t + 16000);
    storeAppleAdvertisement(2, buds(80, -1, -1), -70, t);
    storeAppleAdvertisement(3, buds(-1, -1, 30, 0x200E), -70, t + 16000);
    // Entry 1 at -50 is the best. Entry 2 is 16 s older, beyond the 15 s window, and entry 3 is
    // another model, so only right 60 remains.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0x2014, .connected = true}, t + 17000, out));
    EXPECT_EQ(levelsOf(out), (Levels{-1, 60, -1, false, false, false}));
}

// A nearby lookup (connected false) asks for a stronger signal and a newer entry than a connected
// one. -85 and 95 s already fail nearby but pass connected, while -91, 301 s and a missing rssi
// fail both.
TEST_F(AppleCache, AgeAndSignalLimitsDependOnTheConnection) {
    struct Case {
        const char* what;
        int32_t rssi;
        uint64_t ageMs;
        bool nearbyFinds, connectedFinds;
    } cases[] = {
        {"strong and new", -60, 1000, true, true},
        {"rssi -85", -85, 1000, false, true},
        {"95 s old", -60, 95000, false, true},
        {"rssi -91", -91, 1000, false, false},
        {"301 s old", -60, 301000, false, false},
        {"no rssi", kNoRssi, 1000, false, false},
    };
    for (const Case& c : cases) {
        resetAppleAdvertisements();
        storeAppleAdvertisement(7, buds(50, 50, -1), c.rssi, t);
        AppleAdvertisement out;
        EXPECT_EQ(findAppleAdvertisement({.pid = 0x2014, .connected = false}, t + c.ageMs, out), c.nearbyFinds)
            << c.what;
        EXPECT_EQ(findAppleAdvertisement({.pid = 0x2014, .connected = true}, t + c.ageMs, out), c.connectedFinds)
            << c.what;
    }
}

TEST_F(AppleCache, BestEntryFreshBeatsStaleThenSignalThenRecency) {
    // Fresh (under 90 s) wins over a stronger stale one.
    storeAppleAdvertisement(1, buds(10, 10, -1), -40, t);
    storeAppleAdvertisement(2, buds(20, 20, -1), -80, t + 2 * kMinute);
    AppleAdvertisement out;
    // At t + 2 min + 1 s entry 1 is 121 s old, so fresh entry 2 wins despite -80 against -40.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0, .connected = true}, t + 2 * kMinute + 1000, out));
    EXPECT_EQ(out.left, 20);
    // Both stale: the later one.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0, .connected = true}, t + 4 * kMinute, out));
    EXPECT_EQ(out.left, 20);
    // Equal signal among fresh: the lower address, whichever was heard first.
    storeAppleAdvertisement(4, buds(40, 40, -1), -80, t + 4 * kMinute);
    storeAppleAdvertisement(3, buds(30, 30, -1), -80, t + 4 * kMinute);
    // Entries 2, 3 and 4 all have -80, but only 3 and 4 are fresh. Entry 3 wins as the lower
    // address, though it was stored after 4.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0, .connected = true}, t + 4 * kMinute, out));
    EXPECT_EQ(out.left, 30);
    // Both stale and heard at the same moment: the lower address as well.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0, .connected = true}, t + 6 * kMinute, out));
    EXPECT_EQ(out.left, 30);
    // pid picks the model; pid 0 takes any.
    EXPECT_FALSE(findAppleAdvertisement({.pid = 0x200E, .connected = true}, t + 4 * kMinute, out));
}

TEST_F(AppleCache, EntriesExpireTenMinutesAfterTheirLastRefresh) {
    storeAppleAdvertisement(1, buds(10, 10, -1), -60, t);
    storeAppleAdvertisement(2, buds(20, 20, -1), -60, t + 1000);
    // Ages are measured from the latest store, at t + 601 s. Entry 1 is then 601 s old and
    // dropped, and entry 2 is 600 s old and kept, which leaves entries 2 and 3.
    storeAppleAdvertisement(3, buds(30, 30, -1), -60, t + 601000);
    EXPECT_EQ(appleAdvertisementCount(), 2u);  // 601 s old: gone; exactly 600 s: kept
}

// Handlers and the scan read the clock before they take the lock, so an
// entry can be stored "after" a reader's now.
TEST_F(AppleCache, AnEntryNewerThanTheReadersClockIsNewNotAncient) {
    storeAppleAdvertisement(1, buds(40, -1, -1), -60, t + 5);
    storeAppleAdvertisement(2, buds(-1, 70, -1), -60, t);  // a handler that read its clock earlier
    EXPECT_EQ(appleAdvertisementCount(), 2u);
    AppleAdvertisement out;
    // Entry 1 is 5 ms ahead of the reader's now and must count as new, so it is fresh and within
    // the 15 s window of entry 2, giving left 40 and right 70.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0x2014, .connected = false}, t, out));
    EXPECT_EQ(out.left, 40);
    EXPECT_EQ(out.right, 70);
    // Alone, it is still eligible, and fresh.
    resetAppleAdvertisements();
    storeAppleAdvertisement(1, buds(40, -1, -1), -60, t + 5);
    storeAppleAdvertisement(3, buds(90, -1, -1), -60, t - 100000);
    // Entry 3 is 100 s old and so stale, so the future-dated entry 1 is the best even at equal
    // signal.
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0x2014, .connected = true}, t, out));
    EXPECT_EQ(out.left, 40);
}

class ReceivedEvents : public ::testing::Test {
protected:
    SimBus bus;
    SimAdvertisementWatcher watcher{bus};

    void SetUp() override { resetAppleAdvertisements(); }
    void TearDown() override { resetAppleAdvertisements(); }

    // Builds simulated event args for a and passes them to the global handler with a null sender,
    // then drops its own reference. A later liveObjects() of 0 means no event object was left
    // alive.
    static HRESULT invoke(const SimAdvertisement& a) {
        IInspectable* args = makeSimAdvertisementArgs(a);
        const HRESULT hr = receivedHandler.Invoke(nullptr, args);
        args->Release();
        return hr;
    }
};

TEST_F(ReceivedEvents, StoresTheDecodedRecordUnderTheSenderWithItsSignal) {
    SimAdvertisement a{.address = 0xA1B2C3D4E5F6, .rssi = -66,
                       .apple = {hex("01 02 03"), simProximityRecord(0x2014, 0x00, 0x7A, 0x34)}};
    // The first manufacturer data element is not a proximity record. The second decodes and is
    // stored under the sender's address, with rssi -66 and bus.now() as lastSeen.
    ASSERT_EQ(invoke(a), S_OK);
    AppleAdvertisement out;
    ASSERT_TRUE(findAppleAdvertisement({.pid = 0x2014, .connected = true}, bus.now(), out));
    EXPECT_EQ(out.rssi, -66);
    EXPECT_EQ(out.lastSeen, bus.now());
    EXPECT_EQ(levelsOf(out), (Levels{70, 100, 40, true, true, false}));
    EXPECT_EQ(SimAdvertisementWatcher::liveObjects(), 0);
}

// A failure at the event, advertisement, collection or size step abandons the whole event. A
// failure on element 0 alone still lets element 1 decode. Both elements come from address 5, so a
// store shows as a count of 1.
TEST_F(ReceivedEvents, EachFailingCallSkipsOnlyWhatDependsOnIt) {
    const Bytes good = simProximityRecord(0x2014, 0x00, 0x55, 0x05);
    struct Case {
        SimAdvertFailure fails;
        bool stored;  // element 0 fails, element 1 still decodes, unless the whole event fails
    } cases[] = {
        {SimAdvertFailure::EventArgs, false},  {SimAdvertFailure::Advertisement, false},
        {SimAdvertFailure::ManufacturerData, false}, {SimAdvertFailure::Size, false},
        {SimAdvertFailure::GetAt, true},       {SimAdvertFailure::Data, true},
        {SimAdvertFailure::Length, true},      {SimAdvertFailure::ByteAccess, true},
        {SimAdvertFailure::Buffer, true},
    };
    for (const Case& c : cases) {
        resetAppleAdvertisements();
        SimAdvertisement a{.address = 5, .apple = {good, good}, .fails = c.fails, .failingElement = 0};
        EXPECT_EQ(invoke(a), S_OK) << int(c.fails);
        EXPECT_EQ(appleAdvertisementCount(), c.stored ? 1u : 0u) << int(c.fails);
        EXPECT_EQ(SimAdvertisementWatcher::liveObjects(), 0) << int(c.fails);
    }
    // No signal strength: stored as -127, which even a connected device's lookup rejects.
    resetAppleAdvertisements();
    EXPECT_EQ(invoke({.address = 6, .rssi = std::nullopt, .apple = {good}}), S_OK);
    EXPECT_EQ(appleAdvertisementCount(), 1u);
    AppleAdvertisement out;
    EXPECT_FALSE(findAppleAdvertisement({.pid = 0, .connected = true}, bus.now(), out));
    // A null args pointer is answered with S_OK as well.
    EXPECT_EQ(receivedHandler.Invoke(nullptr, nullptr), S_OK);
}

TEST_F(ReceivedEvents, HandlerAnswersItsOwnInterfacesOnlyAndIsNeverCounted) {
    // For each of these three ids the handler returns a pointer to itself as IUnknown.
    const IID yes[] = {IID_IUnknown, IID_AdvertisementReceivedHandler, IID_AgileObject};
    for (const IID& iid : yes) {
        void* out = nullptr;
        EXPECT_EQ(receivedHandler.QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<IUnknown*>(&receivedHandler));
    }
    const IID no[] = {IID_IBluetoothLEAdvertisementWatcher, IID_IBufferByteAccess,
                     IID_IBluetoothLEAdvertisementReceivedEventArgs};
    for (const IID& iid : no) {
        // out starts non-null, so the check below sees the handler clear it on refusal.
        void* out = &receivedHandler;
        EXPECT_EQ(receivedHandler.QueryInterface(iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(receivedHandler.AddRef(), 2u);
    EXPECT_EQ(receivedHandler.Release(), 1u);
}

// Windows delivers on its own threads, several at once, while the scan reads.
TEST_F(ReceivedEvents, ManyThreadsStoreWhileTheScanReads) {
    // Four threads each send 300 events over 50 addresses of their own (n * 1000 plus 0 to 49), so
    // 200 distinct entries must remain at the end.
    constexpr int kThreads = 4, kEach = 300;
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([n, &go, &finished] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                SimAdvertisement a{.address = uint64_t(n) * 1000 + i % 50, .rssi = -50,
                                   .apple = {simProximityRecord(0x2014, 0x00, 0x55, 0x05)}};
                EXPECT_EQ(invoke(a), S_OK);
            }
            ++finished;
        });
    // Releases all threads at once, so their stores overlap. The main thread then keeps reading
    // until finished reaches kThreads.
    go = true;
    AppleAdvertisement out;
    while (finished < kThreads) findAppleAdvertisement({.pid = 0x2014, .connected = true}, bus.now(), out);
    for (auto& th : threads) th.join();
    EXPECT_TRUE(findAppleAdvertisement({.pid = 0x2014, .connected = true}, bus.now(), out));
    EXPECT_EQ(appleAdvertisementCount(), size_t{kThreads} * 50);
    EXPECT_EQ(SimAdvertisementWatcher::liveObjects(), 0);
}

}  // namespace
