// The asynchronous HTTP client: completions from the poll only, cancellation, time-outs and
// TLS trust, against a loopback server.
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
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

// Each test gets its own running loopback server and its own client, whose log lines land in
// `capture` for the test to search. Nothing completes by itself here: a test must poll, through
// `wait_idle()`, `fetch()` or a stepped tree, before it can look at a result.
class HttpClientTest : public ::testing::Test {
protected:
    // `log` can take `capture` here because members are initialised in declaration order, and
    // `capture` with its default initialiser stands before `log`.
    HttpClientTest() : server(backend::ServerOptions{}), log(capture) {
        server.start();
        http = make_curl_http_client(log);
    }
    // The address is read from the server at each call, so the server must have been started
    // first. A request built earlier keeps the address it was given.
    HttpRequest sign_up() const {
        HttpRequest r;
        r.method = HttpMethod::Post;
        r.url = server.base_url() + "/v1/accounts:signUp";
        r.body = "{}";
        r.timeout_s = 5.0;
        return r;
    }
    // Gives up after 5000 rounds of at least 1 ms and reports nothing, so the caller must check
    // the outcome itself. The count is read again after each poll, so a request started inside a
    // callback keeps the loop going.
    void wait_idle() {
        for (int i = 0; i < 5000 && http->in_flight() > 0; ++i) {
            http->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    backend::BackendServer server;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Logger log;
    // Declared last, so destroyed first: the log and the server still exist while the client shuts
    // down.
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
    // 0 is what `start` returns for a request it refuses, so it can never stand for a running one.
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
    // Nothing below calls `poll()`: the callback can run only if the attached tree polls in its
    // steps, even while paused.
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
    // Checked with no poll since the cancel: the request must be forgotten at once, not at the
    // next poll.
    EXPECT_FALSE(http->busy(id));
    EXPECT_EQ(http->in_flight(), 0u);
    // Goes on polling for at least 400 ms, so that an answer arriving late would have its chance
    // to call back.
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
        // This runs inside `poll()`, so the client has to accept a new request while it is
        // delivering a completion. `codes` outlives both callbacks, as `wait_idle()` drains them
        // before the test ends.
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
    // A missing result is not the same as a failed request: a time-out must still complete, with
    // `answered` false and code 0.
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->answered);
    EXPECT_EQ(r->code, 0);

    // Built before the stop, so it holds the address where the server was listening a moment ago.
    HttpRequest closed = sign_up();
    server.stop();
    auto refused = fetch(*http, closed);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 0);
    EXPECT_FALSE(refused->error.empty());
}

TEST_F(HttpClientTest, RequestsThatCannotStartReportItAndNeverCallBack) {
    // In turn: a scheme the client does not take, a local file, and an address with no scheme at
    // all.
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
        // A refusal is reported by `start` alone; this poll shows that no completion was queued
        // for it as well.
        http->poll();
        EXPECT_FALSE(called);
    }
    // The address is good this time, and the CA file that does not exist is enough for a refusal
    // at the start.
    HttpRequest missing_ca = sign_up();
    missing_ca.extra_ca_file = "/nonexistent/ca.pem";
    EXPECT_EQ(http->start(missing_ca, [](const HttpResponse&) {}), 0u);
}

// An answer of `bytes` bytes (a JSON list of one string) for the next sign-up.
std::string answer_of(size_t bytes) {
    // The 4 bytes taken off are the two brackets and the two quotes: `answer_of(10)` holds six
    // x's. `bytes` must be at least 4, or the unsigned subtraction wraps round to a huge length.
    return "[\"" + std::string(bytes - 4, 'x') + "\"]";
}

TEST_F(HttpClientTest, ABodyPastTheBoundIsAFailedAnswerThatIsNeverDigested) {
    const size_t size = 100 * 1024;
    struct Case {
        size_t bound;
        bool refused;
    };
    // The bound is inclusive: for a body of 102400 bytes, 102399 refuses it and 102400 lets it
    // through. A bound of 0 means no bound.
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
        // `too_long` tells this failure from the others that also end with code 0, such as a
        // time-out.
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
    // `capture` gathers the lines of all four cases; this one comes from the case with the bound
    // of 1024.
    EXPECT_TRUE(capture->contains("[Http] réponse trop longue (plus de 1024 octets)"));
    EXPECT_TRUE(capture->contains("POST " + server.base_url() + "/v1/accounts:signUp"));
}

