// Sending against the real local HTTPS server (tests/sim/tls): what the
// service receives, the one retry, and the failures that read as "no answer".
// WinHTTP, TLS and certificate checks are Wine's own.
#include "devices/json_reader.h"
#include "devices/utf8.h"
#include "support/request_sending.h"
#include "support/worker_results.h"
#include "tests/sim/https_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Each test gets a fresh local server and a message-only window that stands in as the request
// window for sendThroughWorker.
class SupportHttps : public ::testing::Test {
protected:
    std::optional<TestHttpsServer> server;
    // HWND_MESSAGE makes the window message-only: it is never shown and serves only as a target
    // the worker can post its result to.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    void SetUp() override {
        ASSERT_TRUE(TestHttpsServer::available()) << "no local HTTPS server: ctest starts it (tools/test -R support)";
        server.emplace();
        ASSERT_TRUE(server->ready());
    }
    ~SupportHttps() override { DestroyWindow(window); }

    // Only host and port are set; the deadline stays at whatever HttpsEndpoint gives by default.
    HttpsEndpoint at(INTERNET_PORT port) const { return {L"localhost", port}; }

    // The send worker on a thread of its own, and the result it posts back.
    std::unique_ptr<RequestSendResult> sendThroughWorker(const SupportRequest& request) {
        auto job = std::make_unique<RequestSendJob>();
        job->window = window;
        job->request = request;
        job->endpoint = at(server->trustedPort);
        // Once the thread starts, it is handed the job, so release keeps this function from
        // deleting it.
        EXPECT_TRUE(startDetachedThread(runSendRequestThread, job.get()));
        job.release();
        const ULONGLONG end = GetTickCount64() + 10000;
        MSG msg;
        // Only WM_REQUEST_SENT for this window is taken, and the wait wakes on posted messages.
        // After 10 s the result is nullptr, which the tests assert against.
        while (!PeekMessageW(&msg, window, WM_REQUEST_SENT, WM_REQUEST_SENT, PM_REMOVE)) {
            const ULONGLONG now = GetTickCount64();
            if (now >= end) return nullptr;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_POSTMESSAGE);
        }
        // takeWorkerResult turns the message back into an owned result.
        return takeWorkerResult<RequestSendResult>(msg.message, msg.lParam);
    }
};

std::wstring member(const JsonValue& body, const char* name) {
    const JsonValue* value = body.find(name);
    // An absent or non-string member reads as "(missing)", which none of the sent fields equals,
    // so it cannot pass as a match.
    return value && value->type == JsonType::String ? utf8ToWide(value->text) : L"(missing)";
}

TEST_F(SupportHttps, TheServiceReceivesExactlyTheFieldsWithThePathAgentAndType) {
    server->script({{201, R"({"ok":1})"}});
    // Non-ASCII letters, quotes, a backslash, a newline and a tab must all survive JSON encoding
    // and come back equal.
    const SupportRequest request{L"Ann \u00E9", L"Viper \"V3\" \\ Pro", L"mouse",
                                 L"two\nlines\t[Sent from the Zorvane app, Windows build 7601.0] IDs 1532:00B7."};
    std::string reply;
    EXPECT_EQ(postSupportRequest(at(server->trustedPort), buildRequestJson(request), reply), 201);
    EXPECT_EQ(reply, R"({"ok":1})");

    const auto received = server->requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].requestLine, "POST /tools/api/requests HTTP/1.1");
    EXPECT_EQ(received[0].header("User-Agent"), "Zorvane");
    EXPECT_EQ(received[0].header("Content-Type"), "application/json");
    // The body is byte for byte what buildRequestJson makes, and decoding it gives back every
    // field.
    EXPECT_EQ(received[0].body, buildRequestJson(request));
    JsonValue body;
    JsonReader reader{received[0].body.data(), received[0].body.data() + received[0].body.size()};
    ASSERT_TRUE(reader.parseValue(body, 0));
    EXPECT_EQ(member(body, "name"), request.name);
    EXPECT_EQ(member(body, "model"), request.model);
    EXPECT_EQ(member(body, "type"), request.type);
    EXPECT_EQ(member(body, "notes"), request.notes);
}

TEST_F(SupportHttps, TheWorkerRetriesOnceAsAppUserWhenTheServiceWantsTheEmptyName) {
    // The first reply names the field in capitals and the retry still happens; the retry's
    // "repeat":true is what sets alreadySent.
    server->script({{400, R"({"error":"NAME is required"})"}, {201, R"({"ok":1,"repeat":true})"}});
    const SupportRequest anonymous{L"", L"MX 2", L"mouse", L"x"};
    const auto result = sendThroughWorker(anonymous);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->httpStatus, 201);
    EXPECT_TRUE(result->alreadySent);
    const auto received = server->requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body, buildRequestJson(anonymous));
    // The retry sends the same request with only the empty name filled in.
    EXPECT_EQ(received[1].body, R"({"name":"App user","model":"MX 2","type":"mouse","notes":"x"})");
}

TEST_F(SupportHttps, AGivenNameIsNeverReplaced) {
    // A 400 that mentions the name leads to no second request when a name was given, and its error
    // text becomes the reason.
    server->script({{400, R"({"error":"name is not allowed"})"}});
    const auto result = sendThroughWorker({L"Ann", L"MX 2", L"mouse", L"x"});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->httpStatus, 400);
    EXPECT_EQ(result->reason, L"name is not allowed");
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(SupportHttps, ARefusedPortAndAnUntrustedCertificateAreNoAnswer) {
    // A closed port and a certificate that fails the check both give status 0 and an empty reply,
    // and no request reaches the server.
    for (const INTERNET_PORT port : {server->refusedPort, server->untrustedPort}) {
        std::string reply;
        EXPECT_EQ(postSupportRequest(at(port), R"({"model":"x"})", reply), 0) << port;
        EXPECT_EQ(reply, "");
    }
    EXPECT_TRUE(server->requests().empty());
}

}  // namespace
