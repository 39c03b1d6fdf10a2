/*
 * Test helpers that create the companion file under %LOCALAPPDATA%, move its last-write time back,
 * and build its JSON content.
 */
#include "tests/sim/phone_link_file.h"

#include <cstdint>

namespace {
constexpr const wchar_t* kFolders[] = {L"\\Packages", L"\\Microsoft.YourPhone_8wekyb3d8bbwe", L"\\LocalState",
                                       L"\\StartMenu"};
}  // namespace

std::wstring writeSimPhoneLinkFile(const std::string& content) {
    wchar_t base[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    // A length of 0 means failure, and a length of MAX_PATH or more means the buffer was too
    // small. Both return an empty path.
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring path = base;
    // Each folder is nested in the one before. CreateDirectoryW's result is ignored so that
    // folders which already exist are fine; a real failure shows up when CreateFileW fails.
    for (const wchar_t* folder : kFolders) {
        path += folder;
        CreateDirectoryW(path.c_str(), nullptr);
    }
    path += L"\\StartMenuCompanion.json";
    // CREATE_ALWAYS truncates an existing file, so each call leaves only the new content.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    DWORD written = 0;
    const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    // A short write also counts as failure, though the file stays on disk.
    return ok && written == content.size() ? path : std::wstring();
}

bool ageSimPhoneLinkFile(const std::wstring& path, int64_t secondsAgo) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100 ns units, so 60 seconds ago subtracts 600,000,000. A negative secondsAgo
    // moves the time forward.
    const uint64_t t = ((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) - static_cast<uint64_t>(secondsAgo * 10'000'000);
    const FILETIME then = {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = SetFileTime(file, nullptr, nullptr, &then);
    CloseHandle(file);
    return ok;
}

std::string simPhoneLinkJson(const std::string& phoneName, int level) {
    // The name appears twice, in speak and as the first line. The level fills the second line, so
    // 42 gives "Battery 42% remaining".
    return "{\"version\":2,\"tiles\":[{\"id\":\"phone\",\"speak\":\"" + phoneName +
           " - Connected to your PC\",\"lines\":[\"" + phoneName + "\",\"Battery " + std::to_string(level) +
           "% remaining\"]}]}";
}
