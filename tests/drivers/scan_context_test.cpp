// The ignore-list language, its registry value, and the claim rules drivers
// share a scan by.
#include "devices/scan_context.h"
#include "drivers/scan_dispatcher.h"
#include "state/settings.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each pair as two four-digit uppercase hex fields joined by a colon, with a space before
// every pair but the first, so a whole list compares as one string; an empty list gives "".
std::string show(const std::vector<VidPid>& pairs) {
    std::string out;
    // Room for a leading space, two four-digit fields and the colon (10 characters) plus the
    // terminator.
    char text[16];
    for (auto& p : pairs) {
        snprintf(text, sizeof text, "%s%04X:%04X", out.empty() ? "" : " ", p.vid, p.pid);
        out += text;
    }
    return out;
}

TEST(IgnoreList, Language) {
    struct Case {
        std::wstring_view text;
        const char* expected;
    } cases[] = {
        {L"046d:c539, 1532:00b4;3434:0d00", "046D:C539 1532:00B4 3434:0D00"},
        {L"0x1532:0x00B4", "1532:00B4"},
        {L"0X1532:0xb4", "1532:00B4"},
        {L"046d-c539", ""},
        {L"046d: c539", "046D:C539"},  // scanf skips white space before a number
        {L"046d :c539", ""},           // but not before the colon
        {L"\t\r\n046d:c539", "046D:C539"},
        {L"12345:1", "2345:0001"},
        {L"123456789ab:1", "89AB:0001"},  // more digits than 32 bits: the low 16 bits, on every run-time
        {L"-1:+2", "FFFF:0002"},
        {L";;, ,046d:c539", "046D:C539"},
        {L"zz046d:c539", "046D:C539"},  // unparsable text is passed over a character at a time
        {L"046d:c539 046d:c539", "046D:C539 046D:C539"},
        {L"046d:", ""},
        {L"0x:1", ""},
        {L"", ""},
        {std::wstring_view(L"046d:c539\0 1532:00b4", 20), "046D:C539"},  // nothing after a NUL
    };
    for (auto& c : cases) {
        // Copies each wide character into a char only to print the input when a case fails.
        std::string text(c.text.begin(), c.text.end());
        EXPECT_EQ(show(parseIgnoredDevices(c.text)), c.expected) << '"' << text << '"';
    }
}

// Writes the ignore value under kSettingsKey in the current user's hive with a chosen registry
// type, so reads of every type can be checked.
class IgnoreSetting : public ::testing::Test {
protected:
    ScratchRegistry registry;

    void store(DWORD type, const std::wstring& text) {
        // The byte count includes the terminating NUL: 9 characters give 20 bytes. For the
        // multi-string case the embedded NUL plus c_str's own makes the double ending.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kIgnoreDevices, type, text.c_str(),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

TEST_F(IgnoreSetting, OnlyAPlainStringOfAtMost1023CharactersIsRead) {
    EXPECT_EQ(show(readIgnoredDevices()), "");  // missing

    store(REG_SZ, L"046d:c539, 1532:00b4");
    EXPECT_EQ(show(readIgnoredDevices()), "046D:C539 1532:00B4");

    // The last pair decides whether the whole text was read.
    store(REG_SZ, std::wstring(1023 - 9, L' ') + L"1532:00b4");
    EXPECT_EQ(show(readIgnoredDevices()), "1532:00B4");
    // 1015 spaces plus 9 characters make 1024. A cut to 1023 would still parse "1532:00B", so the
    // empty result shows the longer value is dropped entirely.
    store(REG_SZ, std::wstring(1024 - 9, L' ') + L"1532:00b4");
    EXPECT_EQ(show(readIgnoredDevices()), "");

    // The same pair stored as REG_EXPAND_SZ or REG_MULTI_SZ yields nothing, so only REG_SZ is
    // accepted.
    store(REG_EXPAND_SZ, L"046d:c539");
    EXPECT_EQ(show(readIgnoredDevices()), "");
    store(REG_MULTI_SZ, std::wstring(L"046d:c539\0", 10));
    EXPECT_EQ(show(readIgnoredDevices()), "");
}

TEST(IgnoreList, MatchesTheExactPair) {
    const std::vector<VidPid> ignored = {{0x046D, 0xC539}, {0x1532, 0x00B4}};
    HidInterfaceInfo info;
    struct Case {
        uint16_t vid, pid;
        bool expected;
    } cases[] = {{0x046D, 0xC539, true}, {0x1532, 0x00B4, true}, {0x046D, 0x00B4, false}, {0xC539, 0x046D, false}};
    for (auto& c : cases) {
        info.vid = c.vid;
        info.pid = c.pid;
        EXPECT_EQ(isIgnoredInterface(ignored, info), c.expected) << std::hex << c.vid << ":" << c.pid;
    }
    // info still holds the last case's pair, so this checks an empty list matches nothing.
    EXPECT_FALSE(isIgnoredInterface({}, info));
}

TEST(ScanContext, AddReadingClaimsTheGivenPairAndFillsOnlyAMissingVid) {
    ScanContext ctx;
    DeviceReading own;
    own.key = L"corsair:0A6B";
    own.vid = 0x1532;
    // The claim goes to the pair passed in, 1B1C:0A6B, while the reading keeps its own nonzero vid
    // 1532.
    ctx.addReading(own, 0x1B1C, 0x0A6B);
    EXPECT_EQ(ctx.readings.at(0).vid, 0x1532);
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x0A6B));
    EXPECT_FALSE(ctx.isClaimed(0x1532, 0x0A6B));

