// The asynchronous HTTP client: completions from the poll only, cancellation, time-outs and
// TLS trust, against a loopback server.
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/log.h"
#include "engine/net/http_sync.h"
#include "engine/net/test_certificate.h"
#include "engine/scene_tree.h"
#include "support/temp_dir.h"
#include "velk-backend/server/backend_server.h"

namespace velk::test {
namespace {

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() : server(backend::ServerOptions{}), log(capture) {
        server.start();
        http = make_curl_http_client(log);
    }
    HttpRequest sign_up() const {
        HttpRequest r;
        r.method = HttpMethod::Post;
        r.url = server.base_url() + "/v1/accounts:signUp";
        r.body = "{}";
        r.timeout_s = 5.0;
        return r;
    }
    void wait_idle() {
        for (int i = 0; i < 5000 && http->in_flight() > 0; ++i) {
            http->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    backend::BackendServer server;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Logger log;
    std::unique_ptr<HttpClient> http;
};

TEST_F(HttpClientTest, CompletionArrivesFromAPollOnTheCallingThread) {
    int calls = 0;
    std::thread::id where;
    HttpResponse got;
    HttpRequestId id = http->start(sign_up(), [&](const HttpResponse& r) {
        ++calls;
        where = std::this_thread::get_id();
        got = r;
    });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(http->busy(id));
    wait_idle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_TRUE(got.answered);
    EXPECT_EQ(got.code, 200);
    EXPECT_NE(got.body.find("localId"), std::string::npos);
    EXPECT_FALSE(http->busy(id));
}

TEST_F(HttpClientTest, TreeFramesDriveTheClientWhilePaused) {
    SceneTree tree;
    http->attach(tree);
    tree.set_paused(true);
    bool done = false;
    http->start(sign_up(), [&](const HttpResponse&) { done = true; });
    for (int i = 0; i < 5000 && !done; ++i) {
        tree.step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done);
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
    server.add_fault({"/v1/", "", 200, 0.2});
    bool called = false;
    HttpRequestId id = http->start(sign_up(), [&](const HttpResponse&) { called = true; });
    http->poll();
    http->cancel(id);
    EXPECT_FALSE(http->busy(id));
    EXPECT_EQ(http->in_flight(), 0u);
    for (int i = 0; i < 400; ++i) {
        http->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, CallbackMayStartTheNextRequest) {
    std::vector<int> codes;
    http->start(sign_up(), [&](const HttpResponse& r) {
        codes.push_back(r.code);
        http->start(sign_up(), [&](const HttpResponse& r2) { codes.push_back(r2.code); });
    });
    wait_idle();
    EXPECT_EQ(codes, (std::vector<int>{200, 200}));
}

TEST_F(HttpClientTest, TimeOutAndRefusedConnectionCompleteWithCodeZero) {
    server.add_fault({"/v1/", "", 200, 0.0, true, 1});
    HttpRequest slow = sign_up();
    slow.timeout_s = 0.3;
    auto r = fetch(*http, slow);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->answered);
    EXPECT_EQ(r->code, 0);

    HttpRequest closed = sign_up();
    server.stop();
    auto refused = fetch(*http, closed);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 0);
    EXPECT_FALSE(refused->error.empty());
}

TEST_F(HttpClientTest, RequestsThatCannotStartReportItAndNeverCallBack) {
    for (std::string url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1:80"}) {
        HttpRequest r;
        r.url = url;
        std::string error;
        bool called = false;
        EXPECT_EQ(http->start(
                      r, [&](const HttpResponse&) { called = true; }, &error),
                  0u)
            << url;
        EXPECT_FALSE(error.empty());
        http->poll();
        EXPECT_FALSE(called);
    }
    HttpRequest missing_ca = sign_up();
    missing_ca.extra_ca_file = "/nonexistent/ca.pem";
    EXPECT_EQ(http->start(missing_ca, [](const HttpResponse&) {}), 0u);
}

// An answer of `bytes` bytes (a JSON list of one string) for the next sign-up.
std::string answer_of(size_t bytes) {
    return "[\"" + std::string(bytes - 4, 'x') + "\"]";
}

TEST_F(HttpClientTest, ABodyPastTheBoundIsAFailedAnswerThatIsNeverDigested) {
    const size_t size = 100 * 1024;
    struct Case {
        size_t bound;
        bool refused;
    };
    for (const Case& c : {Case{size - 1, true}, Case{1024, true}, Case{size, false},
                          Case{0, false}}) {
        SCOPED_TRACE(c.bound);
        server.add_fault({"/v1/", "", 200, 0.0, false, 1, answer_of(size)});
        HttpRequest req = sign_up();
        req.max_body_bytes = c.bound;
        bool digested = false;
        req.digest = [&digested](HttpResponse&) { digested = true; };
        auto r = fetch(*http, req);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->too_long, c.refused);
        EXPECT_EQ(r->answered, !c.refused);
        EXPECT_EQ(digested, !c.refused) << "a refused body never reaches its reader";
        if (c.refused) {
            EXPECT_EQ(r->code, 0);
            EXPECT_TRUE(r->body.empty());
            EXPECT_NE(r->error.find("trop longue"), std::string::npos) << r->error;
        } else {
            EXPECT_EQ(r->body.size(), size);
        }
    }
    EXPECT_TRUE(capture->contains("[Http] réponse trop longue (plus de 1024 octets)"));
    EXPECT_TRUE(capture->contains("POST " + server.base_url() + "/v1/accounts:signUp"));
}

TEST_F(HttpClientTest, ALargeAnswerIsDigestedOffThePollingThreadAndCompletesOnIt) {
    struct Case {
        size_t bytes;
        bool off_thread;
    };
    for (const Case& c : {Case{HttpClient::DIGEST_INLINE_BYTES + 1, true},
                          Case{400 * 1024, true}, Case{2 * 1024, false}}) {
        SCOPED_TRACE(c.bytes);
        server.add_fault({"/v1/", "", 200, 0.0, false, 1, answer_of(c.bytes)});
        HttpRequest req = sign_up();
        std::thread::id digest_thread;
        req.digest = [&digest_thread](HttpResponse& r) {
            digest_thread = std::this_thread::get_id();
            r.parsed = r.body.size();
        };
        std::thread::id done_thread;
        HttpResponse got;
        HttpRequestId id = http->start(req, [&](const HttpResponse& r) {
            done_thread = std::this_thread::get_id();
            got = r;
        });
        ASSERT_NE(id, 0u);
        wait_idle();
        EXPECT_FALSE(http->busy(id));
        EXPECT_EQ(done_thread, std::this_thread::get_id());
        EXPECT_EQ(digest_thread != std::this_thread::get_id(), c.off_thread);
        EXPECT_TRUE(got.digested);
        ASSERT_TRUE(std::any_cast<size_t>(&got.parsed));
        EXPECT_EQ(std::any_cast<size_t>(got.parsed), c.bytes);
    }
}

TEST_F(HttpClientTest, ARequestCancelledWhileItsAnswerIsDigestedNeverCallsBack) {
    server.add_fault({"/v1/", "", 200, 0.0, false, 1, answer_of(100 * 1024)});
    HttpRequest req = sign_up();
    std::atomic<bool> started{false};
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    req.digest = [&started, gate](HttpResponse&) {
        started = true;
        gate.wait();
    };
    bool called = false;
    HttpRequestId id = http->start(req, [&](const HttpResponse&) { called = true; });
    for (int i = 0; i < 5000 && !started; ++i) {
        http->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started);
    EXPECT_TRUE(http->busy(id)) << "busy until the digested answer is delivered";
    EXPECT_EQ(http->in_flight(), 1u);
    http->cancel(id);
    EXPECT_FALSE(http->busy(id));
    release.set_value();
    for (int i = 0; i < 100; ++i) {
        http->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(http->in_flight(), 0u);
}

TEST(HttpClientTls, LocalCertificateIsTrustedOnlyThroughTheExtraCaFile) {
    TempDir dir;
    ASSERT_TRUE(write_self_signed_certificate(dir.file("cert.pem"), dir.file("key.pem")));
    backend::ServerOptions opts;
    opts.cert_file = dir.file("cert.pem");
    opts.key_file = dir.file("key.pem");
    backend::BackendServer server(opts);
    ASSERT_NE(server.start(), 0);
    Logger log(std::make_shared<CaptureSink>());
    auto http = make_curl_http_client(log);
    HttpRequest req;
    req.method = HttpMethod::Post;
    req.url = server.base_url() + "/v1/accounts:signUp";
    req.body = "{}";
    req.timeout_s = 5.0;
    ASSERT_EQ(req.url.rfind("https://", 0), 0u);

    auto untrusted = fetch(*http, req);
    ASSERT_TRUE(untrusted);
    EXPECT_EQ(untrusted->code, 0);

    req.extra_ca_file = dir.file("cert.pem");
    auto trusted = fetch(*http, req);
    ASSERT_TRUE(trusted);
    EXPECT_EQ(trusted->code, 200);
}

TEST(UrlEncode, EncodesEverythingButTheUnreservedCharacters) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"abcXYZ019-._~", "abcXYZ019-._~"}, Case{"a b", "a%20b"},
                          Case{"a/b?c#d&e=f+g%", "a%2Fb%3Fc%23d%26e%3Df%2Bg%25"},
                          Case{"é", "%C3%A9"}, Case{"", ""}}) {
        EXPECT_EQ(url_encode(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace velk::test
