/*
 * Produces ECDSA P-256 signatures over update feeds with the Windows CNG API, so tests can serve
 * feeds for the product's verifier. The hex key halves are parsed once in the constructor. sign
 * hashes the feed's signed message with SHA-256 and signs the digest; signedFeedFor fills size and
 * hash from an installer body before signing.
 */
#include "tests/sim/feed_signer.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

namespace {

std::string fromHex(const char* hex) {
    std::string bytes;
    // Reads two digits at a time and stops at the terminator; an odd trailing digit is dropped.
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

FeedSigner::FeedSigner(const char* publicXYHex, const char* privateDHex) : d_(fromHex(privateDHex)) {
    parseUpdatePublicKey(publicXYHex, public_);
}

std::string FeedSigner::sign(const UpdateFeed& feed) const {
    const std::string message = signedFeedMessage(feed);
    uint8_t digest[32];
    // A private scalar that is not exactly 32 bytes returns an empty signature before any CNG
    // handle is opened.
    if (!sha256(message.data(), message.size(), digest) || d_.size() != 32) return "";
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (BCryptOpenAlgorithmProvider(&provider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0) return "";
    struct {
        BCRYPT_ECCKEY_BLOB header;
        uint8_t xyd[96];
    } blob{{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32}, {}};
    std::copy(public_.begin(), public_.end(), blob.xyd);
    std::copy(d_.begin(), d_.end(), blob.xyd + 64);
    BCRYPT_KEY_HANDLE key = nullptr;
    std::string hex;
    if (BCryptImportKeyPair(provider, nullptr, BCRYPT_ECCPRIVATE_BLOB, &key, reinterpret_cast<PUCHAR>(&blob),
                            sizeof(blob), 0) == 0) {
        uint8_t signature[64];
        ULONG length = 0;
        // A P-256 signature is r||s, 64 bytes; any other length leaves hex empty.
        if (BCryptSignHash(key, nullptr, digest, sizeof(digest), signature, sizeof(signature), &length, 0) == 0 &&
            length == 64) {
            static constexpr char kDigits[] = "0123456789abcdef";
            for (uint8_t b : signature) {
                hex.push_back(kDigits[b >> 4]);
                hex.push_back(kDigits[b & 15]);
            }
        }
        // The key is destroyed before the provider is closed.
        BCryptDestroyKey(key);
    }
    BCryptCloseAlgorithmProvider(provider, 0);
    return hex;
}

UpdateFeed signedFeedFor(const FeedSigner& signer, const std::string& version, const std::string& file,
                         const std::string& installer) {
    UpdateFeed feed;
    feed.version = version;
    feed.file = file;
    feed.size = installer.size();
    sha256Hex(installer, feed.sha256);
    // sig is filled last, after every other field of the feed has been set.
    feed.sig = signer.sign(feed);
    return feed;
}

std::string feedBody(const UpdateFeed& feed) {
    // Fields are pasted in without JSON escaping, so values must be free of quotes and
    // backslashes.
    return "{\"name\":\"zorvane\",\"version\":\"" + feed.version + "\",\"file\":\"" + feed.file +
           "\",\"size\":" + std::to_string(feed.size) + ",\"sha256\":\"" + feed.sha256 + "\",\"sig\":\"" + feed.sig +
           "\"}";
}
