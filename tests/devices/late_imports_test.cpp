// Functions bound at their first call: a missing DLL or export is an ordinary
// failure result, never a crash; a present one is the real function.
#include "devices/late_imports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constinit SystemLibrary missingLibrary{L"zv-no-such-library.dll"};
constinit SystemLibrary realWinsock{L"ws2_32.dll"};

TEST(LateImports, AMissingDllOrExportGivesTheFailureValue) {
    const LateBound<decltype(&::WinHttpOpen)> open{missingLibrary, "WinHttpOpen", nullptr};
    EXPECT_EQ(open(L"agent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0), nullptr);
    const LateBound<decltype(&::BCryptOpenAlgorithmProvider)> provider{missingLibrary, "BCryptOpenAlgorithmProvider",
                                                                        late::kBcryptMissing};
    BCRYPT_ALG_HANDLE h = nullptr;
    EXPECT_EQ(provider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0), late::kBcryptMissing);
    EXPECT_EQ(h, nullptr);

    const LateBound<decltype(&::socket)> socket{realWinsock, "zvNoSuchExport", INVALID_SOCKET};
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    // A function without a result does nothing.
    const LateBound<decltype(&::VariantInit)> init{missingLibrary, "VariantInit", {}};
    VARIANT v;
    v.vt = VT_I4;
    init(&v);
    EXPECT_EQ(v.vt, VT_I4);
}

TEST(LateImports, APresentExportIsTheRealFunction) {
    wchar_t text[64] = {};
    const GUID guid = {0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    EXPECT_EQ(late::StringFromGUID2(guid, text, 64), 39);
    EXPECT_EQ(std::wstring(text), L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    // A second call takes the address found by the first.
    EXPECT_EQ(late::StringFromGUID2(guid, text, 10), 0);
}

}  // namespace
