// The phone paired with Windows' Phone Link app: its Start menu companion
// file names the phone in a tile text while it is connected and states its
// battery level. The file is the app's own; only those two texts are relied
// on, and it is searched, not parsed. A file that was not rewritten for three
// hours describes a phone that has gone quiet.
#include "drivers/phone_link.h"

#include "devices/display_name.h"
#include "devices/handles.h"
#include "devices/scan_context.h"
#include "devices/utf8.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr wchar_t kCompanionFile[] =
    L"\\Packages\\Microsoft.YourPhone_8wekyb3d8bbwe\\LocalState\\StartMenu\\StartMenuCompanion.json";
constexpr DWORD kPathChars = 260;
constexpr LONGLONG kMaxFileBytes = 0x3FFFFF;
constexpr uint64_t kStaleSeconds = 3 * 60 * 60;
constexpr uint64_t kFileTimeUnitsPerSecond = 10'000'000;

constexpr std::wstring_view kTileStart = L"\"speak\":\"";
constexpr std::wstring_view kConnectedSuffix = L" - Connected to your PC";
constexpr std::wstring_view kBatteryStart = L"Battery ";
constexpr std::wstring_view kBatteryEnd = L"% remaining";
constexpr size_t kMaxBatteryDigits = 3;
constexpr int32_t kMaxLevel = 100;

// The JSON-like string from `from` up to the first unescaped double quote;
// nothing when the text ends first.
std::optional<std::wstring> readTileString(std::wstring_view text, size_t from) {
    std::wstring out;
    for (size_t i = from; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'"') return out;
        if (c != L'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const wchar_t escaped = text[++i];
        switch (escaped) {
        // Line and page breaks would end the name mid-line: they become spaces.
        case L'n':
        case L't':
        case L'r':
        case L'b':
        case L'f':
            out += L' ';
            break;
        case L'u':
            if (i + 4 < text.size()) {
                // Exactly four digits: hexadecimal letters after them belong to the text.
                const std::wstring digits(text.substr(i + 1, 4));
                out += static_cast<wchar_t>(wcstoul(digits.c_str(), nullptr, 16));
                i += 4;
            } else {
                out += escaped;
            }
            break;
        default:
            out += escaped;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> findBatteryLevel(std::wstring_view text) {
    for (size_t at = text.find(kBatteryStart); at != std::wstring_view::npos; at = text.find(kBatteryStart, at + 1)) {
        const size_t first = at + kBatteryStart.size();
        size_t end = first;
        while (end < text.size() && end - first < kMaxBatteryDigits && iswdigit(text[end])) ++end;
        if (end == first || text.substr(end, kBatteryEnd.size()) != kBatteryEnd) continue;
        const int32_t level = _wtoi(std::wstring(text.substr(first, end - first)).c_str());
        if (level <= kMaxLevel) return level;
    }
    return std::nullopt;
}

uint64_t fileTimeValue(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

std::wstring companionFilePath() {
    wchar_t folder[kPathChars] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, kPathChars);
    if (length == 0 || length >= kPathChars) return {};
    return std::wstring(folder, length) + kCompanionFile;
}

struct CompanionFile {
    std::string bytes;
    FILETIME lastWrite{};
};

// An ordinary file of the user's, not a device: read with the plain file calls.
std::optional<CompanionFile> readCompanionFile(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::nullopt;
    LARGE_INTEGER size{};
    CompanionFile result;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 1 || size.QuadPart > kMaxFileBytes ||
        !GetFileTime(file.get(), nullptr, nullptr, &result.lastWrite))
        return std::nullopt;
    result.bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.get(), result.bytes.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr) ||
        read != size.QuadPart)
        return std::nullopt;
    return result;
}

}  // namespace

std::optional<PhoneLinkTile> parsePhoneLinkText(std::wstring_view text) {
    const size_t start = text.find(kTileStart);
    if (start == std::wstring_view::npos) return std::nullopt;
    const auto tile = readTileString(text, start + kTileStart.size());
    if (!tile || tile->size() <= kConnectedSuffix.size() ||
        std::wstring_view(*tile).substr(tile->size() - kConnectedSuffix.size()) != kConnectedSuffix)
        return std::nullopt;
    const auto level = findBatteryLevel(text);
    if (!level) return std::nullopt;
    return PhoneLinkTile{tile->substr(0, tile->size() - kConnectedSuffix.size()), *level};
}

bool isPhoneLinkStale(uint64_t ageSeconds) { return ageSeconds > kStaleSeconds; }

void ScanContext::scanPhoneLink() {
    const std::wstring path = companionFilePath();
    if (path.empty()) return;
    const auto file = readCompanionFile(path);
    if (!file) return;
    const std::wstring text = utf8ToWide(file->bytes);
    if (text.empty()) return;
    const auto tile = parsePhoneLinkText(text);
    if (!tile) return;

    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t written = fileTimeValue(file->lastWrite), current = fileTimeValue(now);
    const uint64_t ageSeconds = written < current ? (current - written) / kFileTimeUnitsPerSecond : 0;

    DeviceReading reading;
    reading.key = L"phonelink";
    reading.name = cleanDisplayName(tile->name, L"Phone");
    reading.connection = L"Phone Link";
    reading.kind = DeviceKind::Phone;
    reading.percent = tile->level;
    reading.asleep = isPhoneLinkStale(ageSeconds);
    readings.push_back(std::move(reading));
}
