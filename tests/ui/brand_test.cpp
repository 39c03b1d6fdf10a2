/*
 * Tests how a brand is picked for a device reading, the whole-word matching behind the name rules,
 * and the brand table with its names and colours. identifyBrand is checked twice: once through the
 * precedence of key prefix, vendor id and name rules, and once through the name rules alone under
 * a neutral key. The table tests check that ids line up with table positions and that ids outside
 * the table fall back to an empty name and the None colour.
 */
#include "ui/brand.h"

#include <gtest/gtest.h>

namespace {

// Builds a reading with vendor id 0 and kind Other unless given, so each case spells out only the
// fields its step in the chain looks at.
DeviceReading reading(const wchar_t* key, const wchar_t* name, uint16_t vid = 0,
                      DeviceKind kind = DeviceKind::Other) {
    DeviceReading r;
    r.key = key;
    r.name = name;
    r.vid = vid;
    r.kind = kind;
    return r;
}

// The key prefix wins over the vendor, the vendor over the name rules, and the
// name rules run in table order; each case pins one step of that chain.
TEST(Brand, IdentifyPrecedence) {
    struct Case {
        DeviceReading r;
        BrandId expected;
    } cases[] = {
        {reading(L"razer:0099", L"Logitech Pop Mouse", 0x046D), BrandId::Razer},
        {reading(L"g435:0", L"Headset"), BrandId::Logitech},
        {reading(L"xinput:0", L""), BrandId::Xbox},
        {reading(L"inzone:0ce6", L"INZONE H9", 0x054C, DeviceKind::Headset), BrandId::PlayStation},
        {reading(L"hsc:1038:12ad", L"Razer Kraken", 0x1038), BrandId::SteelSeries},
        {reading(L"bt:x", L"WH-1000XM5", 0x054C, DeviceKind::Headset), BrandId::None},
        {reading(L"bt:x", L"WF-1000XM4", 0x054C, DeviceKind::Headset), BrandId::None},
        {reading(L"bt:x", L"Sony LinkBuds S", 0x054C), BrandId::None},
        {reading(L"bt:x", L"LinkBuds S", 0), BrandId::None},
        // The Sony-audio check stops even a later name rule.
        {reading(L"bt:x", L"WH-1000XM5 PlayStation edition", 0), BrandId::None},
        {reading(L"bt:x", L"DualSense Wireless Controller", 0x054C, DeviceKind::Controller), BrandId::PlayStation},
        {reading(L"bt:x", L"Controller", 0x045E, DeviceKind::Controller), BrandId::Xbox},
        {reading(L"bt:x", L"Microsoft Bluetooth Mouse", 0x045E, DeviceKind::Mouse), BrandId::None},
        {reading(L"bt:x", L"Xbox Elite pad", 0x045E, DeviceKind::Mouse), BrandId::Xbox},
        {reading(L"hid:x", L"Receiver", 0x004C), BrandId::Apple},
        {reading(L"hid:x", L"Gaming Mouse", 0x2516), BrandId::CoolerMaster},
        {reading(L"hid:x", L"Razer Viper", 0x1234), BrandId::Razer},
    };
    // Each wide character is narrowed on its own, so a failing case is labelled by its key; that
    // key stays readable only while it is ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(identifyBrand(c.r), c.expected) << std::string(c.r.key.begin(), c.r.key.end());
}

// Every name goes under the key "hid:0" with vendor 0, so neither the key prefix nor the vendor
// step can decide and only the name rules pick the brand.
TEST(Brand, NameRules) {
    struct Case {
        const wchar_t* name;
        // Pairs such as "G502 X" against "G502X", "Arctis Nova 7" against "Arctis7" and "ROG
        // Keris" against "Frog Mouse" pin that a rule matches only where its text is not run
        // together with further letters.
        BrandId expected;
    } cases[] = {
        {L"G502 X", BrandId::Logitech},
        {L"G502X", BrandId::None},
        {L"G502", BrandId::Logitech},
        {L"K380-Keys", BrandId::Logitech},
        {L"G50", BrandId::None},
        {L"M720 Triathlon", BrandId::Logitech},
        {L"MX Master 3S", BrandId::Logitech},
        {L"MXMaster", BrandId::None},
        {L"Lift Vertical", BrandId::Logitech},
        {L"ERGO K860", BrandId::Logitech},
        {L"Wireless Controller", BrandId::PlayStation},
        {L"Wireless Controller 2", BrandId::None},
        {L"Xbox Wireless Controller", BrandId::Xbox},
        {L"ROG Keris", BrandId::Rog},
        {L"Frog Mouse", BrandId::None},
        {L"Arctis Nova 7", BrandId::SteelSeries},
        {L"Arctis7", BrandId::None},
        {L"Rival 3 Wireless", BrandId::SteelSeries},
        {L"Pulsefire Haste", BrandId::HyperX},
        {L"Galaxy Buds2 Pro", BrandId::Samsung},
        {L"Samsung Galaxy Buds", BrandId::Samsung},
        {L"Apple Magic Mouse", BrandId::Apple},
        {L"Magic Keyboard", BrandId::Apple},
        {L"iPhone 15", BrandId::Apple},
        {L"AirPods Pro", BrandId::Apple},
        {L"Jabra Evolve2 65", BrandId::Jabra},
        {L"JBL Quantum 910", BrandId::Jbl},
        {L"MasterMouse by CoolerMaster", BrandId::CoolerMaster},
        {L"Cooler Master MM712", BrandId::CoolerMaster},
        {L"Steam Controller", BrandId::Steam},
        {L"ZOWIE EC2-CW", BrandId::Zowie},
        {L"", BrandId::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identifyBrand(reading(L"hid:0", c.name)), c.expected) << std::string(c.name, c.name + wcslen(c.name));
}

// The word must have no letter or digit touching it on either side: "(rog)" matches, while "rog2"
// and "progrog" do not, and the empty text matches nothing.
TEST(Brand, ContainsWord) {
    EXPECT_TRUE(containsWord(L"a rog rog", L"rog"));
    EXPECT_TRUE(containsWord(L"progrog rog", L"rog"));  // the search goes on past embedded hits
    EXPECT_FALSE(containsWord(L"progrog", L"rog"));
    EXPECT_TRUE(containsWord(L"rog", L"rog"));
    EXPECT_TRUE(containsWord(L"(rog)", L"rog"));
    EXPECT_FALSE(containsWord(L"rog2", L"rog"));
    EXPECT_FALSE(containsWord(L"", L"rog"));
}

// The loop requires each entry's id to equal its position in the table, which holds across all 16
// entries.
TEST(Brand, TableAndColours) {
    auto table = brandTable();
    ASSERT_EQ(table.size(), 16u);
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].id, i);

    // Ids past the end, 99, and below zero, -1, both give the empty name instead of another entry.
    EXPECT_STREQ(brandInfo(static_cast<BrandId>(99)).name, L"");
    EXPECT_STREQ(brandInfo(static_cast<BrandId>(-1)).name, L"");
    EXPECT_STREQ(brandInfo(BrandId::Rog).name, L"ROG");
    EXPECT_STREQ(brandInfo(BrandId::CoolerMaster).name, L"Cooler Master");
    // None's colour depends on the flag, black when true and white when false, and the unknown id
    // 42 gets the same white as None.
    EXPECT_EQ(brandColour(BrandId::None, true), (Rgb{0, 0, 0}));
    EXPECT_EQ(brandColour(BrandId::None, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(brandColour(BrandId::Razer, false), (Rgb{68, 214, 44}));
    EXPECT_EQ(brandColour(BrandId::CoolerMaster, true), (Rgb{106, 43, 217}));
    EXPECT_EQ(brandColour(static_cast<BrandId>(42), false), (Rgb{255, 255, 255}));
}

}  // namespace
