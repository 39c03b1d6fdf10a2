// Short labels that tell apart devices of one kind on the widget.
#include "ui/widget_labels.h"

#include <gtest/gtest.h>

namespace {

using Labels = std::vector<std::wstring>;

// One row of the table: what names the row in a failure message, devices are the sources in order,
// and expected holds their labels in the same order.
struct LabelCase {
    const char* what;
    std::vector<LabelSource> devices;
    Labels expected;
};

// Every row runs with a limit of 3. The rows show stop words dropped in any case, numbering when
// the cuts stay alike, and a kind with a single device getting an empty label.
TEST(WidgetLabels, Cases) {
    const LabelCase cases[] = {
        {"first kept words cut to three", {{1, L"Logitech G502 X"}, {1, L"Logitech G Pro"}}, {L"G50", L"G"}},
        {"alike after every cut: numbered", {{1, L"Razer Viper V2 Pro"}, {1, L"Razer Viper V3 Pro"}}, {L"1", L"2"}},
        {"only the digits survive the stop words", {{2, L"Headset 1"}, {2, L"Headset 2"}}, {L"1", L"2"}},
        {"trailing model numbers", {{1, L"Corsair M75 Wireless 2"}, {1, L"Corsair M75 Wireless 3"}}, {L"2", L"3"}},
        {"a cut that ends in a blank loses it", {{1, L"Pulsar X2 V2 Mini"}, {1, L"Pulsar X2 V2"}}, {L"1", L"2"}},
        {"a kind alone gets no label; kinds apart", {{3, L"K2"}, {1, L"A"}, {1, L"B"}}, {L"", L"A", L"B"}},
        {"only stop words: all words kept", {{1, L"Mouse"}, {1, L"Mouse"}}, {L"1", L"2"}},
        {"stop words in any case, kept words as written",
         {{1, L"LOGITECH mx\tMaster"}, {1, L"logitech  Lift"}},
         {L"mx", L"Lif"}},
        {"several kinds, each on its own",
         {{2, L"Arctis Nova 7"}, {1, L"G502"}, {2, L"Cloud III"}, {1, L"G305"}},
         {L"Arc", L"G50", L"Clo", L"G30"}},
        {"empty names", {{4, L""}, {4, L"  "}}, {L"1", L"2"}},
        {"a character beyond the basic plane is kept whole",
         {{2, L"ab\U0001F3A7 One"}, {2, L"cd Two"}},
         {L"ab\U0001F3A7", L"cd"}},
        {"no devices", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildShortLabels(c.devices, 3), c.expected) << c.what;
}

// At a limit of 3 these two names come out numbered, as the table shows; at 8 the cut reaches the
// word that differs, so each name keeps its own label.
TEST(WidgetLabels, LongerLimitTakesMoreWords) {
    EXPECT_EQ(buildShortLabels({{1, L"Razer Viper V2 Pro"}, {1, L"Razer Viper V3 Pro"}}, 8),
              (Labels{L"Viper V2", L"Viper V3"}));
}

TEST(WidgetLabels, TruncateAndUniqueness) {
    // The cut keeps an inner blank: "G Pro" at 3 gives "G P".
    EXPECT_EQ(truncateLabel(L"G Pro", 3), L"G P");
    // "X2 V2" cut at 3 is "X2 ", and its trailing blank is dropped, leaving two characters.
    EXPECT_EQ(truncateLabel(L"X2 V2", 3), L"X2");
    EXPECT_EQ(truncateLabel(L"ab", 3), L"ab");
    // Blanks alone leave nothing.
    EXPECT_EQ(truncateLabel(L"   ", 3), L"");

    // An empty list passes. "a" and "A" count as different, so the check is case-sensitive.
    EXPECT_TRUE(allNonEmptyAndUnique({}));
    EXPECT_TRUE(allNonEmptyAndUnique({L"a", L"A"}));
    EXPECT_FALSE(allNonEmptyAndUnique({L"a", L""}));
    EXPECT_FALSE(allNonEmptyAndUnique({L"a", L"b", L"a"}));
}

}  // namespace
