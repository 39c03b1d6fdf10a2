// The phone paired with Phone Link: the companion file's tile and battery
// texts, and the file itself in a scratch %LOCALAPPDATA%.
#include "devices/scan_context.h"
#include "drivers/phone_link.h"
#include "drivers/scan_dispatcher.h"
#include "tests/sim/phone_link_file.h"
#include "tests/sim/scratch.h"
#include "tests/sim/sim_bus.h"

#include <gtest/gtest.h>

namespace {

// Each case gives the whole file text and the expected result, with nullptr meaning no reading.
// The cases show that the name sits between "speak":" and " - Connected to your PC", and that a
// space after the colon, an empty name or a "Disconnected" tile gives nothing. The level is the
// first "Battery N% remaining" whose N is 0 to 100 with no space before the %. Leading zeros are
// read as decimal, so 007 gives 7.
TEST(PhoneLinkText, TileNameAndBatteryLevel) {
    struct Case {
        const wchar_t* text;
        const wchar_t* name;  // nullptr: no phone
        // Checked only when name is set. The rows without a reading put 0 here, but that value is
        // never compared.
        int32_t level;
    } cases[] = {
        {LR"({"tile":{"speak":"Pixel 8 - Connected to your PC"},"x":"Battery 54% remaining"})", L"Pixel 8", 54},
        // The battery text may come first, anywhere in the file.
        {LR"(Battery 7% remaining "speak":"Pixel 8 - Connected to your PC")", L"Pixel 8", 7},
        {LR"("speak":"Pixel 8 - Disconnected" Battery 54% remaining)", nullptr, 0},
        {LR"("speak":" - Connected to your PC" Battery 54% remaining)", nullptr, 0},
        {LR"("speak": "Pixel 8 - Connected to your PC" Battery 54% remaining)", nullptr, 0},
        {LR"("speak":"Pixel 8 - Connected to your PC)", nullptr, 0},  // no closing quote
        {LR"("speak":"Pixel 8 - Connected to your PC\)", nullptr, 0},  // a lone backslash last
        {LR"("speak":"Pixel 8 - Connected to your PC")", nullptr, 0},  // no battery text
        // The first plausible battery text counts.
        {LR"("speak":"P - Connected to your PC" Battery 154% remaining Battery 54% remaining)", L"P", 54},
        {LR"("speak":"P - Connected to your PC" Battery 1000% remaining Battery 3% remaining)", L"P", 3},
        {LR"("speak":"P - Connected to your PC" Battery % remaining Battery 100% remaining)", L"P", 100},
        {LR"("speak":"P - Connected to your PC" Battery 101% remaining)", nullptr, 0},
        {LR"("speak":"P - Connected to your PC" Battery 54 % remaining)", nullptr, 0},
        {LR"("speak":"P - Connected to your PC" Battery Battery 9% remaining)", L"P", 9},
        {LR"("speak":"P - Connected to your PC" Battery 007% remaining)", L"P", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tile = parsePhoneLinkText(c.text);
        // A reading exists exactly when a name is expected, so the continue below skips the level
        // for rows without one.
        ASSERT_EQ(tile.has_value(), c.name != nullptr);
        if (!tile) continue;
        EXPECT_EQ(tile->name, c.name);
        EXPECT_EQ(tile->level, c.level);
    }
}

TEST(PhoneLinkText, EscapesInTheTileText) {
    struct Case {
        const wchar_t* escaped;
        const wchar_t* name;
    } cases[] = {
        {LR"(Caf\u00e9)", L"Caf\u00e9"},
        {LR"(\u00e9abc)", L"\u00e9abc"},  // exactly four digits: the letters after them are text
        {LR"(A\"B)", L"A\"B"},
        {LR"(A\\B)", L"A\\B"},
        {LR"(A\/B)", L"A/B"},
        {LR"(A\nB\tC)", L"A B C"},
        {LR"(A\r\nB)", L"A  B"},  // line breaks of any kind become spaces
        {LR"(A\bB\fC)", L"A B C"},
        {LR"(A\xB)", L"AxB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        // The battery text comes after the tile here, so the 5% is found wherever the name ends.
        const std::wstring text =
            std::wstring(L"\"speak\":\"") + c.escaped + L" - Connected to your PC\" Battery 5% remaining";
        const auto tile = parsePhoneLinkText(text);
        ASSERT_TRUE(tile.has_value());
        EXPECT_EQ(tile->name, c.name);
    }
    // A \u with fewer than four characters before the end of the text.
    EXPECT_FALSE(parsePhoneLinkText(LR"(Battery 5% remaining "speak":"A\u1)").has_value());
}

// The argument is the file's age in seconds. 10800 is 3 × 3600, so exactly three hours is still
// fresh and one second more is stale.
TEST(PhoneLinkText, OnlyFilesUntouchedForMoreThanThreeHoursAreStale) {
    EXPECT_FALSE(isPhoneLinkStale(0));
    EXPECT_FALSE(isPhoneLinkStale(10800));
    EXPECT_TRUE(isPhoneLinkStale(10801));
}

// A fresh ScanContext for each test. The folder is declared first, so it is built before ctx and
// outlives it.
class PhoneLinkFile : public ::testing::Test {
protected:
    ScratchFolder folder;
    ScanContext ctx;
};

TEST_F(PhoneLinkFile, ConnectedPhoneIsTheOneReading) {
    // An empty path from the writer means the file was not written.
    ASSERT_FALSE(writeSimPhoneLinkFile(simPhoneLinkJson("Pixel 8", 54)).empty());
    ctx.scanPhoneLink();
    ASSERT_EQ(ctx.readings.size(), 1u);
    const DeviceReading& r = ctx.readings[0];
    // The key is fixed rather than taken from the phone's name, and there is no vendor id. Nothing
    // is claimed, so no HID device is taken away from the other drivers.
    EXPECT_EQ(r.key, L"phonelink");
    EXPECT_EQ(r.name, L"Pixel 8");
    EXPECT_EQ(r.connection, L"Phone Link");
    EXPECT_EQ(r.kind, DeviceKind::Phone);
    EXPECT_EQ(r.percent, 54);
    EXPECT_FALSE(r.asleep);
    EXPECT_FALSE(r.charging);
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.graceSeconds, 0);
    EXPECT_EQ(r.vid, 0);
    EXPECT_TRUE(ctx.claimed.empty());
}

TEST_F(PhoneLinkFile, UTF8NamesArriveAsUTF16) {
    // The bytes C3 A9 are the UTF-8 encoding of U+00E9, and the name must come out as that one
    // UTF-16 unit.
    writeSimPhoneLinkFile(simPhoneLinkJson("Ren\xC3\xA9's Galaxy", 80));
    ctx.scanPhoneLink();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].name, L"Ren\u00e9's Galaxy");
}

TEST_F(PhoneLinkFile, AnEscapedNoncharacterNeverReachesTheName) {
    writeSimPhoneLinkFile(R"({"tiles":[{"speak":"\uFFFF - Connected to your PC","lines":["Battery 54% remaining"]}]})");
    ctx.scanPhoneLink();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_EQ(ctx.readings[0].name, L"\xFFFD");
    EXPECT_EQ(ctx.readings[0].percent, 54);
}

TEST_F(PhoneLinkFile, AFileLeftAloneForFourHoursIsAsleepWithItsLevel) {
    const std::wstring path = writeSimPhoneLinkFile(simPhoneLinkJson("Pixel 8", 54));
    // 4 × 3600 = 14400 s, which is past the 10800 s limit, so the reading is marked asleep but
    // keeps its percent.
    ASSERT_TRUE(ageSimPhoneLinkFile(path, 4 * 3600));
    ctx.scanPhoneLink();
    ASSERT_EQ(ctx.readings.size(), 1u);
    EXPECT_TRUE(ctx.readings[0].asleep);
    EXPECT_EQ(ctx.readings[0].percent, 54);

    // Written "in the future" (a clock set back): not stale.
    ASSERT_TRUE(ageSimPhoneLinkFile(path, -3600));
    // A new context, so the asleep reading from ctx cannot be what is checked.
    ScanContext again;
    again.scanPhoneLink();
    ASSERT_EQ(again.readings.size(), 1u);
    EXPECT_FALSE(again.readings[0].asleep);
}

TEST_F(PhoneLinkFile, FilesOfImpossibleSizesAndMissingFilesGiveNothing) {
    ctx.scanPhoneLink();  // no file at all
    EXPECT_TRUE(ctx.readings.empty());

    // An empty file gives no reading, and ctx.readings stays empty so that the next checks start
    // from nothing.
    writeSimPhoneLinkFile("");
    ctx.scanPhoneLink();
    EXPECT_TRUE(ctx.readings.empty());

    // 4 MiB: one byte too many, though the texts are there.
    std::string big = simPhoneLinkJson("Pixel 8", 54);
    // Padding with spaces keeps the JSON at the front, so only the size (0x400000 = 4 MiB) can be
    // why it is refused.
    big.resize(0x400000, ' ');
    writeSimPhoneLinkFile(big);
    ctx.scanPhoneLink();
    EXPECT_TRUE(ctx.readings.empty());

    // One byte under 4 MiB is accepted, which puts the limit between the two sizes.
    big.resize(0x3FFFFF);
    writeSimPhoneLinkFile(big);
    ctx.scanPhoneLink();
    EXPECT_EQ(ctx.readings.size(), 1u);
}

TEST_F(PhoneLinkFile, NoLocalAppDataNoReading) {
    writeSimPhoneLinkFile(simPhoneLinkJson("Pixel 8", 54));
    // With the variable removed, the file written above can no longer be found.
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    ctx.scanPhoneLink();
    EXPECT_TRUE(ctx.readings.empty());
    // A 300-character value also gives nothing, even though the file still exists in the scratch
    // folder.
    SetEnvironmentVariableW(L"LOCALAPPDATA", std::wstring(300, L'x').c_str());
    ctx.scanPhoneLink();
    EXPECT_TRUE(ctx.readings.empty());
}

// The full dispatcher runs over the simulated bus's Wine virtual devices and the phone file.
// Exactly one reading comes back, and it is the phone's.
TEST(PhoneLinkChain, ThePhoneJoinsTheWholeScan) {
    SimBus bus;
    ScratchRegistry registry;
    ScratchFolder folder;
    bus.addWineVirtualDevices();
    writeSimPhoneLinkFile(simPhoneLinkJson("Pixel 8", 54));
    const auto readings = scanAllDevices();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].key, L"phonelink");
    EXPECT_EQ(readings[0].percent, 54);
}

}  // namespace
