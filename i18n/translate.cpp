#include "i18n/translate.h"

PhraseTable phraseTable;
bool activeLanguageRtl = false;

std::wstring translate(const std::wstring& phrase) {
    if (phraseTable.empty()) return phrase;
    auto it = phraseTable.find(phrase);
    return it == phraseTable.end() ? phrase : it->second;
}

std::wstring translateString(const std::wstring& phrase) { return translate(phrase); }

namespace {

// Every token of the text replaced by the value, in one pass: the search goes
// on after each token in the text, so an inserted value is never searched.
std::wstring replaceAll(const std::wstring& text, const std::wstring& token, const std::wstring& value) {
    size_t at = text.find(token);
    if (at == std::wstring::npos) return text;
    std::wstring out;
    out.reserve(text.size());
    size_t from = 0;
    for (; at != std::wstring::npos; at = text.find(token, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + token.size();
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

}  // namespace

std::wstring translateFormat(const std::wstring& format, const PhrasePairs& pairs) {
    std::wstring result = translate(format);
    for (const auto& [name, value] : pairs) result = replaceAll(result, L"{" + name + L"}", value);
    return result;
}

bool isRightToLeft() { return activeLanguageRtl; }
