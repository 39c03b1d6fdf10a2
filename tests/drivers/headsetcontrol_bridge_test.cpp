// The bridge against a real child: the stand-in headsetcontrol.exe beside the
// test executable, steered through the environment it inherits. The clock is
// virtual; sleeps also pass in real time so the child gets to run, except
// where a test wants the 30-second end of a silent child at once.
#include "devices/scan_context.h"
#include "drivers/headsetcontrol.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/hid_battery.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace {

const wchar_t* const kStandInVariables[] = {L"ZV_STANDIN_COUNTER", L"ZV_STANDIN_STDERR", L"ZV_STANDIN_ECHOARGS",
                                            L"ZV_STANDIN_FIXTURE", L"ZV_STANDIN_MODE",   L"ZV_HSC_TEST_DEVICE",
                                            L"ZV_STANDIN_GATE"};

const char kVoidAndTestDevice[] =
    R"({"name":"HeadsetControl","version":"3.0.0","device_count":2,"devices":[)"
    R"({"status":"success","device":"Corsair VOID Pro","id_vendor":"0x1b1c","id_product":"0x0a6b",)"
    R"("capabilities":["CAP_BATTERY_STATUS"],"battery":{"status":"BATTERY_AVAILABLE","level":85}},)"
    R"({"status":"success","device":"HeadsetControl Test device","id_vendor":"0xf00b","id_product":"0xa00c",)"
    R"("battery":{"status":"BATTERY_CHARGING","level":-1}}]})";

const char kArctis[] =
    R"({"name":"HeadsetControl","version":"3.1.0","device_count":1,"devices":[)"
    R"({"status":"success","device":"SteelSeries Arctis 7","id_vendor":"0x1038","id_product":"0x12ad",)"
    R"("battery":{"status":"BATTERY_AVAILABLE","level":40}}]})";

std::vector<std::wstring> keysOf(const std::vector<DeviceReading>& readings) {
    std::vector<std::wstring> keys;
    for (const auto& r : readings) keys.push_back(r.key);
    return keys;
}

class HeadsetControlBridge : public ::testing::Test {
protected:
    void SetUp() override {
        active = this;
        testThread = GetCurrentThreadId();
        gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        table = bus.api_;
        table.GetFileAttributesW = realWin32Api().GetFileAttributesW;
        table.SearchPathW = realWin32Api().SearchPathW;
        table.Sleep = &pacedSleep;
        table.GetTickCount64 = &gatedTickCount;
        installWin32Api(&table);
        resetHeadsetControl();
        counter = scratch.path() + L"\\starts.txt";
        SetEnvironmentVariableW(L"ZV_STANDIN_COUNTER", counter.c_str());
    }

    void TearDown() override {
        SetEvent(gate);
        waitForRefresh();
        resetHeadsetControl();
        for (const wchar_t* name : kStandInVariables) SetEnvironmentVariableW(name, nullptr);
        installWin32Api(&bus.api_);
        CloseHandle(gate);
        active = nullptr;
    }

    // Sleeps take real time as well, so a child that prints at once is read
    // long before the 30 s deadline.
    static void WINAPI pacedSleep(DWORD ms) {
        ::Sleep(ms);
        active->bus.advance(ms);
    }

    // Virtual only, so a silent child's 30 s pass at once; but only once the
    // child runs, so the end comes to a started program.
    static void WINAPI sleepOnceStarted(DWORD ms) {
        waitForTheChild();
        active->bus.advance(ms);
    }
    static void waitForTheChild() {
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        while (!active->childSeen && ::GetTickCount64() < deadline) {
            active->childSeen = active->starts() > 0;
            if (!active->childSeen) ::Sleep(5);
        }
    }

