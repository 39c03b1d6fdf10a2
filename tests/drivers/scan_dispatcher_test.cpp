// The scan over the simulated bus: the ignore list, precedence by claims and
// by chain order, the sub-chain, and the chain table itself.
#include "drivers/scan_dispatcher.h"
#include "state/settings.h"
#include "devices/handles.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = SimRequest::Kind;

// A vendor collection whose feature report 1 carries the battery level in byte 1.
SimCollection& addBatteryCollection(SimBus& bus, uint16_t vid, uint16_t pid, uint8_t level, int interfaceNumber = 2) {
    auto& c = bus.add(simHidPath(vid, pid, interfaceNumber), vid, pid, 0xFF00, 0x01, 0, 0, 3);
    c.onGetFeature = [level](uint8_t id, Bytes& r) {
        r[1] = level;
        return id == 1;
    };
    return c;
}

bool readLevel(const HidInterfaceInfo& info, int32_t& level) {
    HidDevice dev;
    Bytes buffer;
    if (!dev.openNoAccess(info) || !dev.getFeature(1, buffer)) return false;
    level = buffer.at(1);
    return true;
}

void report(ScanContext& ctx, const HidInterfaceInfo& info, const std::wstring& key, int32_t level) {
    DeviceReading reading;
    reading.key = key;
    reading.percent = level;
    ctx.addReading(reading, info.vid, info.pid);
}

// A dedicated driver of vendor 1111: product 0001 is its receiver and 0002
// the same mouse on a cable, which it claims once the receiver answered.
void dedicatedDriver(ScanContext& ctx) {
    for (const auto& info : ctx.interfaces) {
        int32_t level = 0;
        if (info.vid != 0x1111 || ctx.isClaimed(info.vid, info.pid) || !readLevel(info, level)) continue;
        report(ctx, info, L"dedicated:" + std::to_wstring(info.pid), level);
        ctx.claim(0x1111, 0x0002);
    }
}

// A catch-all driver for every unclaimed vendor collection.
void genericDriver(ScanContext& ctx) {
    for (const auto& info : ctx.interfaces) {
        int32_t level = 0;
        if (info.caps.UsagePage < 0xFF00 || ctx.isClaimed(info.vid, info.pid) || !readLevel(info, level)) continue;
        report(ctx, info, L"generic:" + std::to_wstring(info.vid) + L":" + std::to_wstring(info.pid), level);
    }
}

std::vector<std::wstring> keys(const std::vector<DeviceReading>& readings) {
    std::vector<std::wstring> out;
    for (auto& r : readings) out.push_back(r.key);
    return out;
}

class ScanDispatcher : public ::testing::Test {
protected:
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    SimCollection& receiver = addBatteryCollection(bus, 0x1111, 0x0001, 40);
    SimCollection& cable = addBatteryCollection(bus, 0x1111, 0x0002, 60);
    SimCollection& headset = addBatteryCollection(bus, 0x2222, 0x0001, 70);

    ScanDispatcher() { bus.addWineVirtualDevices(); }

