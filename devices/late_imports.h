#pragma once
// System functions the first icon does not need, bound at their first call.
// Their DLLs (WinHTTP, bcrypt, Winsock, the Windows Runtime, OLE) and all
// those pull in would otherwise load before wWinMain and delay the tray; so
// the executable does not import them, and each DLL loads from the system
// folder when a feature first calls into it. A DLL or export that cannot be
// found makes the call return the failure value listed beside it, the value
// the real function returns on failure, so callers need no second error path.
#include "devices/win32_headers.h"

#include <objbase.h>
#include <oleauto.h>
#include <winhttp.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <atomic>
#include <type_traits>

// A system DLL, loaded at its first use and kept for the life of the process.
class SystemLibrary {
public:
    explicit constexpr SystemLibrary(const wchar_t* name) : name_(name) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // The export's address; null when the DLL or the export is missing.
    FARPROC find(const char* exportName);

private:
    const wchar_t* name_;
    std::atomic<HMODULE> module_{nullptr};
};

template <typename Function>
class LateBound;

// One export called through a pointer found at the first call. Threads may
// race to find it: both find the same address.
template <typename R, typename... A>
class LateBound<R(WINAPI*)(A...)> {
    struct NoResult {};
    using Failure = std::conditional_t<std::is_void_v<R>, NoResult, R>;
    using Function = R(WINAPI*)(A...);

public:
    constexpr LateBound(SystemLibrary& library, const char* name, Failure failure)
        : library_(library), name_(name), failure_(failure) {}
    LateBound(const LateBound&) = delete;
    LateBound& operator=(const LateBound&) = delete;

    R operator()(A... args) const {
        Function function = cached_.load(std::memory_order_acquire);
        if (!function) {
            function = reinterpret_cast<Function>(reinterpret_cast<void*>(library_.find(name_)));
            if (function) cached_.store(function, std::memory_order_release);
        }
        if (function) return function(args...);
        if constexpr (!std::is_void_v<R>) return failure_;
    }

private:
    SystemLibrary& library_;
    const char* name_;
    Failure failure_;
    mutable std::atomic<Function> cached_{nullptr};
};

namespace late {

inline constinit SystemLibrary winhttp{L"winhttp.dll"};
inline constinit SystemLibrary bcrypt{L"bcrypt.dll"};
inline constinit SystemLibrary ws2_32{L"ws2_32.dll"};
inline constinit SystemLibrary combase{L"combase.dll"};
inline constinit SystemLibrary ole32{L"ole32.dll"};
inline constinit SystemLibrary oleaut32{L"oleaut32.dll"};

#define ZV_LATE(library, name, failure) \
    inline constinit const LateBound<decltype(&::name)> name { library, #name, failure }

// WinHTTP: the update check and the support request.
ZV_LATE(winhttp, WinHttpOpen, nullptr);
ZV_LATE(winhttp, WinHttpConnect, nullptr);
ZV_LATE(winhttp, WinHttpOpenRequest, nullptr);
ZV_LATE(winhttp, WinHttpSetTimeouts, FALSE);
ZV_LATE(winhttp, WinHttpSetOption, FALSE);
ZV_LATE(winhttp, WinHttpQueryOption, FALSE);
ZV_LATE(winhttp, WinHttpSendRequest, FALSE);
ZV_LATE(winhttp, WinHttpReceiveResponse, FALSE);
ZV_LATE(winhttp, WinHttpQueryHeaders, FALSE);
ZV_LATE(winhttp, WinHttpQueryDataAvailable, FALSE);
ZV_LATE(winhttp, WinHttpReadData, FALSE);
ZV_LATE(winhttp, WinHttpCloseHandle, FALSE);

// bcrypt: checking the update feed's signature.
constexpr NTSTATUS kBcryptMissing = static_cast<NTSTATUS>(0xC0000135);  // STATUS_DLL_NOT_FOUND
ZV_LATE(bcrypt, BCryptOpenAlgorithmProvider, kBcryptMissing);
ZV_LATE(bcrypt, BCryptCloseAlgorithmProvider, kBcryptMissing);
ZV_LATE(bcrypt, BCryptCreateHash, kBcryptMissing);
ZV_LATE(bcrypt, BCryptHashData, kBcryptMissing);
ZV_LATE(bcrypt, BCryptFinishHash, kBcryptMissing);
ZV_LATE(bcrypt, BCryptDestroyHash, kBcryptMissing);
ZV_LATE(bcrypt, BCryptImportKeyPair, kBcryptMissing);
ZV_LATE(bcrypt, BCryptDestroyKey, kBcryptMissing);
ZV_LATE(bcrypt, BCryptVerifySignature, kBcryptMissing);

// Winsock: RFCOMM sockets (through the seam's table).
ZV_LATE(ws2_32, WSAStartup, WSASYSNOTREADY);
ZV_LATE(ws2_32, socket, INVALID_SOCKET);
ZV_LATE(ws2_32, ioctlsocket, SOCKET_ERROR);
ZV_LATE(ws2_32, connect, SOCKET_ERROR);
ZV_LATE(ws2_32, WSAGetLastError, WSASYSNOTREADY);
ZV_LATE(ws2_32, select, SOCKET_ERROR);
ZV_LATE(ws2_32, recv, SOCKET_ERROR);
ZV_LATE(ws2_32, closesocket, SOCKET_ERROR);

// Windows Runtime activation (through the seam's table) and its strings.
constexpr HRESULT kComMissing = static_cast<HRESULT>(0x8007007E);  // HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)
ZV_LATE(combase, RoInitialize, kComMissing);
ZV_LATE(combase, RoGetActivationFactory, kComMissing);
ZV_LATE(combase, RoActivateInstance, kComMissing);
ZV_LATE(combase, WindowsCreateString, kComMissing);
ZV_LATE(combase, WindowsDeleteString, kComMissing);
ZV_LATE(combase, WindowsGetStringRawBuffer, nullptr);

// COM: UI Automation on the taskbar, and GUIDs as text.
ZV_LATE(ole32, CoInitializeEx, kComMissing);
ZV_LATE(ole32, CoCreateInstance, kComMissing);
ZV_LATE(ole32, StringFromGUID2, 0);
ZV_LATE(oleaut32, SysAllocString, nullptr);
ZV_LATE(oleaut32, VariantInit, {});
ZV_LATE(oleaut32, VariantClear, kComMissing);

#undef ZV_LATE

}  // namespace late
