/*
 * Reads and checks the update feed. parseUpdateFeed pulls version, file, sha256, sig and size out
 * of the body by plain text search, and fills the caller's feed only once every member passes its
 * format and range test. verifyFeedSignature rebuilds the signed message from those members,
 * hashes it with SHA-256 and checks the ECDSA P-256 signature through BCrypt, called via the late
 * imports. The BCrypt handles live in unique_ptr types, so every early return closes them.
 * builtInUpdateKey decodes the build's key once, and UpdateFeed::verifySignature pairs it with the
 * feed.
 */
#include "support/update_feed.h"

#include "devices/late_imports.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <type_traits>

#ifndef ZV_UPDATE_PUBLIC_KEY
#define ZV_UPDATE_PUBLIC_KEY ""
#endif

namespace {

// Upper bound for the feed's size member; with at most ten digits, the decimal read cannot
// overflow before this check.
constexpr uint64_t kMaxInstallerSize = 67108864;  // 64 MiB
constexpr size_t kMaxSizeText = 10;
// The shortest accepted name is one character plus ".exe".
constexpr size_t kMinFileName = 5;
constexpr size_t kMaxFileName = 80;
constexpr int kVersionParts = 4;
// Six digits keep each part at or below 999999, so the int in parseVersion cannot overflow.
constexpr size_t kMaxVersionPartDigits = 6;

// Deleters for the three BCrypt handle kinds; unique_ptr calls them only for non-null handles.
struct ProviderCloser {
    void operator()(BCRYPT_ALG_HANDLE h) const { late::BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashDestroyer {
    void operator()(BCRYPT_HASH_HANDLE h) const { late::BCryptDestroyHash(h); }
};
struct KeyDestroyer {
    void operator()(BCRYPT_KEY_HANDLE h) const { late::BCryptDestroyKey(h); }
};
using Provider = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, ProviderCloser>;
using Hash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashDestroyer>;
using Key = std::unique_ptr<std::remove_pointer_t<BCRYPT_KEY_HANDLE>, KeyDestroyer>;

// An empty Provider on failure, so callers test the result like a pointer.
Provider openProvider(const wchar_t* algorithm) {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (late::BCryptOpenAlgorithmProvider(&h, algorithm, nullptr, 0) != 0) return Provider();
    return Provider(h);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the text as strtoull does in base 10: blanks, one sign, digits, and
// whatever follows ignored; false when no digit follows. A minus negates.
bool readUnsignedDecimal(const std::string& text, uint64_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    // Example: "-5" reads as 2^64 - 5, which the size range in parseUpdateFeed rejects; "-0" reads
    // as 0 and is rejected as below 1.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i])) return false;
    uint64_t v = 0;
    bool overflow = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The test comes before the multiply, so it flags the step that would wrap; the loop still
        // consumes every digit and then reports UINT64_MAX.
        if (v > (UINT64_MAX - digit) / 10) overflow = true;
        v = v * 10 + digit;
    }
    value = overflow ? UINT64_MAX : (negative ? 0 - v : v);
    return true;
}

bool isFileNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '.' || c == '_' || c == '-';
}

bool isInstallerFileName(const std::string& name) {
    if (name.size() < kMinFileName || name.size() > kMaxFileName) return false;
    // The length check above guarantees at least four characters, so the compare never starts out
    // of range.
    if (name.compare(name.size() - 4, 4, ".exe") != 0) return false;
    // Only letters, digits, dot, underscore and hyphen pass, so no slash, backslash, colon or
    // space can reach the path the updater builds from this name.
    for (char c : name)
        if (!isFileNameChar(c)) return false;
    return true;
}

bool decodeHex(const std::string& text, std::string& bytes) {
    // Two digits per byte; both cases are accepted here, unlike in isLowerHexOfLength.
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

}  // namespace

std::string findJsonValueText(const std::string& body, const std::string& key) {
    const size_t name = body.find('"' + key + '"');
    if (name == std::string::npos) return "";
    // The colon search starts after the quoted key, skipping the key's length plus its two quotes.
    size_t at = body.find(':', name + key.size() + 2);
    if (at == std::string::npos) return "";
    ++at;
    while (at < body.size() && (body[at] == '\t' || body[at] == '\n' || body[at] == '\r' || body[at] == ' '))
        ++at;
    if (at >= body.size()) return "";
    // A quoted value ends at the next quote with no escape handling; an unquoted value yields only
    // its leading digits, so true, null or a negative number come back empty.
    if (body[at] == '"') {
        const size_t close = body.find('"', at + 1);
        if (close == std::string::npos) return "";
        return body.substr(at + 1, close - at - 1);
    }
    size_t end = at;
    while (end < body.size() && isDigit(body[end]))
        ++end;
    return body.substr(at, end - at);
}

bool parseUpdateFeed(const std::string& body, UpdateFeed& feed) {
    if (findJsonValueText(body, "name") != "zorvane") return false;
    // Parsing fills a local copy that is moved out only at the end, so a failed parse leaves the
    // caller's feed unchanged.
    UpdateFeed read;
    read.version = findJsonValueText(body, "version");
    read.file = findJsonValueText(body, "file");
    read.sha256 = findJsonValueText(body, "sha256");
    read.sig = findJsonValueText(body, "sig");
    const std::string sizeText = findJsonValueText(body, "size");
    int a, b, c, d;
    if (!parseVersion(read.version, a, b, c, d)) return false;
    // The signature is r then s at 32 bytes each, hence 128 digits; the 32-byte hash is 64 digits.
    if (!isLowerHexOfLength(read.sha256, 64) || !isLowerHexOfLength(read.sig, 128)) return false;
    // The text is limited to ten characters before it is read, so "0000000100" is allowed.
    if (sizeText.empty() || sizeText.size() > kMaxSizeText) return false;
    if (!readUnsignedDecimal(sizeText, read.size)) return false;
    if (read.size < 1 || read.size > kMaxInstallerSize) return false;
    if (!isInstallerFileName(read.file)) return false;
    feed = std::move(read);
    return true;
}

bool parseVersion(const std::string& text, int& part1, int& part2, int& part3, int& part4) {
    int parts[kVersionParts] = {};
    size_t at = 0;
    for (int p = 0; p < kVersionParts; ++p) {
        if (p > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        size_t digits = 0;
        int value = 0;
        while (at < text.size() && isDigit(text[at])) {
            if (++digits > kMaxVersionPartDigits) return false;
            value = value * 10 + (text[at++] - '0');
        }
        if (digits == 0) return false;
        parts[p] = value;
    }
    if (at != text.size()) return false;
    // The outputs are written only after the whole text has matched.
    part1 = parts[0];
    part2 = parts[1];
    part3 = parts[2];
    part4 = parts[3];
    return true;
}

int compareVersions(const std::string& a, const std::string& b) {
    int pa[kVersionParts], pb[kVersionParts];
    const bool validA = parseVersion(a, pa[0], pa[1], pa[2], pa[3]);
    const bool validB = parseVersion(b, pb[0], pb[1], pb[2], pb[3]);
    // When one side is invalid, a valid a gives 1 - 0 = 1 and a valid b gives 0 - 1 = -1; two
    // invalid versions compare equal at 0.
    if (!validA || !validB) return (validA ? 1 : 0) - (validB ? 1 : 0);
    for (int i = 0; i < kVersionParts; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

bool isLowerHexOfLength(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    return true;
}

bool sha256(const void* data, size_t length, uint8_t (&digest)[32]) {
    // BCryptHashData takes a ULONG length, so longer data is refused rather than truncated by the
    // cast.
    if (length > ULONG_MAX) return false;
    Provider provider = openProvider(BCRYPT_SHA256_ALGORITHM);
    if (!provider) return false;
    BCRYPT_HASH_HANDLE h = nullptr;
    if (late::BCryptCreateHash(provider.get(), &h, nullptr, 0, nullptr, 0, 0) != 0) return false;
    Hash hash(h);
    if (late::BCryptHashData(hash.get(), static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(length), 0) != 0)
        return false;
    return late::BCryptFinishHash(hash.get(), digest, sizeof(digest), 0) == 0;
}

bool sha256Hex(const std::string& bytes, std::string& hex) {
    uint8_t digest[32];
    if (!sha256(bytes.data(), bytes.size(), digest)) return false;
    static constexpr char kDigits[] = "0123456789abcdef";
    hex.clear();
    for (uint8_t byte : digest) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return true;
}

std::string signedFeedMessage(const UpdateFeed& feed) {
    // The size is written from the parsed number, so a feed whose size text was "0100" is signed
    // as "100".
    return "zorvane|" + feed.version + "|" + feed.file + "|" + std::to_string(feed.size) + "|" + feed.sha256;
}

bool verifyFeedSignature(const UpdateFeed& feed, const UpdatePublicKey& key) {
    const std::string message = signedFeedMessage(feed);
    uint8_t digest[32];
    // The signature is checked over this SHA-256 digest of the message, not over the message
    // itself.
    if (!sha256(message.data(), message.size(), digest)) return false;
    std::string signature;
    // 128 hex digits decode to 64 bytes; any other length is refused.
    if (!decodeHex(feed.sig, signature) || signature.size() != 64) return false;

    Provider provider = openProvider(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!provider) return false;
    struct {
        BCRYPT_ECCKEY_BLOB header;
        uint8_t xy[64];
    } blob{{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32}, {}};
    // The header is two 4-byte fields, so the blob is 8 + 64 = 72 bytes with no padding.
    static_assert(sizeof(blob) == 72);
    std::copy(key.begin(), key.end(), blob.xy);
    BCRYPT_KEY_HANDLE k = nullptr;
    if (late::BCryptImportKeyPair(provider.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &k, reinterpret_cast<PUCHAR>(&blob),
                            sizeof(blob), 0) != 0)
        return false;
    Key imported(k);
    return late::BCryptVerifySignature(imported.get(), nullptr, digest, sizeof(digest),
                                 reinterpret_cast<PUCHAR>(signature.data()), 64, 0) == 0;
}

bool parseUpdatePublicKey(const char* hex, UpdatePublicKey& key) {
    std::string bytes;
    // A null pointer, an odd digit count, a non-hex digit or any length other than 64 bytes
    // returns false and leaves the key untouched.
    if (!hex || !decodeHex(hex, bytes) || bytes.size() != key.size()) return false;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

const UpdatePublicKey* builtInUpdateKey() {
    // Decoded once; an empty or malformed build setting leaves no key, so no
    // feed can be accepted.
    static const struct BuiltIn {
        // key is declared before present, so it is initialised first and then filled by the parse
        // in the next member's initialiser; as a function-local static, the whole struct is
        // initialised once, even with concurrent callers.
        UpdatePublicKey key{};
        bool present = parseUpdatePublicKey(ZV_UPDATE_PUBLIC_KEY, key);
    } builtIn;
    return builtIn.present ? &builtIn.key : nullptr;
}

// Returns false without verifying when the build carries no key.
bool UpdateFeed::verifySignature() const {
    const UpdatePublicKey* key = builtInUpdateKey();
    return key && verifyFeedSignature(*this, *key);
}