TEST_F(HttpClientTest, ALargeAnswerIsDigestedOffThePollingThreadAndCompletesOnIt) {
    struct Case {
        size_t bytes;
        bool off_thread;
    };
    // One byte past the inline limit must already leave the polling thread, while 2048 bytes are
    // digested on it, inside the poll.
    for (const Case& c : {Case{HttpClient::DIGEST_INLINE_BYTES + 1, true},
                          Case{400 * 1024, true}, Case{2 * 1024, false}}) {
        SCOPED_TRACE(c.bytes);
        server.add_fault({"/v1/", "", 200, 0.0, false, 1, answer_of(c.bytes)});
        HttpRequest req = sign_up();
        std::thread::id digest_thread;
        // May run on another thread, so `digest_thread` is read only after `wait_idle()`, once the
        // completion has been delivered.
        req.digest = [&digest_thread](HttpResponse& r) {
            digest_thread = std::this_thread::get_id();
            // Stored as a `size_t`; the `any_cast` below must name exactly that type.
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
        // The pointer form gives null for a wrong or empty value, so the test stops here instead
        // of throwing on the next line.
        ASSERT_TRUE(std::any_cast<size_t>(&got.parsed));
        EXPECT_EQ(std::any_cast<size_t>(got.parsed), c.bytes);
    }
}

TEST_F(HttpClientTest, ARequestCancelledWhileItsAnswerIsDigestedNeverCallsBack) {
    // The answer has to be large enough to be digested off the polling thread. Digested inline,
    // `gate.wait()` would block inside `poll()`, and the line that opens the gate would never be
    // reached.
    server.add_fault({"/v1/", "", 200, 0.0, false, 1, answer_of(100 * 1024)});
    HttpRequest req = sign_up();
    std::atomic<bool> started{false};
    std::promise<void> release;
    // Shared because the lambda keeps a copy of it: a plain future can only be moved, which would
    // make the lambda impossible to copy.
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
    // Cancelled while the digest is still held at the gate, and released only afterwards, so the
    // digest is certain to end after the cancel.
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

// A loopback backend over HTTPS with a throw-away certificate, and a second certificate that
// nothing serves (a wrong CA).
class HttpClientTls : public ::testing::Test {
protected:
    // The work is done here rather than in a constructor because the ASSERT macros return from the
    // function, which only a void one allows. A failure here also keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(write_self_signed_certificate(dir.file("cert.pem"), dir.file("key.pem")));
        ASSERT_TRUE(write_self_signed_certificate(dir.file("other.pem"), dir.file("other.key")));
        // Opens a PEM block that is never closed, so the file exists and can be read but yields no
        // certificate.
        std::ofstream(dir.file("not-a-certificate.pem")) << "-----BEGIN CERTIFICATE-----\nAAAA\n";
        backend::ServerOptions opts;
        opts.cert_file = dir.file("cert.pem");
        opts.key_file = dir.file("key.pem");
        server = std::make_unique<backend::BackendServer>(opts);
        ASSERT_NE(server->start(), 0);
        // `rfind` from position 0 is a "starts with" test. Without it, the trust tests could run
        // over plain HTTP unnoticed.
        ASSERT_EQ(server->base_url().rfind("https://", 0), 0u);
    }
    // Each call makes a new client, so a test decides whether its requests share loaded
    // certificates and connections or start afresh.
    std::unique_ptr<HttpClient> client(CurlHttpOptions options = {}) {
        return make_curl_http_client(log, std::move(options));
    }
    HttpRequest sign_up(const std::string& extra_ca_file = "") const {
        HttpRequest r;
        r.method = HttpMethod::Post;
        r.url = server->base_url() + "/v1/accounts:signUp";
        r.body = "{}";
        r.timeout_s = 5.0;
        r.extra_ca_file = extra_ca_file;
        return r;
    }
    // Counted on the server's side, so it grows without any poll of the client.
    size_t sign_ups() const { return server->count_requests("POST", "accounts:signUp"); }
    // Counts lines, not occurrences: a line holding the needle twice counts once.
    size_t lines_containing(const std::string& needle) const {
        size_t n = 0;
        for (const auto& line : capture->lines) n += line.find(needle) != std::string::npos;
        return n;
    }

    // Declared first, so destroyed last: the certificate files outlast the server that was given
    // them.
    TempDir dir;
    std::unique_ptr<backend::BackendServer> server;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Logger log{capture};
};

TEST_F(HttpClientTls, TransfersProgressWithoutThePollAndCompleteFromItOnTheCallingThread) {
    auto http = client();
    struct Done {
        // -1 means the callback has not run; 0 would be mistaken for a failed request.
        int code = -1;
        std::thread::id thread;
    };
    // Sized once and never grown, because the callbacks hold references to its elements.
    std::vector<Done> done(3);
    for (Done& d : done)
        ASSERT_NE(http->start(sign_up(dir.file("cert.pem")),
                              [&d](const HttpResponse& r) {
                                  d.code = r.code;
                                  d.thread = std::this_thread::get_id();
                              }),
                  0u);
    // Nobody polls: the connections, their handshakes and the requests go on all the same.
    for (int i = 0; i < 10000 && sign_ups() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(sign_ups(), 3u) << "the requests reached the server without a poll";
    // Leaves time for the answers to come back, so that a completion wrongly run outside a poll
    // would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Done& d : done) EXPECT_EQ(d.code, -1) << "a completion ran outside a poll";
    // A request counts as in flight until its completion is delivered, even if its answer is
    // already in.
    EXPECT_EQ(http->in_flight(), 3u);
    for (int i = 0; i < 5000 && http->in_flight() > 0; ++i) {
        http->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const Done& d : done) {
        EXPECT_EQ(d.code, 200);
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }
}

TEST_F(HttpClientTls, EachTrustVerifiesTheServerAndAWrongCaIsRefused) {
    struct Case {
        const char* name;
        std::string system_ca;  // "": the system's own store
        std::string extra_ca;
        bool trusted;
    };
    const std::string cert = dir.file("cert.pem"), other = dir.file("other.pem");
    // The two sources add up, and either may vouch for the server: a wrong bundle with the right
    // extra file passes, and so does the reverse. The server's certificate is self-signed, so the
    // system's own store alone refuses it.
    for (const Case& c : {
             Case{"the system's bundle alone, the server's CA in it", cert, "", true},
             Case{"the system's bundle and the extra file", "", cert, true},
             Case{"the system's bundle and a wrong extra file", "", other, false},
             Case{"the system's store alone", "", "", false},
             Case{"a wrong system bundle alone", other, "", false},
             Case{"a wrong system bundle and the extra file", other, cert, true},
             Case{"the system's bundle, the server's CA in it, and an unrelated extra file",
                  cert, other, true},
             Case{"an extra file with no certificate", "", dir.file("not-a-certificate.pem"),
                  false},
         }) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so that no connection or loaded certificate carries over
        // from the one before.
        auto http = client({c.system_ca});
        auto r = fetch(*http, sign_up(c.extra_ca));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->code, c.trusted ? 200 : 0) << r->error;
        EXPECT_EQ(r->answered, c.trusted);
        if (!c.trusted) {
            EXPECT_FALSE(r->error.empty());
        }
    }
}

