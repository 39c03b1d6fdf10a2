#pragma once
// How much of the widget fits the room its taskbar leaves: the leading
// devices whose picture stays within a length along the taskbar. The rest
// are left out of the picture only; the tooltip still names every device.
#include "ui/widget_paint.h"

#include <climits>
#include <cstddef>
#include <functional>

// A widget no taskbar element bounds (the secondary ones, which hide instead).
inline constexpr int kUnboundedExtent = INT_MAX;

// How many leading items to show: all when extentOf(count) is within
// maxExtent, else the most that are, and at least one, so a crowded taskbar
// still shows a device rather than the no-devices glyph. extentOf(n) is the
// picture's length with the first n items and grows with n.
size_t itemsWithin(size_t count, int maxExtent, const std::function<int(size_t)>& extentOf);

// The source's masks, each text in each font rendered once however often the
// runs are built again.
WidgetMaskSource rememberingMasks(WidgetMaskSource source);
