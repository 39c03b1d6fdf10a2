// What the widget shows of each visible device, and its tooltip.
#include "ui/widget_items.h"

#include "i18n/translate.h"
#include "ui/brand.h"

#include <gtest/gtest.h>

namespace {

// Only the identity, name, kind and level are set. Every other field keeps its default.
DeviceReading reading(const std::wstring& key, const std::wstring& name, DeviceKind kind, int percent) {
    DeviceReading r;
    r.key = key;
    r.name = name;
    r.kind = kind;
    r.percent = percent;
    return r;
}

class WidgetItems : public ::testing::Test {
protected:
    // phraseTable is global. Clearing it after each test keeps one test's translations from
    // reaching the next.
    ~WidgetItems() override { phraseTable.clear(); }
};

TEST_F(WidgetItems, ItemFields) {
    // When percent is -1, the value falls back to the last known level and noLiveValue is set. Low
    // means 15 or below and not charging, and counts a last known level too. A status word is
    // kept, translated, only beside a live level. Bluetooth is flagged only when the connection is
    // exactly "Bluetooth".
    struct Case {
        const char* what;
        int percent, lastKnown;
        bool charging;
        const wchar_t* connection;
        const wchar_t* status;
        int value;
        uint8_t noLive, low, bluetooth;
        const wchar_t* statusText;
    } cases[] = {
        {"live", 80, 80, false, L"USB cable", L"", 80, 0, 0, 0, L""},
        {"asleep with a last known level", -1, 40, false, L"USB cable", L"", 40, 1, 0, 0, L""},
        {"no level ever", -1, -1, false, L"", L"", -1, 1, 0, 0, L""},
        {"low", 12, 12, false, L"", L"", 12, 0, 1, 0, L""},
        {"low edge", 15, 15, false, L"", L"", 15, 0, 1, 0, L""},
        {"above low", 16, 16, false, L"", L"", 16, 0, 0, 0, L""},
        {"low but charging", 12, 12, true, L"", L"", 12, 0, 0, 0, L""},
        {"low by the last known level", -1, 5, false, L"", L"", 5, 1, 1, 0, L""},
        {"status word beside a live level", 50, 50, false, L"Bluetooth", L"Medium", 50, 0, 0, 1, L"Mittel"},
        {"no status word without a live level", -1, 50, false, L"Bluetooth", L"Medium", 50, 1, 0, 1, L""},
        {"Bluetooth only exactly", 50, 50, false, L"USB / Bluetooth", L"", 50, 0, 0, 0, L""},
    };
    phraseTable = {{L"Medium", L"Mittel"}};
    for (const auto& c : cases) {
        DeviceReading r = reading(L"demo:1", L"Device", DeviceKind::Mouse, c.percent);
        r.charging = c.charging;
        r.connection = c.connection;
        r.status = c.status;
        // A false third argument keeps the brand at 0, which the loop checks for every case.
        const WidgetItem item = makeWidgetItem(r, c.lastKnown, false);
        EXPECT_EQ(item.kind, 1) << c.what;
        EXPECT_EQ(item.value, c.value) << c.what;
        EXPECT_EQ(item.noLiveValue, c.noLive) << c.what;
        EXPECT_EQ(item.low, c.low) << c.what;
        EXPECT_EQ(item.bluetooth, c.bluetooth) << c.what;
        EXPECT_EQ(item.charging, c.charging) << c.what;
        EXPECT_EQ(item.statusText, c.statusText) << c.what;
        EXPECT_EQ(item.brand, 0) << c.what;
    }
}

TEST_F(WidgetItems, BrandOnlyWithBrandColours) {
    const DeviceReading r = reading(L"razer:1", L"Viper", DeviceKind::Mouse, 70);
    EXPECT_EQ(makeWidgetItem(r, 70, false).brand, 0);
    // The same reading gets its brand only when the third argument is true.
    EXPECT_EQ(makeWidgetItem(r, 70, true).brand, static_cast<int>(BrandId::Razer));
}

TEST_F(WidgetItems, ContentLabelsAndTooltip) {
    DeviceReading a = reading(L"logi:1", L"Logitech G502 X", DeviceKind::Mouse, 80);
    DeviceReading b = reading(L"ss:1", L"Arctis Nova 7", DeviceKind::Headset, 45);
    b.charging = true;
    DeviceReading c = reading(L"logi:2", L"Logitech G Pro", DeviceKind::Mouse, -1);
    c.asleep = true;
    // Each entry pairs a reading with its last known level. The third device has no live level, so
    // its value comes from the 30 given here.
    const WidgetContent content = buildWidgetContent({{&a, 80}, {&b, 45}, {&c, 30}}, false);
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_EQ(content.items[0].label, L"G50");
    EXPECT_EQ(content.items[1].label, L"");
    EXPECT_EQ(content.items[2].label, L"G");
    EXPECT_EQ(content.items[2].value, 30);
    // The tooltip has one line per device, joined by newlines. A last known level is marked and
    // followed by the asleep or charging state.
    EXPECT_EQ(content.tooltip,
              L"Logitech G502 X: 80%\nArctis Nova 7: 45%, charging\nLogitech G Pro: 30% (last known), asleep");
}

TEST_F(WidgetItems, NoDevicesTooltipIsTranslated) {
    // With no devices, the tooltip is the app name followed by the message.
    EXPECT_EQ(buildWidgetContent({}, false).tooltip, L"Zorvane: No devices with battery info found");
    phraseTable = {{L"No devices with battery info found", L"Keine Geräte"}};
    const WidgetContent content = buildWidgetContent({}, true);
    EXPECT_TRUE(content.items.empty());
    // Only the message is looked up in phraseTable. The app-name prefix stays untranslated.
    EXPECT_EQ(content.tooltip, L"Zorvane: Keine Geräte");
}

}  // namespace
