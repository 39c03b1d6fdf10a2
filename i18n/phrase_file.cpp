/*
 * Parses the phrase-file format. parsePhraseLines turns UTF-8 text into trimmed, still escaped
 * "key = value" pairs, and readPhraseHeaders scans those pairs for the "@code", "@name" and "@rtl"
 * headers. splitResourceBlocks cuts a bundled resource at its "@file" lines. Each block's text is
 * a view into the caller's data, so it stays valid only while that data lives.
 */
#include "i18n/phrase_file.h"

#include <windows.h>

#include <cwctype>

namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;
constexpr std::string_view kBlockStart = "@file ";

}  // namespace

std::wstring trimPhrase(const std::wstring& text) {
    size_t begin = 0;
    while (begin < text.size() && (iswspace(text[begin]) || text[begin] == kByteOrderMark)) ++begin;
    size_t end = text.size();
    while (end > begin && iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::wstring unescapePhrase(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Only the character after the backslash is kept, so "\\" gives one backslash and "\t"
        // gives "t".
        const wchar_t next = text[++i];
        out += next == L'n' ? L'\n' : next;
    }
    return out;
}

std::wstring toLowerCopy(const std::wstring& text) {
    std::wstring lower = text;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    return lower;
}

std::vector<PhraseLine> parsePhraseLines(std::string_view utf8) {
    const std::wstring text = utf8ToWide(utf8);
    std::vector<PhraseLine> lines;
    size_t start = 0;
    // Using <= lets a last line without a line break be read. Text ending in '\n' adds one empty
    // line, which is then skipped. A '\r' from CRLF endings is removed by trimPhrase.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = trimPhrase(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == L'#') continue;
        // The first " = " splits the line, so a value may contain " = ": "a = b = c" gives key "a"
        // and value "b = c". A line "x =" is dropped, because trimming removes the space the
        // search needs.
        const size_t separator = line.find(L" = ");
        if (separator == std::wstring::npos) continue;
        lines.push_back({trimPhrase(line.substr(0, separator)), trimPhrase(line.substr(separator + 3))});
    }
    return lines;
}

PhraseHeaders readPhraseHeaders(const std::vector<PhraseLine>& lines, const std::wstring& defaultCode) {
    PhraseHeaders headers{defaultCode, L"", false};
    for (const PhraseLine& line : lines) {
        // Headers may stand on any line, and a later one overwrites an earlier one. For "@rtl",
        // any value other than 1, yes or true, such as "no", gives false.
        if (line.key == L"@code") {
            headers.code = line.value;
        } else if (line.key == L"@name") {
            headers.name = line.value;
        } else if (line.key == L"@rtl") {
            const std::wstring value = toLowerCopy(line.value);
            headers.rtl = value == L"1" || value == L"yes" || value == L"true";
        }
    }
    return headers;
}

std::vector<ResourceBlock> splitResourceBlocks(std::string_view data) {
    std::vector<ResourceBlock> blocks;
    size_t start = 0;
    // Any text before the first "@file " line belongs to no block. Data without such a line gives
    // no blocks.
    if (!data.starts_with(kBlockStart)) {
        // A separator found by the search starts at its line break: step past it.
        start = data.find("\n@file ");
        if (start == std::string_view::npos) return blocks;
        ++start;
    }
    while (start < data.size()) {
        size_t lineEnd = data.find('\n', start);
        if (lineEnd == std::string_view::npos) lineEnd = data.size();
        std::string_view name = data.substr(start + kBlockStart.size(), lineEnd - start - kBlockStart.size());
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);

        // A "@file" line that ends the data gets an empty text.
        const size_t textStart = lineEnd < data.size() ? lineEnd + 1 : data.size();
        const size_t next = lineEnd < data.size() ? data.find("\n@file ", lineEnd) : std::string_view::npos;
        // The text ends just after the line break that precedes the next "@file ", which is also
        // where the next loop starts. For example, "@file a\nx\n@file b\ny" gives a = "x\n" and b
        // = "y".
        const size_t textEnd = next == std::string_view::npos ? data.size() : next + 1;
        blocks.push_back({std::string(name), data.substr(textStart, textEnd - textStart)});
        start = textEnd;
    }
    return blocks;
}
