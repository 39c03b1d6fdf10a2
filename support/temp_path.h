#pragma once
// The user's temporary folder, for files the program leaves for the user or
// for the installer it starts.
#include <string>

// The folder as GetTempPathW gives it, with its trailing backslash; "" when
// the call fails or the path does not fit in MAX_PATH characters, so callers
// skip the file rather than write to a truncated or unspecified path.
std::wstring tempFolderPath();