    // Virtual only once the child runs, like sleepOnceStarted; the sleep that
    // ends at the bridge's last look before its 30 s lets the child print and
    // waits until it has ended, so the look finds its list and a broken pipe.
    static void WINAPI answerAtTheLastLook(DWORD ms) {
        waitForTheChild();
        if (active->bus.now() + ms >= active->runStart + 30000 && !active->answered) {
            active->answered = true;
            const std::vector<HANDLE> child = openOurChild(L"headsetcontrol.exe");
            SetEvent(active->go);
            for (HANDLE process : child) {
                WaitForSingleObject(process, 10000);
                CloseHandle(process);
            }
        }
        active->bus.advance(ms);
    }
    // Our child of that name and the processes it started: Wine gives a
    // console program a conhost.exe of its own, which holds the program's
    // standard handles, and so the pipe, until it ends as well.
    static std::vector<HANDLE> openOurChild(const wchar_t* exe) {
        std::vector<HANDLE> opened;
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return opened;
        std::vector<PROCESSENTRY32W> processes;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            processes.push_back(entry);
        CloseHandle(snapshot);
        for (const PROCESSENTRY32W& child : processes) {
            if (child.th32ParentProcessID != GetCurrentProcessId() || _wcsicmp(child.szExeFile, exe) != 0) continue;
            for (const PROCESSENTRY32W& p : processes)
                if (p.th32ProcessID == child.th32ProcessID || p.th32ParentProcessID == child.th32ProcessID)
                    if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, p.th32ProcessID)) opened.push_back(h);
        }
        return opened;
    }

    // A background run stops at its first look at the clock until the test
    // opens the gate, so the scan that started it surely sees the old list.
    static ULONGLONG WINAPI gatedTickCount() {
        if (GetCurrentThreadId() != active->testThread) WaitForSingleObject(active->gate, 20000);
        return active->bus.now();
    }

    // The first read of the clock after finishARunAtNextClockRead is set
    // returns the time, then a run ends, just after it, as if on the refresh
    // thread.
    static ULONGLONG WINAPI finishingRunTickCount() {
        const ULONGLONG now = active->bus.now();
        if (active->finishARunAtNextClockRead) {
            active->finishARunAtNextClockRead = false;
            active->bus.advance(1);
            runHeadsetControl();
        }
        return now;
    }

    void waitForRefresh() {
        const ULONGLONG deadline = ::GetTickCount64() + 20000;
        while (refreshing()) {
            ASSERT_LT(::GetTickCount64(), deadline) << "the background run did not end";
            ::Sleep(5);
        }
    }

    std::vector<DeviceReading> scan() {
        ScanContext ctx;
        ctx.scanHeadsetControl();
        return ctx.readings;
    }

    void printOnNextRun(const std::string& output) {
        const std::wstring path = scratch.write(L"fixture" + std::to_wstring(++fixtures) + L".json", output);
        SetEnvironmentVariableW(L"ZV_STANDIN_FIXTURE", path.c_str());
    }

    static bool refreshing() { return InterlockedCompareExchange(&headsetControlBusy, 0, 0) != 0; }

    size_t starts() const { return readFileBytes(counter).size(); }

    static inline HeadsetControlBridge* active = nullptr;
    SimBus bus;
    Win32Api table{};
    ScratchFolder scratch;
    std::wstring counter;
    DWORD testThread = 0;
    HANDLE gate = nullptr;
    int fixtures = 0;
    bool childSeen = false;
    // answerAtTheLastLook: the child's gate and when the run began.
    HANDLE go = nullptr;
    uint64_t runStart = 0;
    bool answered = false;
    bool finishARunAtNextClockRead = false;
};

TEST_F(HeadsetControlBridge, ReadsTheListedHeadsetsAfterTheWarningsOnStandardError) {
    SetEnvironmentVariableW(L"ZV_STANDIN_STDERR", L"warning: could not open device 1b1c:1b27");
    printOnNextRun(kVoidAndTestDevice);

    const auto readings = scan();
    EXPECT_EQ(starts(), 1u);
    ASSERT_EQ(keysOf(readings), (std::vector<std::wstring>{L"hsc:1B1C:0A6B", L"hsc:F00B:A00C"}));
    EXPECT_EQ(readings[0].name, L"Corsair VOID Pro");
    EXPECT_EQ(readings[0].percent, 85);
    EXPECT_EQ(readings[0].vid, 0x1B1C);
    EXPECT_EQ(readings[1].vid, 0xF00B);
    EXPECT_TRUE(readings[1].charging);
    EXPECT_EQ(readings[1].percent, -1);

    // A native driver earlier in the chain read the VOID: its pair is claimed.
    ScanContext ctx;
    ctx.claim(0x1B1C, 0x0A6B);
    ctx.scanHeadsetControl();
    EXPECT_EQ(keysOf(ctx.readings), (std::vector<std::wstring>{L"hsc:F00B:A00C"}));
    EXPECT_TRUE(ctx.isClaimed(0xF00B, 0xA00C));
    EXPECT_EQ(starts(), 1u);
}

