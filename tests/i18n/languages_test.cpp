#include "i18n/languages.h"
#include "i18n/translate.h"
#include "state/settings.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with no languages, automatic choice and an empty registry.
class Languages : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        languageMap.clear();
        languageSetting.clear();
        phraseTable.clear();
        activeLanguageRtl = false;
    }
    static void choose(const std::wstring& setting) {
        languageSetting = setting;
        applyLanguage();
    }
    ScratchRegistry registry;
};

TEST_F(Languages, ChoosesFromWindowsLanguages) {
    const std::set<std::wstring> builtIn = {L"ar", L"de", L"es",    L"fr", L"he",    L"ja",
                                            L"pl", L"pt-br", L"ru", L"tr", L"zh-cn", L"zh-tw"};
    struct Case {
        std::vector<std::wstring> tags;
        const wchar_t* expected;
    } cases[] = {
        {{L"en-US", L"de-DE"}, L""},  // the first tag decides, and English needs no file
        {{L"de-DE"}, L"de"},
        {{L"DE-at"}, L"de"},
        {{L"zh-HK"}, L"zh-tw"},
        {{L"zh-Hant-TW"}, L"zh-tw"},
        {{L"zh-MO"}, L"zh-tw"},
        {{L"zh-SG"}, L"zh-cn"},
        {{L"zh-Hans"}, L"zh-cn"},
        {{L"zh"}, L"zh-cn"},  // no "zh-" tag rule: the first registered zh-* code
        {{L"pt-PT"}, L"pt-br"},
        {{L"pt"}, L"pt-br"},
        {{L"sr-Latn-RS", L"ja-JP"}, L"ja"},
        {{L"nl-NL", L"it-IT"}, L""},
        {{}, L""},
    };
    for (const auto& c : cases) {
        std::wstring joined;
        for (auto& t : c.tags) joined += t + L" ";
        EXPECT_EQ(chooseLanguageCode(c.tags, builtIn), c.expected) << std::string(joined.begin(), joined.end());
    }
    // A Chinese tag whose script is missing goes on to the generic rules.
    EXPECT_EQ(chooseLanguageCode({L"zh-HK"}, {L"zh-cn"}), L"zh-cn");
    EXPECT_EQ(chooseLanguageCode({L"zh-HK"}, {L"zh-hk"}), L"zh-hk");
}

TEST_F(Languages, SettingChoosesAndMergesFilesInLoadOrder) {
    registerPhraseFile("@code = de\n@name = Deutsch\nExit = Beenden\nClose = Schlie\xC3\x9F" "en\n", L"de");
    registerPhraseFile("Exit = Verlassen\nSend = \nRefresh now = Zeile 1\\nZeile 2\n", L"DE");
    registerPhraseFile("@code = en\nExit = Quit\n", L"x");
    registerPhraseFile("Exit = nothing\n", L"");
    registerPhraseFile("@code = pt-BR\n@name = Portugu\xC3\xAAs (Brasil)\nExit = Sair\n", L"pt-BR");
    registerPhraseFile("@code = PT-br\nExit = Fechar\n", L"pt");

    ASSERT_EQ(languageMap.size(), 2u);
    EXPECT_EQ(languageMap[L"de"].code, L"de");
    EXPECT_EQ(languageMap[L"de"].texts.size(), 2u);
    EXPECT_EQ(languageMap[L"pt-br"].code, L"pt-BR");  // first spelling kept for the menu and the setting
    EXPECT_EQ(languageMap[L"pt-br"].name, L"Portugu\u00EAs (Brasil)");

    choose(L"DE");
    EXPECT_EQ(translate(L"Exit"), L"Verlassen");  // later file wins
    EXPECT_EQ(translate(L"Close"), L"Schlie\u00DFen");
    EXPECT_EQ(translate(L"Send"), L"Send");  // an empty translation stays English
    EXPECT_EQ(translate(L"Refresh now"), L"Zeile 1\nZeile 2");
    EXPECT_EQ(translate(L"@code"), L"@code");
    EXPECT_EQ(translate(L"Not translated"), L"Not translated");

    choose(L"pt-br");
    EXPECT_EQ(translate(L"Exit"), L"Fechar");

    for (const wchar_t* english : {L"xx", L"en"}) {
        choose(english);
        EXPECT_TRUE(phraseTable.empty());
        EXPECT_EQ(translate(L"Exit"), L"Exit");
    }
}

TEST_F(Languages, RightToLeftIsNeverCleared) {
    registerPhraseFile("@code = he\n@rtl = Yes\nExit = \xD7\x99\xD7\xA6\xD7\x99\xD7\x90\xD7\x94\n", L"he");
    registerPhraseFile("@code = he\n@rtl = 0\n", L"he");
    registerPhraseFile("@code = de\n@rtl = no\n", L"de");
    choose(L"he");
    EXPECT_TRUE(isRightToLeft());
    choose(L"de");
    EXPECT_FALSE(isRightToLeft());
}

