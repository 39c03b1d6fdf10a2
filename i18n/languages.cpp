/*
 * Gathers translations from the executable's LANGS resource, a lang folder beside the program and
 * one under the user's roaming AppData into languageMap, merging every file that names the same
 * code. It then picks one language and fills phraseTable from it. loadLanguages has to run first;
 * applyLanguage rebuilds the table from the map whenever the choice changes. The choice is the
 * saved setting or, when that is empty, the first match among the user's preferred UI languages.
 * English has no entry, so choosing it leaves the table empty. The resource's _template block is
 * kept so writeTranslationTemplate can save it for translators.
 */
#include "i18n/languages.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "devices/win32_api.h"
#include "state/settings.h"
#include "i18n/phrase_file.h"
#include "i18n/translate.h"

// Keyed by the lowercased code. Each entry's texts keep load order: resource first, then the
// program folder, then the user folder. fillPhraseTable applies them in that order, so a later
// file overrides the same key.
std::map<std::wstring, LanguageEntry> languageMap;
// The saved choice as written; empty means follow the system's UI languages.
std::wstring languageSetting;
std::string translationTemplate;

namespace {

// A phrase file is a few kilobytes; anything this big is not one.
constexpr ULONGLONG kMaxPhraseFileBytes = 512 * 1024;

// Files and folder searches here are ordinary ones, closed directly rather
// than through the device seam.
template <BOOL(WINAPI* Close)(HANDLE)>
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE h) : h_(h) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (valid()) Close(h_);
    }
    // CreateFileW and FindFirstFileW both report failure as INVALID_HANDLE_VALUE, so that is the
    // one value the destructor does not close.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

using FileHandle = OwnedHandle<CloseHandle>;
using FindHandle = OwnedHandle<FindClose>;

// Joins the listing's two 32-bit size halves. For example, high 0 and low 600000 gives 600000,
// which is over 524288, so the file is skipped.
bool tooBig(DWORD sizeHigh, DWORD sizeLow) {
    return ((static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow) > kMaxPhraseFileBytes;
}

// The whole file, when it is small enough to be a phrase file. The size is
// checked again on the open file, so a file that grew since the folder listing
// is never read in full.
bool readPhraseFile(const std::wstring& path, std::string& text) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size)) return false;
    // A negative size cannot be assigned, and the limit is checked again here because the file may
    // have changed since it was listed.
    if (size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > kMaxPhraseFileBytes) return false;
    text.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD total = 0;
    while (total < text.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), text.data() + total, static_cast<DWORD>(text.size() - total), &read, nullptr))
            return false;
        // A zero-byte read means the file ended early; the resize below keeps only the bytes
        // actually read.
        if (read == 0) break;
        total += read;
    }
    text.resize(total);
    return true;
}

