// What a tray icon shows, decided from a device's state.
#include "ui/tray_rules.h"
#include "i18n/translate.h"

#include <gtest/gtest.h>

namespace {}  // namespace

void PrintTo(const Rgb& c, std::ostream* os) {
    *os << int{c.r} << "," << int{c.g} << "," << int{c.b};
}

namespace {

TEST(TrayRules, IconKeyCarriesEverythingThatChangesThePixels) {
    EXPECT_EQ(makeIconKey(80, true, true, false, BrandId::None, 16), L"80cka0s16");
    EXPECT_EQ(makeIconKey(40, false, false, true, BrandId::Razer, 16), L"40dla1s16");
    EXPECT_EQ(makeIconKey(-1, false, false, false, BrandId::None, 16), L"-1dka0s16");
    EXPECT_EQ(makeIconKey(100, false, true, false, BrandId::Steam, 24), L"100ka15s24");
    EXPECT_NE(makeIconKey(50, false, true, false, BrandId::None, 16),
              makeIconKey(50, false, true, false, BrandId::None, 20));
}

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
    EXPECT_EQ(pickTextColour(0, false, true), (Rgb{240, 50, 60}));
    EXPECT_EQ(pickTextColour(15, false, false), (Rgb{240, 50, 60}));
    EXPECT_EQ(pickTextColour(15, true, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(pickTextColour(16, false, true), (Rgb{0, 0, 0}));
    EXPECT_EQ(pickTextColour(-1, false, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(iconText(-1), L"?");
    EXPECT_EQ(iconText(0), L"0");
    EXPECT_EQ(iconText(100), L"100");
}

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
    bool notified = false;
    for (auto& s : steps)
        EXPECT_EQ(lowBatteryBalloonDue(notified, s.live, s.live, s.charging), s.balloon) << s.live;

    // Only the live level fires it; a last known level only re-arms it.
    notified = false;
    EXPECT_FALSE(lowBatteryBalloonDue(notified, -1, 10, false));
    notified = true;
    EXPECT_FALSE(lowBatteryBalloonDue(notified, -1, 40, false));
    EXPECT_FALSE(notified);
}

class TrayStatusText : public ::testing::Test {
protected:
    ~TrayStatusText() override { phraseTable.clear(); }
    static DeviceReading live(int percent) {
        DeviceReading r;
        r.key = L"demo:1";
        r.name = L"Mouse";
        r.percent = percent;
        return r;
    }
};

TEST_F(TrayStatusText, Forms) {
    DeviceReading off = live(50);
    off.connected = false;
    off.charging = true;
    EXPECT_EQ(formatStatusText(off, 50), L"off / not connected");

    DeviceReading detailed = live(55);
    detailed.detail = L"L 50 / R 60";
    detailed.charging = true;
    EXPECT_EQ(formatStatusText(detailed, 55), L"55% (L 50 / R 60), charging");

    DeviceReading asleep = live(-1);
    asleep.asleep = true;
    asleep.detail = L"L 50 / R 60";
    EXPECT_EQ(formatStatusText(asleep, 40), L"40% (last known), asleep");
    EXPECT_EQ(formatStatusText(live(-1), -1), L"unknown");

    DeviceReading word = live(60);
    word.status = L"Good";
    EXPECT_EQ(formatStatusText(word, 60), L"Good");
    EXPECT_EQ(formatStatusText(live(0), 0), L"0%");
}

TEST_F(TrayStatusText, IsTranslated) {
    phraseTable = {{L"Good", L"Gut"},
                   {L"{percent}% (last known)", L"{percent} % (zuletzt)"},
                   {L"charging", L"lädt"},
                   {L"asleep", L"schläft"}};
    DeviceReading word = live(60);
    word.status = L"Good";
    word.charging = true;
    EXPECT_EQ(formatStatusText(word, 60), L"Gut, lädt");
    DeviceReading asleep = live(-1);
    asleep.asleep = true;
    EXPECT_EQ(formatStatusText(asleep, 40), L"40 % (zuletzt), schläft");
}

}  // namespace