// An open connection used again skips the handshake, and with it the check of the certificate.
// Requests with different trust must therefore not share one. The second round also shows that the
// refusals do not spoil the trusted request that follows them.
TEST_F(HttpClientTls, AConnectionTrustedThroughTheExtraFileIsNotLentToARequestWithoutIt) {
    auto http = client();
    // Alternating on one client to one host: each request is judged by its own trust, however
    // the one before it connected.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto trusted = fetch(*http, sign_up(dir.file("cert.pem")));
        ASSERT_TRUE(trusted);
        EXPECT_EQ(trusted->code, 200) << trusted->error;
        auto untrusted = fetch(*http, sign_up());
        ASSERT_TRUE(untrusted);
        EXPECT_EQ(untrusted->code, 0);
        auto wrong = fetch(*http, sign_up(dir.file("other.pem")));
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->code, 0);
    }
}

TEST_F(HttpClientTls, TheCertificatesAreLoadedOncePerTrustNotPerRequest) {
    auto http = client();
    const std::string cert = dir.file("cert.pem");
    // The first wave has three requests wanting the same certificates together; the second comes
    // once the client is idle, and must find them still loaded.
    for (int wave = 0; wave < 2; ++wave) {
        int answered = 0;
        for (int i = 0; i < 3; ++i)
            http->start(sign_up(cert), [&](const HttpResponse& r) { answered += r.code == 200; });
        for (int i = 0; i < 5000 && http->in_flight() > 0; ++i) {
            http->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(answered, 3);
    }
    EXPECT_EQ(lines_containing("certificats de confiance chargés (système + " + cert + ")"), 1u)
        << capture->text();
    // With the check above, this shows that the single load was for this trust and that no other
    // set was loaded beside it.
    EXPECT_EQ(lines_containing("certificats de confiance chargés"), 1u);
}

TEST_F(HttpClientTls, DestroyingTheClientMidTransferCallsNothing) {
    server->add_fault({"/v1/", "", 200, 0.0, true, 1});
    // Declared outside the block, so that it is still alive if the client's destructor were to run
    // the callback.
    bool called = false;
    {
        auto http = client();
        http->start(sign_up(dir.file("cert.pem")), [&](const HttpResponse&) { called = true; });
        // Waits until the server has counted the request, so that the client is destroyed during a
        // transfer and not before it.
        for (int i = 0; i < 10000 && sign_ups() < 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        http->poll();
    }
    EXPECT_FALSE(called);
}

TEST(UrlEncode, EncodesEverythingButTheUnreservedCharacters) {
    struct Case {
        std::string in, out;
    };
    // Escaping goes byte by byte: "é" is two bytes in UTF-8 and gives two escapes. A space becomes
    // %20 and not a plus, and the percent sign is itself escaped, so that text already holding one
    // survives decoding.
    for (const Case& c : {Case{"abcXYZ019-._~", "abcXYZ019-._~"}, Case{"a b", "a%20b"},
                          Case{"a/b?c#d&e=f+g%", "a%2Fb%3Fc%23d%26e%3Df%2Bg%25"},
                          Case{"é", "%C3%A9"}, Case{"", ""}}) {
        EXPECT_EQ(url_encode(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace velk::test
