// The updater's view of the settings store: the AutoUpdate flag the tray menu
// flips, and the attempt record it keeps per installer version.
#include "app/update_wiring.h"
#include "tests/app/registry_values.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateWiring, AutoUpdateIsOnUntilTheMenuSwitchesItOff) {
    ScratchRegistry registry;
    const UpdateSettings settings = updateSettingsFromStore();
    EXPECT_TRUE(isAutoUpdateEnabled());
    saveAutoUpdate(false);
    EXPECT_FALSE(settings.autoUpdateEnabled());
    const RawValue stored = rawValue(kAutoUpdate.name);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.bytes, (std::vector<BYTE>{0, 0, 0, 0}));
    saveAutoUpdate(true);
    EXPECT_TRUE(isAutoUpdateEnabled());
    putDword(kAutoUpdate.name, 7);  // any value but 0 is on
    EXPECT_TRUE(isAutoUpdateEnabled());
    putText(kAutoUpdate.name, L"0");  // not a REG_DWORD: the default
    EXPECT_TRUE(isAutoUpdateEnabled());
}

TEST(UpdateWiring, AttemptRecordRoundTripsThroughTheRegistry) {
    ScratchRegistry registry;
    const UpdateSettings settings = updateSettingsFromStore();
    EXPECT_FALSE(settings.triedVersion().has_value());
    EXPECT_FALSE(settings.tries().has_value());
    EXPECT_FALSE(settings.autostartEnabled());

    settings.recordAttempt(L"1.0.9.0", 2);
    EXPECT_EQ(settings.triedVersion(), std::optional<std::wstring>(L"1.0.9.0"));
    EXPECT_EQ(settings.tries(), std::optional<DWORD>(2));
    const RawValue tried = rawValue(kVeskUpdateTried);
    EXPECT_EQ(tried.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(tried.bytes.size(), 8 * sizeof(wchar_t));  // with its terminating NUL
    EXPECT_EQ(rawValue(kVeskUpdateTries).type, static_cast<DWORD>(REG_DWORD));

    putText(kVeskUpdateTries, L"2");  // not a REG_DWORD: not stored
    EXPECT_FALSE(settings.tries().has_value());
}

}  // namespace
