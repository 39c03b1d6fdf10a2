#pragma once
// Scratch registry and folders, so tests never see each other's settings or
// files, nor the developer's.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Redirects HKEY_CURRENT_USER to a fresh empty key for the object's life.
class ScratchRegistry {
public:
    ScratchRegistry();
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

private:
    std::wstring subkey_;
    HKEY key_ = nullptr;
};

// A fresh folder under the real %TEMP%; TMP, TEMP, APPDATA and LOCALAPPDATA
// point into it for the object's life.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    // Writes a file below the folder (creating sub-folders) and returns its path.
    std::wstring write(const std::wstring& relative, const std::string& content) const;

private:
    std::wstring path_;
    std::vector<std::pair<std::wstring, std::wstring>> saved_;  // variable, old value
};

// Reads a whole file; "" when it cannot be read.
std::string readFileBytes(const std::wstring& path);

// The folder of the running test executable, without the trailing backslash.
std::wstring testExecutableFolder();