// A block named _template becomes the template, and other names starting with '_' are ignored.
// Every remaining block registers under its own name as the fallback code.
void loadResourcePhrases() {
    translationTemplate.clear();
    HRSRC found = FindResourceW(nullptr, L"LANGS", RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data) return;
    // The resource data has no terminator, so its length comes from SizeofResource.
    const std::string_view resource(data, SizeofResource(nullptr, found));
    for (const ResourceBlock& block : splitResourceBlocks(resource)) {
        if (block.name == "_template") {
            translationTemplate.assign(block.text);
        } else if (!block.name.empty() && block.name[0] != '_') {
            registerPhraseFile(block.text, utf8ToWide(block.name));
        }
    }
}

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A result equal to the buffer size means the path was cut off. The buffer then doubles,
        // from 260 to 520 and so on, until the 32768-character limit.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::vector<std::wstring> preferredUiLanguages() {
    ULONG count = 0, size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
    std::wstring buffer(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
    std::vector<std::wstring> tags;
    // The buffer holds NUL-separated tags ended by an empty one, so the loop stops at the first
    // empty tag.
    for (size_t at = 0; at < buffer.size() && buffer[at];) {
        std::wstring tag(buffer.c_str() + at);
        at += tag.size() + 1;
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::set<std::wstring> registeredCodes() {
    std::set<std::wstring> codes;
    for (const auto& [code, entry] : languageMap) codes.insert(code);
    return codes;
}

void fillPhraseTable(const LanguageEntry& language) {
    activeLanguageRtl = language.rtl;
    for (const std::string& text : language.texts) {
        for (const PhraseLine& line : parsePhraseLines(text)) {
            // Keys starting with '@' are header lines. Lines with an empty value are skipped as
            // well, so an untranslated phrase keeps its English text.
            if (line.key.empty() || line.key[0] == L'@' || line.value.empty()) continue;
            phraseTable[unescapePhrase(line.key)] = unescapePhrase(line.value);
        }
    }
}

}  // namespace

void registerPhraseFile(std::string_view text, const std::wstring& defaultCode) {
    const PhraseHeaders headers = readPhraseHeaders(parsePhraseLines(text), defaultCode);
    const std::wstring key = toLowerCopy(headers.code);
    // English is never registered, and neither is a file with no code.
    if (key.empty() || key == L"en") return;
    LanguageEntry& entry = languageMap[key];
    // The first file's spelling of the code is kept. Any later non-empty name replaces the earlier
    // one, and rtl stays set once any file sets it.
    if (entry.code.empty()) entry.code = headers.code;
    if (!headers.name.empty()) entry.name = headers.name;
    if (headers.rtl) entry.rtl = true;
    entry.texts.emplace_back(text);
}

void loadPhraseFolder(const std::wstring& folder) {
    if (folder.empty()) return;
    WIN32_FIND_DATAW found{};
    FindHandle find(FindFirstFileW((folder + L"\\*.txt").c_str(), &found));
    if (!find.valid()) return;
    do {
        const std::wstring name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The length check guards the substr below, which drops the four-character extension.
        // Names starting with '_', such as _template.txt, are not loaded.
        if (name.size() < 4 || name[0] == L'_' || tooBig(found.nFileSizeHigh, found.nFileSizeLow)) continue;
        std::string text;
        if (readPhraseFile(folder + L"\\" + name, text)) registerPhraseFile(text, name.substr(0, name.size() - 4));
    } while (FindNextFileW(find.get(), &found));
}

std::wstring userLanguageFolder() {
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return {};
    return std::wstring(appData) + L"\\Zorvane\\lang";
}

void loadLanguages() {
    languageMap.clear();
    loadResourcePhrases();
    const std::wstring program = programFolder();
    if (!program.empty()) loadPhraseFolder(program + L"\\lang");
    loadPhraseFolder(userLanguageFolder());
    languageSetting.clear();
    readSettingString(kLanguage, kLanguageBytes, languageSetting);
    applyLanguage();
}

// For example, "zh-Hant-TW" becomes "zh-tw" when that is registered. "pt-BR", with only "pt-pt"
// registered, misses both the exact tag and the base "pt". It then takes the alphabetically first
// code starting with "pt-", which is "pt-pt".
std::wstring chooseLanguageCode(const std::vector<std::wstring>& tags, const std::set<std::wstring>& registered) {
    for (const std::wstring& original : tags) {
        const std::wstring tag = toLowerCopy(original);
        if (tag.starts_with(L"zh-")) {
            const bool traditional = tag.find(L"hant") != std::wstring::npos || tag.find(L"-tw") != std::wstring::npos ||
                                     tag.find(L"-hk") != std::wstring::npos || tag.find(L"-mo") != std::wstring::npos;
            const std::wstring chinese = traditional ? L"zh-tw" : L"zh-cn";
            if (registered.contains(chinese)) return chinese;
        }
        if (registered.contains(tag)) return tag;
        const std::wstring base = tag.substr(0, tag.find(L'-'));
        // English needs no phrase file: a user who prefers it gets it even when
        // a later tag would have a translation.
        if (base == L"en") return {};
        if (registered.contains(base)) return base;
        const std::wstring regional = base + L"-";
        auto first = registered.lower_bound(regional);
        if (first != registered.end() && first->starts_with(regional)) return *first;
    }
    return {};
}

void applyLanguage() {
    phraseTable.clear();
    phraseTable.max_load_factor(1.0f);
    activeLanguageRtl = false;
    // The setting is lowercased to match languageMap's keys. A code with no entry, "en" included,
    // leaves the table empty.
    const std::wstring code = languageSetting.empty() ? chooseLanguageCode(preferredUiLanguages(), registeredCodes())
                                                      : toLowerCopy(languageSetting);
    auto found = languageMap.find(code);
    if (found != languageMap.end()) fillPhraseTable(found->second);
}

void setLanguage(const std::wstring& code) {
    languageSetting = code;
    writeSettingString(kLanguage, code);
    applyLanguage();
}

std::wstring currentLanguage() { return languageSetting; }

std::vector<LanguageMenuEntry> listLanguages() {
    std::vector<LanguageMenuEntry> languages;
    languages.reserve(languageMap.size() + 1);
    // English is fixed at the top. The rest sort case-insensitively by display name, and the
    // stable sort keeps ties in code order.
    languages.push_back({L"en", L"English"});
    for (const auto& [key, entry] : languageMap)
        languages.push_back({entry.code, entry.name.empty() ? entry.code : entry.name});
    std::stable_sort(languages.begin() + 1, languages.end(), [](const LanguageMenuEntry& a, const LanguageMenuEntry& b) {
        return _wcsicmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return languages;
}

bool writeTemplateFile(const std::wstring& folder) {
    // A failure here is not checked; CreateFileW below then fails if the folder is missing.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    FileHandle file(CreateFileW((folder + L"\\_template.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    // The write counts only when every byte of the template was written.
    return WriteFile(file.get(), translationTemplate.data(), static_cast<DWORD>(translationTemplate.size()), &written,
                     nullptr) &&
           written == translationTemplate.size();
}

void writeTranslationTemplate() {
    const std::wstring folder = userLanguageFolder();
    if (folder.empty()) return;
    // The result is not checked, so the folder opens whether or not the template was written.
    writeTemplateFile(folder);
    win32().ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
