/*
 * Turns each visible device reading into a WidgetItem and builds the widget's tooltip.
 * buildWidgetContent first passes every device's kind and name to buildShortLabels at once, so
 * devices of one kind are told apart against each other. It then builds the items with
 * makeWidgetItem in the same order and gives each its label by index.
 */
#include "ui/widget_items.h"

#include "i18n/translate.h"
#include "ui/brand.h"
#include "ui/tray_rules.h"
#include "ui/widget_labels.h"

namespace {

constexpr int32_t kLowLevel = 15;

}  // namespace

WidgetItem makeWidgetItem(const DeviceReading& reading, int32_t lastKnownPercent, bool brandColors) {
    WidgetItem item;
    // Live means a non-negative percent; otherwise value falls back to lastKnownPercent, which may
    // itself be -1. Example: percent -1, last known 12, not charging gives value 12 with
    // noLiveValue and low set.
    const bool live = reading.percent >= 0;
    item.kind = static_cast<int32_t>(reading.kind);
    item.value = live ? reading.percent : lastKnownPercent;
    if (live && !reading.status.empty()) item.statusText = translateString(reading.status);
    item.charging = reading.charging;
    item.noLiveValue = !live;
    // The value >= 0 test keeps an item with no value at all from counting as low.
    item.low = !reading.charging && item.value >= 0 && item.value <= kLowLevel;
    item.bluetooth = reading.connection == L"Bluetooth";
    item.brand = brandColors ? static_cast<int32_t>(identifyBrand(reading)) : 0;
    return item;
}

WidgetContent buildWidgetContent(const std::vector<WidgetSource>& visible, bool brandColors) {
    WidgetContent content;
    std::vector<LabelSource> names;
    for (const auto& source : visible)
        names.push_back({static_cast<int32_t>(source.reading->kind), source.reading->name});
    const std::vector<std::wstring> labels = buildShortLabels(names, kWidgetLabelChars);

    for (size_t j = 0; j < visible.size(); ++j) {
        const DeviceReading& reading = *visible[j].reading;
        WidgetItem item = makeWidgetItem(reading, visible[j].lastKnownPercent, brandColors);
        item.label = labels[j];
        content.items.push_back(std::move(item));
        // The newline goes before every line but the first, so the tooltip never ends with one.
        if (j) content.tooltip += L"\n";
        content.tooltip += reading.name + L": " + formatStatusText(reading, visible[j].lastKnownPercent);
    }
    if (visible.empty()) content.tooltip = L"Zorvane: " + translate(L"No devices with battery info found");
    return content;
}