    void ignore(const std::wstring& text) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kIgnoreDevices, REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(ScanDispatcher, EarlierDriversTakePrecedenceThroughTheirClaims) {
    const ChainStep dedicatedFirst[] = {{1, 0, dedicatedDriver}, {2, 0, genericDriver}};
    auto readings = scanAllDevices(dedicatedFirst);
    EXPECT_EQ(keys(readings), (std::vector<std::wstring>{L"dedicated:1", L"generic:8738:1"}));
    EXPECT_EQ(readings.at(0).vid, 0x1111);  // filled in from the claimed pair
    EXPECT_EQ(readings.at(0).percent, 40);
    EXPECT_EQ(cable.count(K::Open), 1);  // claimed without a reading: only enumeration opened it

    const ChainStep genericFirst[] = {{1, 0, genericDriver}, {2, 0, dedicatedDriver}};
    EXPECT_EQ(keys(scanAllDevices(genericFirst)),
              (std::vector<std::wstring>{L"generic:4369:1", L"generic:4369:2", L"generic:8738:1"}));
}

TEST_F(ScanDispatcher, AnIgnoredPairIsInvisibleToEveryDriver) {
    auto& secondInterface = addBatteryCollection(bus, 0x2222, 0x0001, 70, 3);
    auto& sibling = addBatteryCollection(bus, 0x2222, 0x0002, 80);
    ignore(L"2222:0001;1111:0002");
    const ChainStep chain[] = {{1, 0, genericDriver}, {2, 0, dedicatedDriver}};
    EXPECT_EQ(keys(scanAllDevices(chain)), (std::vector<std::wstring>{L"generic:4369:1", L"generic:8738:2"}));
    for (SimCollection* c : {&headset, &secondInterface, &cable}) {
        SCOPED_TRACE(testing::Message() << std::hex << c->vid << ":" << c->pid << (c == &secondInterface ? " second" : ""));
        // Enumeration's attribute read is the only contact.
        ASSERT_EQ(c->requests.size(), 2u);
        EXPECT_EQ(c->requests[0].kind, K::Open);
        EXPECT_EQ(c->requests[0].access, 0u);
        EXPECT_EQ(c->requests[1].kind, K::Close);
    }
    EXPECT_EQ(sibling.count(K::GetFeature), 1);
}

// The longest list the setting holds is read whole: a pair at its very end
// still keeps its device out of the scan.
TEST_F(ScanDispatcher, AnIgnoreListOfExactly1023CharactersIsHonoured) {
    const std::wstring tail = L"2222:0001";
    ignore(std::wstring(1023 - tail.size(), L' ') + tail);
    const ChainStep chain[] = {{1, 0, genericDriver}};
    EXPECT_EQ(keys(scanAllDevices(chain)), (std::vector<std::wstring>{L"generic:4369:1", L"generic:4369:2"}));
    EXPECT_EQ(headset.count(K::GetFeature), 0);
}

TEST_F(ScanDispatcher, StatsCountEnumerationOpensAndReportsPerScan) {
    const ChainStep chain[] = {{1, 0, dedicatedDriver}, {2, 0, genericDriver}};
    const uint64_t start = bus.now();
    scanAllDevices(chain);
    // One enumeration opening all five collections; then the receiver and the
    // headset each opened once and asked once.
    EXPECT_EQ(bus.stats.enumerations, 1);
    EXPECT_EQ(bus.stats.opens, 5 + 2);
    EXPECT_EQ(bus.stats.closes, bus.stats.opens);
    EXPECT_EQ(bus.stats.reports, 2);
    EXPECT_GT(bus.now(), start);
    scanAllDevices(chain);
    EXPECT_EQ(bus.stats.enumerations, 2);
    EXPECT_EQ(bus.stats.opens, 14);
    EXPECT_EQ(bus.stats.reports, 4);
}

TEST(WholeChain, OverNothingButWinesOwnDevicesFindsNothing) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    EXPECT_TRUE(scanAllDevices().empty());
    // The HID collections, the Ports class for serial receivers, the BTHENUM
    // nodes for AirPods and for Galaxy Buds, then every device node for the
    // Bluetooth battery.
    EXPECT_EQ(bus.stats.enumerations, 5);
}

// Sources beside the HID list find nothing on the bus: here, the serial-port
// interface class.
TEST(WholeChain, OtherDeviceInterfaceClassesAreEmptyOnTheBus) {
    SimBus bus;
    bus.addWineVirtualDevices();
    const GUID comPort = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
    DeviceInfoSet set(win32().SetupDiGetClassDevsW(&comPort, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    ASSERT_TRUE(set.valid());
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    EXPECT_FALSE(win32().SetupDiEnumDeviceInterfaces(set.get(), nullptr, &comPort, 0, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

std::vector<std::string> ran;
void stepA(ScanContext&) { ran.push_back("a"); }
void stepB(ScanContext&) { ran.push_back("b"); }
void stepC(ScanContext&) { ran.push_back("c"); }
void stepD(ScanContext&) { ran.push_back("d"); }
void subChain(ScanContext& ctx);
constexpr ChainStep kNested[] = {{1, 0, stepA}, {2, 0, subChain}, {2, 1, stepB}, {2, 2, stepC}, {3, 0, stepD}};
void subChain(ScanContext& ctx) {
    ran.push_back("(");
    runDriverChain(ctx, kNested, 2);
    ran.push_back(")");
}

TEST(DriverChain, ASubChainRunsInsideItsStep) {
    ran.clear();
    ScanContext ctx;
    runDriverChain(ctx, kNested);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "(", "b", "c", ")", "d"}));
}

TEST(DriverChain, RowsStandInStepOrder) {
    auto chain = driverChain();
    bool moreMice = false;
    for (size_t i = 0; i < chain.size(); ++i) {
        const ChainStep& row = chain[i];
        EXPECT_TRUE(row.step >= 1 && row.step <= 73) << int{row.step};
        // Only step 40 has a sub-chain, of eight further mouse drivers.
        if (row.subStep != 0) {
            EXPECT_TRUE(row.step == 40 && row.subStep <= 8) << int{row.step};
        }
        if (i > 0) {
            const ChainStep& before = chain[i - 1];
            EXPECT_TRUE(before.step < row.step || (before.step == row.step && before.subStep < row.subStep))
                << int{row.step} << "." << int{row.subStep} << " after " << int{before.step} << "."
                << int{before.subStep};
        }
        moreMice |= row.step == 40 && row.subStep == 0 && row.run == driver<&ScanContext::scanMoreMice>;
    }
    EXPECT_TRUE(moreMice);
}

}  // namespace
