// Checks over the phrase data the program really carries: the template a
// translator starts from and every built-in language.
#include "i18n/languages.h"
#include "i18n/phrase_file.h"
#include "i18n/translate.h"
#include "tests/sim/scratch.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The maker host comes from a build macro. It is both part of two template phrases and a text that
// every translation of those phrases must keep.
const std::wstring kHost = ZV_MAKER_HOST;

// The template's groups in written order, each a "#" heading followed by its English phrases.
// expectedTemplate writes them in exactly this order, so reordering here changes the expected
// template text.
const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& templateGroups() {
    static const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> groups = {
        {L"# Menus, status and notifications",
         {L"off / not connected",
          L"{percent}% (last known)",
          L"unknown",
          L"charging",
          L"asleep",
          L"No devices with battery info found",
          L"Low battery",
          L"{name} is at {percent}%",
          L"Point at a device to show, hide or move it",
          L"Show on the taskbar",
          L"Show in the tray",
          L"Move left",
          L"Move up",
          L"Move right",
          L"Move down",
          L"Hide last known / asleep devices",
          L"Show on the taskbar (icon + percentage)",
          L"Show as tray icons",
          L"Background behind taskbar text (for transparent taskbars)",
          L"Icons above percentages (narrower)",
          L"All monitors",
          L"Main monitor only",
          L"{monitor} only",
          L"Chosen monitor (not connected, shown on main)",
          L"Show the widget on",
          L"Brand colors (Razer green, Logitech blue, ...)",
          L"Automatic (Windows language)",
          L"Add your own language...",
          L"Language",
          L"Refresh now",
          L"Start with Windows",
          L"Request support for a device...",
          L"Support the project...",
          L"Exit",
          L"Thank you! Your request was sent. You can follow it at {page}.",
          L"You already sent this device in the last 24 hours, so it's on the list. Thank you!",
          L"The request was not accepted: {reason}",
          L"please check the fields.",
          L"Too many requests from your network. Please try again in an hour.",
          L"Couldn't reach " + kHost +
              L". Check your connection, or use \"Copy full report\" and post it on GitHub.",
          L"The site answered with an error ({code}). Please try again later.",
          L"Device",
          L"(type the device name)",
          L"Type",
          L"Your name",
          L"(not sent)",
          L"(kept private)",
          L"Notes",
          L"My device is not in this list",
          L"Pick the device that isn't shown. Devices with a vendor-specific interface are listed first.",
          L"Is one of your devices not shown? Pick it below and send it to us. It goes on the public request list at " +
              kHost + L"/tools, and we'll look into supporting it.",
          L"Scanning devices...",
          L"Device name (as it's sold)",
          L"Your name (optional, kept private and never shown)",
          L"Anything else we should know? (optional)",
          L"This is exactly what will be sent:",
          L"Scanning your devices...",
          L"Copy full report",
          L"Send",
          L"Close",
          L"The full report is copied. Paste it into a GitHub issue if we ask for more details.",
          L"Couldn't copy the report. Please try again.",
          L"Sending...",
          L"Collecting the full report (this takes about 10 seconds)...",
          L"request support for a device",
          L"Other monitor",
          L"Display {number}"}},
        {L"# Where another monitor sits, next to the main one (\"Display 3 (left)\")",
         {L"left", L"right", L"above", L"below"}},
        {L"# Coarse battery levels (devices that only report a few steps)",
         {L"Full", L"Good", L"Medium", L"Low", L"Critical", L"Empty"}},
        {L"# Device types (request window)", {L"mouse", L"keyboard", L"headset", L"controller", L"other"}},
        {L"# How a device is connected",
         {L"2.4 GHz dongle", L"2.4 GHz dongle or USB", L"2.4 GHz receiver", L"2.4 GHz receiver / USB",
          L"2.4 GHz receiver or USB", L"Base station", L"BT600 adapter", L"Corsair receiver", L"Jabra Link dongle",
          L"Logitech receiver", L"Razer receiver", L"USB / Bluetooth", L"USB base station", L"USB cable",
          L"UWB base station", L"Wireless adapter"}},
    };
    return groups;
}

