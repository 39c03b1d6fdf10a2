/*
 * Reads and writes the per-user registry values. Every read goes through getValue, which queries
 * HKEY_CURRENT_USER with a type filter and only reports success. On failure, each reader returns
 * false, an empty result or its default. Writes go through setValue into the settings key. The
 * file also checks autostart by comparing the Run value with the program's quoted path, and it
 * assembles AppSettings and the widget's monitor choice.
 */
#include "state/settings.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr DWORD kTextOnly = RRF_RT_REG_SZ | RRF_NOEXPAND;

// RegGetValueW copies the stored data into the buffer before it checks the
// type, so after a failure the buffer may hold another type's bytes: callers
// use the buffer only when this returns true. Texts are REG_SZ only:
// without RRF_NOEXPAND a REG_EXPAND_SZ would pass as its expansion.
bool getValue(const wchar_t* key, const wchar_t* name, DWORD typeFlags, void* data, DWORD& size) {
    return RegGetValueW(HKEY_CURRENT_USER, key, name, typeFlags, nullptr, data, &size) == ERROR_SUCCESS;
}

void setValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    // RegSetKeyValueW creates the key when it is missing. Its result is ignored, so a failed write
    // leaves the old value in place.
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, type, data, size);
}

}  // namespace

bool readSettingDword(const wchar_t* name, DWORD& value) {
    DWORD stored = 0;
    DWORD size = sizeof(stored);
    // A value of another type, or one larger than a DWORD, fails and leaves value as it was.
    if (!getValue(kSettingsKey, name, RRF_RT_REG_DWORD, &stored, size)) return false;
    value = stored;
    return true;
}

void writeSettingDword(const wchar_t* name, DWORD value) { setValue(name, REG_DWORD, &value, sizeof(value)); }

bool readSettingFlag(const wchar_t* name, bool defaultValue) {
    DWORD value = 0;
    return readSettingDword(name, value) ? value != 0 : defaultValue;
}

void writeSettingFlag(const wchar_t* name, bool flag) { writeSettingDword(name, flag ? 1 : 0); }

bool readSettingString(const wchar_t* name, DWORD bufferBytes, std::wstring& text) {
    // One spare character beyond what is offered keeps the text terminated.
    std::vector<wchar_t> buffer(bufferBytes / sizeof(wchar_t) + 1, L'\0');
    // Only bufferBytes are offered, so the spare character stays zero. With kLanguageBytes 126,
    // the buffer holds 64 characters, and 63 of them, the NUL included, may be filled.
    DWORD size = bufferBytes;
    if (!getValue(kSettingsKey, name, kTextOnly, buffer.data(), size)) return false;
    text = buffer.data();
    return true;
}

void writeSettingString(const wchar_t* name, const std::wstring& text) {
    // The size counts the terminating NUL.
    setValue(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::vector<std::wstring> readMultiStringSetting(const wchar_t* name) {
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size.
    if (!getValue(kSettingsKey, name, RRF_RT_REG_MULTI_SZ, nullptr, size) || size == 0) return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    // If the value grew between the two calls, this read fails and the list is empty. The spare
    // zero character ensures the scan finds a NUL even if the stored data lacks its terminators.
    if (!getValue(kSettingsKey, name, RRF_RT_REG_MULTI_SZ, buffer.data(), size)) return {};
    std::vector<std::wstring> strings;
    const wchar_t* end = buffer.data() + buffer.size();
    // The scan stops at the first empty string: "a\0b\0\0" gives {"a","b"}, and "a\0\0b\0\0" gives
    // only {"a"}.
    for (const wchar_t* p = buffer.data(); p < end && *p;) {
        const wchar_t* stop = std::find(p, end, L'\0');
        strings.emplace_back(p, stop);
        p = stop + 1;
    }
    return strings;
}

void writeMultiStringSetting(const wchar_t* name, const std::vector<std::wstring>& strings) {
    std::wstring data;
    for (const auto& s : strings) {
        data += s;
        data += L'\0';
    }
    // An empty list is stored as a single NUL.
    data += L'\0';
    setValue(name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

std::wstring programFilePath() {
    // Long paths exceed MAX_PATH; a cut path would name another file.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return L"";
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        // The buffer grows from 260 through 520, 1040 and so on to 33280. A result that is still
        // cut off at 32768 or more characters gives up.
        if (buffer.size() >= 32768) return L"";
        buffer.resize(buffer.size() * 2);
    }
}

bool isAutostartEnabled() {
    // 1040 bytes is 520 characters, plus one zeroed spare that keeps the text terminated.
    wchar_t stored[kRunValueBytes / sizeof(wchar_t) + 1] = {};
    DWORD size = kRunValueBytes;
    if (!getValue(kRunKey, kRunValue, kTextOnly, stored, size)) return false;
    const std::wstring path = programFilePath();
    if (path.empty()) return false;
    const std::wstring quoted = L"\"" + path + L"\"";
    // The comparison ignores letter case only. A Run value with arguments or without quotes does
    // not match.
    return _wcsicmp(stored, quoted.c_str()) == 0;
}

bool isAutoUpdateEnabled() { return readSettingFlag(kAutoUpdate); }

void saveAutoUpdate(bool on) { writeSettingFlag(kAutoUpdate.name, on); }

AppSettings readAppSettings() {
    AppSettings s;
    // Each flag that is missing or not a REG_DWORD takes its own default.
    s.taskbarWidget = readSettingFlag(kTaskbarWidget);
    s.hideLastKnownDevices = readSettingFlag(kHideLastKnownDevices);
    s.widgetBackground = readSettingFlag(kWidgetBackground);
    s.brandColors = readSettingFlag(kBrandColors);
    s.stackedLayout = readSettingFlag(kStackedLayout);
    return s;
}

std::wstring readWidgetMonitorChoice() {
    std::wstring choice;
    // A stored empty text falls through to OtherTaskbars, whose default (on) gives "all".
    if (readSettingString(kWidgetMonitor, kWidgetMonitorBytes, choice) && !choice.empty()) return choice;
    return readSettingFlag(kOtherTaskbars) ? kWidgetMonitorAll : kWidgetMonitorMain;
}
