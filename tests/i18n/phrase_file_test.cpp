/*
 * Checks the phrase-file text format piece by piece. parsePhraseLines turns UTF-8 text into
 * key/value lines, and readPhraseHeaders reads the "@" header lines from those, falling back to a
 * given code. unescapePhrase resolves backslash escapes, and the trim, lower-case and UTF-8
 * helpers normalise text. splitResourceBlocks cuts one combined text into named blocks at each
 * line starting "@file ".
 */
#include "i18n/phrase_file.h"

#include <gtest/gtest.h>

namespace {

// Only five of the eleven lines survive. The leading byte order mark is stripped, and "#" comments
// and blank lines are dropped. "Exit=Beenden" and "Exit =\tBeenden" lack the " = " separator with
// a space on both sides. "Exit = " has an empty value and "   = nothing before" an empty key. Keys
// and values kept are trimmed, including the tab after "Close = ".
TEST(PhraseFile, ParsesPairLinesOnly) {
    const std::string text =
        "\xEF\xBB\xBF@code = de\r\n"
        "# Exit = Kommentar\r\n"
        "\r\n"
        "  Show in the tray = Im Infobereich anzeigen  \r\n"
        "Exit=Beenden\r\n"
        "Exit =\tBeenden\r\n"
        "Exit = \r\n"
        "Close = \tSchlie\xC3\x9F" "en\r\n"
        "a = b = c\n"
        "   = nothing before\n"
        "last line = no line break";
    const auto lines = parsePhraseLines(text);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].key, L"@code");
    EXPECT_EQ(lines[0].value, L"de");
    EXPECT_EQ(lines[1].key, L"Show in the tray");
    EXPECT_EQ(lines[1].value, L"Im Infobereich anzeigen");
    EXPECT_EQ(lines[2].key, L"Close");
    EXPECT_EQ(lines[2].value, L"Schlie\u00DFen");
    EXPECT_EQ(lines[3].key, L"a");
    EXPECT_EQ(lines[3].value, L"b = c");  // the first separator splits
    EXPECT_EQ(lines[4].value, L"no line break");
}

// The second argument is the code used when no "@code" line exists. For repeated headers the later
// line wins, so "TRUE" followed by "0" gives false. rtl is true only for "1", "yes" or "true" in
// any letter case; "on" and "2" count as false.
TEST(PhraseFile, Headers) {
    auto headers = readPhraseHeaders(parsePhraseLines("@name = Deutsch\n@rtl = Yes\n"), L"de");
    EXPECT_EQ(headers.code, L"de");
    EXPECT_EQ(headers.name, L"Deutsch");
    EXPECT_TRUE(headers.rtl);

    headers = readPhraseHeaders(parsePhraseLines("@code = xx\n@code = pt-BR\n@rtl = TRUE\n@rtl = 0\n"), L"file");
    EXPECT_EQ(headers.code, L"pt-BR");  // the later line counts
    EXPECT_FALSE(headers.rtl);

    for (const char* yes : {"1", "yes", "true", "True"})
        EXPECT_TRUE(readPhraseHeaders(parsePhraseLines(std::string("@rtl = ") + yes), L"").rtl) << yes;
    for (const char* no : {"2", "on", "0"})
        EXPECT_FALSE(readPhraseHeaders(parsePhraseLines(std::string("@rtl = ") + no), L"").rtl) << no;
}

// A backslash before "n" gives a line break, and before a backslash gives one backslash. Before
// anything else it gives that character. A lone backslash at the end is kept as is.
TEST(PhraseFile, Unescape) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"Zeile 1\\nZeile 2", L"Zeile 1\nZeile 2"},
        {L"a\\\\b", L"a\\b"},
        {L"\\q", L"q"},
        {L"\\\\n", L"\\n"},
        {L"end\\", L"end\\"},
        {L"plain", L"plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(unescapePhrase(c.in), c.out);
}

TEST(PhraseFile, TrimAndLower) {
    // The byte order mark, spaces, tabs, CR and LF are all trimmed from both ends.
    EXPECT_EQ(trimPhrase(L"\uFEFF \t x y \r"), L"x y");
    EXPECT_EQ(trimPhrase(L" \r\n "), L"");
    EXPECT_EQ(toLowerCopy(L"pt-BR"), L"pt-br");
    EXPECT_EQ(utf8ToWide("\xD0\xA0\xD1\x83"), L"\u0420\u0443");
}

// Each block runs from its "@file " line to the next one. Its name is trimmed, so "de  " becomes
// "de". A block with an empty name or empty text is still returned, and the last block may end
// without a line break.
TEST(PhraseFile, SplitsResourceBlocks) {
    const std::string data =
        "@file _template\r\n# t\r\nExit = \r\n"
        "@file de  \r\n@code = de\r\nExit = Beenden\r\n"
        "@file empty\r\n"
        "@file \r\nignored = x\r\n"
        "@file last\r\nno = break at end";
    const auto blocks = splitResourceBlocks(data);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].name, "_template");
    EXPECT_EQ(blocks[0].text, "# t\r\nExit = \r\n");
    EXPECT_EQ(blocks[1].name, "de");
    EXPECT_EQ(blocks[1].text, "@code = de\r\nExit = Beenden\r\n");
    EXPECT_EQ(blocks[2].name, "empty");
    EXPECT_EQ(blocks[2].text, "");
    EXPECT_EQ(blocks[3].name, "");
    EXPECT_EQ(blocks[4].name, "last");
    EXPECT_EQ(blocks[4].text, "no = break at end");

    // "@file " starts a block only at the beginning of a line.
    const auto inline_ = splitResourceBlocks("lead = in\n@file a\nx = @file b\n");
    ASSERT_EQ(inline_.size(), 1u);
    EXPECT_EQ(inline_[0].text, "x = @file b\n");
    EXPECT_TRUE(splitResourceBlocks("no blocks here").empty());

    // Data that opens with a line break before its first block.
    const auto leading = splitResourceBlocks("\n@file de\nExit = Beenden\n@file fr\nExit = Quitter\n");
    ASSERT_EQ(leading.size(), 2u);
    EXPECT_EQ(leading[0].name, "de");
    EXPECT_EQ(leading[0].text, "Exit = Beenden\n");
    EXPECT_EQ(leading[1].name, "fr");
    EXPECT_EQ(leading[1].text, "Exit = Quitter\n");
}

}  // namespace