// Rebuilds the template from the groups: a fixed CRLF header, empty "@code" and "@name", then for
// each group a blank line, its heading and one "phrase = " line per phrase. For example, the
// device-type group adds "\r\n# Device types (request window)\r\nmouse = \r\n" and so on.
std::wstring expectedTemplate() {
    std::wstring text =
        L"# Zorvane UI phrases. To add a language:\r\n"
        L"#  1. Copy this file to xx.txt (xx = language code, e.g. \"it\" or \"pt-BR\") in the lang folder.\r\n"
        L"#  2. Fill in @code and @name (the language in its own words); add \"@rtl = 1\" for right-to-left "
        L"scripts.\r\n"
        L"#  3. Write the translation after \" = \" on each line. Lines left empty stay English.\r\n"
        L"#  Keep {placeholders} exactly as they are; the app fills them in. \"\\n\" is a line break.\r\n"
        L"#  The file is plain UTF-8 text. Share it as a pull request so everyone gets it.\r\n"
        L"@code = \r\n"
        L"@name = \r\n";
    for (const auto& [comment, phrases] : templateGroups()) {
        text += L"\r\n" + comment + L"\r\n";
        // Every value is left empty, so an unedited copy of the template translates nothing, as
        // TemplateFileIsWrittenAsItStands checks.
        for (const auto& phrase : phrases) text += phrase + L" = \r\n";
    }
    return text;
}

// Collects each "{...}" token with its braces into a multiset, so a token used twice counts twice.
// Each search restarts just after the last "{", so "{a{b}" yields both "{a{b}" and "{b}".
std::multiset<std::wstring> placeholders(const std::wstring& text) {
    std::multiset<std::wstring> found;
    for (size_t open = text.find(L'{'); open != std::wstring::npos; open = text.find(L'{', open + 1)) {
        const size_t close = text.find(L'}', open);
        // An unclosed "{" ends the scan, and any braces after it are ignored.
        if (close == std::wstring::npos) break;
        found.insert(text.substr(open, close - open + 1));
    }
    return found;
}

// Each test starts from the built-in languages only, loaded with an empty setting. TearDown
// empties the shared globals so later tests see no languages.
class PhraseData : public ::testing::Test {
protected:
    void SetUp() override {
        languageSetting.clear();
        loadLanguages();
    }
    void TearDown() override {
        languageMap.clear();
        phraseTable.clear();
        activeLanguageRtl = false;
    }
    ScratchRegistry registry;
};

