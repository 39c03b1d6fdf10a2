// A host that drips its reply, each byte inside the per-call time-outs, or
// stalls, is cut off by the deadline over the whole exchange: the support
// request reads as no answer, an update download as failed. Against the local
// HTTPS server (tests/sim/tls), in real time, with a short deadline.
#include "support/https_get.h"
#include "support/request_sending.h"
#include "support/request_window_text.h"
#include "tests/sim/https_server.h"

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
        if (!TestHttpsServer::available()) GTEST_SKIP() << "the local HTTPS server runs only under ctest";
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

TEST_F(DrippingReply, ASupportReplyPastTheDeadlineIsNoAnswer) {
    std::string lastReply;
    const RequestPoster post = [&](const std::string& body, std::string& reply) {
        const int status = postSupportRequest(endpoint, body, reply);
        lastReply = reply;
        return status;
    };
    const SupportRequest request{L"Ann", L"MX 2", L"mouse", L"x"};
    server->script({{201, kQuickBody, 100}});
    EXPECT_EQ(sendSupportRequest(request, post).httpStatus, 201);
    EXPECT_EQ(lastReply, kQuickBody);

    // Many bytes, each soon; then a server that is silent past the deadline
    // before its headers.
    for (const int msPerByte : {100, 3000}) {
        SCOPED_TRACE(msPerByte);
        server->script({{200, kSlowBody, msPerByte}});
        RequestSendResult result;
        const ULONGLONG took = timed([&] { result = sendSupportRequest(request, post); });
        EXPECT_EQ(result.httpStatus, 0);
        EXPECT_EQ(lastReply, "");  // what arrived is not read
        EXPECT_EQ(statusTextFor(result), connectionErrorText());
        expectEndedByDeadline(took);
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

}  // namespace
