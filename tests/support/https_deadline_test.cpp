// A host that drips its reply, one byte inside every per-call time-out, is
// cut off by the deadline over the whole exchange: the support request reads
// as no answer, an update download as failed. Against the local HTTPS server
// (tests/sim/tls), in real time, with a short deadline.
#include "support/https_get.h"
#include "support/request_sending.h"
#include "support/request_window_text.h"
#include "tests/sim/https_server.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr ULONGLONG kDeadlineMs = 1500;
// Drips that end well inside the deadline, and well after it.
constexpr int kMsPerByte = 100;
const std::string kQuickBody = "{\"a\"}";                                        // 0.5 s
const std::string kSlowBody = R"({"error":"slow","repeat":true})" + std::string(20, ' ');  // 5 s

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

TEST_F(DrippingReply, ASupportReplyThatDripsPastTheDeadlineIsNoAnswer) {
    server->script({{201, kQuickBody, kMsPerByte}, {200, kSlowBody, kMsPerByte}});
    const RequestPoster post = [&](const std::string& body, std::string& reply) {
        return postSupportRequest(endpoint, body, reply);
    };
    EXPECT_EQ(sendSupportRequest({L"Ann", L"MX 2", L"mouse", L"x"}, post).httpStatus, 201);

    RequestSendResult slow;
    const ULONGLONG took = timed([&] { slow = sendSupportRequest({L"Ann", L"MX 2", L"mouse", L"x"}, post); });
    EXPECT_EQ(slow.httpStatus, 0);
    EXPECT_FALSE(slow.alreadySent);
    EXPECT_EQ(slow.reason, L"");  // the part that arrived is not read
    EXPECT_EQ(statusTextFor(slow), connectionErrorText());
    EXPECT_GE(took, kDeadlineMs - 100);
    EXPECT_LT(took, kDeadlineMs + 1000);
}

TEST_F(DrippingReply, AnUpdateDownloadThatDripsPastTheDeadlineFails) {
    server->script({{200, kQuickBody, kMsPerByte}, {200, kSlowBody, kMsPerByte}});
    std::string out;
    EXPECT_TRUE(httpsGet(endpoint, L"ua", L"/files/quick.bin", out, 100));
    EXPECT_EQ(out, kQuickBody);

    out = "old";
    bool got = true;
    const ULONGLONG took = timed([&] { got = httpsGet(endpoint, L"ua", L"/files/slow.bin", out, 100); });
    EXPECT_FALSE(got);
    EXPECT_EQ(out, "");
    EXPECT_GE(took, kDeadlineMs - 100);
    EXPECT_LT(took, kDeadlineMs + 1000);
}

}  // namespace
