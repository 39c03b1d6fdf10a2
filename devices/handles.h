#pragma once
// Owning wrappers for kernel and device handles. Device handles and the events
// of overlapped transfers are closed through the seam, so a simulated handle
// goes back to the simulation and a real one to the system.
#include "devices/late_imports.h"
#include "devices/win32_api.h"

#include <cwchar>
#include <string>
#include <utility>

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : h_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, INVALID_HANDLE_VALUE));
        return *this;
    }
    ~UniqueHandle() { reset(); }

    // CreateFileW fails with INVALID_HANDLE_VALUE, CreateEventW with null.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) win32().CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// A fresh manual-reset event for one overlapped transfer.
inline UniqueHandle makeTransferEvent() {
    return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

class DeviceInfoSet {
public:
    explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
    ~DeviceInfoSet() {
        if (valid()) win32().SetupDiDestroyDeviceInfoList(set_);
    }
    bool valid() const { return set_ != INVALID_HANDLE_VALUE && set_ != nullptr; }
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

class PreparsedData {
public:
    PreparsedData() = default;
    PreparsedData(const PreparsedData&) = delete;
    PreparsedData& operator=(const PreparsedData&) = delete;
    ~PreparsedData() {
        if (data_) win32().HidD_FreePreparsedData(data_);
    }
    bool load(HANDLE device) { return win32().HidD_GetPreparsedData(device, &data_) && data_; }
    PHIDP_PREPARSED_DATA get() const { return data_; }

private:
    PHIDP_PREPARSED_DATA data_ = nullptr;
};

// A handle of an ordinary file (not a device): opened and closed with the
// plain calls, never through the seam.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (valid()) ::CloseHandle(h_);
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// A Windows Runtime string owned for the scope.
class OwnedHString {
public:
    OwnedHString() = default;
    OwnedHString(const OwnedHString&) = delete;
    OwnedHString& operator=(const OwnedHString&) = delete;
    ~OwnedHString() {
        if (h_) late::WindowsDeleteString(h_);
    }
    // False when the string cannot be made.
    bool assign(const wchar_t* text) {
        if (h_) late::WindowsDeleteString(std::exchange(h_, nullptr));
        return SUCCEEDED(late::WindowsCreateString(text, static_cast<UINT32>(wcslen(text)), &h_));
    }
    HSTRING* put() { return &h_; }
    HSTRING get() const { return h_; }
    std::wstring text() const {
        UINT32 length = 0;
        const wchar_t* raw = h_ ? late::WindowsGetStringRawBuffer(h_, &length) : nullptr;
        return raw ? std::wstring(raw, length) : std::wstring();
    }

private:
    HSTRING h_ = nullptr;
};

// An open registry key. The registry is real in tests too, so it is closed
// with the plain call; SetupDiOpenDevRegKey fails with INVALID_HANDLE_VALUE.
class RegistryKey {
public:
    explicit RegistryKey(HKEY key) : key_(key) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (valid()) ::RegCloseKey(key_);
    }
    bool valid() const { return key_ != nullptr && key_ != INVALID_HANDLE_VALUE; }
    HKEY get() const { return key_; }

private:
    HKEY key_;
};
