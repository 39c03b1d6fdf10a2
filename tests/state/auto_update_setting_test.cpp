// The AutoUpdate flag: on until the tray menu switches it off, read anew at
// every call because the update thread reads it at each wake.
#include "state/settings.h"
#include "tests/sim/scratch.h"
#include "tests/state/registry_values.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoUpdateSetting, OnUntilSwitchedOffAndReadAnewEachTime) {
    ScratchRegistry registry;
    EXPECT_TRUE(isAutoUpdateEnabled());
    saveAutoUpdate(false);
    EXPECT_FALSE(isAutoUpdateEnabled());
    const RawValue stored = rawValue(L"AutoUpdate");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.bytes, (std::vector<BYTE>{0, 0, 0, 0}));
    saveAutoUpdate(true);
    EXPECT_TRUE(isAutoUpdateEnabled());
    putDword(L"AutoUpdate", 7);  // any value but 0 is on
    EXPECT_TRUE(isAutoUpdateEnabled());
    putDword(L"AutoUpdate", 0);  // written by someone else: seen at once
    EXPECT_FALSE(isAutoUpdateEnabled());
    putText(L"AutoUpdate", L"0");  // not a REG_DWORD: the default
    EXPECT_TRUE(isAutoUpdateEnabled());
}

}  // namespace
