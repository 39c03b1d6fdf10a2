/*
 * Maps a G-Wolves product ID to a model name and tells whether that ID is a mouse on its cable.
 * Naming searches a table of rows, each holding up to four PIDs, and falls back to a generic name.
 * The cable test is a membership check in a separate list.
 */
#include "drivers/gwolves_models.h"

#include <algorithm>
#include <iterator>

namespace {

struct GwolvesName {
    // Unused slots stay 0, and gwolvesModelName skips them, so a PID of 0 never matches a row.
    uint16_t pids[4];  // 0: empty slot
    const wchar_t* name;
};

// Rows are searched in order, and the first row holding the PID names it.
constexpr GwolvesName kGwolvesNames[] = {
    {{0x1619}, L"G-Wolves Fenrir Max Asym"},
    {{0x2119}, L"G-Wolves VUK Mini"},
    {{0x2619}, L"G-Wolves HTX Mini Asym"},
    {{0x2708, 0x2717, 0x2719}, L"G-Wolves HTX Mini"},
    {{0x3508, 0x3517}, L"G-Wolves Fenrir"},
    {{0x3519}, L"G-Wolves Fenrir Asym"},
    {{0x3608, 0x3617, 0x3619}, L"G-Wolves Fenrir Pro"},
    {{0x3708, 0x3717}, L"G-Wolves Fenrir Max"},
    {{0x3808, 0x3817}, L"G-Wolves HTM Plus"},
    {{0x3908, 0x3917}, L"G-Wolves VUK"},
    {{0x4219}, L"G-Wolves WARG"},
    {{0x4718, 0x4719}, L"G-Wolves Lycan"},
    {{0x5219}, L"G-Wolves HTS Plus Pro"},
    {{0x5308, 0x5317}, L"G-Wolves HTS Ultra"},
    {{0x5403, 0x5404}, L"G-Wolves HTS Plus ACE"},
    {{0x5408, 0x5417, 0x5418, 0x5419}, L"G-Wolves HTS Plus"},
    {{0x5608, 0x5617, 0x5618, 0x5619}, L"G-Wolves HTXU"},
    {{0x5703, 0x5704}, L"G-Wolves HTX ACE"},
    {{0x5708, 0x5717}, L"G-Wolves HTX"},
    {{0x5803, 0x5804}, L"G-Wolves HSK Pro ACE"},
    {{0x5808, 0x5817}, L"G-Wolves HSK Pro"},
    {{0x5903, 0x5904}, L"G-Wolves HSK Plus ACE"},
    {{0x5908, 0x5917}, L"G-Wolves HSK Plus"},
    {{0x6808, 0x6817}, L"G-Wolves HSK Pro 2.0"},
    {{0x7203, 0x7204}, L"G-Wolves HSK Lite"},
    {{0x7704, 0x7713}, L"G-Wolves HTR"},
    {{0x7708, 0x7717}, L"G-Wolves HTR Pro"},
    {{0x7904, 0x7913}, L"G-Wolves HT-S2"},
    {{0x7908, 0x7917}, L"G-Wolves HT-S2 Pro"},
};

// Mouse-on-cable PIDs; every other known PID is a receiver.
constexpr uint16_t kGwolvesCablePids[] = {
    0x1619, 0x2119, 0x2619, 0x2708, 0x2719, 0x3508, 0x3519, 0x3608, 0x3619, 0x3708, 0x3808, 0x3908,
    0x4219, 0x4718, 0x4719, 0x5219, 0x5308, 0x5404, 0x5408, 0x5418, 0x5419, 0x5608, 0x5618, 0x5619,
    0x5704, 0x5708, 0x5804, 0x5808, 0x5904, 0x5908, 0x6808, 0x7204, 0x7704, 0x7708, 0x7904, 0x7908,
};
// Breaks the build if an entry is added or dropped without the count being updated.
static_assert(std::size(kGwolvesCablePids) == 36);

}  // namespace

// Linear search over every slot of every row. The fallback means the result is never null.
const wchar_t* gwolvesModelName(uint16_t pid) {
    for (const auto& row : kGwolvesNames)
        for (uint16_t p : row.pids)
            if (p != 0 && p == pid) return row.name;
    return L"G-Wolves wireless mouse";
}

bool gwolvesIsCable(uint16_t pid) {
    // Exact membership test; unknown PIDs read as not cable.
    return std::find(std::begin(kGwolvesCablePids), std::end(kGwolvesCablePids), pid) != std::end(kGwolvesCablePids);
}
