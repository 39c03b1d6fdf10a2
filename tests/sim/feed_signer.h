#pragma once
// Signs update feeds with a test key pair, as the feed's publisher would, and
// writes feed bodies. Keys come from openssl at build time (the generated
// update_test_keys.h); the product never sees them.
#include "support/update_feed.h"

#include <string>

class FeedSigner {
public:
    // X||Y and d as hex digits.
    FeedSigner(const char* publicXYHex, const char* privateDHex);

    const UpdatePublicKey& publicKey() const { return public_; }
    // r||s as 128 lower-case hex digits over the feed's signed message; "" on failure.
    std::string sign(const UpdateFeed& feed) const;

private:
    UpdatePublicKey public_{};
    std::string d_;
};

// A feed for an installer body: its size and hash, signed by the signer.
UpdateFeed signedFeedFor(const FeedSigner& signer, const std::string& version, const std::string& file,
                         const std::string& installer);

// The JSON body as the update host serves it, members in a fixed order.
std::string feedBody(const UpdateFeed& feed);
