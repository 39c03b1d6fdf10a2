/*
 * Builds short labels that tell apart devices sharing a kind. buildShortLabels groups device
 * positions by kind and leaves a kind with a single device unlabelled. Each group of two or more
 * goes to labelGroup, and its labels are written back at the original positions. labelGroup takes
 * the first set in which every label is non-empty and distinct. It tries longer and longer
 * prefixes of the names' words that are not stop words, then trailing numbers, and then the
 * devices' 1-based places in the group.
 */
#include "ui/widget_labels.h"
#include "devices/utf8.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <set>
#include <string_view>

namespace {

// Maker and device-type words say nothing that tells two devices of one kind apart.
constexpr std::array<std::wstring_view, 26> kStopWords = {
    L"logitech",   L"logi",      L"razer",    L"steelseries", L"corsair", L"hyperx",     L"glorious",
    L"keychron",   L"microsoft", L"sony",     L"asus",        L"lamzu",   L"pulsar",     L"zowie",
    L"rapoo",      L"wireless",  L"gaming",   L"mouse",       L"headset", L"headphones", L"keyboard",
    L"controller", L"gamepad",   L"receiver", L"bluetooth",   L"usb",
};

// Each wchar_t is lowered with towlower, so "Logitech" matches the lowercase stop word "logitech".
bool isStopWord(const std::wstring& word) {
    std::wstring lower = word;
    for (auto& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return std::find(kStopWords.begin(), kStopWords.end(), lower) != kStopWords.end();
}

std::vector<std::wstring> splitWords(const std::wstring& name) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : name) {
        // A run of white space ends at most one word, so doubled, leading or trailing spaces give
        // no empty words.
        if (std::iswspace(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The words that can tell devices apart; all of them when none is left.
std::vector<std::wstring> keptWords(const std::wstring& name) {
    const std::vector<std::wstring> all = splitWords(name);
    std::vector<std::wstring> kept;
    for (const auto& w : all)
        if (!isStopWord(w)) kept.push_back(w);
    // Falling back to every word keeps a name such as "Wireless Mouse", made only of stop words,
    // from having nothing to label with.
    return kept.empty() ? all : kept;
}

bool allAsciiDigits(const std::wstring& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Labels for the devices of one kind, which are at least two.
std::vector<std::wstring> labelGroup(const std::vector<std::wstring>& names, unsigned maxChars) {
    std::vector<std::vector<std::wstring>> words;
    // Starting at 1 makes the prefix loop run at least once, even when every name has no words.
    size_t maxWords = 1;
    for (const auto& name : names) {
        words.push_back(keptWords(name));
        maxWords = std::max(maxWords, words.back().size());
    }

    std::vector<std::wstring> labels(names.size());
    // Example with maxChars 3: "Logitech G502" and "Logitech G305" keep "G502" and "G305", and n =
    // 1 already gives the distinct labels "G50" and "G30". A name with fewer than n words uses all
    // of its words.
    for (size_t n = 1; n <= maxWords; ++n) {
        for (size_t i = 0; i < names.size(); ++i) {
            std::wstring joined;
            for (size_t w = 0; w < std::min(n, words[i].size()); ++w) {
                if (w) joined += L' ';
                joined += words[i][w];
            }
            labels[i] = truncateLabel(joined, maxChars);
        }
        // Every joined prefix is cut to maxChars, so a longer prefix changes a label only where
        // the earlier words are shorter than that.
        if (allNonEmptyAndUnique(labels)) return labels;
    }

    // Model words alike but numbered: "M75 Wireless 2" and "M75 Wireless 3".
    for (size_t i = 0; i < names.size(); ++i)
        labels[i] = !words[i].empty() && allAsciiDigits(words[i].back()) ? truncateLabel(words[i].back(), maxChars)
                                                                         : std::wstring();
    // "M75 Wireless 2" and "M75 Wireless 3" keep "M75 2" and "M75 3", which both cut to "M75";
    // their last words "2" and "3" separate them. This step fails if any name lacks an all-digit
    // last word.
    if (allNonEmptyAndUnique(labels)) return labels;

    // The positions "1", "2", and so on are always distinct, so this step ends every group.
    for (size_t i = 0; i < names.size(); ++i)
        labels[i] = std::to_wstring(i + 1);
    return labels;
}

}  // namespace

std::vector<std::wstring> buildShortLabels(const std::vector<LabelSource>& devices, unsigned maxChars) {
    std::vector<std::wstring> labels(devices.size());
    // The set visits each kind once. Every pass scans the whole list, so the labels follow input
    // order, not kind order.
    std::set<int32_t> kinds;
    for (const auto& d : devices)
        kinds.insert(d.kind);
    for (int32_t kind : kinds) {
        std::vector<size_t> positions;
        std::vector<std::wstring> names;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].kind == kind) {
                positions.push_back(i);
                names.push_back(devices[i].name);
            }
        // A kind with one device keeps the empty label it started with.
        if (positions.size() < 2) continue;
        const std::vector<std::wstring> group = labelGroup(names, maxChars);
        for (size_t i = 0; i < positions.size(); ++i)
            labels[positions[i]] = group[i];
    }
    return labels;
}

bool allNonEmptyAndUnique(const std::vector<std::wstring>& labels) {
    std::set<std::wstring> seen;
    for (const auto& l : labels)
        if (l.empty() || !seen.insert(l).second) return false;
    return true;
}

std::wstring truncateLabel(const std::wstring& text, unsigned n) {
    // Counted in characters: a pair of surrogates is one, and is never split.
    size_t end = 0;
    // Example: with n = 3, "AB" followed by a surrogate pair and then "C" keeps four wchar_t. A
    // high surrogate without a low one after it counts as one character.
    for (unsigned kept = 0; kept < n && end < text.size(); ++kept)
        end += isHighSurrogate(text[end]) && end + 1 < text.size() && isLowSurrogate(text[end + 1]) ? 2 : 1;
    std::wstring cut = text.substr(0, end);
    // Because trailing spaces are trimmed after the cut, "G5 X" with n = 3 becomes "G5", one
    // character short of n.
    while (!cut.empty() && std::iswspace(cut.back()))
        cut.pop_back();
    return cut;
}
