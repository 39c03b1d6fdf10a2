/*
 * Gives each test a private HKEY_CURRENT_USER and a private temp folder, each named from the
 * process id and a counter and redrawn until the name is new. ScratchRegistry creates a fresh key
 * under the real current-user hive and overrides the predefined handle to point at it; its
 * destructor drops the override before deleting that key. ScratchFolder creates a folder under
 * %TEMP%, points TMP, TEMP, APPDATA and LOCALAPPDATA at sub-folders of it, and on destruction
 * restores the saved values and deletes the whole tree.
 */
#include "tests/sim/scratch.h"

#include <shellapi.h>

#include <atomic>
#include <cstdio>

namespace {

// Shared by both scratch kinds, so no two names drawn in one process are the same.
std::atomic<int> counter{0};

// Under Wine a test program gets the same process id run after run, so a name
// may be one an earlier run left behind (cut short, or with a file still
// held); callers pass over a name that is taken.
std::wstring uniqueName(const wchar_t* prefix) {
    wchar_t buf[96];
    swprintf(buf, 96, L"%ls-%lu-%d", prefix, GetCurrentProcessId(), counter.fetch_add(1));
    return buf;
}

std::wstring getEnv(const wchar_t* name) {
    wchar_t buf[4096];
    DWORD n = GetEnvironmentVariableW(name, buf, 4096);
    // n is 0 when the variable is unset and is the needed size when 4096 is too small, so both
    // cases give "".
    return n && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

void deleteTree(const std::wstring& path) {
    // SHFileOperationW wants a list ended by two nulls: the string's own terminator plus this
    // appended one make it.
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

}  // namespace

ScratchRegistry::ScratchRegistry() {
    for (;;) {
        subkey_ = L"Software\\ZorvaneTests\\" + uniqueName(L"hkcu");
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                            &disposition) != ERROR_SUCCESS) {
            // On failure key_ stays null, and overriding with null leaves HKEY_CURRENT_USER at its
            // default.
            key_ = nullptr;
            break;
        }
        // A key that already existed is left over from an earlier run, so it is closed and another
        // name is drawn.
        if (disposition == REG_CREATED_NEW_KEY) break;
        RegCloseKey(key_);
        key_ = nullptr;
    }
    RegOverridePredefKey(HKEY_CURRENT_USER, key_);
}

ScratchRegistry::~ScratchRegistry() {
    // The override goes first, so the deletes below reach the real hive where subkey_ lives.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (key_) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, subkey_.c_str());
}

ScratchFolder::ScratchFolder() {
    std::wstring base = getEnv(L"TEMP");
    if (base.empty()) base = L"C:\\windows\\temp";
    do {
        path_ = base + L"\\" + uniqueName(L"zv-test");
    } while (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    const std::pair<const wchar_t*, const wchar_t*> vars[] = {
        {L"TMP", L"\\temp"}, {L"TEMP", L"\\temp"}, {L"APPDATA", L"\\appdata"}, {L"LOCALAPPDATA", L"\\localappdata"}};
    for (auto [name, sub] : vars) {
        saved_.emplace_back(name, getEnv(name));
        std::wstring dir = path_ + sub;
        CreateDirectoryW(dir.c_str(), nullptr);
        SetEnvironmentVariableW(name, dir.c_str());
    }
}

ScratchFolder::~ScratchFolder() {
    // An empty saved value removes the variable, so one that was unset before stays unset.
    for (auto& [name, value] : saved_) SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    deleteTree(path_);
}

std::wstring ScratchFolder::write(const std::wstring& relative, const std::string& content) const {
    std::wstring full = path_ + L"\\" + relative;
    // Creates each parent in turn, starting after path_; e.g. "a\b\c.txt" creates path_\a, then
    // path_\a\b, ignoring folders that already exist.
    for (size_t at = path_.size() + 1; (at = full.find(L'\\', at)) != std::wstring::npos; ++at)
        CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    // CREATE_ALWAYS truncates an existing file; if it cannot be opened, the path still comes back
    // with nothing written.
    HANDLE f = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(f);
    }
    return full;
}

std::string readFileBytes(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof(buf), &n, nullptr) && n) out.append(buf, n);
    CloseHandle(f);
    return out;
}

std::wstring testExecutableFolder() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring path(buf, n);
    // With no backslash, find_last_of gives npos and the whole path comes back.
    return path.substr(0, path.find_last_of(L'\\'));
}
