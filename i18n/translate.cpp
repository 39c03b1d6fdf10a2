#include "i18n/translate.h"

PhraseTable phraseTable;
bool activeLanguageRtl = false;

std::wstring translate(const std::wstring& phrase) {
    if (phraseTable.empty()) return phrase;
    auto it = phraseTable.find(phrase);
    return it == phraseTable.end() ? phrase : it->second;
}

std::wstring translateString(const std::wstring& phrase) { return translate(phrase); }

std::wstring translateFormat(const std::wstring& format, const PhrasePairs& pairs) {
    std::wstring result = translate(format);
    for (const auto& [name, value] : pairs) {
        const std::wstring token = L"{" + name + L"}";
        for (size_t at = result.find(token); at != std::wstring::npos; at = result.find(token, at + value.size()))
            result.replace(at, token.size(), value);
    }
    return result;
}

bool isRightToLeft() { return activeLanguageRtl; }