TEST_F(Languages, UserFolderFiles) {
    ScratchFolder folder;
    folder.write(L"lang\\de.txt", "Exit = Schlie\xC3\x9F" "en\n");
    folder.write(L"lang\\en.txt", "Exit = Leave\n");
    folder.write(L"lang\\_x.txt", "@code = de\nClose = Zu\n");
    folder.write(L"lang\\notes.md", "@code = de\nSend = Senden\n");
    folder.write(L"lang\\big.txt", "@code = de\nLanguage = Riesig\n" + std::string(600000, '#'));
    const std::string fits = "@code = fr\nExit = Quitter\n";
    folder.write(L"lang\\fits.txt", fits + std::string(512 * 1024 - fits.size(), '#'));
    registerPhraseFile("Exit = Beenden\nClose = Fenster schlie\xC3\x9F" "en\n", L"de");

    loadPhraseFolder(folder.path() + L"\\lang");
    loadPhraseFolder(folder.path() + L"\\missing");
    loadPhraseFolder(L"");

    ASSERT_EQ(languageMap.count(L"en"), 0u);
    ASSERT_EQ(languageMap.count(L"fr"), 1u);  // exactly 512 KiB is still a phrase file
    EXPECT_EQ(languageMap[L"de"].texts.size(), 2u);
    choose(L"de");
    EXPECT_EQ(translate(L"Exit"), L"Schlie\u00DFen");
    EXPECT_EQ(translate(L"Close"), L"Fenster schlie\u00DFen");
    EXPECT_EQ(translate(L"Language"), L"Language");
    EXPECT_EQ(translate(L"Send"), L"Send");
}

// A size past 4 GiB must not pass as its low 32 bits, and nothing that large is
// ever read.
TEST_F(Languages, HugeSparseFileIsSkipped) {
    ScratchFolder folder;
    const std::wstring path = folder.write(L"lang\\zz.txt", "Exit = Huge\n");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = (1LL << 32) + 100;
    const bool grown = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(grown) << "the file system cannot hold a 4 GiB sparse file";

    loadPhraseFolder(folder.path() + L"\\lang");
    EXPECT_EQ(languageMap.count(L"zz"), 0u);
}

TEST_F(Languages, SettingIsStoredAndReadBack) {
    setLanguage(L"pt-BR");
    EXPECT_EQ(currentLanguage(), L"pt-BR");
    std::wstring stored;
    ASSERT_TRUE(readSettingString(kLanguage, 126, stored));
    EXPECT_EQ(stored, L"pt-BR");

    loadLanguages();
    EXPECT_EQ(currentLanguage(), L"pt-BR");
    EXPECT_EQ(translate(L"Exit"), L"Sair");

    // 63 characters and the NUL no longer fit the setting's buffer: automatic.
    writeSettingString(kLanguage, std::wstring(63, L'x'));
    loadLanguages();
    EXPECT_EQ(currentLanguage(), L"");

    setLanguage(L"");
    EXPECT_EQ(currentLanguage(), L"");
    ASSERT_TRUE(readSettingString(kLanguage, 126, stored));
    EXPECT_EQ(stored, L"");
}

TEST_F(Languages, ListPinsEnglishThenSortsByName) {
    registerPhraseFile("@name = Deutsch\n", L"de");
    registerPhraseFile("@name = \xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9\n", L"ru");
    registerPhraseFile("Exit = Ulos\n", L"fi");
    registerPhraseFile("@name = afrikaans\n", L"af");
    registerPhraseFile("@name = Zulu\n", L"zu");
    registerPhraseFile("@name = Alemannisch\n", L"gsw");

    const auto list = listLanguages();
    std::vector<std::wstring> names;
    for (const auto& entry : list) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"English", L"afrikaans", L"Alemannisch", L"Deutsch", L"fi", L"Zulu",
                                                L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"}));
    EXPECT_EQ(list[0].code, L"en");
    EXPECT_EQ(list[4].code, L"fi");  // no name: the code stands in
}

TEST_F(Languages, TranslateFormat) {
    const PhrasePairs pairs = {{L"name", L"X {percent}"}, {L"percent", L"5"}};
    EXPECT_EQ(translateFormat(L"{name} is at {percent}%", pairs), L"X 5 is at 5%");

    phraseTable[L"{name} is at {percent}%"] = L"{percent}% bei {name}, {name}";
    EXPECT_EQ(translateFormat(L"{name} is at {percent}%", {{L"name", L"M"}, {L"percent", L"7"}}), L"7% bei M, M");
    // A value that holds its own token is not filled again.
    EXPECT_EQ(translateFormat(L"{a}{a}", {{L"a", L"{a}"}}), L"{a}{a}");
    EXPECT_EQ(translateFormat(L"{page}", {{L"page", L""}}), L"");
    EXPECT_EQ(translateFormat(L"no tokens", {{L"x", L"y"}}), L"no tokens");
}

// A user's phrase file may be large, all placeholders: the substitution runs
// on the UI thread and must stay one pass over the text. Four times the
// largest phrase file makes the gap between the two wide enough that a busy
// machine cannot blur it.
TEST_F(Languages, TranslateFormatIsLinearInTheText) {
    std::wstring huge, expected;
    for (size_t i = 0; huge.size() < 2048 * 1024; ++i) {
        huge += i % 2 ? L"{n}" : L"{percent}";
        expected += i % 2 ? L"Mouse" : L"7";
    }
    phraseTable[L"{n} is at {percent}%"] = huge;
    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const std::wstring out = translateFormat(L"{n} is at {percent}%", {{L"n", L"Mouse"}, {L"percent", L"7"}});
    QueryPerformanceCounter(&end);
    EXPECT_TRUE(out == expected);
    // One pass takes well under a second even on a loaded machine; the
    // quadratic one took about a second for a quarter of this text, so
    // about sixteen here.
    EXPECT_LT((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 5000);
}

// The menu reloads the phrase files while it is still being built; texts it
// already took must survive that.
TEST_F(Languages, TranslationOutlivesAReload) {
    registerPhraseFile("Exit = Beenden\n", L"de");
    choose(L"de");
    const std::wstring exit = translate(L"Exit");
    phraseTable.clear();
    phraseTable.rehash(0);
    choose(L"de");
    EXPECT_EQ(exit, L"Beenden");
}

}  // namespace