TEST_F(HeadsetControlBridge, AWarningWithADevicePathBeforeTheDocumentLosesNothing) {
    SetEnvironmentVariableW(L"ZV_STANDIN_STDERR",
                            L"warning: could not open \\\\?\\hid#vid_1b1c&pid_1b27#7&2a&0&0000#"
                            L"{4d1e55b2-f16f-11cf-88cb-001111000030}");
    printOnNextRun(kVoidAndTestDevice);
    EXPECT_EQ(keysOf(scan()), (std::vector<std::wstring>{L"hsc:1B1C:0A6B", L"hsc:F00B:A00C"}));
}

TEST_F(HeadsetControlBridge, NamesAreCleanedForTheScreen) {
    // Raw control bytes inside the strings, as a broken device name gives them.
    printOnNextRun(R"({"devices":[{"device":"Corsair)" + std::string(3, '\0') +
                   " VOID Pro\x07\xC2\x85" R"(","id_vendor":"0x1b1c",)"
                   R"("id_product":"0x0a6b","battery":{"status":"BATTERY_AVAILABLE","level":50}},)"
                   R"({"device":" )" "\x1B" R"( ","id_vendor":"0x1b1c","id_product":"0x0a6c",)"
                   R"("battery":{"status":"BATTERY_AVAILABLE","level":50}}]})");
    const auto readings = scan();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].name, L"Corsair VOID Pro");
    EXPECT_EQ(readings[1].name, L"Headset");
}

// A background run that ends between the scan's look at the clock and its
// look at the last run time must not make the run look to be in the future:
// the unsigned difference would wrap and start a run at once.
TEST_F(HeadsetControlBridge, ARunEndingDuringTheScansChecksStartsNoOther) {
    printOnNextRun(kArctis);
    EXPECT_EQ(scan().size(), 1u);
    bus.advance(10000);
    table.GetTickCount64 = &finishingRunTickCount;
    finishARunAtNextClockRead = true;
    EXPECT_EQ(scan().size(), 1u);
    EXPECT_FALSE(finishARunAtNextClockRead);
    EXPECT_FALSE(refreshing());
    EXPECT_EQ(starts(), 2u);  // the first scan's run and the one that ended during the second
}

TEST_F(HeadsetControlBridge, InTheWholeChainItTakesThePairsItListsBeforeTheGenericHidDriver) {
    ScratchRegistry registry;
    bus.addWineVirtualDevices();
    // The VOID also declares a standard battery value; the mouse is not listed.
    addSimBatteryCollection(bus, 0x1B1C, 0x0A6B, 3, HidP_Feature, kSimBatteryStrength, 128).product = L"VOID PRO";
    addSimBatteryCollection(bus, 0x2717, 0x5014, 1, HidP_Feature, kSimBatteryStrength, 178).product =
        L"Mi Wireless Mouse";
    printOnNextRun(kVoidAndTestDevice);

    const auto readings = scanAllDevices();
    EXPECT_EQ(keysOf(readings), (std::vector<std::wstring>{L"hsc:1B1C:0A6B", L"hsc:F00B:A00C", L"hid:2717:5014"}));
    EXPECT_EQ(readings.at(0).percent, 85);
}

TEST_F(HeadsetControlBridge, RunsTheProgramBesideOursWithItsOptions) {
    SetEnvironmentVariableW(L"ZV_STANDIN_ECHOARGS", L"1");
    const std::wstring expected = L"\"" + testExecutableFolder() + L"\\headsetcontrol.exe\" -b -o json --timeout 1500";
    EXPECT_EQ(headsetControlCommandLine(), expected);
    auto readings = scan();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].name, expected);

    resetHeadsetControl();
    SetEnvironmentVariableW(L"ZV_HSC_TEST_DEVICE", L"1");
    readings = scan();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].name, expected + L" --test-device");
}

