// The same assertions against Wine's own two virtual HID devices through the
// real platform, and against their simulated copies: what the simulation says
// about the platform is what the platform does.
#include "devices/hid_device.h"
#include "devices/win32_api.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test runs twice. With false, bus stays null and every call reaches the real platform and
// Wine's own virtual devices. With true, SetUp builds a SimBus holding their simulated copies, so
// the same assertions check both.
class WineDevices : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            bus = std::make_unique<SimBus>();
            bus->addWineVirtualDevices();
        }
    }
    // Reads the clock through win32(), so both runs time the same calls the same way.
    uint64_t tick() { return win32().GetTickCount64(); }
    std::unique_ptr<SimBus> bus;
};

// Takes the first interface with vendor 0x845E and the given product id, or null; the pointer
// points into list, so it is valid only while that vector lives.
const HidInterfaceInfo* findWine(const std::vector<HidInterfaceInfo>& list, uint16_t pid) {
    for (auto& i : list)
        if (i.vid == 0x845E && i.pid == pid) return &i;
    return nullptr;
}

TEST_P(WineDevices, AreListedWithTheirCapabilitiesAndNames) {
    auto list = enumerateHidInterfaces();
    const HidInterfaceInfo* mouse = findWine(list, 0x0001);
    const HidInterfaceInfo* keyboard = findWine(list, 0x0002);
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(mouse->interfaceNumber, -1);
    EXPECT_EQ(mouse->caps.UsagePage, 1);
    EXPECT_EQ(mouse->caps.Usage, 2);
    EXPECT_EQ(mouse->caps.InputReportByteLength, 2);
    EXPECT_EQ(mouse->caps.OutputReportByteLength, 0);
    EXPECT_EQ(mouse->caps.FeatureReportByteLength, 0);
    EXPECT_EQ(keyboard->caps.Usage, 6);
    EXPECT_EQ(keyboard->caps.InputReportByteLength, 14);
    EXPECT_EQ(readHidProductString(*mouse), L"Wine HID mouse");
    EXPECT_EQ(readHidProductString(*keyboard), L"Wine HID keyboard");
}

TEST_P(WineDevices, AReadTimesOutAfterItsTimeOutAndZeroLengthsFailAtOnce) {
    auto list = enumerateHidInterfaces();
    const HidInterfaceInfo* mouse = findWine(list, 0x0001);
    ASSERT_NE(mouse, nullptr);
    HidDevice dev;
    ASSERT_TRUE(dev.openReadOnly(*mouse));
    Bytes reply;
    const uint64_t start = tick();
    // Nothing is sent, so the read gives -1 after its 100 tick time-out; the wide 90 to 2000
    // window allows for the coarse real tick count.
    EXPECT_EQ(dev.readInput(reply, 100), -1);
    const uint64_t took = tick() - start;
    EXPECT_GE(took, 90u);  // the real tick count is coarse
    EXPECT_LT(took, 2000u);

    Bytes buffer;
    const uint64_t before = tick();
    // The mouse reports feature and output lengths of 0, so all three calls must fail, and the 50
    // tick bound shows they fail before any 100 tick time-out could pass.
    EXPECT_FALSE(dev.getFeature(1, buffer));
    EXPECT_FALSE(dev.setFeature({1}));
    EXPECT_FALSE(dev.writeOutput({1}, 100));
    EXPECT_LT(tick() - before, 50u);
}

// The name generator labels the false run "Wine" and the true run "Simulated".
INSTANTIATE_TEST_SUITE_P(RealAndSimulated, WineDevices, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Simulated" : "Wine"; });

}  // namespace
