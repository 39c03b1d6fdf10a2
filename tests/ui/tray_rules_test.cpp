// What a tray icon shows, decided from a device's state.
#include "ui/tray_rules.h"
#include "i18n/translate.h"

#include <gtest/gtest.h>

namespace {}  // namespace

// GoogleTest uses this overload to print an Rgb in failure messages, as three comma-separated
// channel numbers instead of raw bytes.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << int{c.r} << "," << int{c.g} << "," << int{c.b};
}

namespace {

TEST(TrayRules, IconKeyCarriesEverythingThatChangesThePixels) {
    // Each expected key pins the exact text, so the level, the three flags, the brand and the icon
    // size all appear in it. The last check shows that the size alone yields a different key.
    EXPECT_EQ(makeIconKey(80, true, true, false, BrandId::None, 16), L"80cka0s16");
    EXPECT_EQ(makeIconKey(40, false, false, true, BrandId::Razer, 16), L"40dla1s16");
    EXPECT_EQ(makeIconKey(-1, false, false, false, BrandId::None, 16), L"-1dka0s16");
    EXPECT_EQ(makeIconKey(100, false, true, false, BrandId::Steam, 24), L"100ka15s24");
    EXPECT_NE(makeIconKey(50, false, true, false, BrandId::None, 16),
              makeIconKey(50, false, true, false, BrandId::None, 20));
}

// The table's order is the precedence being tested. Charging comes first, then a low level (15 or
// below, or -1), then 16 to 30 in orange whatever the brand. Above 30, the colour depends on the
// brand and on the last flag, which picks a darker variant.
TEST(TrayRules, BarColourFirstMatchWins) {
    struct {
        int value;
        bool charging;
        BrandId brand;
        bool light;
        Rgb rgb;
    } cases[] = {
        {5, true, BrandId::Razer, false, {0, 170, 255}},    // charging beats low
        {15, false, BrandId::Razer, false, {232, 32, 48}},  // low beats brand
        {-1, false, BrandId::None, false, {232, 32, 48}},   // no level counts as low
        {16, false, BrandId::None, false, {255, 150, 0}},  {30, false, BrandId::Logitech, false, {255, 150, 0}},
        {31, false, BrandId::None, true, {30, 190, 90}},   {31, false, BrandId::Razer, false, {68, 214, 44}},
        {31, false, BrandId::Razer, true, {22, 140, 20}},
    };
    for (auto& c : cases)
        EXPECT_EQ(pickBarColour(c.value, c.charging, c.brand, c.light), c.rgb) << c.value;
}

TEST(TrayRules, TextColourAndText) {
    // Red marks 0 to 15 unless charging. Above that, the third flag selects black. Unlike the bar
    // colour, -1 is not treated as low and stays white.
    EXPECT_EQ(pickTextColour(0, false, true), (Rgb{240, 50, 60}));
    EXPECT_EQ(pickTextColour(15, false, false), (Rgb{240, 50, 60}));
    EXPECT_EQ(pickTextColour(15, true, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(pickTextColour(16, false, true), (Rgb{0, 0, 0}));
    EXPECT_EQ(pickTextColour(-1, false, false), (Rgb{255, 255, 255}));
    // An unknown level (-1) shows as a question mark. 0 and 100 print as plain numbers.
    EXPECT_EQ(iconText(-1), L"?");
    EXPECT_EQ(iconText(0), L"0");
    EXPECT_EQ(iconText(100), L"100");
}

// The balloon fires at the first reading of 15 or below while discharging. It stays quiet until
// the level rises above 25 or charging starts. Tracing the rows, 26 re-arms it but 25 does not, so
// the final 15 and 0 stay silent.
TEST(TrayRules, LowBatteryBalloonOncePerDischarge) {
    struct Step {
        int live;
        bool charging;
        bool balloon;
    } steps[] = {
        {20, false, false}, {15, false, true},  {14, false, false}, {26, false, false},  // re-armed
        {12, false, true},  {10, true, false},                                           // charging re-arms
        {10, false, true},  {16, false, false}, {25, false, false}, {15, false, false},  // 25 does not re-arm
        {0, false, false},
    };
    // The caller owns this flag, and lowBatteryBalloonDue both reads and writes it, so its state
    // carries from one step to the next.
    bool notified = false;
    for (auto& s : steps)
        EXPECT_EQ(lowBatteryBalloonDue(notified, s.live, s.live, s.charging), s.balloon) << s.live;

    // Only the live level fires it; a last known level only re-arms it.
    notified = false;
    EXPECT_FALSE(lowBatteryBalloonDue(notified, -1, 10, false));
    notified = true;
    EXPECT_FALSE(lowBatteryBalloonDue(notified, -1, 40, false));
    // A last known level above the re-arm threshold cleared the flag even though no live level was
    // given.
    EXPECT_FALSE(notified);
}

TEST(TrayRules, StatusTextInEnglishAndTranslated) {
    struct {
        int percent, lastKnown;
        const wchar_t *status, *detail;
        bool charging, asleep, connected;
        std::wstring english, german;
    } cases[] = {
        {50, 50, L"", L"", true, false, false, L"off / not connected", L"aus"},
        {55, 55, L"", L"L 50 / R 60", true, false, true, L"55% (L 50 / R 60), charging", L"55% (L 50 / R 60), lädt"},
        {-1, 40, L"", L"L 50 / R 60", false, true, true, L"40% (last known), asleep", L"40 % (zuletzt), schläft"},
        {-1, -1, L"", L"", false, false, true, L"unknown", L"unbekannt"},
        {60, 60, L"Good", L"", false, false, true, L"Good", L"Gut"},
        {0, 0, L"", L"", false, false, true, L"0%", L"0%"},
    };
    // Only the connection, status and suffix phrases are translated. The "{percent}" placeholder
    // is filled in after translation, which is why the German output moves the space before the
    // percent sign.
    const PhraseTable german = {{L"off / not connected", L"aus"},
                                {L"Good", L"Gut"},
                                {L"{percent}% (last known)", L"{percent} % (zuletzt)"},
                                {L"unknown", L"unbekannt"},
                                {L"charging", L"lädt"},
                                {L"asleep", L"schläft"}};
    for (auto& c : cases) {
        DeviceReading r;
        r.name = L"Mouse";
        r.percent = c.percent;
        r.status = c.status;
        r.detail = c.detail;
        r.charging = c.charging;
        r.asleep = c.asleep;
        r.connected = c.connected;
        // phraseTable is global, so each case first formats with an empty table (English), then
        // with the German one.
        phraseTable.clear();
        EXPECT_EQ(formatStatusText(r, c.lastKnown), c.english);
        phraseTable = german;
        EXPECT_EQ(formatStatusText(r, c.lastKnown), c.german);
    }
    // The table is emptied so that later tests start untranslated.
    phraseTable.clear();
}

}  // namespace
