// The scratch registry and folders every settings and file test relies on.
#include "devices/win32_api.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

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
