// What a support request carries: the fields cut to their limits, the device
// summary, the JSON body, the reply's reading and the one retry.
#include "support/request_sending.h"
#include "support/support_request.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

DeviceCandidate razerCandidate() {
    DeviceCandidate c;
    c.vid = 0x1532;
    c.pid = 0x00B7;
    c.hidLines = {L"if0 0001:0002 8/0/0", L"if2 FF00:0001 91/0/91"};
    c.usbKinds = {{L"HIDClass (HidUsb)", 2}, {L"MEDIA (usbaudio)", 1}};
    return c;
}

TEST(SupportRequestJson, EscapesControlsQuotesAndBackslashesAndKeepsUtf8) {
    EXPECT_EQ(toJsonStringLiteral(L"A\"B\\C\r\nD\x01\tE \u00E9"), "\"A\\\"B\\\\C\\nD\\u0001\\tE \xC3\xA9\"");
    EXPECT_EQ(toJsonStringLiteral(L"\x1F\x7F"), "\"\\u001f\x7F\"");
    EXPECT_EQ(toJsonStringLiteral(L""), "\"\"");
}

// An empty name leaves the "name" member out entirely. A given name leads the object, and model,
// type and notes keep that order either way.
TEST(SupportRequestJson, NameMemberOnlyWhenANameIsGiven) {
    SupportRequest request{L"", L"MX 2", L"mouse", L"x"};
    EXPECT_EQ(buildRequestJson(request), "{\"model\":\"MX 2\",\"type\":\"mouse\",\"notes\":\"x\"}");
    request.name = L"Ann";
    EXPECT_EQ(buildRequestJson(request), "{\"name\":\"Ann\",\"model\":\"MX 2\",\"type\":\"mouse\",\"notes\":\"x\"}");
}

TEST(SupportRequestSummary, NamesTheIdsHidCollectionsAndUsbKinds) {
    // composeNotes trims the user's text ("  Hi \r\n" becomes "Hi") and joins it to the summary
    // with one LF. IDs are four uppercase hex digits, HID lines are joined by ", ", and a USB kind
    // gets "xN" only when its count is above one.
    EXPECT_EQ(composeNotes(L"  Hi \r\n", composeSummary(L"19045.3803", razerCandidate())),
              L"Hi\n[Sent from the Zorvane app, Windows build 19045.3803] IDs 1532:00B7. HID: if0 0001:0002 8/0/0, if2 "
              L"FF00:0001 91/0/91. USB: HIDClass (HidUsb) x2, MEDIA (usbaudio).");
    // With no candidate the summary gives no IDs, only the fixed sentence after the bracketed
    // prefix.
    EXPECT_EQ(composeSummary(L"19045.3803", std::nullopt),
              L"[Sent from the Zorvane app, Windows build 19045.3803] Device not in the app's list.");
    DeviceCandidate bare;
    bare.vid = 0x0D8C;
    bare.pid = 0x0012;
    // A candidate without HID lines says so, and with no USB kinds the USB part is left out.
    EXPECT_EQ(composeSummary(L"7601.0", bare),
              L"[Sent from the Zorvane app, Windows build 7601.0] IDs 0D8C:0012. No HID interface.");
    bare.hidLines = {L"if-1 000C:0001 3/0/0", L"if3 (could not open)"};
    // An empty build string still yields the prefix, with nothing after "build ". HID lines are
    // copied as given, the unopened one included.
    EXPECT_EQ(
        composeSummary(L"", bare),
        L"[Sent from the Zorvane app, Windows build ] IDs 0D8C:0012. HID: if-1 000C:0001 3/0/0, if3 (could not open).");
    // Only the summary when the user wrote nothing.
    EXPECT_EQ(composeNotes(L" \n ", L"[S]"), L"[S]");
}

