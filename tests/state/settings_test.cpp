// The settings store on a scratch HKEY_CURRENT_USER: defaults, type
// restrictions, the multi-string layout and the autostart comparison.
#include "state/settings.h"
#include "tests/state/registry_values.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

// Each test gets a fresh ScratchRegistry, so every test starts with no settings values at all, as
// the first test relies on.
class SettingsTest : public ::testing::Test {
protected:
    ScratchRegistry registry;
};

TEST_F(SettingsTest, AnEmptyKeyGivesTheBuiltInDefaults) {
    AppSettings s = readAppSettings();
    EXPECT_TRUE(s.taskbarWidget);
    EXPECT_FALSE(s.hideLastKnownDevices);
    EXPECT_FALSE(s.widgetBackground);
    EXPECT_FALSE(s.brandColors);
    EXPECT_FALSE(s.stackedLayout);
    EXPECT_TRUE(readSettingFlag(kAutoUpdate));
    EXPECT_TRUE(readSettingFlag(kOtherTaskbars));
    EXPECT_EQ(readWidgetMonitorChoice(), L"all");
    EXPECT_TRUE(readMultiStringSetting(kHiddenDevices).empty());
    EXPECT_TRUE(readMultiStringSetting(kDeviceOrder).empty());
    // The 77 and "untouched" sentinels show that a missing value leaves the caller's out parameter
    // as it was, and only the return value reports the miss.
    DWORD number = 77;
    EXPECT_FALSE(readSettingDword(kTaskbarOffset, number));
    EXPECT_EQ(number, 77u);
    std::wstring text = L"untouched";
    EXPECT_FALSE(readSettingString(kLanguage, 64, text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_FALSE(isAutostartEnabled());
}

// Only a REG_DWORD counts; the platform fills the buffer before it rejects a
// wrong type, so a short value of another type must not leak into the flag.
TEST_F(SettingsTest, FlagsReadOnlyDwordValues) {
    // In every row but REG_SZ "0", the default is the opposite of what the bytes would give if
    // read as a DWORD, so keeping leaked bytes or ignoring the type flips the result; for the
    // REG_DWORD rows it also proves the stored value beats the default.
    struct Case {
        const char* stored;
        DWORD type;
        std::vector<BYTE> bytes;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {"DWORD 0", REG_DWORD, {0, 0, 0, 0}, true, false},
        {"DWORD 1", REG_DWORD, {1, 0, 0, 0}, false, true},
        {"DWORD 2", REG_DWORD, {2, 0, 0, 0}, false, true},
        {"REG_SZ \"0\"", REG_SZ, {'0', 0, 0, 0}, true, true},
        {"REG_SZ \"\"", REG_SZ, {0, 0}, true, true},
        {"REG_BINARY 00000000", REG_BINARY, {0, 0, 0, 0}, true, true},
        {"REG_BINARY 01000000", REG_BINARY, {1, 0, 0, 0}, false, false},
        {"REG_QWORD 0", REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}, true, true},
    };
    for (const auto& c : cases) {
        putValue(L"Flag", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        EXPECT_EQ(readSettingFlag(L"Flag", c.defaultValue), c.expected) << c.stored;
    }
}

TEST_F(SettingsTest, WritingAFlagCreatesTheKeyAndStoresOneOrZero) {
    writeSettingFlag(L"BrandColors", true);
    RawValue v = rawValue(L"BrandColors");
    ASSERT_TRUE(v.present);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(v.bytes, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_TRUE(readSettingFlag(kBrandColors));

    // Starting from a stored 2, writing false must leave exactly four zero bytes.
    putDword(L"BrandColors", 2);
    writeSettingFlag(L"BrandColors", false);
    EXPECT_EQ(rawValue(L"BrandColors").bytes, (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(SettingsTest, StringsAndNumbersRoundTripAndRejectOtherTypes) {
    writeSettingString(kLanguage, L"de");
    EXPECT_EQ(rawValue(kLanguage).type, static_cast<DWORD>(REG_SZ));
    std::wstring text;
    ASSERT_TRUE(readSettingString(kLanguage, 64, text));
    EXPECT_EQ(text, L"de");

    writeSettingDword(kVeskUpdateTries, 3);
    DWORD n = 0;
    ASSERT_TRUE(readSettingDword(kVeskUpdateTries, n));
    EXPECT_EQ(n, 3u);

    // Each reader rejects the other's type: a REG_DWORD under the language name fails the string
    // read, and an empty REG_SZ under the offset name fails the number read; both leave the out
    // parameter untouched.
    putDword(kLanguage, 0);
    text = L"kept";
    EXPECT_FALSE(readSettingString(kLanguage, 64, text));
    EXPECT_EQ(text, L"kept");
    putText(kTaskbarOffset, L"");
    n = 9;
    EXPECT_FALSE(readSettingDword(kTaskbarOffset, n));
    EXPECT_EQ(n, 9u);
}

TEST_F(SettingsTest, WidgetMonitorFallsBackToTheOlderFlag) {
    // Worked number: with a 64-byte buffer this is 32 characters, 64 bytes, and putText's 2-byte
    // NUL makes 66, so the value is unreadable and its row falls back to OtherTaskbars 0.
    const std::wstring tooLong(kWidgetMonitorBytes / 2, L'x');  // with its NUL, two bytes over
    struct Case {
        const char* what;
        const wchar_t* monitor;  // null: missing
        DWORD monitorType;
        int otherTaskbars;  // -1: missing
        std::wstring expected;
    };
    // An absent, empty, oversized or wrongly typed WidgetMonitor falls back to the older flag:
    // OtherTaskbars 0 gives "main", and 1 or absent gives "all"; any readable non-empty REG_SZ
    // wins, even over OtherTaskbars 1.
    const Case cases[] = {
        {"both missing", nullptr, REG_SZ, -1, L"all"},
        {"missing, OtherTaskbars 0", nullptr, REG_SZ, 0, L"main"},
        {"empty, OtherTaskbars 0", L"", REG_SZ, 0, L"main"},
        {"empty, OtherTaskbars 1", L"", REG_SZ, 1, L"all"},
        {"a monitor id", L"\\\\.\\DISPLAY2", REG_SZ, 0, L"\\\\.\\DISPLAY2"},
        {"main", L"main", REG_SZ, 1, L"main"},
        {"too long for the buffer", tooLong.c_str(), REG_SZ, 0, L"main"},
        {"a multi-string", L"main", REG_MULTI_SZ, -1, L"all"},
        {"an expandable string", L"main", REG_EXPAND_SZ, -1, L"all"},
    };
    for (const auto& c : cases) {
        // Both values are deleted first so that no row inherits the previous row's monitor or
        // flag.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kWidgetMonitor);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kOtherTaskbars.name);
        if (c.monitor) putText(kWidgetMonitor, c.monitor, c.monitorType);
        if (c.otherTaskbars >= 0) putDword(kOtherTaskbars.name, c.otherTaskbars);
        EXPECT_EQ(readWidgetMonitorChoice(), c.expected) << c.what;
    }
    // The longest text that fits is still read.
    const std::wstring longest(kWidgetMonitorBytes / 2 - 1, L'y');
    // Worked number: with a 64-byte buffer this is 31 characters plus the NUL, exactly 64 bytes.
    putText(kWidgetMonitor, longest);
    EXPECT_EQ(readWidgetMonitorChoice(), longest);
}

TEST_F(SettingsTest, MultiStringsKeepOrderAndDuplicatesAndIgnoreOtherTypes) {
    // The explicit length of 6 keeps the embedded NULs, and putText adds a seventh character as
    // the final NUL: 14 bytes.
    putText(kDeviceOrder, std::wstring(L"a\0b\0a\0", 6), REG_MULTI_SZ);
    EXPECT_EQ(readMultiStringSetting(kDeviceOrder), (std::vector<std::wstring>{L"a", L"b", L"a"}));

    putText(kHiddenDevices, L"a", REG_SZ);
    EXPECT_TRUE(readMultiStringSetting(kHiddenDevices).empty());

    // Stored without its terminators: read up to the end of the data.
    putValue(kHiddenDevices, REG_MULTI_SZ, L"ab\0cd", 10);
    // The 10 bytes are the five characters a, b, NUL, c, d; the literal's own terminator is left
    // out.
    EXPECT_EQ(readMultiStringSetting(kHiddenDevices), (std::vector<std::wstring>{L"ab", L"cd"}));

    // Reading stops at the first empty string.
    putText(kHiddenDevices, std::wstring(L"x\0\0y\0", 5), REG_MULTI_SZ);
    // With putText's NUL the data is x, NUL, NUL, y, NUL, NUL: the second NUL ends the list, so y
    // is never returned.
    EXPECT_EQ(readMultiStringSetting(kHiddenDevices), (std::vector<std::wstring>{L"x"}));
}

TEST_F(SettingsTest, MultiStringsAreWrittenAsTerminatedStringsAndAFinalNul) {
    writeMultiStringSetting(kDeviceOrder, {L"razer:demo", L"bt:x"});
    RawValue v = rawValue(kDeviceOrder);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_MULTI_SZ));
    // Worked size: "razer:demo" is 10 characters plus NUL, 11; "bt:x" is 4 plus NUL, 5; 16
    // characters at 2 bytes make 32, and the final NUL makes 34.
    EXPECT_EQ(v.bytes.size(), 2u * (11 + 5) + 2);
    EXPECT_EQ(multiStrings(v), (std::vector<std::wstring>{L"razer:demo", L"bt:x"}));
    EXPECT_EQ(readMultiStringSetting(kDeviceOrder), (std::vector<std::wstring>{L"razer:demo", L"bt:x"}));

    writeMultiStringSetting(kDeviceOrder, {});
    // An empty list is stored as the final NUL alone, 2 bytes, and it reads back as empty.
    EXPECT_EQ(rawValue(kDeviceOrder).bytes.size(), 2u);
    EXPECT_TRUE(readMultiStringSetting(kDeviceOrder).empty());
}

TEST_F(SettingsTest, AutostartMatchesOnlyThisProgramQuoted) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring upper = path;
    for (auto& c : upper) c = static_cast<wchar_t>(towupper(c));
    const std::wstring self = path;
    // A different path that shares the folder and need not exist; a quoted copy of it must not
    // match.
    const std::wstring other = self.substr(0, self.find_last_of(L'\\')) + L"\\copy\\Zorvane.exe";
    struct Case {
        const char* what;
        std::wstring stored;
        DWORD type;
        bool expected;
    };
    const Case cases[] = {
        {"quoted", L"\"" + self + L"\"", REG_SZ, true},
        {"quoted, other letter case", L"\"" + upper + L"\"", REG_SZ, true},
        {"without quotes", self, REG_SZ, false},
        {"another copy", L"\"" + other + L"\"", REG_SZ, false},
        {"expandable string", L"\"" + self + L"\"", REG_EXPAND_SZ, false},
    };
    for (const auto& c : cases) {
        // These rows write under kRunKey, not the settings key; only a quoted REG_SZ of this
        // process's own module path, in any letter case, counts.
        putText(kRunValue, c.stored, c.type, kRunKey);
        EXPECT_EQ(isAutostartEnabled(), c.expected) << c.what;
    }
}

}  // namespace
