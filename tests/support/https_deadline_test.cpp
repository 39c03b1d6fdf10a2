// A host that drips its reply, each byte inside the per-call time-outs, a path
// that trickles the server's bytes, or a host that stalls, is cut off by the
// deadline over the whole exchange: a support request with no status by then
// reads as no answer, one whose status came shows that status, and an update
// download fails. Against the local HTTPS server (tests/sim/tls), in real
// time, with a short deadline.
#include "support/https_get.h"
#include "support/request_sending.h"
#include "support/request_window_text.h"
#include "tests/sim/https_server.h"
#include "tests/sim/trickle_relay.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr ULONGLONG kDeadlineMs = 1500;
const std::string kQuickBody = "{\"a\"}";  // at 100 ms a byte, done well inside the deadline
const std::string kSlowBody = R"({"error":"slow","repeat":true})" + std::string(20, ' ');

class DrippingReply : public ::testing::Test {
protected:
    std::optional<TestHttpsServer> server;
    HttpsEndpoint endpoint;

    void SetUp() override {
        ASSERT_TRUE(TestHttpsServer::available()) << "no local HTTPS server: ctest starts it (tools/test -R support)";
        server.emplace();
        ASSERT_TRUE(server->ready());
        endpoint = {L"localhost", server->trustedPort, kDeadlineMs};
    }
};

// Milliseconds the call takes.
template <typename Call>
ULONGLONG timed(Call call) {
    const ULONGLONG start = GetTickCount64();
    call();
    return GetTickCount64() - start;
}

// Ended by the deadline: not before it, and not at the server's next byte.
void expectEndedByDeadline(ULONGLONG took) {
    EXPECT_GE(took, kDeadlineMs - 100);
    EXPECT_LT(took, kDeadlineMs + 500);
}

// The request as the send worker makes it, with the last reply it read.
struct Sender {
    const HttpsEndpoint& endpoint;
    std::string lastReply;
    RequestSendResult send() {
        return sendSupportRequest({L"Ann", L"MX 2", L"mouse", L"x"}, [this](const std::string& body, std::string& reply) {
            const int status = postSupportRequest(endpoint, body, reply);
            lastReply = reply;
            return status;
        });
    }
};

TEST_F(DrippingReply, ASupportReplyWithNoStatusByTheDeadlineIsNoAnswer) {
    Sender sender{endpoint, {}};
    server->script({{201, kQuickBody, 100}});
    EXPECT_EQ(sender.send().httpStatus, 201);
    EXPECT_EQ(sender.lastReply, kQuickBody);

    // Silent past the deadline before its headers.
    server->script({{200, kSlowBody, 3000}});
    RequestSendResult result;
    const ULONGLONG took = timed([&] { result = sender.send(); });
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_EQ(sender.lastReply, "");
    EXPECT_EQ(statusTextFor(result), connectionErrorText());
    expectEndedByDeadline(took);
}

// The status came, then the deadline cut the body: the window says what the
// status says, with the part of the reason that arrived, and a request that
// was accepted is not offered again as unsent.
TEST_F(DrippingReply, AStatusThatArrivedStandsWhenTheDeadlineCutsTheBody) {
    const std::wstring fullReason = L"this model is already on the list, thank you";
    const std::string refusal = R"({"error":"this model is already on the list, thank you"})";
    RequestSendResult thanked;
    thanked.httpStatus = 201;
    const std::wstring accepted = statusTextFor(thanked);
    struct Case {
        int status;
        std::string body;
    };
    // About 24 bytes arrive: past the start of the reason, well short of its end.
    for (const auto& [status, body] : {Case{200, kSlowBody}, Case{201, R"({"ok":1,"id":"0123456789abcdef0123456789"})"},
                                       Case{400, refusal}}) {
        SCOPED_TRACE(status);
        server->script({{status, body, 60}});
        Sender sender{endpoint, {}};
        RequestSendResult result;
        const ULONGLONG took = timed([&] { result = sender.send(); });
        expectEndedByDeadline(took);
        EXPECT_EQ(result.httpStatus, status);
        EXPECT_FALSE(sender.lastReply.empty());
        EXPECT_LT(sender.lastReply.size(), body.size());
        EXPECT_TRUE(body.starts_with(sender.lastReply)) << sender.lastReply;
        EXPECT_FALSE(result.alreadySent);
        if (status == 400) {
            EXPECT_FALSE(result.reason.empty());
            EXPECT_LT(result.reason.size(), fullReason.size());
            EXPECT_TRUE(fullReason.starts_with(result.reason));
            EXPECT_EQ(statusTextFor(result), L"The request was not accepted: " + result.reason);
        } else {
            EXPECT_EQ(statusTextFor(result), accepted);
        }
    }
}

