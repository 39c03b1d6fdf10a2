/*
 * Checks the theme and font helpers. readSystemLightTheme is fed values written into a scratch
 * registry, and the menu and tooltip theming calls must return quietly where theming is missing.
 * createFontWithFallback is checked by reading the LOGFONT back out of each font it returns, with
 * a probe font supplying a face the system really has.
 */
#include "state/settings.h"
#include "tests/sim/scratch.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace {

// Writes the value under HKEY_CURRENT_USER. A failing ASSERT here ends only this helper, not the
// calling test.
void setThemeValue(DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kSystemUsesLightTheme, type, data, size),
              ERROR_SUCCESS);
}

TEST(Theme, ReadsTheSystemValue) {
    ScratchRegistry registry;
    // The scratch registry starts without the value.
    EXPECT_FALSE(readSystemLightTheme());  // missing: dark

    DWORD one = 1, zero = 0, two = 2;
    setThemeValue(REG_DWORD, &one, 4);
    EXPECT_TRUE(readSystemLightTheme());
    setThemeValue(REG_DWORD, &two, 4);
    // Any nonzero DWORD counts as light, 2 included.
    EXPECT_TRUE(readSystemLightTheme());
    setThemeValue(REG_DWORD, &zero, 4);
    EXPECT_FALSE(readSystemLightTheme());
    // Four bytes hold "1" and its terminator in UTF-16.
    setThemeValue(REG_SZ, L"1", 4);
    EXPECT_FALSE(readSystemLightTheme());  // not a DWORD: unreadable, so dark
}

// Wine has neither the menu ordinals nor a visible dark tooltip look; what
// matters here is that their absence goes unnoticed.
TEST(Theme, ThemingIsQuietWhereUnsupported) {
    // Each call only has to return without failing, with either flag and with a null window.
    applyMenuTheme(true);
    applyMenuTheme(false);
    applyTooltipTheme(nullptr, false);
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    applyTooltipTheme(window, false);
    applyTooltipTheme(window, true);
    DestroyWindow(window);
}

// The parts of a LOGFONT these tests compare.
struct FontFacts {
    std::wstring face;
    LONG height;
    LONG weight;
};

FontFacts factsOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    return {lf.lfFaceName, lf.lfHeight, lf.lfWeight};
}

// The face the system substitutes for an unknown one is a face it really has.
std::wstring someInstalledFace() {
    // Asking for a face that does not exist makes GDI substitute a real one. GetTextFaceW then
    // reports the face actually selected into the DC.
    HFONT probe = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"No Such Face Zv");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, probe);
    wchar_t face[32] = {};
    GetTextFaceW(dc, 32, face);
    // The old font is put back before the DC and the probe are deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(probe);
    return face;
}

TEST(Fonts, KeepsAnInstalledFaceAndFallsBackFromAMissingOne) {
    const std::wstring installed = someInstalledFace();
    ASSERT_FALSE(installed.empty());

    // An installed first face is kept together with the first height. A negative lfHeight means
    // character height, so 14 reads back as −14.
    HFONT kept = createFontWithFallback(14, FW_BOLD, installed.c_str(), L"Fallback Face", 20);
    ASSERT_NE(kept, nullptr);
    FontFacts facts = factsOf(kept);
    EXPECT_EQ(facts.face, installed);
    EXPECT_EQ(facts.height, -14);
    EXPECT_EQ(facts.weight, FW_BOLD);
    DeleteObject(kept);

    // A missing first face switches both the face and the height to the fallback's, 20.
    HFONT fallback = createFontWithFallback(14, FW_NORMAL, L"No Such Face Zv", installed.c_str(), 20);
    ASSERT_NE(fallback, nullptr);
    facts = factsOf(fallback);
    EXPECT_EQ(facts.face, installed);
    EXPECT_EQ(facts.height, -20);
    DeleteObject(fallback);

    // A fallback height of 0 keeps the first height of 14.
    HFONT sameHeight = createFontWithFallback(14, FW_NORMAL, L"No Such Face Zv", L"Another Missing Zv", 0);
    ASSERT_NE(sameHeight, nullptr);
    facts = factsOf(sameHeight);
    EXPECT_EQ(facts.face, L"Another Missing Zv");  // the fallback is taken without a check
    EXPECT_EQ(facts.height, -14);
    DeleteObject(sameHeight);
}

}  // namespace