TEST(SupportRequestSummary, NotesAreCappedAtFiveHundredUnits) {
    const std::wstring summary = L"[S]";
    // Worked: 496 note units, plus one LF, plus the three-unit summary make exactly 500, so
    // nothing is cut.
    const std::wstring exact(500 - 4, L'n');  // notes, LF, summary: 500 units
    EXPECT_EQ(composeNotes(exact, summary), exact + L"\n[S]");
    // 497 note units make 501 in all. The result keeps 497 units of the notes and ends in "...",
    // dropping the summary, to land on exactly 500.
    const std::wstring over(500 - 3, L'n');  // 501 units
    const std::wstring capped = composeNotes(over, summary);
    EXPECT_EQ(capped.size(), 500u);
    EXPECT_EQ(capped, std::wstring(497, L'n') + L"...");
    // A cut that would split a surrogate pair keeps neither half.
    const std::wstring pairAtCut = std::wstring(496, L'n') + L"\U0001F600" + std::wstring(10, L'n');
    // The emoji occupies units 496 and 497. Keeping 497 units would keep only its high half, so
    // both halves go and the result is 496 + 3 = 499 units.
    EXPECT_EQ(composeNotes(pairAtCut, summary), std::wstring(496, L'n') + L"...");
}

TEST(SupportRequestFields, TrimmedCutAndTyped) {
    const std::wstring longModel(90, L'm');
    // The form arrives as name, model, type row and notes. The model is trimmed, then cut to 80
    // units, row 2 maps to "headset", and empty notes leave only the summary.
    const SupportRequest request =
        composeSupportRequestFrom({L"  Ann  ", L"\t" + longModel, 2, L""}, std::nullopt, L"7601.0");
    EXPECT_EQ(request.name, L"Ann");
    EXPECT_EQ(request.model, std::wstring(80, L'm'));
    EXPECT_EQ(request.type, L"headset");
    EXPECT_EQ(request.notes, L"[Sent from the Zorvane app, Windows build 7601.0] Device not in the app's list.");

    const std::wstring name = std::wstring(39, L'a') + L"\U0001F600";  // the pair straddles 40
    EXPECT_EQ(trimAndCut(name, kRequestNameLimit), std::wstring(39, L'a'));
    // With 38 units before it, the pair ends exactly at unit 40 and is kept whole.
    EXPECT_EQ(trimAndCut(std::wstring(38, L'a') + L"\U0001F600", kRequestNameLimit),
              std::wstring(38, L'a') + L"\U0001F600");

    const struct {
        int row;
        const wchar_t* word;
    } types[] = {{0, L"mouse"}, {1, L"keyboard"}, {3, L"controller"}, {4, L"other"}, {5, L"other"}, {-1, L"other"}};
    // Rows 0 to 4 map to fixed words, and a row out of range on either side, 5 or -1, falls back
    // to "other".
    for (const auto& t : types) EXPECT_EQ(requestTypeWord(t.row), t.word) << t.row;
}

TEST(SupportRequestBuild, BuildAndUpdateRevisionWithZeroForAMissingRevision) {
    EXPECT_EQ(formatWindowsBuild(L"19045", 3803), L"19045.3803");
    EXPECT_EQ(formatWindowsBuild(L"7601", std::nullopt), L"7601.0");
    EXPECT_EQ(formatWindowsBuild(std::nullopt, 5), L".5");
    EXPECT_TRUE(std::regex_match(readWindowsBuild(), std::wregex(L"^\\d*\\.\\d+$")));
}

TEST(SupportRequestReply, ErrorTextAndRepeatFlag) {
    using namespace std::string_literals;
    const struct {
        std::string reply;
        const wchar_t* reason;
    } cases[] = {
        {R"({"error" : "Bad \"name\"\nx"})", L"Bad \"name\"nx"},
        {R"({"error"})", L""},
        {R"({"error":"x)", L"x"},
        {R"({"error":)", L""},
        {R"({"ok":1})", L""},
        {"{\"error\":\"caf\xC3\xA9\",\"error\":\"second\"}", L"caf\u00E9"},
        {R"({"error":"ends in a backslash\)", L"ends in a backslash\\"},
        // Shown to the user as names are cleaned: no NUL, control or
        // noncharacter, no padding.
        {"{\"error\":\" Bad\0 na\x01me\r\n\x1b[2J\x7f\xC2\x85 \"}"s, L"Bad name[2J"},
        {"{\"error\":\"a\\\0b\xEF\xBF\xBF\"}"s, L"ab\uFFFD"},
    };
    // Per case: spaces around the colon are allowed, an escaped quote stays a quote, and the
    // escape \n yields a plain "n". An unterminated string still gives its text, a missing value
    // gives empty, and only the first "error" member counts. The cleaning drops NUL, controls and
    // padding, and turns the noncharacter into U+FFFD.
    for (const auto& c : cases) EXPECT_EQ(extractErrorMessage(c.reply), c.reason) << c.reply;
    // Only the exact text "repeat":true counts. A space after the colon, or a false value, reads
    // as not already sent.
    EXPECT_TRUE(isAlreadySent(R"({"ok":1,"repeat":true})"));
    EXPECT_FALSE(isAlreadySent(R"({"ok":1,"repeat": true})"));
    EXPECT_FALSE(isAlreadySent(R"({"repeat":false})"));
}

