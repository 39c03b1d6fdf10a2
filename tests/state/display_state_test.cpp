// The display state's device entries: each owns its drawn icon, so the menu
// and the widget can erase and rebuild entries without leaking icons.
#include "state/display_state.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

static_assert(!std::is_copy_constructible_v<DeviceEntry> && !std::is_copy_assignable_v<DeviceEntry>);
static_assert(std::is_nothrow_move_constructible_v<DeviceEntry>);

HICON makeIcon() {
    const BYTE andMask[4] = {0xFF, 0xFF, 0xFF, 0xFF}, xorMask[4] = {};
    return CreateIcon(nullptr, 1, 1, 1, 1, andMask, xorMask);
}

bool alive(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

TEST(DeviceEntries, EveryWayAnEntryGoesFreesItsIconOnce) {
    DeviceMap map;
    const HICON erased = makeIcon(), replaced = makeIcon(), moved = makeIcon(), cleared = makeIcon();
    map[L"a"].icon.reset(erased);
    map[L"b"].icon.reset(replaced);
    map[L"c"].icon.reset(moved);
    map[L"d"].icon.reset(cleared);

    map.erase(L"a");
    EXPECT_FALSE(alive(erased));

    map[L"b"] = DeviceEntry{};  // rebuilt in place
    EXPECT_FALSE(alive(replaced));

    DeviceEntry taken = std::move(map[L"c"]);  // the icon travels with the entry
    map.erase(L"c");
    EXPECT_TRUE(alive(moved));
    EXPECT_EQ(taken.icon.get(), moved);

    map.clear();
    EXPECT_FALSE(alive(cleared));
    EXPECT_TRUE(alive(moved));
}

}  // namespace
