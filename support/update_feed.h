#pragma once
// The update feed ("latest.json"): its members as the program reads them, the
// version text and its order, SHA-256, and the ECDSA P-256 signature that
// binds version, file name, size and hash to the key the program trusts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The public half of a feed-signing key: X then Y, 32 bytes each, big-endian.
using UpdatePublicKey = std::array<uint8_t, 64>;

// A feed whose members all passed parseUpdateFeed. Texts are the body's bytes.
struct UpdateFeed {
    std::string version;
    std::string file;
    std::string sha256;  // 64 lower-case hex digits
    std::string sig;     // r then s, 128 lower-case hex digits
    uint64_t size = 0;

    // Checks the signature with the key built into the program; false when the
    // build has none.
    bool verifySignature() const;
};

// The value of the first "key" in the body: a quoted text up to the next
// quote (no escapes), else the run of digits there; "" when missing.
std::string findJsonValueText(const std::string& body, const std::string& key);

// Fills the feed only from a body whose every member is well-formed.
bool parseUpdateFeed(const std::string& body, UpdateFeed& feed);

// Four dot-separated parts of 1 to 6 digits, nothing else.
bool parseVersion(const std::string& text, int& part1, int& part2, int& part3, int& part4);
// -1, 0 or 1; an invalid version is older than any valid one.
int compareVersions(const std::string& a, const std::string& b);

bool isLowerHexOfLength(const std::string& text, size_t length);

bool sha256(const void* data, size_t length, uint8_t (&digest)[32]);
// 64 lower-case hex digits.
bool sha256Hex(const std::string& bytes, std::string& hex);

// "zorvane|version|file|size|sha256", the size in plain decimal.
std::string signedFeedMessage(const UpdateFeed& feed);
bool verifyFeedSignature(const UpdateFeed& feed, const UpdatePublicKey& key);

// The key the build was configured with; null when it has none.
const UpdatePublicKey* builtInUpdateKey();

// Reads 128 hex digits (either case) as X and Y; false for anything else.
bool parseUpdatePublicKey(const char* hex, UpdatePublicKey& key);
