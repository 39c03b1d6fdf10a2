// The updater's view of the settings store: the AutoUpdate flag the tray menu
// flips, and the attempt record it keeps per installer version, checked
// against the registry values by their own names.
#include "app/update_wiring.h"
#include "state/settings.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr wchar_t kKey[] = L"Software\\Zorvane";

void put(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name, type, data, size);
}

// The stored type and bytes; type REG_NONE when missing.
std::pair<DWORD, std::vector<BYTE>> stored(const wchar_t* name) {
    DWORD type = REG_NONE, size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<BYTE> bytes(size);
    RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &type, bytes.data(), &size);
    return {type, bytes};
}

TEST(UpdateWiring, AutoUpdateIsOnUntilTheMenuSwitchesItOff) {
    ScratchRegistry registry;
    const UpdateSettings settings = updateSettingsFromStore();
    EXPECT_TRUE(settings.autoUpdateEnabled());
    saveAutoUpdate(false);
    EXPECT_FALSE(isAutoUpdateEnabled());
    EXPECT_FALSE(settings.autoUpdateEnabled());
    EXPECT_EQ(stored(L"AutoUpdate"), std::make_pair(DWORD{REG_DWORD}, std::vector<BYTE>{0, 0, 0, 0}));
    saveAutoUpdate(true);
    EXPECT_TRUE(isAutoUpdateEnabled());
    const DWORD seven = 7;  // any value but 0 is on
    put(L"AutoUpdate", REG_DWORD, &seven, sizeof(seven));
    EXPECT_TRUE(isAutoUpdateEnabled());
    put(L"AutoUpdate", REG_SZ, L"0", 4);  // not a REG_DWORD: the default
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
    const auto tried = stored(L"VeskUpdateTried");
    EXPECT_EQ(tried.first, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(tried.second.size(), 8 * sizeof(wchar_t));  // with its terminating NUL
    EXPECT_EQ(stored(L"VeskUpdateTries"), std::make_pair(DWORD{REG_DWORD}, std::vector<BYTE>{2, 0, 0, 0}));

    put(L"VeskUpdateTries", REG_SZ, L"2", 4);  // not a REG_DWORD: not stored
    EXPECT_FALSE(settings.tries().has_value());
}

}  // namespace
