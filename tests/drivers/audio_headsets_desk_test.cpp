// A desk of audio gear through the whole chain, with the stand-in
// headsetcontrol.exe beside the test executable listing the Maxwell's dongle
// as HeadsetControl itself does: the native drivers read each device once,
// and the program's entry for the dongle is never used. Sleeps also pass in
// real time so the child gets to run; device waits stay virtual.
#include "drivers/audeze_maxwell.h"
#include "drivers/headsetcontrol.h"
#include "drivers/scan_dispatcher.h"
#include "drivers/sony_inzone.h"
#include "tests/sim/audio_dongles.h"
#include "tests/sim/bt600_adapter.h"
#include "tests/sim/ff13_headsets.h"
#include "tests/sim/inzone_receiver.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Lists the Maxwell's dongle (3329:4B19) with the given battery, and the
// program's own test device, so a run that was read shows in the readings.
std::string standInOutput(const char* maxwellBattery) {
    // Two entries: the Maxwell dongle, with its battery object spliced in from the argument, and a
    // test device at level 50 that shows the output was read.
    return std::string(R"({"name":"HeadsetControl","version":"3.0.0","device_count":2,"devices":[)"
                       R"({"status":"success","device":"Audeze Maxwell","id_vendor":"0x3329","id_product":"0x4b19",)"
                       R"("capabilities":["CAP_BATTERY_STATUS"],"battery":)") +
           maxwellBattery +
           R"(},{"status":"success","device":"HeadsetControl Test device","id_vendor":"0xf00b",)"
           R"("id_product":"0xa00c","battery":{"status":"BATTERY_AVAILABLE","level":50}}]})";
}

// Runs the full scan against the simulated bus while letting the external program really start:
// file lookups and path search use the real API, and Sleep both sleeps and advances virtual time.
class AudioHeadsetsDesk : public ::testing::Test {
protected:
    void SetUp() override {
        // pacedSleep is a plain WINAPI function with no this, so the running fixture is reached
        // through this static pointer.
        active = this;
        table = bus.api_;
        table.GetFileAttributesW = realWin32Api().GetFileAttributesW;
        table.SearchPathW = realWin32Api().SearchPathW;
        table.Sleep = &pacedSleep;
        installWin32Api(&table);
        // These resets clear driver state that outlives a scan; they run again in TearDown so no
        // test sees another's.
        resetHeadsetControl();
        resetAudezeFirstSeen();
        resetInzoneSequence();
    }

    void TearDown() override {
        // Waits up to 20 s of real time for a running program call to finish, so it doesn't
        // outlive the bus and table it uses; the compare-exchange of 0 with 0 is only an atomic
        // read.
        const ULONGLONG deadline = ::GetTickCount64() + 20000;
        while (InterlockedCompareExchange(&headsetControlBusy, 0, 0) != 0 && ::GetTickCount64() < deadline)
            ::Sleep(5);
        resetHeadsetControl();
        resetAudezeFirstSeen();
        resetInzoneSequence();
        SetEnvironmentVariableW(L"ZV_STANDIN_FIXTURE", nullptr);
        // The bus's own table is reinstalled before this fixture's table is destroyed.
        installWin32Api(&bus.api_);
        active = nullptr;
    }

    static void WINAPI pacedSleep(DWORD ms) {
        ::Sleep(ms);
        // Virtual time advances by exactly the real time slept, so device waits line up with the
        // sleep.
        active->bus.advance(ms);
    }

    // The output goes in a scratch file, and its path goes in an environment variable that a child
    // process started by the scan inherits.
    void standInPrints(const std::string& output) {
        const std::wstring path = folder.write(L"headsetcontrol.json", output);
        SetEnvironmentVariableW(L"ZV_STANDIN_FIXTURE", path.c_str());
    }

    static inline AudioHeadsetsDesk* active = nullptr;
    ScratchRegistry registry;
    ScratchFolder folder;
    SimBus bus;
    // Zero-filled here and filled from the bus in SetUp.
    Win32Api table{};
};

