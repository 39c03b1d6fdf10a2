#pragma once
// The Phone Link app's Start menu companion file, written where the app keeps
// it under the current %LOCALAPPDATA% (a ScratchFolder's, in tests).
#include <windows.h>

#include <cstdint>
#include <string>

// Writes the file (creating its folders) and returns its path; "" on failure.
std::wstring writeSimPhoneLinkFile(const std::string& content);

// Sets the file's last-write time to secondsAgo before now (negative: after).
bool ageSimPhoneLinkFile(const std::wstring& path, int64_t secondsAgo);

// A file as the app writes it for a connected phone.
std::string simPhoneLinkJson(const std::string& phoneName, int level);
