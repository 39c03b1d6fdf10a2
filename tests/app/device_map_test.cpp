// The device map: icon ids, merge and grace periods on the virtual clock,
// hiding, display order and the user's order.
#include "app/device_map.h"
#include "app/poll_thread.h"
#include "tests/app/app_fixture.h"
#include "tests/state/registry_values.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

// Builds a connected mouse reading named after its key; graceSeconds defaults to 0, which the
// tests below treat as no grace period.
DeviceReading reading(const wchar_t* key, int32_t percent, int32_t graceSeconds = 0, bool connected = true) {
    DeviceReading r;
    r.key = key;
    r.name = L"Name of " + r.key;
    r.kind = DeviceKind::Mouse;
    r.percent = percent;
    r.graceSeconds = graceSeconds;
    r.connected = connected;
    return r;
}

class DeviceMapTest : public ::testing::Test {
protected:
    SimBus bus;  // the merge's clock
    ScratchRegistry registry;
    AppStateScope state;

    // Wraps the readings in a unique_ptr, the way the poll thread hands them over.
    void merge(ReadingVector readings) { mergePollResults(std::make_unique<ReadingVector>(std::move(readings))); }
    void mergeDemo() {
        ReadingVector demo;
        makeDemoReadings(demo);
        merge(std::move(demo));
    }
    static std::vector<std::wstring> keys(const std::vector<DeviceEntry*>& list) {
        std::vector<std::wstring> out;
        for (auto* e : list) out.push_back(e->reading.key);
        return out;
    }
    static std::vector<std::wstring> names(const std::vector<DeviceEntry*>& list) {
        std::vector<std::wstring> out;
        for (auto* e : list) out.push_back(e->reading.name);
        return out;
    }
};

TEST_F(DeviceMapTest, IconIdsAreFnv1aOverUtf16WithBit8SetAndBit31Cleared) {
    const std::pair<std::wstring, uint32_t> cases[] = {
        {L"abc", 0x1A47E90B},        {L"razer:demo", 0x4923675E}, {L"hsc:1b1c:0a6b", 0x7C4B67B3},
        {L"", 0x011C9DC5},           {L"bt:\u00E9", 0x5E39B3D6},  // one code unit, not two UTF-8 bytes
    };
    // Each key's id must match its listed value; the merge below must give the entry that same id.
    for (const auto& [key, id] : cases) EXPECT_EQ(trayIconIdForKey(key), id) << std::string(key.begin(), key.end());

    merge({reading(L"razer:demo", 78)});
    EXPECT_EQ(deviceMap.at(L"razer:demo").iconId, 0x4923675Eu);
}

TEST_F(DeviceMapTest, MergeTakesTheLatestReadingAndKeepsTheLastKnownLevel) {
    DeviceReading first = reading(L"k", 50);
    first.charging = true;
    first.millivolts = 3900;
    DeviceReading later = reading(L"k", 40);
    merge({first, later});  // two readings of one key in one poll: the later wins
    ASSERT_EQ(deviceMap.size(), 1u);
    EXPECT_EQ(deviceMap.at(L"k").reading.percent, 40);
    // The charging flag comes from the later reading as well; nothing is carried over from the
    // first.
    EXPECT_FALSE(deviceMap.at(L"k").reading.charging);
    EXPECT_EQ(deviceMap.at(L"k").lastSeenTick, bus.now());

    // A reading with no level (-1) replaces the current one, while lastKnownPercent keeps the 40
    // seen before.
    merge({reading(L"k", -1)});
    EXPECT_EQ(deviceMap.at(L"k").reading.percent, -1);
    EXPECT_EQ(deviceMap.at(L"k").lastKnownPercent, 40);
}

