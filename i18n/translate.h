#pragma once
// Looking up UI texts in the active language. Every text is written in English
// in the code and translated just before it is shown; the English text is the
// fallback. UI thread only.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// English phrase -> translation; empty means English.
using PhraseTable = std::unordered_map<std::wstring, std::wstring>;

// The active language's phrases, filled by applyLanguage (i18n/languages.h).
extern PhraseTable phraseTable;
extern bool activeLanguageRtl;

// A copy, so the text stays valid when the menu reloads the phrase files
// while it is still being built.
std::wstring translate(const std::wstring& phrase);
std::wstring translateString(const std::wstring& phrase);

// Placeholder name (without braces) and the text that replaces it.
using PhrasePairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Translates the format, then replaces every "{name}" by its value, pair by
// pair, each in one pass over the text; a value may itself carry a later
// pair's token, which is then filled too.
std::wstring translateFormat(const std::wstring& format, const PhrasePairs& pairs);

bool isRightToLeft();