// Pinning the phrase count makes any added or removed group phrase show up here first. The
// embedded template must then match the rebuilt text exactly and must not begin with a UTF-8 byte
// order mark.
TEST_F(PhraseData, TemplateIsTheDocumentedOne) {
    size_t phrases = 0;
    for (const auto& group : templateGroups()) phrases += group.second.size();
    ASSERT_EQ(phrases, 98u);
    EXPECT_EQ(utf8ToWide(translationTemplate), expectedTemplate());
    EXPECT_NE(translationTemplate.substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(PhraseData, EveryLanguageTranslatesEveryPhrase) {
    struct Row {
        const wchar_t* code;
        const wchar_t* name;
        bool rtl;
    } rows[] = {
        {L"ar", L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", true},
        {L"de", L"Deutsch", false},
        {L"es", L"Espa\u00F1ol", false},
        {L"fr", L"Fran\u00E7ais", false},
        {L"he", L"\u05E2\u05D1\u05E8\u05D9\u05EA", true},
        {L"ja", L"\u65E5\u672C\u8A9E", false},
        {L"pl", L"Polski", false},
        {L"pt-BR", L"Portugu\u00EAs (Brasil)", false},
        {L"ru", L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", false},
        {L"tr", L"T\u00FCrk\u00E7e", false},
        {L"zh-CN", L"\u7B80\u4F53\u4E2D\u6587", false},
        {L"zh-TW", L"\u7E41\u9AD4\u4E2D\u6587", false},
    };
    // "Update automatically" is absent from the template groups but must still be translated by
    // every built-in language.
    std::set<std::wstring> expectedKeys = {L"Update automatically"};
    for (const auto& group : templateGroups()) expectedKeys.insert(group.second.begin(), group.second.end());

    // The map holds exactly these twelve languages. It is keyed by lower-case code, while each
    // entry keeps the code as spelled in its file.
    ASSERT_EQ(languageMap.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code, row.code + wcslen(row.code)));
        auto found = languageMap.find(toLowerCopy(row.code));
        ASSERT_NE(found, languageMap.end());
        const LanguageEntry& entry = found->second;
        EXPECT_EQ(entry.code, row.code);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.rtl, row.rtl);
        ASSERT_EQ(entry.texts.size(), 1u);

        std::set<std::wstring> keys;
        for (const PhraseLine& line : parsePhraseLines(entry.texts[0])) {
            // Lines whose key starts with "@" are headers such as "@code", "@name" or "@rtl", not
            // phrases.
            if (line.key[0] == L'@') continue;
            const std::wstring english = unescapePhrase(line.key), translated = unescapePhrase(line.value);
            EXPECT_TRUE(keys.insert(english).second) << "twice: " << testing::PrintToString(english);
            EXPECT_FALSE(translated.empty()) << testing::PrintToString(english);
            // Comparing multisets means a translation may reorder tokens but not drop, add or
            // repeat one. For example, "{name} is at {percent}%" needs exactly one "{name}" and
            // one "{percent}".
            EXPECT_EQ(placeholders(translated), placeholders(english)) << testing::PrintToString(translated);
            if (english.find(kHost) != std::wstring::npos) {
                EXPECT_NE(translated.find(kHost), std::wstring::npos) << testing::PrintToString(translated);
            }
        }
        // Every language must translate exactly the expected phrase set, neither more nor less.
        EXPECT_EQ(keys, expectedKeys);

        languageSetting = row.code;
        applyLanguage();
        EXPECT_EQ(isRightToLeft(), row.rtl);
        // Applying the language must load one table entry per phrase, which also shows that no
        // translation was left empty.
        EXPECT_EQ(phraseTable.size(), expectedKeys.size());
    }
}

// Pins the menu order of the built-in codes: English first, then the rest in the order shown.
TEST_F(PhraseData, LanguageListOrder) {
    std::vector<std::wstring> codes;
    for (const auto& entry : listLanguages()) codes.push_back(entry.code);
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"en", L"de", L"es", L"fr", L"pl", L"pt-BR", L"tr", L"ru", L"he", L"ar",
                                                L"ja", L"zh-CN", L"zh-TW"}));
}

// writeTemplateFile must create the nested folder, write _template.txt byte for byte, and succeed
// again when both the folder and the file already exist.
TEST_F(PhraseData, TemplateFileIsWrittenAsItStands) {
    ScratchFolder folder;
    const std::wstring lang = folder.path() + L"\\appdata\\Zorvane\\lang";
    ASSERT_TRUE(writeTemplateFile(lang));
    const std::string written = readFileBytes(lang + L"\\_template.txt");
    EXPECT_EQ(written, translationTemplate);
    ASSERT_TRUE(writeTemplateFile(lang));  // an existing folder and file are fine
    EXPECT_EQ(readFileBytes(lang + L"\\_template.txt"), translationTemplate);

    // A translator's copy of it changes nothing until it is filled in.
    folder.write(L"appdata\\Zorvane\\lang\\it.txt", written);
    // The copy registers as "it" even though its "@code" is empty.
    loadPhraseFolder(lang);
    ASSERT_EQ(languageMap.count(L"it"), 1u);
    languageSetting = L"it";
    applyLanguage();
    // All its values are empty, so choosing it leaves the phrase table empty and the text stays
    // English.
    EXPECT_TRUE(phraseTable.empty());
}

}  // namespace
