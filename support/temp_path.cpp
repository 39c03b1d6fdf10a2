#include "support/temp_path.h"

#include <windows.h>

std::wstring tempFolderPath() {
    // GetTempPathW may need MAX_PATH + 1 characters with the terminator; when
    // the buffer is too small it returns the size it needs and leaves the
    // buffer unspecified.
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return L"";
    return std::wstring(buffer, length);
}