    DeviceReading bare;
    bare.key = L"corsair:0A6C";
    ctx.addReading(bare, 0x1B1C, 0x0A6C);
    ctx.addReading(bare, 0x1B1C, 0x0A6C);  // a claimed pair still appends
    ASSERT_EQ(ctx.readings.size(), 3u);
    EXPECT_EQ(ctx.readings[1].vid, 0x1B1C);
    EXPECT_EQ(ctx.readings[2].key, L"corsair:0A6C");
    // Two claims, 0A6B and 0A6C, after three additions: a pair is held once however often it is
    // claimed.
    EXPECT_EQ(ctx.claimed.size(), 2u);

    // claim alone records the pair without adding a reading.
    ctx.claim(0x1B1C, 0x0A6D);
    EXPECT_TRUE(ctx.isClaimed(0x1B1C, 0x0A6D));
    EXPECT_EQ(ctx.readings.size(), 3u);
}

TEST(ScanContext, UnclaimedProductsAreDistinctAscendingAndPacked) {
    ScanContext ctx;
    const uint16_t pids[] = {0x00B4, 0x00B4, 0x0099, 0x00B4, 0x00B4};
    for (uint16_t pid : pids) {
        HidInterfaceInfo info;
        info.vid = 0x1532;
        info.pid = pid;
        ctx.interfaces.push_back(info);
    }
    HidInterfaceInfo other;
    other.vid = 0x046D;
    other.pid = 0x0001;
    ctx.interfaces.push_back(other);

    // Values pack the pid above the vid, so 0099 with 1532 gives 0x00991532. The five interfaces
    // of 1532 collapse to two, ascending, and vendor 046D is left out.
    EXPECT_EQ(ctx.unclaimedProducts(0x1532), (std::vector<uint32_t>{0x00991532, 0x00B41532}));
    ctx.claim(0x1532, 0x0099);
    EXPECT_EQ(ctx.unclaimedProducts(0x1532), (std::vector<uint32_t>{0x00B41532}));
    ctx.claim(0x1532, 0x00B4);
    EXPECT_TRUE(ctx.unclaimedProducts(0x1532).empty());
    EXPECT_TRUE(ctx.unclaimedProducts(0x3434).empty());
}

TEST(ScanContext, PairsOrderByVendorThenProduct) {
    // The vid is compared first, so 046D:FFFF sorts before 1532:0001 despite its larger pid.
    EXPECT_LT((VidPid{0x046D, 0xFFFF}), (VidPid{0x1532, 0x0001}));
    EXPECT_LT((VidPid{0x1532, 0x0001}), (VidPid{0x1532, 0x0002}));
    EXPECT_EQ((VidPid{0x1532, 0x00B4}.packed()), 0x00B41532u);
}

}  // namespace
