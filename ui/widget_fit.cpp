/*
 * Two helpers for laying out the widget: a search for how many leading devices fit a length, and a
 * wrapper that caches rendered text masks.
 */
#include "ui/widget_fit.h"

#include <map>
#include <memory>
#include <utility>

size_t itemsWithin(size_t count, int maxExtent, const std::function<int(size_t)>& extentOf) {
    if (count == 0 || extentOf(count) <= maxExtent) return count;
    // fits stays shown (one at least); tooMany never fits.
    size_t fits = 1, tooMany = count;
    // Binary search keeping fits as a count known to fit (or the minimum 1) and tooMany as one
    // known not to. Ten items where six fit probe 5, 7, 6 and return 6. It relies on extentOf
    // growing with n.
    while (tooMany - fits > 1) {
        const size_t middle = fits + (tooMany - fits) / 2;
        if (extentOf(middle) <= maxExtent)
            fits = middle;
        else
            tooMany = middle;
    }
    return fits;
}

WidgetMaskSource rememberingMasks(WidgetMaskSource source) {
    // Held by a shared pointer so every copy of the returned function shares one cache; each hit
    // returns a copy of the stored mask.
    auto rendered = std::make_shared<std::map<std::pair<WidgetFont, std::wstring>, CoverageMask>>();
    return [source = std::move(source), rendered](WidgetFont font, const std::wstring& text) {
        auto key = std::make_pair(font, text);
        const auto at = rendered->find(key);
        if (at != rendered->end()) return at->second;
        return rendered->emplace(std::move(key), source(font, text)).first->second;
    };
}
