#pragma once
// The phrase-file format: UTF-8 lines of "English phrase = translation", with
// "@code", "@name" and "@rtl" headers, and the resource that bundles several
// such files as blocks, each opened by a line "@file NAME".
#include "devices/utf8.h"

#include <string>
#include <string_view>
#include <vector>

// Leading white space and byte order marks, trailing white space.
std::wstring trimPhrase(const std::wstring& text);
// "\n" becomes a line break, a backslash before any other character that
// character; a final lone backslash stays.
std::wstring unescapePhrase(const std::wstring& text);
std::wstring toLowerCopy(const std::wstring& text);

// One "key = value" line, both trimmed and still escaped.
struct PhraseLine {
    std::wstring key;
    std::wstring value;
};

// Every pair line of a phrase file, in file order; comments, empty lines and
// lines without " = " are left out.
std::vector<PhraseLine> parsePhraseLines(std::string_view utf8);

struct PhraseHeaders {
    std::wstring code;  // defaultCode unless an "@code" line names one
    std::wstring name;
    bool rtl = false;
};

PhraseHeaders readPhraseHeaders(const std::vector<PhraseLine>& lines, const std::wstring& defaultCode);

struct ResourceBlock {
    std::string name;        // UTF-8, trailing blanks removed
    std::string_view text;   // the lines after the "@file" line, each with its line break
};

std::vector<ResourceBlock> splitResourceBlocks(std::string_view data);
