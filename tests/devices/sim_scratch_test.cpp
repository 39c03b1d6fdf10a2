// The scratch registry and folders every settings and file test relies on.
#include "devices/win32_api.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring readTestValue() {
    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Zorvane", L"ScratchProbe", RRF_RT_REG_SZ, nullptr, text, &size))
        return L"<none>";
    return text;
}

TEST(Scratch, RegistryIsPrivateToEachScope) {
    {
        ScratchRegistry scratch;
        EXPECT_EQ(readTestValue(), L"<none>");
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Zorvane", L"ScratchProbe", REG_SZ, L"a", 4), 0);
        EXPECT_EQ(readTestValue(), L"a");
        {
            ScratchRegistry inner;
            EXPECT_EQ(readTestValue(), L"<none>");
        }
    }
    ScratchRegistry again;
    EXPECT_EQ(readTestValue(), L"<none>");
}

TEST(Scratch, FolderRedirectsTempAndAppData) {
    wchar_t before[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, before);
    std::wstring folder;
    {
        ScratchFolder scratch;
        folder = scratch.path();
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        EXPECT_EQ(std::wstring(temp), scratch.path() + L"\\temp\\");
        auto file = scratch.write(L"appdata\\Zorvane\\lang\\x.txt", "hello");
        EXPECT_EQ(readFileBytes(file), "hello");
    }
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    wchar_t after[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, after);
    EXPECT_EQ(std::wstring(after), std::wstring(before));
}

// Where the next scratch objects will go, learnt from a probe folder named
// "<temp>\\zv-test-<pid>-<n>": the folder and the "-<pid>-<k>" tails of
// the next three names.
struct NextNames {
    std::wstring base;
    std::vector<std::wstring> tails;
};
NextNames nextScratchNames() {
    std::wstring probe;
    {
        ScratchFolder folder;
        probe = folder.path();
    }
    const size_t slash = probe.rfind(L'\\');
    const size_t lastDash = probe.rfind(L'-');
    const size_t pidDash = probe.rfind(L'-', lastDash - 1);
    const int taken = std::stoi(probe.substr(lastDash + 1));
    NextNames next{probe.substr(0, slash + 1), {}};
    for (int k = taken + 1; k <= taken + 3; ++k)
        next.tails.push_back(probe.substr(pidDash, lastDash + 1 - pidDash) + std::to_wstring(k));
    return next;
}

// A run cut short leaves its keys and folders behind, and under Wine the next
// run has the same process id: the names it would take are there already,
// holding the old run's state, and must be passed over.
TEST(Scratch, LeftoversOfAnEarlierRunAreNeverReused) {
    NextNames next = nextScratchNames();
    for (const auto& tail : next.tails) {
        const std::wstring key = L"Software\\ZorvaneTests\\hkcu" + tail + L"\\Software\\Zorvane";
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"ScratchProbe", REG_SZ, L"old", 8), 0);
    }
    {
        ScratchRegistry scratch;
        EXPECT_EQ(readTestValue(), L"<none>");
    }
    for (const auto& tail : next.tails)
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\ZorvaneTests\\hkcu" + tail).c_str());

    next = nextScratchNames();
    for (const auto& tail : next.tails) ASSERT_TRUE(CreateDirectoryW((next.base + L"zv-test" + tail).c_str(), nullptr));
    {
        ScratchFolder scratch;
        for (const auto& tail : next.tails) EXPECT_NE(scratch.path(), next.base + L"zv-test" + tail);
    }
    // A leftover the scratch folder had taken would be gone with it.
    for (const auto& tail : next.tails) EXPECT_TRUE(RemoveDirectoryW((next.base + L"zv-test" + tail).c_str()));
}

TEST(VirtualClock, MovesOnlyWhenTheCodeWaits) {
    SimBus bus;
    const uint64_t start = win32().GetTickCount64();
    EXPECT_EQ(start, bus.now());
    win32().Sleep(1500);
    EXPECT_EQ(win32().GetTickCount64(), start + 1500);

    HANDLE quiet = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE set = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE both[] = {quiet, set};
    EXPECT_EQ(win32().WaitForSingleObject(quiet, 60000), WAIT_TIMEOUT);
    EXPECT_EQ(win32().GetTickCount64(), start + 61500);
    EXPECT_EQ(win32().WaitForMultipleObjects(2, both, FALSE, 3000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(win32().GetTickCount64(), start + 61500);
    CloseHandle(quiet);
    CloseHandle(set);
}

}  // namespace