TEST_F(HeadsetControlBridge, LaterScansUseTheLastResultAndRefreshItInTheBackgroundEveryFiftySeconds) {
    printOnNextRun(kVoidAndTestDevice);
    EXPECT_EQ(scan().size(), 2u);
    EXPECT_EQ(starts(), 1u);
    const uint64_t lastRun = bus.now();

    bus.advanceTo(lastRun + 10000);
    printOnNextRun(kArctis);
    EXPECT_EQ(scan().size(), 2u);
    EXPECT_FALSE(refreshing());

    // Stale: a background run starts, this scan still gets the old list, and
    // a second stale scan starts no second run.
    bus.advanceTo(lastRun + 51000);
    EXPECT_EQ(scan().size(), 2u);
    EXPECT_TRUE(refreshing());
    EXPECT_EQ(scan().size(), 2u);
    SetEvent(gate);
    waitForRefresh();
    EXPECT_EQ(starts(), 2u);
    EXPECT_EQ(keysOf(scan()), (std::vector<std::wstring>{L"hsc:1038:12AD"}));

    // A run that finds no JSON empties the list and still counts as a run.
    printOnNextRun("No supported device found\n");
    bus.advance(51000);
    EXPECT_EQ(scan().size(), 1u);
    waitForRefresh();
    EXPECT_EQ(starts(), 3u);
    EXPECT_TRUE(scan().empty());
    bus.advance(10000);
    EXPECT_TRUE(scan().empty());
    EXPECT_FALSE(refreshing());
}

TEST_F(HeadsetControlBridge, ASilentProgramIsEndedAfterThirtySecondsAndLeavesNothing) {
    table.Sleep = &sleepOnceStarted;
    SetEnvironmentVariableW(L"ZV_STANDIN_MODE", L"hang");
    const uint64_t start = bus.now();
    EXPECT_TRUE(scan().empty());
    EXPECT_GE(bus.now() - start, 30000u);

    // The failed run counts: the next one comes 50 s later.
    SetEnvironmentVariableW(L"ZV_STANDIN_MODE", nullptr);
    printOnNextRun(kArctis);
    bus.advance(10000);
    EXPECT_TRUE(scan().empty());
    EXPECT_FALSE(refreshing());
}

// The first scan waits for the program until 30 s after its start: one whose
// list comes just before the bridge's last look, and that then ends, is read.
TEST_F(HeadsetControlBridge, AListPrintedAtTheLastLookBeforeThirtySecondsIsRead) {
    table.Sleep = &answerAtTheLastLook;
    const std::wstring gateName = L"zv-standin-gate-" + std::to_wstring(GetCurrentProcessId());
    SetEnvironmentVariableW(L"ZV_STANDIN_GATE", gateName.c_str());
    go = CreateEventW(nullptr, TRUE, FALSE, gateName.c_str());
    printOnNextRun(kArctis);
    runStart = bus.now();
    const auto readings = scan();
    EXPECT_TRUE(answered);
    EXPECT_EQ(keysOf(readings), (std::vector<std::wstring>{L"hsc:1038:12AD"}));
    EXPECT_EQ(bus.now() - runStart, 30000u);
    CloseHandle(go);
}

TEST_F(HeadsetControlBridge, AFloodAfterTheDocumentEndsTheCaptureWithoutLosingIt) {
    printOnNextRun(kArctis);
    SetEnvironmentVariableW(L"ZV_STANDIN_MODE", L"flood");
    EXPECT_EQ(keysOf(scan()), (std::vector<std::wstring>{L"hsc:1038:12AD"}));
}

TEST_F(HeadsetControlBridge, LooksBesideTheProgramFirstThenOnTheSearchPath) {
    EXPECT_EQ(findHeadsetControlExe(), testExecutableFolder() + L"\\headsetcontrol.exe");

    table.GetFileAttributesW = bus.api_.GetFileAttributesW;  // nothing beside the program
    table.SearchPathW = [](LPCWSTR path, LPCWSTR file, LPCWSTR extension, DWORD size, LPWSTR buffer,
                           LPWSTR*) -> DWORD {
        EXPECT_EQ(path, nullptr);
        EXPECT_STREQ(file, L"headsetcontrol.exe");
        EXPECT_EQ(extension, nullptr);
        const std::wstring found = L"C:\\Tools\\headsetcontrol.exe";
        if (size <= found.size()) return static_cast<DWORD>(found.size() + 1);
        wcscpy(buffer, found.c_str());
        return static_cast<DWORD>(found.size());
    };
    EXPECT_EQ(findHeadsetControlExe(), L"C:\\Tools\\headsetcontrol.exe");

    // Nowhere: the step adds nothing and starts nothing.
    table.SearchPathW = bus.api_.SearchPathW;
    EXPECT_EQ(findHeadsetControlExe(), L"");
    EXPECT_EQ(headsetControlCommandLine(), L"");
    printOnNextRun(kArctis);
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(starts(), 0u);
}

}  // namespace
