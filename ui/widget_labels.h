#pragma once
// Short labels that tell apart several devices of one kind on the widget
// ("G50" and "G" for two Logitech mice); a device alone of its kind gets none.
#include <cstdint>
#include <string>
#include <vector>

struct LabelSource {
    int32_t kind;  // DeviceKind
    std::wstring name;
};

// One label per device, in the same order; maxChars bounds each label.
std::vector<std::wstring> buildShortLabels(const std::vector<LabelSource>& devices, unsigned maxChars);

// No string empty and no two equal; true for an empty list.
bool allNonEmptyAndUnique(const std::vector<std::wstring>& labels);

// At most n characters, a surrogate pair counting as one and kept whole,
// without trailing white space.
std::wstring truncateLabel(const std::wstring& text, unsigned n);
