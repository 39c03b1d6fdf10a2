// The update feed: member checks, versions, SHA-256 and the signature, with
// keys and signatures made by openssl.
#include "support/update_feed.h"
#include "tests/sim/feed_signer.h"
#include "update_test_keys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Parses the hex key text. A bad parse is recorded as a test failure, but the value-initialised
// key is still returned, so the test carries on.
UpdatePublicKey key(const char* hex) {
    UpdatePublicKey k{};
    EXPECT_TRUE(parseUpdatePublicKey(hex, k));
    return k;
}

// A well-formed body with the given members replaced (a value with its
// quotes, or a bare number) or left out (empty replacement text "-").
std::string body(std::map<std::string, std::string> changes = {}) {
    // The defaults are the feed that openssl signed. A std::map iterates in sorted key order, so
    // the members come out alphabetically (file, name, sha256, sig, size, version), whatever the
    // order of this list.
    std::map<std::string, std::string> members = {
        {"name", "\"zorvane\""},
        {"version", "\"1.0.9.0\""},
        {"file", "\"Zorvane-setup-1.0.9.0.exe\""},
        {"size", "123"},
        {"sha256", std::string("\"") + kOpensslSha + "\""},
        {"sig", std::string("\"") + kOpensslSig + "\""},
    };
    // A change replaces a default or adds a member. The value "-" marks a member to drop.
    for (auto& [k, v] : changes)
        members[k] = v;
    std::string text = "{";
    for (auto& [k, v] : members)
        if (v != "-") text += (text.size() > 1 ? ", " : "") + ("\"" + k + "\": " + v);
    return text + "}";
}

TEST(UpdateVersion, FourPartsOfOneToSixDigits) {
    int a, b, c, d;
    // A version needs exactly four dot-separated groups of one to six digits, with nothing before
    // or after. The rejected cases below cover a sign, spaces, an empty group, seven digits and a
    // trailing dot.
    EXPECT_TRUE(parseVersion("1.0.8.1", a, b, c, d));
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 0, 8, 1}));
    EXPECT_TRUE(parseVersion("999999.0.0.0", a, b, c, d));
    EXPECT_EQ(a, 999999);
    for (const char* bad : {"1.0.8", "1.0.8.1234567", "1..8.1", "1.0.8.1.", " 1.0.8.1", "+1.0.8.1", "1.0.8.1 ", "",
                            "1.0.8.-1", "1.0.8.a", "1,0,8,1"})
        EXPECT_FALSE(parseVersion(bad, a, b, c, d)) << bad;
}

