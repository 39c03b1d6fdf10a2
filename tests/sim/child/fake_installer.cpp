// A stand-in for the update installer: it records how it was started, its
// command line and its current folder (UTF-16, one per line), in a file beside
// itself named like it with ".started" added, and ends.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t self[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return 2;
    wchar_t folder[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(MAX_PATH * 4, folder);
    const std::wstring record = std::wstring(GetCommandLineW()) + L"\n" + folder + L"\n";
    // Written under another name first, so the record appears whole.
    const std::wstring path = std::wstring(self) + L".started";
    const std::wstring partial = path + L".part";
    HANDLE file =
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