// A stand-in for the network: scripted replies, every body kept.
struct FakePoster {
    // Replies are handed out in call order, so the n-th post gets replies[n-1]. If the code posts
    // more often than scripted, .at() throws and fails the test.
    explicit FakePoster(std::vector<std::pair<int, std::string>> scripted) : replies(std::move(scripted)) {}
    std::vector<std::pair<int, std::string>> replies;
    std::vector<std::string> bodies;
    RequestPoster poster() {
        // The lambda captures this, so the FakePoster must outlive every call made through the
        // returned poster.
        return [this](const std::string& body, std::string& reply) {
            bodies.push_back(body);
            const auto next = replies.at(bodies.size() - 1);
            reply = next.second;
            return next.first;
        };
    }
};

TEST(SupportRequestSend, OneRetryAsAppUserOnlyWhenTheServiceAsksForTheEmptyName) {
    const SupportRequest anonymous{L"", L"MX 2", L"mouse", L"x"};
    {
        // With an empty name, a 400 whose error says a name is required triggers one resend with
        // the name "App user". The second reply becomes the result.
        FakePoster fake{{{400, R"({"error":"NAME is required"})"}, {201, R"({"ok":1})"}}};
        const RequestSendResult result = sendSupportRequest(anonymous, fake.poster());
        ASSERT_EQ(fake.bodies.size(), 2u);
        EXPECT_EQ(fake.bodies[1].rfind("{\"name\":\"App user\",\"model\":\"MX 2\"", 0), 0u);
        EXPECT_EQ(result.httpStatus, 201);
        EXPECT_EQ(result.reason, L"");
    }
    {
        // Other wording that still says a name is required also triggers the retry. The retry's
        // own failure is returned as it came, and no third post follows.
        FakePoster fake{{{400, R"({"error":"your name is required"})"}, {400, R"({"error":"still no name"})"}}};
        const RequestSendResult result = sendSupportRequest(anonymous, fake.poster());
        EXPECT_EQ(fake.bodies.size(), 2u);  // once, never twice
        EXPECT_EQ(result.httpStatus, 400);
        EXPECT_EQ(result.reason, L"still no name");
    }
    {
        FakePoster fake{{{400, R"({"error":"name is required"})"}}};
        SupportRequest named = anonymous;
        named.name = L"Ann";
        // A request that already carries a name is not retried on the same reply.
        EXPECT_EQ(sendSupportRequest(named, fake.poster()).httpStatus, 400);
        EXPECT_EQ(fake.bodies.size(), 1u);
    }
    {
        FakePoster fake{{{400, R"({"error":"model missing"})"}}};
        // An error that is not about the name is reported after one post, with no retry.
        const RequestSendResult result = sendSupportRequest(anonymous, fake.poster());
        EXPECT_EQ(fake.bodies.size(), 1u);
        EXPECT_EQ(result.reason, L"model missing");
    }
    {
        FakePoster fake{{{200, R"({"ok":1,"repeat":true})"}}};
        const RequestSendResult result = sendSupportRequest(anonymous, fake.poster());
        EXPECT_EQ(result.httpStatus, 200);
        EXPECT_TRUE(result.alreadySent);
        // A 200 with "repeat":true sets alreadySent, and the body posted is exactly
        // buildRequestJson of the request.
        EXPECT_EQ(fake.bodies[0], buildRequestJson(anonymous));
    }
}

}  // namespace