// The readings come in the expected array's order, with the external program's entry last. The
// headset's 64 from the native driver, not the 60 in the program's output, shows that output's
// entry for it is not used.
TEST_F(AudioHeadsetsDesk, EachDeviceGivesOneReadingAndTheNativeMaxwellComesFirst) {
    bus.addWineVirtualDevices();
    SimInzoneReceiver h9(bus, 0x0FA8, false);
    h9.payload = {0x01, 90};
    SimInzoneReceiver buds(bus, 0x0EC2, true);
    buds.answers = false;
    SimFractalScape scape(bus, 0x0001);
    SimAudezeMaxwell maxwell(bus, 0x4B19);
    maxwell.level = 64;
    SimBt600Adapter bt600(bus);
    SimMoondropGm01 moondrop(bus, true);
    SimAlienwareAw920h alienware(bus);
    alienware.level = 35;
    alienware.charging = true;
    SimMaonoPd200w maono(bus);
    standInPrints(standInOutput(R"({"status":"BATTERY_AVAILABLE","level":60})"));

    const std::vector<DeviceReading> readings = scanAllDevices();

    struct Expected {
        std::wstring key;
        const wchar_t* name;
        const wchar_t* connection;
        DeviceKind kind;
        int percent;
        bool charging, connected;
    };
    const Expected expected[] = {
        {L"inzone:0FA8", L"Sony INZONE H9 II", L"2.4 GHz receiver", DeviceKind::Headset, 90, true, true},
        {L"inzone:0EC2", L"Sony INZONE Buds", L"2.4 GHz receiver", DeviceKind::Headset, -1, false, false},
        {L"fractal:scape", L"Fractal Scape", L"2.4 GHz dongle", DeviceKind::Headset, 75, true, true},
        {L"audeze:maxwell", L"Audeze Maxwell", L"2.4 GHz dongle", DeviceKind::Headset, 64, false, true},
        {L"plantronics:02EE", L"Poly / Plantronics headset", L"BT600 adapter", DeviceKind::Headset, 75, true, true},
        {L"moondrop:0133", L"MOONDROP GM01 Pro", L"USB cable", DeviceKind::Headset, -1, true, true},
        {L"alienware:A515", L"Alienware AW920H", L"2.4 GHz dongle", DeviceKind::Headset, 35, true, true},
        {L"maono:pd200w:" + maono.collection.path, L"MAONO PD200W", L"2.4 GHz receiver", DeviceKind::Other, 80,
         false, true},
        {L"hsc:F00B:A00C", L"HeadsetControl Test device", L"HeadsetControl", DeviceKind::Headset, 50, false, true},
    };
    // An equal count also shows no second reading for the dongle came from the program's output.
    ASSERT_EQ(readings.size(), std::size(expected));
    for (size_t i = 0; i < readings.size(); ++i) {
        const DeviceReading& r = readings[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(testing::Message() << "reading " << i);
        EXPECT_EQ(r.key, e.key);
        EXPECT_EQ(r.name, e.name);
        EXPECT_EQ(r.connection, e.connection);
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_EQ(r.percent, e.percent);
        EXPECT_EQ(r.charging, e.charging);
        EXPECT_EQ(r.connected, e.connected);
    }
}

// Neither the native driver nor the program's output yields a reading for the lone dongle; only
// the test device remains, and nothing is written to the dongle.
TEST_F(AudioHeadsetsDesk, AMaxwellDongleWithoutItsHeadsetGivesNoReadingFromEitherSide) {
    SimAudezeMaxwell dongle(bus, 0x4B19, L"Maxwell Dongle");
    standInPrints(standInOutput(R"({"status":"BATTERY_UNAVAILABLE","level":-1})"));
    const std::vector<DeviceReading> readings = scanAllDevices();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].key, L"hsc:F00B:A00C");
    EXPECT_EQ(dongle.collection.count(SimRequest::Write), 0);
}

}  // namespace