TEST_F(DrippingReply, AnUpdateDownloadPastTheDeadlineFails) {
    server->script({{200, kQuickBody, 100}});
    std::string out;
    EXPECT_TRUE(httpsGet(endpoint, L"ua", L"/files/quick.bin", out, 100));
    EXPECT_EQ(out, kQuickBody);

    // The headers arrive; the first byte would come 900 ms after the deadline,
    // which the per-call time-outs alone would wait for.
    server->script({{200, kSlowBody, 1200}});
    out = "old";
    bool got = true;
    const ULONGLONG took = timed([&] { got = httpsGet(endpoint, L"ua", L"/files/slow.bin", out, 100); });
    EXPECT_FALSE(got);
    EXPECT_EQ(out, "");
    expectEndedByDeadline(took);
}

// A path that passes the server's bytes on one at a time, TLS handshake
// included, holds each WinHTTP call for as long as it trickles; both clients
// still end by their deadline. The same relay at full speed changes nothing.
TEST_F(DrippingReply, ATricklingPathEndsBothCallsByTheDeadline) {
    for (const int msPerByte : {0, 10}) {
        SCOPED_TRACE(msPerByte);
        const bool trickles = msPerByte != 0;
        const TrickleRelay relay(server->trustedPort, msPerByte);
        ASSERT_NE(relay.port(), 0);
        const HttpsEndpoint viaRelay{L"localhost", relay.port(), kDeadlineMs};

        server->serve("/files/feed.json", kQuickBody);
        std::string out = "old";
        bool got = trickles;
        ULONGLONG took = timed([&] { got = httpsGet(viaRelay, L"ua", L"/files/feed.json", out, 100); });
        EXPECT_EQ(got, !trickles);
        EXPECT_EQ(out, trickles ? "" : kQuickBody);
        if (trickles) expectEndedByDeadline(took);

        server->script({{201, kQuickBody}});
        std::string reply = "old";
        int status = -1;
        took = timed([&] { status = postSupportRequest(viaRelay, "{}", reply); });
        EXPECT_EQ(status, trickles ? 0 : 201);
        EXPECT_EQ(reply, trickles ? "" : kQuickBody);
        if (trickles) expectEndedByDeadline(took);
    }
}

// The path trickles once the status has come, so the deadline finds the
// worker inside one read: the status and the bytes read before still stand.
TEST_F(DrippingReply, ATricklingPathAfterTheStatusLeavesTheStatusStanding) {
    // Headers 150 ms after the request and a byte every 150 ms at full speed
    // for 1 s; after that a byte's TLS record takes seconds.
    const TrickleRelay relay(server->trustedPort, 100, 1000);
    ASSERT_NE(relay.port(), 0);
    const HttpsEndpoint viaRelay{L"localhost", relay.port(), kDeadlineMs};
    const std::string body = R"({"ok":1,"id":"0123456789abcdef"})";
    server->script({{201, body, 150}});
    std::string reply;
    int status = 0;
    expectEndedByDeadline(timed([&] { status = postSupportRequest(viaRelay, "{}", reply); }));
    EXPECT_EQ(status, 201);
    EXPECT_FALSE(reply.empty());
    EXPECT_TRUE(body.starts_with(reply) && reply.size() < body.size()) << reply;
}

}  // namespace
