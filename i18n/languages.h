#pragma once
// The UI languages: built-in phrase files (the "LANGS" resource), the user's
// own files in the two "lang" folders, the choice of language and the phrase
// table it fills (i18n/translate.h). UI thread only.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct LanguageEntry {
    std::wstring code;               // as first written, case kept ("pt-BR")
    std::wstring name;               // display name; empty when no file named it
    bool rtl = false;
    std::vector<std::string> texts;  // every phrase file of the language, UTF-8, in load order
};

// Lower-cased code -> language. Never holds English, which needs no file.
extern std::map<std::wstring, LanguageEntry> languageMap;
// The "Language" setting; "" chooses from Windows' UI languages.
extern std::wstring languageSetting;
// The resource's "_template" block, written out for translators as it stands.
extern std::string translationTemplate;

struct LanguageMenuEntry {
    std::wstring code;
    std::wstring name;
};

// Rebuilds the language list from the resource and both folders, reads the
// setting and applies the language. Cheap enough for every menu opening.
void loadLanguages();
void loadPhraseFolder(const std::wstring& folder);
void registerPhraseFile(std::string_view text, const std::wstring& defaultCode);
// %APPDATA%\Zorvane\lang, or "" when the roaming folder is unknown.
std::wstring userLanguageFolder();

void applyLanguage();
void setLanguage(const std::wstring& code);
std::wstring currentLanguage();

// The language for Windows' preferred UI language tags (in order): a lower-case
// registered code, or "" for English.
std::wstring chooseLanguageCode(const std::vector<std::wstring>& tags, const std::set<std::wstring>& registered);

// English first, then the rest by display name.
std::vector<LanguageMenuEntry> listLanguages();

// Writes _template.txt into folder (created when missing); false when the file
// could not be written.
bool writeTemplateFile(const std::wstring& folder);
// The menu command: the template into the user folder, then the folder opened.
void writeTranslationTemplate();