TEST(UpdateVersion, ComparesPartsAsNumbersAndInvalidAsOldest) {
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"1.0.10.0", "1.0.9.9", 1},
        {"1.0.8.1", "1.0.8.1", 0},
        {"000001.0.0.0", "1.0.0.0", 0},
        {"x", "1.0.8.1", -1},
        {"1.0.8.1", "x", 1},
        {"x", "y", 0},
        {"1.0.8.0", "1.0.8.1", -1},
        {"2.0.0.0", "1.999999.999999.999999", 1},
    };
    // Parts compare as numbers, so 10 beats 9 and leading zeros vanish. Invalid text ranks below
    // every valid version, and two invalid texts compare equal.
    for (const auto& c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(UpdateFeedText, ValueIsTheFirstOccurrenceQuotedOrDigits) {
    // The lookup scans raw text for the quoted key and skips spaces around the colon. It returns a
    // string's contents or a run of leading digits; here 0042z gives "0042". A non-string value,
    // an unclosed string, a missing colon or the end of text all give "".
    EXPECT_EQ(findJsonValueText(R"({"a" :  "x y", "b":0042z})", "a"), "x y");
    EXPECT_EQ(findJsonValueText(R"({"a" :  "x y", "b":0042z})", "b"), "0042");
    EXPECT_EQ(findJsonValueText(R"({"b": true})", "b"), "");
    EXPECT_EQ(findJsonValueText(R"({"a": "open)", "a"), "");
    EXPECT_EQ(findJsonValueText(R"({"a")", "a"), "");
    EXPECT_EQ(findJsonValueText(R"({"a":   )", "a"), "");
    // Matching includes the quotes, so "ab" is not taken for "a".
    EXPECT_EQ(findJsonValueText(R"({"ab": "1", "a": "2"})", "a"), "2");
    // The first "version" is a value; what follows it is taken.
    EXPECT_EQ(findJsonValueText(R"({"x":"version","y":"2.0.0.0","version":"1.0.9.0"})", "version"), "2.0.0.0");
}

TEST(UpdateFeedParse, AcceptsAWellFormedFeed) {
    UpdateFeed feed;
    // The default body parses, and each field holds the unquoted value.
    ASSERT_TRUE(parseUpdateFeed(body(), feed));
    EXPECT_EQ(feed.version, "1.0.9.0");
    EXPECT_EQ(feed.file, "Zorvane-setup-1.0.9.0.exe");
    EXPECT_EQ(feed.size, 123u);
    EXPECT_EQ(feed.sha256, kOpensslSha);
    EXPECT_EQ(feed.sig, kOpensslSig);
}

TEST(UpdateFeedParse, EveryMemberIsChecked) {
    // Only the last digit becomes an uppercase A, so the length stays 64 and only the case can
    // cause the rejection.
    const std::string upperSha = std::string("\"") + std::string(kOpensslSha).substr(0, 63) + "A\"";
    struct Case {
        const char* member;
        std::string value;
        bool accepted;
        // A size of 0 means an accepted case does not check the parsed number.
        uint64_t size = 0;
    } cases[] = {
        {"size", "67108864", true, 67108864},
        {"size", "\"67108864\"", true, 67108864},
        {"size", "000123", true, 123},
        {"size", "\" +42x\"", true, 42},
        {"size", "0", false},
        {"size", "67108865", false},
        {"size", "\"abc\"", false},
        {"size", "\"12345678901\"", false},
        {"size", "\"-5\"", false},
        {"size", "\"-0\"", false},
        {"size", "\"\"", false},
        {"file", "\"a.exe\"", true},
        {"file", "\"Zorvane_setup-1.0.9.0.exe\"", true},
        {"file", "\"" + std::string(76, 'a') + ".exe\"", true},
        {"file", "\"" + std::string(77, 'a') + ".exe\"", false},
        {"file", "\"Setup.EXE\"", false},
        {"file", "\"my setup.exe\"", false},
        {"file", "\"a/b.exe\"", false},
        {"file", "\"..\\\\b.exe\"", false},
        {"file", "\"b.exe.txt\"", false},
        {"file", "\".exe\"", false},
        {"sha256", upperSha, false},
        {"sha256", std::string("\"") + std::string(kOpensslSha).substr(1) + "\"", false},
        {"sig", std::string("\"") + std::string(kOpensslSig).substr(1) + "\"", false},
        {"sig", std::string("\"") + kOpensslSig + "0\"", false},
        {"name", "\"Zorvane\"", false},
        {"name", "\"zorvane \"", false},
        {"version", "\"1.0.9\"", false},
        {"version", "1090", false},
        {"name", "-", false},
        {"version", "-", false},
        {"file", "-", false},
        {"size", "-", false},
        {"sha256", "-", false},
        {"sig", "-", false},
    };
    // Size must be 1 to 67108864, bare or quoted. Inside quotes a leading space and plus are
    // accepted and parsing stops at the first non-digit (" +42x" is 42). A sign of minus, an empty
    // string or an over-cap number is rejected. The file must end in a lowercase ".exe" after a
    // non-empty stem, 80 characters at most. The name must be exactly "zorvane", sha256 64
    // lowercase hex digits, and sig exact in length. Every member is required.
    for (const auto& c : cases) {
        UpdateFeed feed;
        // This sentinel shows that a rejected feed leaves the output untouched, even when the
        // fault lies in a member other than version.
        feed.version = "untouched";
        const bool accepted = parseUpdateFeed(body({{c.member, c.value}}), feed);
        EXPECT_EQ(accepted, c.accepted) << c.member << " = " << c.value;
        if (!accepted) {
            EXPECT_EQ(feed.version, "untouched") << c.member << " = " << c.value;
        } else if (c.size) {
            EXPECT_EQ(feed.size, c.size) << c.value;
        }
    }
}

TEST(UpdateHash, KnownVectors) {
    std::string hex;
    ASSERT_TRUE(sha256Hex("", hex));
    // These are the well-known digests of the empty string and of "abc"; the output is lowercase
    // hex.
    EXPECT_EQ(hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    ASSERT_TRUE(sha256Hex("abc", hex));
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_TRUE(sha256Hex("installer bytes", hex));
    EXPECT_EQ(hex, kOpensslSha);  // as sha256sum computed it
    EXPECT_TRUE(isLowerHexOfLength(hex, 64));
    EXPECT_FALSE(isLowerHexOfLength(hex, 63));
    // The check needs the exact length and only 0-9 and a-f, so an uppercase F fails just as a g
    // does.
    EXPECT_FALSE(isLowerHexOfLength("0123456789abcdeF", 16));
    EXPECT_FALSE(isLowerHexOfLength("0123456789abcdeg", 16));
}

TEST(UpdateSignature, OpensslSignatureVerifiesOnlyForItsKeyAndValues) {
    UpdateFeed feed;
    ASSERT_TRUE(parseUpdateFeed(body(), feed));
    // The signed message joins name, version, file, size and sha256 with '|'. The signature itself
    // is not part of it.
    EXPECT_EQ(signedFeedMessage(feed), std::string("zorvane|1.0.9.0|Zorvane-setup-1.0.9.0.exe|123|") + kOpensslSha);
    EXPECT_TRUE(verifyFeedSignature(feed, key(kTestKeyXY)));
    EXPECT_FALSE(verifyFeedSignature(feed, key(kOtherKeyXY)));

    // Each signature verifies only under the key that made it.
    UpdateFeed other = feed;
    other.sig = kOpensslOtherSig;  // signed by the second key
    EXPECT_FALSE(verifyFeedSignature(other, key(kTestKeyXY)));
    EXPECT_TRUE(verifyFeedSignature(other, key(kOtherKeyXY)));

    // Each change alters one signed field or the signature. Setting a character to '0', or to '1'
    // if it already was '0', always yields a different digit. "sig odd" leaves 127 digits.
    struct Change {
        const char* what;
        void (*apply)(UpdateFeed&);
    } changes[] = {
        {"version", [](UpdateFeed& f) { f.version = "1.0.9.1"; }},
        {"file", [](UpdateFeed& f) { f.file = "Zorvane-setup-1.0.9.1.exe"; }},
        {"size", [](UpdateFeed& f) { f.size = 124; }},
        {"sha256", [](UpdateFeed& f) { f.sha256[0] = f.sha256[0] == '0' ? '1' : '0'; }},
        {"sig r", [](UpdateFeed& f) { f.sig[0] = f.sig[0] == '0' ? '1' : '0'; }},
        {"sig s", [](UpdateFeed& f) { f.sig[127] = f.sig[127] == '0' ? '1' : '0'; }},
        {"sig odd", [](UpdateFeed& f) { f.sig.pop_back(); }},
    };
    for (const auto& c : changes) {
        UpdateFeed changed = feed;
        c.apply(changed);
        EXPECT_FALSE(verifyFeedSignature(changed, key(kTestKeyXY))) << c.what;
    }
}

// The size enters the message as its parsed number. So "000123" and " +123 kB" both sign as 123,
// and the default signature still verifies.
TEST(UpdateSignature, SizeIsSignedAsItsPlainNumber) {
    UpdateFeed feed;
    ASSERT_TRUE(parseUpdateFeed(body({{"size", "000123"}}), feed));
    EXPECT_TRUE(verifyFeedSignature(feed, key(kTestKeyXY)));
    ASSERT_TRUE(parseUpdateFeed(body({{"size", "\" +123 kB\""}}), feed));
    EXPECT_TRUE(verifyFeedSignature(feed, key(kTestKeyXY)));
}

TEST(UpdateSignature, TheBuildWithoutAKeyRejectsEveryFeed) {
    UpdateFeed feed;
    ASSERT_TRUE(parseUpdateFeed(body(), feed));
    // With no built-in key, verifySignature rejects even this feed, whose signature verifies under
    // the test key.
    ASSERT_EQ(builtInUpdateKey(), nullptr) << "the tests are built without an update key";
    EXPECT_FALSE(feed.verifySignature());
}

TEST(UpdateSignature, KeyTextIsExactly128HexDigits) {
    UpdatePublicKey k{};
    // Key text must be exactly 128 hex digits: 126 digits, 130 digits and non-hex digits all fail.
    EXPECT_FALSE(parseUpdatePublicKey("", k));
    EXPECT_FALSE(parseUpdatePublicKey(std::string(kTestKeyXY).substr(2).c_str(), k));
    EXPECT_FALSE(parseUpdatePublicKey((std::string(kTestKeyXY) + "00").c_str(), k));
    EXPECT_FALSE(parseUpdatePublicKey(("zz" + std::string(kTestKeyXY).substr(2)).c_str(), k));
    EXPECT_TRUE(parseUpdatePublicKey(kTestKeyXY, k));
    // The first byte comes from the first two hex digits, so the bytes are stored in text order.
    EXPECT_EQ(k[0], std::stoi(std::string(kTestKeyXY, 2), nullptr, 16));
}

TEST(UpdateSignature, TheTestSignerAgreesWithTheCheck) {
    // The end-to-end tests sign their own feeds through Wine's bcrypt; the
    // check must accept them as it accepts openssl's.
    FeedSigner signer(kTestKeyXY, kTestKeyD);
    const UpdateFeed feed = signedFeedFor(signer, "1.2.3.4", "x.exe", "MZ");
    // The signer's output has the same 128-digit form as the openssl signatures.
    ASSERT_EQ(feed.sig.size(), 128u);
    EXPECT_TRUE(verifyFeedSignature(feed, key(kTestKeyXY)));
    EXPECT_FALSE(verifyFeedSignature(feed, key(kOtherKeyXY)));
    UpdateFeed parsed;
    // The serialised body passes every member check, and the signature comes back unchanged.
    ASSERT_TRUE(parseUpdateFeed(feedBody(feed), parsed));
    EXPECT_EQ(parsed.sig, feed.sig);
}

}  // namespace