TEST_F(DeviceMapTest, MissingDevicesSleepThroughTheirGracePeriodThenGo) {
    const uint64_t t0 = bus.now();
    DeviceReading r = reading(L"k", 50, 1800);
    r.charging = true;
    r.status = L"Low";
    merge({r});

    // After one minute with no report the entry stays, marked asleep with no level, yet its name,
    // charging state, status and lastSeenTick from the last report are kept.
    bus.advanceTo(t0 + 60'000);
    merge({});
    ASSERT_EQ(deviceMap.count(L"k"), 1u);
    const DeviceEntry& e = deviceMap.at(L"k");
    EXPECT_EQ(e.reading.percent, -1);
    EXPECT_TRUE(e.reading.asleep);
    EXPECT_EQ(e.lastKnownPercent, 50);
    EXPECT_EQ(e.reading.name, L"Name of k");
    EXPECT_TRUE(e.reading.charging);
    EXPECT_EQ(e.reading.status, L"Low");
    EXPECT_EQ(e.lastSeenTick, t0);

    // 1800 s of grace is 1,800,000 ms: one millisecond short keeps the entry, and reaching it
    // exactly removes it.
    bus.advanceTo(t0 + 1'799'999);
    merge({});
    EXPECT_EQ(deviceMap.count(L"k"), 1u);
    bus.advanceTo(t0 + 1'800'000);
    merge({});
    EXPECT_EQ(deviceMap.count(L"k"), 0u);
}

TEST_F(DeviceMapTest, AReportDuringTheGracePeriodRestartsIt) {
    const uint64_t t0 = bus.now();
    merge({reading(L"k", 50, 1800)});
    bus.advanceTo(t0 + 60'000);
    merge({});
    bus.advanceTo(t0 + 100'000);
    // The report at 100,000 ms restarts the grace, so removal now comes at 1,900,000 ms instead of
    // 1,800,000.
    merge({reading(L"k", 45, 1800)});
    EXPECT_FALSE(deviceMap.at(L"k").reading.asleep);
    EXPECT_EQ(deviceMap.at(L"k").reading.percent, 45);

    bus.advanceTo(t0 + 100'000 + 1'799'999);
    merge({});
    EXPECT_EQ(deviceMap.count(L"k"), 1u);
    bus.advance(1);
    merge({});
    EXPECT_EQ(deviceMap.count(L"k"), 0u);
}

TEST_F(DeviceMapTest, WithoutAGracePeriodOrAConnectionAMissingDeviceGoesAtOnce) {
    // Zero grace, negative grace, and a disconnected reading even with 1800 s of grace all go on
    // the first empty merge one millisecond later.
    merge({reading(L"none", 50, 0), reading(L"negative", 50, -5), reading(L"gone", 50, 1800, false),
           reading(L"long", 50, 3'000'000)});
    bus.advance(1);
    merge({});
    EXPECT_EQ(deviceMap.count(L"none"), 0u);
    EXPECT_EQ(deviceMap.count(L"negative"), 0u);
    EXPECT_EQ(deviceMap.count(L"gone"), 0u);
    // 3,000,000 s in milliseconds does not fit 32 bits.
    bus.advance(2'500'000'000ull);
    merge({});
    // 2,500,000,000 ms is short of the 3,000,000,000 ms grace, so the entry must still be there.
    EXPECT_EQ(deviceMap.count(L"long"), 1u);
}

TEST_F(DeviceMapTest, AnErasedEntryReleasesItsIcon) {
    merge({reading(L"k", 50)});
    const BYTE andMask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const BYTE xorMask[4] = {};
    // A real icon handle is given to the entry, so the merge's release of it can be observed.
    HICON icon = CreateIcon(nullptr, 1, 1, 1, 1, andMask, xorMask);
    ASSERT_NE(icon, nullptr);
    deviceMap.at(L"k").icon.reset(icon);
    merge({});
    EXPECT_TRUE(deviceMap.empty());
    EXPECT_FALSE(DestroyIcon(icon));  // already destroyed by the merge
}

TEST_F(DeviceMapTest, HidingByUserAndByHideLastKnownDevices) {
    DeviceReading asleep = reading(L"asleep", -1);
    asleep.asleep = true;
    DeviceReading status = reading(L"status", -1);
    status.status = L"Low";
    // Two merges are needed so that "remembered" holds a last known level of 40 while now
    // reporting -1.
    merge({asleep, reading(L"remembered", 40), status, reading(L"live", 70), reading(L"hidden", 70)});
    merge({asleep, reading(L"remembered", -1), status, reading(L"live", 70), reading(L"hidden", 70)});
    hiddenDevices = {L"hidden"};

    struct Case {
        const wchar_t* key;
        bool hiddenWithFlagOff, hiddenWithFlagOn;
    };
    // With hideLastKnownDevices on, entries that are asleep or show only a last known level are
    // hidden, and one with a status stays shown; the user's list hides an entry whatever the flag.
    const Case cases[] = {
        {L"asleep", false, true}, {L"remembered", false, true}, {L"status", false, false},
        {L"live", false, false},  {L"hidden", true, true},
    };
    for (bool flag : {false, true}) {
        appSettings.hideLastKnownDevices = flag;
        for (const auto& c : cases)
            EXPECT_EQ(deviceMap.at(c.key).isHidden(), flag ? c.hiddenWithFlagOn : c.hiddenWithFlagOff)
                << (flag ? "flag on, " : "flag off, ") << std::string(c.key, c.key + wcslen(c.key));
    }
    EXPECT_TRUE(isHiddenByUser(deviceMap.at(L"hidden").reading));
}

TEST_F(DeviceMapTest, DemoDevicesListInKindThenCaseSensitiveNameOrder) {
    // Both calls return the same sixteen names, so no demo entry is hidden or disconnected; names
    // within a kind compare by UTF-16 code unit.
    mergeDemo();
    const std::vector<std::wstring> expected = {
        L"AirPods Pro",
        L"Bluetooth Headphones",
        L"Corsair HS80 RGB Wireless",
        L"Galaxy Buds3 Pro",
        L"HyperX Cloud III Wireless",
        L"JBL Quantum 910",  // before "Jabra": code units, not letters
        L"Jabra Evolve2 65",
        L"Logitech G PRO X 2 LIGHTSPEED",
        L"SteelSeries Arctis Nova 7",
        L"Cooler Master MM712",
        L"ROG Harpe Ace",
        L"Razer DeathAdder V3 Pro",
        L"ZOWIE EC2-CW",
        L"Steam Controller",
        L"Wireless Controller",
        L"Xbox Wireless Controller",
    };
    EXPECT_EQ(names(listDeviceEntries(true)), expected);
    EXPECT_EQ(names(listDeviceEntries(false)), expected);
}

TEST_F(DeviceMapTest, UserOrderFirstThenKindsThenNameThenKey) {
    auto make = [](const wchar_t* key, DeviceKind kind, const wchar_t* name, bool connected = true) {
        DeviceReading r = reading(key, 50, 0, connected);
        r.kind = kind;
        r.name = name;
        return r;
    };
    // Covers each kind and an out-of-range value 9. Two mice share a name, so their keys decide.
    // There is also one disconnected headset and one hidden headset.
    merge({make(L"z:other", DeviceKind::Other, L"A"), make(L"z:odd", static_cast<DeviceKind>(9), L"B"),
           make(L"z:phone", DeviceKind::Phone, L"C"), make(L"z:pad", DeviceKind::Controller, L"D"),
           make(L"z:kb", DeviceKind::Keyboard, L"E"), make(L"b:mouse", DeviceKind::Mouse, L"Same"),
           make(L"a:mouse", DeviceKind::Mouse, L"Same"), make(L"z:set", DeviceKind::Headset, L"Z"),
           make(L"z:off", DeviceKind::Headset, L"Off", false), make(L"z:hid", DeviceKind::Headset, L"Hid")});
    hiddenDevices = {L"z:hid"};
    // deviceOrder holds a key with no entry and a second z:phone; the user's order puts z:phone,
    // then z:kb, ahead of all the rest.
    deviceOrder = {L"absent", L"z:phone", L"z:kb", L"z:phone"};

    // The rest follow by kind and name, with a:mouse before b:mouse because their names tie; true
    // leaves out the hidden and the disconnected entry.
    EXPECT_EQ(keys(listDeviceEntries(true)),
              (std::vector<std::wstring>{L"z:phone", L"z:kb", L"z:set", L"a:mouse", L"b:mouse", L"z:pad", L"z:other",
                                         L"z:odd"}));
    // With false, z:hid and z:off come back and sort by name among the headsets: Hid, Off, Z.
    EXPECT_EQ(keys(listDeviceEntries(false)),
              (std::vector<std::wstring>{L"z:phone", L"z:kb", L"z:hid", L"z:off", L"z:set", L"a:mouse", L"b:mouse",
                                         L"z:pad", L"z:other", L"z:odd"}));
    // The index is the first position of the key in deviceOrder: 1 for z:phone, after "absent". A
    // key that is not in the list gets INT32_MAX.
    EXPECT_EQ(deviceOrderIndex(deviceMap.at(L"z:phone")), 1);
    EXPECT_EQ(deviceOrderIndex(deviceMap.at(L"z:set")), INT32_MAX);
}

TEST_F(DeviceMapTest, MovingADeviceSwapsItWithItsNeighbourAndStoresTheVisibleOrder) {
    mergeDemo();
    std::vector<std::wstring> before = keys(listDeviceEntries(true));

    // Moving past either end, or moving a key that is not shown, changes nothing: no value is
    // stored and deviceOrder stays empty.
    moveDeviceInOrder(before.front(), -1);  // first entry leftwards
    moveDeviceInOrder(before.back(), +1);   // last entry rightwards
    moveDeviceInOrder(L"not:shown", +1);
    EXPECT_FALSE(rawValue(kDeviceOrder).present);
    EXPECT_TRUE(deviceOrder.empty());

    // coolermaster:demo is at 9, after steelseries:demo at 8; moving it left swaps the two, and
    // the whole visible list becomes deviceOrder and is stored as REG_MULTI_SZ.
    moveDeviceInOrder(L"coolermaster:demo", -1);
    std::vector<std::wstring> after = before;
    std::swap(after[8], after[9]);
    ASSERT_EQ(after[8], L"coolermaster:demo");
    ASSERT_EQ(after[9], L"steelseries:demo");
    EXPECT_EQ(deviceOrder, after);
    EXPECT_EQ(keys(listDeviceEntries(true)), after);
    RawValue stored = rawValue(kDeviceOrder);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(multiStrings(stored), after);

    // Moving it back right restores the first order.
    moveDeviceInOrder(L"coolermaster:demo", +1);
    EXPECT_EQ(deviceOrder, before);
}

TEST_F(DeviceMapTest, AMoveKeepsRememberedKeysBehindTheVisibleOnesAndAtMost64) {
    mergeDemo();
    // Seventy remembered keys that match no visible entry, plus a second old:5 inserted at
    // position 2.
    for (int i = 0; i < 70; ++i) deviceOrder.push_back(L"old:" + std::to_wstring(i));
    deviceOrder.insert(deviceOrder.begin() + 2, L"old:5");  // a duplicate collapses
    std::vector<std::wstring> visible = keys(listDeviceEntries(true));

    moveDeviceInOrder(L"coolermaster:demo", -1);
    // The list becomes the 16 visible keys, then the remembered keys in order with the later old:5
    // dropped. It is cut at kDeviceOrderMaxKeys: 16 + 48 = 64, so old:0 to old:47 survive, with
    // old:5 third.
    ASSERT_EQ(deviceOrder.size(), kDeviceOrderMaxKeys);
    std::swap(visible[8], visible[9]);
    EXPECT_EQ(std::vector<std::wstring>(deviceOrder.begin(), deviceOrder.begin() + 16), visible);
    const std::vector<std::wstring> remembered(deviceOrder.begin() + 16, deviceOrder.end());
    std::vector<std::wstring> expected = {L"old:0", L"old:1", L"old:5", L"old:2", L"old:3", L"old:4"};
    for (int i = 6; i < 48; ++i) expected.push_back(L"old:" + std::to_wstring(i));
    EXPECT_EQ(remembered, expected);
    EXPECT_EQ(multiStrings(rawValue(kDeviceOrder)), deviceOrder);
}

TEST_F(DeviceMapTest, StoredListsAreReadAtStart) {
    // The length of 6 keeps the embedded NULs of the multi-string; the hidden set drops the
    // repeated a, while the order keeps it as stored.
    putText(kHiddenDevices, std::wstring(L"a\0b\0a\0", 6), REG_MULTI_SZ);
    putText(kDeviceOrder, std::wstring(L"a\0b\0a\0", 6), REG_MULTI_SZ);
    readDeviceLists();
    EXPECT_EQ(hiddenDevices, (std::set<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(deviceOrder, (std::vector<std::wstring>{L"a", L"b", L"a"}));

    hiddenDevices.clear();
    // A value of type REG_SZ is not read as a list, so the hidden set stays empty.
    putText(kHiddenDevices, L"a", REG_SZ);
    readDeviceLists();
    EXPECT_TRUE(hiddenDevices.empty());
}

}  // namespace
