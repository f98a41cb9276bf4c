// The local backend's REST interface, spoken through the game's HTTP client on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "engine/net/http_client.h"
#include "engine/net/http_sync.h"
#include "online/store_values.h"
#include "velk-backend/server/backend_server.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

// A plain TCP connection to the server on loopback, for what the HTTP client never does.
class RawConnection {
public:
    // Every read waits at most `read_timeout_s`.
    explicit RawConnection(int port, int read_timeout_s = 5) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            // Marks the connection as failed for ok() and keeps the destructor from closing the
            // same number twice, when it might already belong to another socket in this process.
            fd_ = -1;
        }
        // The option is set after connect, so it bounds the reads alone. When the time runs out
        // recv returns -1, which read_answer treats like a closed connection.
        timeval tv{read_timeout_s, 0};
        if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor, and a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool send_text(const std::string& text) {
        // MSG_NOSIGNAL matters because some tests write to a connection the server has closed: a
        // SIGPIPE would end the whole test process. A send that takes just part of the text counts
        // as a failure.
        return ok() && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(text.size());
    }
    // Reads until the headers and a body of their Content-Length have come.
    std::string read_answer() {
        std::string in;
        char buf[4096];
        // The bound ends the loop even if a peer keeps sending: 1000 reads of 4096 bytes are about
        // 4 MB, far above the answers expected here.
        for (int reads = 0; reads < 1000; ++reads) {
            size_t end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                // "Content-Length: " has 16 characters, hence the + 16, and stoul stops at the
                // line end. With the blank line found at 80 and a length of 20, the answer is
                // whole at 80 + 4 + 20 = 104 bytes. Without the header the body counts as empty.
                // The search is case-sensitive.
                size_t at = in.find("Content-Length: ");
                size_t length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
                if (in.size() >= end + 4 + length) break;
            }
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // A close, an error and a timeout all end here, and the caller gets what has come so
            // far. An empty result therefore means that no byte of an answer arrived, which some
            // tests expect on purpose.
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
        }
        return in;
    }
    // The client's own port tells this connection apart from others to the same server; the
    // kept-alive test uses it to find the server's end.
    int local_port() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

private:
    int fd_ = -1;
};

// The port of a TCP socket's own end or of its peer; 0 for anything else.
int socket_port(int fd, bool peer) {
    // A listening socket has no peer, so asking for one fails and gives 0. That lets a caller
    // compare ports without first sorting out what kind of socket it holds.
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                 : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return r == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port) : 0;
}

// Binary mode keeps the bytes as they are, for exact comparison. A file that cannot be opened
// gives an empty text.
std::string read_file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A depth of 3 gives "[[[]]]". The text is built directly, so even 100,000 levels need no nested
// Json value in the test.
std::string nested_lists(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Gives a test its own server on loopback, a real HTTP client and two accounts, so stored
// documents, faults and request history do not carry over between tests. The server is declared
// before the client and is therefore destroyed after it. Starting it must come before the
// sign-ups, which go over HTTP like the other requests.
class VelkBackendTest : public ::testing::Test {
protected:
    VelkBackendTest() : server(options()), log(std::make_shared<CaptureSink>()) {
        server.start();
        http = make_curl_http_client(log);
        base = server.base_url() + "/v1/projects/proj/databases/(default)/documents";
        alice = sign_up();
        bob = sign_up();
    }
    static backend::ServerOptions options() {
        backend::ServerOptions o;
        o.store.project_id = "proj";
        o.api_key = "key-1";
        return o;
    }
    // The uid names the documents an account owns, the id token goes into the Authorization
    // header, and the refresh token is exchanged for a new id token.
    struct Account {
        std::string uid, id_token, refresh_token;
    };
    // The key in the address must equal the api_key in options(). No token is passed, since an
    // account does not exist until this call has been answered. Tests also call it for extra
    // accounts when a case needs one without stored documents.
    Account sign_up() {
        auto r = call(HttpMethod::Post, server.base_url() + "/v1/accounts:signUp?key=key-1",
                      R"({"returnSecureToken":true})", "");
        Json j = *parse_json(r.body).value;
        return {j["localId"], j["idToken"], j["refreshToken"]};
    }
    // An empty token leaves the Authorization header out altogether, which is how tests send a
    // request without credentials. If fetch yields nothing the caller gets a default response, so
    // codes can be compared without checking for a missing one.
    HttpResponse call(HttpMethod m, const std::string& url, const std::string& body,
                      const std::string& token) {
        HttpRequest req;
        req.method = m;
        req.url = url;
        req.body = body;
        req.timeout_s = 5.0;
        req.headers = {"Content-Type: application/json"};
        if (!token.empty()) req.headers.push_back("Authorization: Bearer " + token);
        auto r = fetch(*http, req);
        return r ? *r : HttpResponse{};
    }
    // A document request below the base, as `who`.
    HttpResponse doc(HttpMethod m, const std::string& path, const Json& body, const Account& who) {
        // A null body is sent as no body at all, not as the text "null". Reads and deletes depend
        // on this, since the server answers a GET that carries a body with 400.
        return call(m, base + path, body.is_null() ? "" : to_json_text(body), who.id_token);
    }
    // Text that is not JSON gives a null value, so a test fails at its own expectation instead of
    // at the parse.
    static Json body_of(const HttpResponse& r) {
        auto p = parse_json(r.body);
        return p ? *p.value : Json();
    }
    static Json with_fields(Json f) { return {{"fields", std::move(f)}}; }

    backend::BackendServer server;
    Logger log;
    std::unique_ptr<HttpClient> http;
    std::string base;
    Account alice, bob;
};

TEST_F(VelkBackendTest, AccountsSignUpAndRefreshUnderTheirServicesNames) {
    EXPECT_TRUE(store::is_valid_account_id(alice.uid));
    EXPECT_NE(alice.uid, bob.uid);
    // This service takes a form, not JSON, so the token has to be encoded: a plus or ampersand in
    // it would change the form. The answer also uses other names than the sign-up does: user_id
    // and id_token instead of localId and idToken.
    auto r = call(HttpMethod::Post, server.base_url() + "/v1/token?key=key-1",
                  "grant_type=refresh_token&refresh_token=" + url_encode(alice.refresh_token), "");
    ASSERT_EQ(r.code, 200);
    Json j = body_of(r);
    EXPECT_EQ(j["user_id"], alice.uid);
    EXPECT_EQ(j["refresh_token"], alice.refresh_token);
    EXPECT_FALSE(json_str(j, "id_token").empty());

    struct Refused {
        std::string url_key, body;
        int code;
    };
    // The three cases change one thing at a time: an unknown token, a good token under a wrong
    // key, and another grant type. The second shows that the key is checked even when the token
    // itself would do.
    for (const Refused& c :
         {Refused{"key-1", "grant_type=refresh_token&refresh_token=nope", 400},
          Refused{"wrong", "grant_type=refresh_token&refresh_token=" + alice.refresh_token, 400},
          Refused{"key-1", "grant_type=password", 400}}) {
        auto bad =
            call(HttpMethod::Post, server.base_url() + "/v1/token?key=" + c.url_key, c.body, "");
        EXPECT_EQ(bad.code, c.code) << c.body;
    }
}

TEST_F(VelkBackendTest, DocumentsAreCreatedReadPatchedAndDeleted) {
    Json f = {{"player_name", string_value("A")}, {"pvp_tier", integer_value(3)}};
    auto created = doc(HttpMethod::Post, "/players?documentId=" + alice.uid, with_fields(f), alice);
    ASSERT_EQ(created.code, 200);
    EXPECT_EQ(store::document_id(body_of(created)), alice.uid);
    EXPECT_EQ(json_str(body_of(created), "name"),
              "projects/proj/databases/(default)/documents/players/" + alice.uid);
    // A create does not overwrite: a second one for the same id answers 409 and leaves changing
    // the document to a patch.
    EXPECT_EQ(doc(HttpMethod::Post, "/players?documentId=" + alice.uid, with_fields(f), alice).code,
              409);

    // The mask decides what is written, not the body. pvp_tier goes from 3 to 4, absolute is new
    // and gets added, and player_name is sent but not named in the mask, so it must keep "A".
    auto patched = doc(HttpMethod::Patch,
                       "/players/" + alice.uid + store::update_mask({"pvp_tier", "absolute"}),
                       with_fields({{"pvp_tier", integer_value(4)},
                                    {"absolute", integer_value(9)},
                                    {"player_name", string_value("ignored")}}),
                       alice);
    ASSERT_EQ(patched.code, 200);
    // Read by the other account on purpose: writing a player's document is limited to its owner,
    // reading it is not.
    Json read = body_of(doc(HttpMethod::Get, "/players/" + alice.uid, nullptr, bob));
    EXPECT_EQ(read["fields"]["pvp_tier"], integer_value(4));
    EXPECT_EQ(read["fields"]["absolute"], integer_value(9));
    EXPECT_EQ(read["fields"]["player_name"], string_value("A"));  // outside the mask

    EXPECT_EQ(doc(HttpMethod::Delete, "/players/" + alice.uid, nullptr, alice).code, 200);
    EXPECT_EQ(doc(HttpMethod::Get, "/players/" + alice.uid, nullptr, alice).code, 404);
    EXPECT_EQ(doc(HttpMethod::Delete, "/players/" + alice.uid, nullptr, alice).code, 404);
    // A patch of a missing document creates it.
    EXPECT_EQ(doc(HttpMethod::Patch, "/players/" + alice.uid + store::update_mask({"pvp_tier"}),
                  with_fields({{"pvp_tier", integer_value(2)}}), alice)
                  .code,
              200);
    EXPECT_EQ(doc(HttpMethod::Get, "/players/" + alice.uid, nullptr, alice).code, 200);
}

TEST_F(VelkBackendTest, RulesRefuseOtherAccountsDocumentsLowerScoresAndMissingTokens) {
    std::string own = "/global_rankings/" + alice.uid;
    ASSERT_EQ(
        doc(HttpMethod::Patch, own, with_fields({{"max_level", integer_value(50)}}), alice).code,
        200);
    struct Case {
        HttpMethod method;
        std::string path;
        Json body;
        const Account* who;
        int code;
    };
    // Its token belongs to no account, so the answer is 401, while a known account that does
    // something forbidden gets 403. The empty uid is not used by the one case that needs this
    // account.
    Account nobody{"", "not-a-token", ""};
    const Case cases[] = {
        {HttpMethod::Patch, "/players/" + bob.uid, with_fields(Json::object()), &alice, 403},
        {HttpMethod::Delete, "/ls_scores/" + bob.uid, nullptr, &alice, 403},
        {HttpMethod::Post, "/pools/p1/scores?documentId=" + bob.uid + "_asc",
         with_fields(Json::object()), &alice, 403},
        {HttpMethod::Patch, own, with_fields({{"max_level", integer_value(49)}}), &alice, 403},
        {HttpMethod::Patch, own, with_fields({{"max_level", store::double_value(9.5e18)}}), &alice,
         200},
        {HttpMethod::Patch, "/pools/p1/scores/" + alice.uid + "_asc",
         with_fields({{"max_level", integer_value(1)}}), &alice, 200},
        {HttpMethod::Get, own, nullptr, &nobody, 401},
        {HttpMethod::Post, "/unknown_collection", with_fields(Json::object()), &alice, 403},
    };
    // The order matters, as the cases share one stored score: 49 is refused against the 50 written
    // above, and then 9.5e18 is accepted as a real. The closing read must therefore give 9.5e18.
    // The "_asc" entries show that an id made of the uid and that suffix belongs to the same
    // account.
    for (const Case& c : cases) {
        EXPECT_EQ(doc(c.method, c.path, c.body, *c.who).code, c.code) << c.path;
    }
    EXPECT_EQ(store::score_of(body_of(doc(HttpMethod::Get, own, nullptr, bob))["fields"]), 9.5e18);
}

TEST_F(VelkBackendTest, GeneratedIdsListsInPagesQueriesAndCounts) {
    auto pool =
        doc(HttpMethod::Post, "/pools",
            with_fields({{"date", string_value("2026-01-01")}, {"tier", integer_value(3)}}), alice);
    ASSERT_EQ(pool.code, 200);
    std::string pool_id = store::document_id(body_of(pool));
    EXPECT_FALSE(pool_id.empty());
    // Scores 0, 10, 20, 30 and 40, each written by an account of its own because an account may
    // not write another's score. The page, query and count results below follow from these five.
    for (int i = 0; i < 5; ++i) {
        Account a = sign_up();
        doc(HttpMethod::Post, "/pools/" + pool_id + "/scores?documentId=" + a.uid,
            with_fields({{"max_level", integer_value(10 * i)}, {"user_id", string_value(a.uid)}}),
            a);
    }

    // Paged list.
    auto page1 =
        body_of(doc(HttpMethod::Get, "/pools/" + pool_id + "/scores?pageSize=3", nullptr, alice));
    ASSERT_EQ(page1["documents"].size(), 3u);
    // The token is opaque to the client and goes back encoded, since it travels in the query part
    // of the address. Five scores in pages of three give 3 and then 2, and the missing
    // nextPageToken is what tells a client to stop.
    std::string token = page1["nextPageToken"];
    auto page2 = body_of(doc(
        HttpMethod::Get, "/pools/" + pool_id + "/scores?pageSize=3&pageToken=" + url_encode(token),
        nullptr, alice));
    EXPECT_EQ(page2["documents"].size(), 2u);
    EXPECT_FALSE(page2.contains("nextPageToken"));

    // Ordered, filtered, limited query below a pool.
    Json q = store::structured_query(
        "scores", store::field_filter("max_level", "LESS_THAN", integer_value(35)), "max_level", 2);
    // Below 35 leaves 0, 10, 20 and 30. They are ordered from the highest down and cut at two,
    // which gives 30 and 20; cutting before ordering could return other rows.
    auto rows = store::query_documents(
        body_of(doc(HttpMethod::Post, "/pools/" + pool_id + ":runQuery", q, alice)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(store::score_of(store::fields_of(rows[0])), 30);
    EXPECT_EQ(store::score_of(store::fields_of(rows[1])), 20);

    // AND of equalities over a top-level collection; no match gives no documents.
    Json both = store::and_filter({store::field_filter("date", "EQUAL", string_value("2026-01-01")),
                                   store::field_filter("tier", "EQUAL", integer_value(3))});
    EXPECT_EQ(store::query_documents(body_of(doc(HttpMethod::Post, ":runQuery",
                                                 store::structured_query("pools", both), alice)))
                  .size(),
              1u);
    Json none = store::field_filter("tier", "EQUAL", integer_value(4));
    auto empty =
        body_of(doc(HttpMethod::Post, ":runQuery", store::structured_query("pools", none), alice));
    ASSERT_TRUE(empty.is_array());
    // A query without a match still answers with an item, one that holds no document. A client
    // must therefore look for documents and not test whether the array is empty.
    EXPECT_FALSE(empty.empty());
    EXPECT_TRUE(store::query_documents(empty).empty());

    // Counts, with and without a filter.
    auto count = [&](Json where) {
        return store::aggregate_count(
            body_of(doc(HttpMethod::Post, "/pools/" + pool_id + ":runAggregationQuery",
                        store::count_query("scores", std::move(where)), alice)));
    };
    EXPECT_EQ(count(nullptr), 5);
    EXPECT_EQ(count(store::field_filter("max_level", "LESS_THAN", integer_value(15))), 2);

    // A malformed query is refused.
    EXPECT_EQ(
        doc(HttpMethod::Post, ":runQuery", Json{{"structuredQuery", {{"from", 1}}}}, alice).code,
        400);
}

TEST_F(VelkBackendTest, CommitIncrementsAFieldAtomically) {
    auto pool =
        body_of(doc(HttpMethod::Post, "/pools", with_fields({{"count", integer_value(1)}}), alice));
    // A commit names its document by the full name, which is taken here from the create's answer,
    // and not by the path below the base that other requests use.
    Json write = {
        {"writes",
         Json::array(
             {{{"transform",
                {{"document", pool["name"]},
                 {"fieldTransforms",
                  Json::array({{{"fieldPath", "count"}, {"increment", integer_value(1)}}})}}}}})}};
    // The other account does the incrementing, since pool counters are shared between players: 1
    // plus three times 1 gives 4.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc(HttpMethod::Post, ":commit", write, bob).code, 200);
    Json read = body_of(doc(HttpMethod::Get, "/pools/" + store::document_id(pool), nullptr, alice));
    EXPECT_EQ(read["fields"]["count"], integer_value(4));

    // The same transform aimed at another player's document is refused, so a commit is no way
    // around the ownership rule that a patch has to obey.
    Json outside = write;
    outside["writes"][0]["transform"]["document"] =
        "projects/proj/databases/(default)/documents/players/" + alice.uid;
    EXPECT_EQ(doc(HttpMethod::Post, ":commit", outside, bob).code, 403);
}

TEST_F(VelkBackendTest, CallableFunctionsTakeTheDataEnvelope) {
    std::string url = server.base_url() + "/functions/claimSteamKey";
    auto r = call(HttpMethod::Post, url, R"({"data":{}})", alice.id_token);
    ASSERT_EQ(r.code, 200);
    // The key is bound to the account: asking again returns the same one, and the second account
    // gets a different one. A client that lost the first answer can therefore simply repeat the
    // call.
    std::string key = body_of(r)["result"]["key"];
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(
        body_of(call(HttpMethod::Post, url, R"({"data":{}})", alice.id_token))["result"]["key"],
        key);
    EXPECT_NE(body_of(call(HttpMethod::Post, url, R"({"data":{}})", bob.id_token))["result"]["key"],
              key);
    // The three refusals are told apart by their codes: 400 for a body without "data", 401 for a
    // call without a token and 404 for a function that does not exist.
    EXPECT_EQ(call(HttpMethod::Post, url, R"({"nodata":1})", alice.id_token).code, 400);
    EXPECT_EQ(call(HttpMethod::Post, url, R"({"data":{}})", "").code, 401);
    EXPECT_EQ(call(HttpMethod::Post, server.base_url() + "/functions/nothing", R"({"data":{}})",
                   alice.id_token)
                  .code,
              404);
}

TEST_F(VelkBackendTest, InjectedFaultsAnswerTheirCodeDropOrHoldTheRequest) {
    std::string path = "/players/" + alice.uid;
    // A fault names a part of the path, a method (empty matches whichever comes), the code to
    // answer, and last how many requests it applies to. The flag before that count holds the
    // request unanswered.
    server.add_fault({"/players/", "GET", 429, 0.0, false, 1});
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 429);
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 404);  // the fault was used up

    // Code 0 closes the connection without an answer. The client then reports answered as false
    // with code 0, which sets a lost connection apart from an error the server sent.
    server.add_fault({"/players/", "", 0, 0.0, false, 1});
    auto dropped = doc(HttpMethod::Get, path, nullptr, alice);
    EXPECT_FALSE(dropped.answered);
    EXPECT_EQ(dropped.code, 0);

    // The GET does not match and is handled normally, and the fault is not used up by it. It stays
    // in the list without effect, since no DELETE follows in this test.
    server.add_fault({"/players/", "DELETE", 500, 0.0, false, 1});
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 404);  // another method

    // The 200 here is not sent: the hold flag keeps the request open until the client's own 0.3
    // seconds run out. The client then gives code 0 with an error text, unlike a response carrying
    // a status.
    server.add_fault({"/players/", "", 200, 0.0, true, 1});
    HttpRequest held;
    held.url = base + path;
    held.headers = {"Authorization: Bearer " + alice.id_token};
    held.timeout_s = 0.3;
    auto timed_out = fetch(*http, held);
    ASSERT_TRUE(timed_out);
    EXPECT_EQ(timed_out->code, 0);
    EXPECT_FALSE(timed_out->error.empty());

    server.add_fault({"/players/", "", 503, 0.2, false, 1});
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 503);
    // Five requests are sent explicitly as GET: those answered 429, 404, dropped, 404 and 503. The
    // dropped one and those answered by a fault are counted too, because the history records what
    // arrived, not what was handled.
    EXPECT_GE(server.count_requests("GET", "/players/"), 5u);
}

TEST_F(VelkBackendTest, RefusesDeepNestingAndBodiesOverTheLimit) {
    std::string own = "/players/" + alice.uid;
    // The lists sit in an extra member beside valid fields, so depth is the one thing that can
    // refuse the body. With lists of MAX_JSON_DEPTH - 1 the whole text reaches exactly the limit
    // and passes; one more list gives 400.
    auto with_nesting = [&](size_t depth) {
        return R"({"fields":{"deep":{"stringValue":"x"}},"extra":)" + nested_lists(depth) + "}";
    };
    struct Case {
        size_t depth;
        int code;
    };
    // The document's own object is one level: the lists may nest one level less than the limit.
    for (const Case& c : {Case{20, 200}, Case{backend::MAX_JSON_DEPTH - 1, 200},
                          Case{backend::MAX_JSON_DEPTH, 400},
                          Case{80000, 400}}) {
        auto r = call(HttpMethod::Patch, base + own, with_nesting(c.depth), alice.id_token);
        EXPECT_EQ(r.code, c.code) << c.depth;
    }
    // Brackets inside strings are text, not nesting.
    Json text_brackets = with_fields({{"name", string_value(std::string(5000, '['))}});
    // A depth check that merely counted brackets would refuse this name, though the text around it
    // nests just a few levels.
    EXPECT_EQ(doc(HttpMethod::Patch, own, text_brackets, alice).code, 200);
    // The same through a callable function's envelope.
    EXPECT_EQ(call(HttpMethod::Post, server.base_url() + "/functions/claimSteamKey",
                   R"({"data":)" + nested_lists(80000) + "}", alice.id_token)
                  .code,
              400);

    // Nine MiB of spaces with a 12-character beginning written over the front. The outer object is
    // not closed, so parsing it would give 400; the expected 413 shows that the size is judged
    // before the content.
    std::string big(9 * 1024 * 1024, ' ');
    big.replace(0, 12, R"({"fields":{})");
    EXPECT_EQ(call(HttpMethod::Patch, base + own, big, alice.id_token).code, 413);
    // The server still answers after the refusals.
    EXPECT_EQ(doc(HttpMethod::Get, own, nullptr, alice).code, 200);
}

TEST_F(VelkBackendTest, KeepsOnlyABoundedHistoryOfRequests) {
    // Drops the two sign-ups made by the fixture, so that what is kept afterwards comes from the
    // loop alone.
    server.clear_requests();
    const std::string body(40 * 1024, 'x');
    // 300 requests exceed the 256 that may be kept, and 40 KiB exceeds the 16 KiB kept of a body,
    // so both bounds are reached. The requests carry no token, and the history must still hold
    // some of them, so refused requests are recorded too.
    for (int i = 0; i < 300; ++i)
        call(HttpMethod::Post, base + "/players?documentId=nobody", body, "");
    auto kept = server.requests();
    EXPECT_LE(kept.size(), 256u);
    ASSERT_FALSE(kept.empty());
    for (auto& r : kept) EXPECT_LE(r.body.size(), 16u * 1024);

    // The program keeps none.
    backend::ServerOptions o = options();
    o.request_history = 0;
    backend::BackendServer quiet(o);
    ASSERT_NE(quiet.start(), 0);
    call(HttpMethod::Post, quiet.base_url() + "/v1/accounts:signUp?key=key-1", "{}", "");
    EXPECT_TRUE(quiet.requests().empty());
}

TEST_F(VelkBackendTest, NoWayOfWritingLowersAStoredScore) {
    std::string own = "/global_rankings/" + alice.uid;
    std::string name = "projects/proj/databases/(default)/documents/global_rankings/" + alice.uid;
    ASSERT_EQ(doc(HttpMethod::Patch, own,
                  with_fields({{"max_level", integer_value(50)}, {"day", string_value("d1")}}),
                  alice)
                  .code,
              200);
    // Builds one write of a commit without sending it, so that a test can put several into the
    // same commit and see them succeed or fail together.
    auto increment = [&](const std::string& doc_name, const std::string& field, Json by) {
        return Json{{"transform",
                     {{"document", doc_name},
                      {"fieldTransforms",
                       Json::array({{{"fieldPath", field}, {"increment", std::move(by)}}})}}}};
    };
    auto commit = [&](Json writes) {
        return doc(HttpMethod::Post, ":commit", {{"writes", std::move(writes)}}, alice).code;
    };
    struct Case {
        const char* what;
        std::function<int()> write;
    };
    // Five ways to lower or lose the 50: adding a negative whole number or real, naming the field
    // in the mask without sending it (which means removing it), replacing the document without it,
    // and replacing the number with a text.
    const Case refused[] = {
        {"negative increment",
         [&] { return commit(Json::array({increment(name, "max_level", integer_value(-40))})); }},
        {"negative double increment",
         [&] {
             return commit(
                 Json::array({increment(name, "max_level", store::double_value(-0.5))}));
         }},
        {"masked field without a value",
         [&] {
             return doc(HttpMethod::Patch, own + store::update_mask({"max_level"}),
                        with_fields(Json::object()), alice)
                 .code;
         }},
        {"whole document without the score",
         [&] {
             return doc(HttpMethod::Patch, own, with_fields({{"day", string_value("d2")}}), alice)
                 .code;
         }},
        {"score that is not a number",
         [&] {
             return doc(HttpMethod::Patch, own, with_fields({{"max_level", string_value("999")}}),
                        alice)
                 .code;
         }},
    };
    for (const Case& c : refused) EXPECT_EQ(c.write(), 403) << c.what;
    // Both fields are checked after the refusals. The whole write carried day "d2" and no score,
    // so a day still at "d1" shows that the refused request left nothing behind.
    Json read = body_of(doc(HttpMethod::Get, own, nullptr, bob));
    EXPECT_EQ(read["fields"]["max_level"], integer_value(50));
    EXPECT_EQ(read["fields"]["day"], string_value("d1"));

    // A commit is whole: a refused score keeps its other writes out too.
    auto pool =
        body_of(doc(HttpMethod::Post, "/pools", with_fields({{"count", integer_value(1)}}), alice));
    // The harmless write comes first on purpose. If writes were applied one after another, the
    // pool's count would already be 2 when the second one is refused; it has to stay 1.
    EXPECT_EQ(commit(Json::array({increment(pool["name"], "count", integer_value(1)),
                                  increment(name, "max_level", integer_value(-1))})),
              403);
    EXPECT_EQ(body_of(doc(HttpMethod::Get, "/pools/" + store::document_id(pool), nullptr, alice))
                  ["fields"]["count"],
              integer_value(1));

    // Raising it stays allowed, by either way.
    EXPECT_EQ(commit(Json::array({increment(name, "max_level", integer_value(5))})), 200);
    EXPECT_EQ(doc(HttpMethod::Patch, own + store::update_mask({"max_level"}),
                  with_fields({{"max_level", integer_value(60)}}), alice)
                  .code,
              200);
    EXPECT_EQ(body_of(doc(HttpMethod::Get, own, nullptr, bob))["fields"]["max_level"],
              integer_value(60));
}

TEST_F(VelkBackendTest, AStoredScoreStaysAsHighThroughADeleteAndStaysFinite) {
    struct Case {
        std::string path;
        const char* field;
    };
    const Case cases[] = {{"/global_rankings/" + alice.uid, "max_level"},
                          {"/ls_scores/" + alice.uid, "max_wave"},
                          {"/pools/p1/scores/" + alice.uid, "max_level"}};
    // The scores are deleted as the game deletes those of an account it leaves: a pool's or the
    // last stand's score is not deleted for its date.
    server.with_store([&](backend::BackendStore& s) {
        s.put_document("players/" + alice.uid, {{"merged_into", string_value(bob.uid)}});
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Returns just the status, so one line states one attempt. The day stays the same by
        // default, which matters because a dated score is compared within its day.
        auto write = [&](int64_t score, const char* day = "2026-03-02") {
            return doc(HttpMethod::Patch, c.path,
                       with_fields({{c.field, integer_value(score)}, {"date", string_value(day)}}),
                       alice)
                .code;
        };
        // The store remembers the highest score beyond the document's life. After 50 and a delete,
        // 10 is refused both as a patch and as a create, and 60 is accepted since it is higher.
        ASSERT_EQ(write(50), 200);
        EXPECT_EQ(write(10), 403);
        EXPECT_EQ(doc(HttpMethod::Delete, c.path, nullptr, alice).code, 200);
        // Before, the delete forgot the score: 10 was stored.
        EXPECT_EQ(write(10), 403);
        // A create names the collection in the path and the id in the query, so the path is split
        // at its last slash: "/pools/p1/scores/" plus the uid becomes "/pools/p1/scores" and the
        // uid.
        const size_t slash = c.path.rfind('/');
        EXPECT_EQ(doc(HttpMethod::Post,
                      c.path.substr(0, slash) + "?documentId=" + c.path.substr(slash + 1),
                      with_fields({{c.field, integer_value(10)}, {"date", string_value("2026-03-02")}}),
                      alice)
                      .code,
                  403);
        EXPECT_EQ(write(60), 200);
    }
    // The daily ranking starts afresh on a new day, as the client's delete and create expect.
    server.with_store(
        [&](backend::BackendStore& s) { s.put_document("players/" + alice.uid, Json::object()); });
    // The mark has just been cleared by storing an empty player document, so what follows rests on
    // the day rule. The global score of 60 belongs to 2026-03-02; after the delete a 5 dated the
    // next day is accepted, as the remembered height counts for its own day.
    const std::string global = "/global_rankings/" + alice.uid;
    ASSERT_EQ(doc(HttpMethod::Delete, global, nullptr, alice).code, 200);
    EXPECT_EQ(doc(HttpMethod::Patch, global,
                  with_fields({{"max_level", integer_value(5)}, {"date", string_value("2026-03-03")}}),
                  alice)
                  .code,
              200);

    // Two increments of the largest doubles would store an infinity, served as null and never
    // lowered again; a whole number past 64 bits would wrap.
    const std::string name = "projects/proj/databases/(default)/documents" + global;
    auto increment = [&](const char* field, Json by) {
        Json t = {{"transform",
                   {{"document", name},
                    {"fieldTransforms",
                     Json::array({{{"fieldPath", field}, {"increment", std::move(by)}}})}}}};
        return doc(HttpMethod::Post, ":commit", {{"writes", Json::array({t})}}, alice).code;
    };
    // The largest double is about 1.8e308. The first increment brings the stored 5 to 1.7e308,
    // where the 5 is lost in rounding; the second would reach 3.4e308, an infinity, and gets 400.
    EXPECT_EQ(increment("max_level", store::double_value(1.7e308)), 200);
    EXPECT_EQ(increment("max_level", store::double_value(1.7e308)), 400);
    // A field that does not exist counts from 0, so the first increment stores 9e18. The second
    // would need 1.8e19, above the 64-bit maximum of about 9.22e18, and is refused. The read
    // afterwards shows both fields as the accepted increments left them.
    EXPECT_EQ(increment("count", integer_value(9'000'000'000'000'000'000)), 200);
    EXPECT_EQ(increment("count", integer_value(9'000'000'000'000'000'000)), 400);
    Json stored = body_of(doc(HttpMethod::Get, global, nullptr, bob))["fields"];
    EXPECT_EQ(stored["max_level"], store::double_value(1.7e308));
    EXPECT_EQ(stored["count"], integer_value(9'000'000'000'000'000'000));
}

TEST_F(VelkBackendTest, EncodedSlashesAndNulsInPathsAreRefused) {
    const std::string root = server.base_url() + "/v1/projects/proj";
    const std::string paths[] = {
        root + "/databases%2F(default)%2Fdocuments",
        root + "/databases%2F(default)%2Fdocuments/players/" + alice.uid,
        root + "/databases/(default)%2Fdocuments:commit",
        base + "/players/" + alice.uid + "%2Fx",
        base + "/players/a%00b",
    };
    // An encoded slash decodes to a separator inside what was sent as one segment, so the request
    // could be taken for a different path than the one written. The server answers 400 whatever
    // the method, even where the decoded path would name a valid document.
    for (const auto& url : paths) {
        EXPECT_EQ(call(HttpMethod::Get, url, "", alice.id_token).code, 400) << url;
        EXPECT_EQ(call(HttpMethod::Post, url, R"({"fields":{}})", alice.id_token).code, 400)
            << url;
    }
    // The id of a create arrives in the query instead of the path, so it needs the same check on
    // its own.
    EXPECT_EQ(doc(HttpMethod::Post, "/pools?documentId=a%00b", with_fields(Json::object()), alice)
                  .code,
              400);
    EXPECT_EQ(doc(HttpMethod::Get, "/pools", nullptr, alice).code, 200);
}

TEST_F(VelkBackendTest, SilentConnectionsLeaveWorkersForOthers) {
    // More silent connections than the machine has cores, each with half a request.
    const size_t silent = std::max<size_t>(20, std::thread::hardware_concurrency() + 4);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (size_t i = 0; i < silent; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->send_text("GET /v1/projects/proj HTTP/1.1\r\n"));
    }
    // A new connection of its own (the client's kept-alive one already has its worker), which
    // waits less than a silent connection is given.
    RawConnection other(server.port(), 2);
    ASSERT_TRUE(other.send_text("GET /v1/projects/proj/databases/(default)/documents/players/" +
                                alice.uid + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                alice.id_token + "\r\nConnection: close\r\n\r\n"));
    // rfind with position 0 tests whether the answer starts with this text. A 404 is the ordinary
    // answer, as the account has no player document yet, and it shows that the request went
    // through a handler. A server out of workers would leave the answer empty after two seconds.
    EXPECT_EQ(other.read_answer().rfind("HTTP/1.1 404", 0), 0u);
}

TEST_F(VelkBackendTest, AnswersAreNotHeldBackOnAKeptAliveConnection) {
    RawConnection client(server.port());
    ASSERT_TRUE(client.ok());
    const std::string request = "GET /v1/projects/proj/databases/(default)/documents/players/" +
                                alice.uid + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                alice.id_token + "\r\n\r\n";
    // The second round works only if the server keeps the connection open after the first answer,
    // which is the state the socket check below needs.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(client.send_text(request));
        EXPECT_EQ(client.read_answer().rfind("HTTP/1.1 404", 0), 0u);
    }
    // The server's end of this very connection, found among the process's sockets.
    int checked = 0;
    // The server runs inside the test process, so its accepted socket is among this process's
    // descriptors. Its own port is the server's and its peer's port is the client's. The fixture's
    // HTTP connections share the first port but not the second, so both are compared.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        struct stat st {};
        // Skips files, pipes and descriptors closed since the listing, on which the socket calls
        // below would fail.
        if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        if (socket_port(fd, false) != server.port() ||
            socket_port(fd, true) != client.local_port())
            continue;
        int nodelay = 0;
        socklen_t len = sizeof nodelay;
        // With TCP_NODELAY unset, a small segment may be held until earlier data is acknowledged,
        // and the peer may delay that acknowledgement. On a kept-alive connection this adds
        // waiting to short answers.
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
        EXPECT_NE(nodelay, 0) << "small answers wait for the peer's delayed acknowledgement";
        ++checked;
    }
    // Makes sure the loop has looked at a socket: without this the test would pass when no
    // descriptor matched.
    EXPECT_EQ(checked, 1);
}

TEST_F(VelkBackendTest, ALargeBodyWithoutATokenIsRefusedBeforeItIsRead) {
    // Only the headers are sent: a server that waited for the 8 MB first never answers.
    for (const char* path : {"/v1/projects/proj/databases/(default)/documents/players/x",
                             "/functions/claimSteamKey"}) {
        // The two-second limit is the actual check: the announced body is not sent, so a server
        // waiting for it would leave the answer empty and the comparison with 401 would fail.
        RawConnection client(server.port(), 2);
        ASSERT_TRUE(client.send_text(std::string("PATCH ") + path +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                                     "not-a-token\r\nContent-Length: 8000000\r\n\r\n"));
        EXPECT_EQ(client.read_answer().rfind("HTTP/1.1 401", 0), 0u) << path;
    }
    // A sign-up cannot be refused for a missing token, since it is how a client gets one. Its
    // announced size has to stop it instead, which is why 413 is expected here and not 401.
    RawConnection sign_up(server.port(), 2);
    ASSERT_TRUE(sign_up.send_text(
        "POST /v1/accounts:signUp?key=key-1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        "8000000\r\n\r\n"));
    EXPECT_EQ(sign_up.read_answer().rfind("HTTP/1.1 413", 0), 0u);
    // A small body without a token still gets its ordinary answer.
    EXPECT_EQ(call(HttpMethod::Patch, base + "/players/" + alice.uid, R"({"fields":{}})", "").code,
              401);
    // Shows that the server still serves the account afterwards, and that the refused writes
    // created no player document.
    EXPECT_EQ(doc(HttpMethod::Get, "/players/" + alice.uid, nullptr, alice).code, 404);
}

TEST_F(VelkBackendTest, ARefusedBodyIsNeverReadAndItsConnectionCloses) {
    const std::string docs = "/v1/projects/proj/databases/(default)/documents";
    const std::string own = docs + "/players/" + alice.uid;
    // Begins with a line end and has none after it, so it can be joined to a request line and
    // followed by further headers. The heads in the cases rely on the same convention.
    const std::string bearer = "\r\nAuthorization: Bearer " + alice.id_token;
    struct Case {
        const char* what;
        std::string head;  // every header line but the last blank one
        const char* status;
    };
    // With "Expect: 100-continue" the client asks before it sends its body, and the first line
    // must be the final 401, not an invitation to go on. The GET and PUT cases cover methods for
    // which the server takes no body, so they get 400 even with a valid token.
    const Case cases[] = {
        {"no token", "POST " + docs + "/players HTTP/1.1\r\nContent-Length: 8000000", "401"},
        {"no token, waiting to send",
         "PATCH " + own + " HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 8000000", "401"},
        {"past the body limit", "PATCH " + own + " HTTP/1.1" + bearer + "\r\nContent-Length: 9000000",
         "413"},
        {"sign-up past its limit",
         "POST /v1/accounts:signUp?key=key-1 HTTP/1.1\r\nContent-Length: 8000000", "413"},
        // Bodies the library would otherwise read whole before any handler.
        {"GET with a body", "GET " + own + " HTTP/1.1" + bearer + "\r\nContent-Length: 8000000",
         "400"},
        {"PUT with a body", "PUT " + own + " HTTP/1.1\r\nContent-Length: 8000000", "400"},
    };
    // A complete and permitted request, sent after the refusal. If the server still read from the
    // connection, this would get an answer of its own and show up in the second read.
    const std::string next = "GET " + own + " HTTP/1.1\r\nHost: 127.0.0.1" + bearer + "\r\n\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection client(server.port(), 2);
        ASSERT_TRUE(client.send_text(c.head + "\r\nHost: 127.0.0.1\r\n\r\n"));
        const std::string answer = client.read_answer();
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << answer;
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << "the answer came whole";
        // What comes after the answer is not read, not even a request: before, the kept-alive
        // connection read a following body as requests, holding each unended line whole.
        client.send_text(next);
        // Empty when the connection has been closed or reset, or when nothing came within two
        // seconds. The result of the send before it is not checked, as the server may already have
        // closed its end.
        EXPECT_EQ(client.read_answer(), "");
    }
    EXPECT_EQ(doc(HttpMethod::Get, "/players/" + alice.uid, nullptr, alice).code, 404);
}

TEST_F(VelkBackendTest, EveryScoreWriteRefusesNumbersTheStoreCannotHold) {
    // Typed values as they travel: JSON texts, since a non-finite double has no JSON form.
    struct Value {
        const char* text;
        int code;
    };
    // The whole number cases sit on the edges of 64 bits: 9223372036854775807 is the largest and
    // passes, one more is refused, and so is one below the smallest. 1e999 is too large for a
    // double, while 1.5e300 fits. NaN is refused because these fields are scores; an ordinary
    // field may hold it.
    const Value values[] = {
        {R"({"doubleValue":"NaN"})", 400},
        {R"({"doubleValue":"Infinity"})", 400},
        {R"({"doubleValue":"-Infinity"})", 400},
        {R"({"doubleValue":1e999})", 400},
        {R"({"integerValue":"9223372036854775808"})", 400},
        {R"({"integerValue":"-9223372036854775809"})", 400},
        {R"({"integerValue":"99999999999999999999999"})", 400},
        {R"({"integerValue":1e30})", 400},
        {R"({"integerValue":"12abc"})", 400},
        {R"({"integerValue":"9223372036854775807"})", 200},
        {R"({"doubleValue":1.5e300})", 200},
    };
    struct Target {
        const char* collection;
        const char* field;
    };
    const Target targets[] = {{"/global_rankings", "max_level"},
                              {"/ls_scores", "max_wave"},
                              {"/pools/p1/scores", "max_level"}};
    for (const Target& t : targets) {
        for (const Value& v : values) {
            // Joined as text so the number reaches the server exactly as written. For the first
            // target and value this gives {"fields":{"max_level":{"doubleValue":"NaN"}}}.
            const std::string body =
                std::string(R"({"fields":{")") + t.field + "\":" + v.text + "}}";
            // The first write of each kind, each by an account of its own: a create, a whole
            // write, a masked write.
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE(std::string(t.collection) + " " + v.text + " kind " +
                             std::to_string(kind));
                // A new account has no earlier score, so a refusal cannot come from the rule
                // against lowering one. Three collections, eleven values and three kinds of write
                // make 99 accounts.
                const Account who = sign_up();
                const std::string path = std::string(t.collection) + "/" + who.uid;
                // Kind 0 creates through the documentId query, kind 1 replaces the whole document,
                // and kind 2 patches just the named field. The method chosen below has to match:
                // Post for 0, Patch for the others.
                const std::string url =
                    kind == 0   ? base + t.collection + "?documentId=" + who.uid
                    : kind == 1 ? base + path
                                : base + path + store::update_mask({t.field});
                EXPECT_EQ(call(kind == 0 ? HttpMethod::Post : HttpMethod::Patch, url, body,
                               who.id_token)
                              .code,
                          v.code);
                // A status alone could hide a write made before the check, so the document must
                // exist after a 200 and be missing after a 400.
                EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, who).code,
                          v.code == 200 ? 200 : 404);
            }
        }
    }
}

TEST_F(VelkBackendTest, EveryWriteTakesOnlyValuesOfOneKnownKind) {
    // Typed values as they travel, as JSON texts: some have no Json form of their own (a number
    // below 64 bits).
    const char* refused[] = {
        // Before, the rules read the whole number and the game the real.
        R"({"integerValue":"1","doubleValue":1e308})",
        R"({"stringValue":"a","booleanValue":true})",
        R"({})",
        R"({"floatValue":1})",
        R"(5)",
        R"({"stringValue":5})",
        R"({"booleanValue":"true"})",
        R"({"nullValue":0})",
        R"({"bytesValue":"not base64!"})",
        R"({"geoPointValue":{"latitude":"north"}})",
        R"({"mapValue":{"fields":{},"more":1}})",
        R"({"mapValue":{"fields":[]}})",
        R"({"arrayValue":{"values":{}}})",
        // Whole numbers outside 64 bits, as numbers (before, 2^63 and 2^64 - 1 were taken) and
        // as text.
        R"({"integerValue":9223372036854775808})",
        R"({"integerValue":18446744073709551615})",
        R"({"integerValue":-9223372036854775809})",
        R"({"integerValue":1e19})",
        R"({"integerValue":"9223372036854775808"})",
        R"({"integerValue":"-9223372036854775809"})",
        R"({"integerValue":1.5})",
        R"({"integerValue":"12abc"})",
        R"({"doubleValue":"twelve"})",
    };
    const std::string name_prefix = "projects/proj/databases/(default)/documents/";
    struct Write {
        const char* what;
        std::function<int(const Account&, const std::string& value)> send;
    };
    // Wraps the inner text as a document: "x":5 becomes {"fields":{"x":5}}. Malformed values pass
    // through unchanged, which building a Json value could not promise.
    auto fields_text = [](const std::string& inner) { return R"({"fields":{)" + inner + "}}"; };
    const Write writes[] = {
        {"create",
         [&](const Account& a, const std::string& v) {
             return call(HttpMethod::Post, base + "/players?documentId=" + a.uid,
                         fields_text(R"("x":)" + v), a.id_token)
                 .code;
         }},
        {"whole write",
         [&](const Account& a, const std::string& v) {
             return call(HttpMethod::Patch, base + "/players/" + a.uid, fields_text(R"("x":)" + v),
                         a.id_token)
                 .code;
         }},
        {"masked write",
         [&](const Account& a, const std::string& v) {
             return call(HttpMethod::Patch, base + "/players/" + a.uid + store::update_mask({"x"}),
                         fields_text(R"("x":)" + v), a.id_token)
                 .code;
         }},
        {"masked write, the value outside the mask",
         [&](const Account& a, const std::string& v) {
             // The mask names y, so x would not be stored anyway. It is still refused: the body is
             // checked as a whole before the mask is applied.
             return call(HttpMethod::Patch, base + "/players/" + a.uid + store::update_mask({"y"}),
                         fields_text(R"("x":)" + v + R"(,"y":{"stringValue":"kept"})"), a.id_token)
                 .code;
         }},
        {"in a map",
         [&](const Account& a, const std::string& v) {
             // Here and in the list case the faulty value lies one level down, beside or inside
             // valid ones, so checking just the top-level fields would let it through.
             return call(HttpMethod::Patch, base + "/players/" + a.uid,
                         fields_text(R"("x":{"mapValue":{"fields":{"in":)" + v + "}}}"), a.id_token)
                 .code;
         }},
        {"in a list",
         [&](const Account& a, const std::string& v) {
             return call(HttpMethod::Patch, base + "/players/" + a.uid,
                         fields_text(R"("x":{"arrayValue":{"values":[{"stringValue":"a"},)" + v +
                                     "]}}"),
                         a.id_token)
                 .code;
         }},
        {"a pool score",
         [&](const Account& a, const std::string& v) {
             return call(HttpMethod::Post, base + "/pools/p1/scores?documentId=" + a.uid,
                         fields_text(R"("max_level":)" + v), a.id_token)
                 .code;
         }},
        {"an increment",
         [&](const Account& a, const std::string& v) {
             // An increment's operand comes in through a commit and not through a document's
             // fields, so it takes a path of its own into the store and needs the same check.
             const std::string write =
                 R"({"transform":{"document":")" + name_prefix + "players/" + a.uid +
                 R"(","fieldTransforms":[{"fieldPath":"x","increment":)" + v + "}]}}";
             return call(HttpMethod::Post, base + ":commit", R"({"writes":[)" + write + "]}",
                         a.id_token)
                 .code;
         }},
    };
    for (const char* value : refused) {
        const Account who = sign_up();
        // One account can serve the eight writes because none of them may store anything: the
        // document is still missing at each attempt, so the create cannot fail with 409 for an
        // earlier success. The two reads below confirm this for the player document and the pool
        // score.
        for (const Write& w : writes) EXPECT_EQ(w.send(who, value), 400) << w.what << " " << value;
        EXPECT_EQ(doc(HttpMethod::Get, "/players/" + who.uid, nullptr, who).code, 404) << value;
        EXPECT_EQ(doc(HttpMethod::Get, "/pools/p1/scores/" + who.uid, nullptr, who).code, 404)
            << value;
    }
}

TEST_F(VelkBackendTest, ValuesAreKeptInTheFormTheStoreAnswersWith) {
    struct Case {
        const char* sent;
        Json read;
    };
    // Different spellings of a value are brought to one form. Whole numbers become decimal text,
    // so 42.0 reads as "42"; a real sent as text becomes a number; both spellings of null become
    // null. NaN stays a text, as JSON has no number for it.
    const Case cases[] = {
        {R"({"integerValue":9223372036854775807})", integer_value(INT64_MAX)},
        {R"({"integerValue":-9223372036854775808})", integer_value(INT64_MIN)},
        {R"({"integerValue":"-9223372036854775808"})", integer_value(INT64_MIN)},
        {R"({"integerValue":42.0})", integer_value(42)},
        {R"({"doubleValue":"2.5"})", store::double_value(2.5)},
        {R"({"doubleValue":"NaN"})", {{"doubleValue", "NaN"}}},
        {R"({"nullValue":null})", {{"nullValue", nullptr}}},
        {R"({"nullValue":"NULL_VALUE"})", {{"nullValue", nullptr}}},
        {R"({"bytesValue":"AAEC"})", {{"bytesValue", "AAEC"}}},
        {R"({"timestampValue":"2026-03-02T00:00:00Z"})",
         {{"timestampValue", "2026-03-02T00:00:00Z"}}},
        {R"({"geoPointValue":{"latitude":1.5,"longitude":-2}})",
         {{"geoPointValue", {{"latitude", 1.5}, {"longitude", -2}}}}},
        // An empty list or map reads without its member.
        {R"({"arrayValue":{"values":[]}})", {{"arrayValue", Json::object()}}},
        {R"({"arrayValue":{}})", {{"arrayValue", Json::object()}}},
        {R"({"mapValue":{"fields":{}}})", {{"mapValue", Json::object()}}},
        {R"({"arrayValue":{"values":[{"integerValue":7},{"mapValue":{"fields":{}}}]}})",
         store::array_value(Json::array({integer_value(7), {{"mapValue", Json::object()}}}))},
    };
    for (const Case& c : cases) {
        // A whole write replaces the document, so the next case starts without the field left by
        // the one before, and one account is enough.
        ASSERT_EQ(call(HttpMethod::Patch, base + "/players/" + alice.uid,
                       std::string(R"({"fields":{"v":)") + c.sent + "}}", alice.id_token)
                      .code,
                  200)
            << c.sent;
        EXPECT_EQ(
            body_of(doc(HttpMethod::Get, "/players/" + alice.uid, nullptr, bob))["fields"]["v"],
            c.read)
            << c.sent;
    }
    // What the game writes for a pool without scores reads back as the store answers it.
    auto written = doc(HttpMethod::Patch, "/players/" + alice.uid,
                       with_fields({{"rankings", store::array_value(Json::array())}}), alice);
    // Checks the answer to the write itself and not a later read, so a client may take either as
    // the stored form.
    EXPECT_EQ(body_of(written)["fields"]["rankings"], (Json{{"arrayValue", Json::object()}}));
}

TEST_F(VelkBackendTest, ATextOrBytesValuePastOneFieldsLimitIsRefused) {
    // The real store's limit of one field's value is 1,048,487 bytes; each document below stays
    // under 1 MiB, so only that limit refuses it.
    constexpr size_t LIMIT = 1'048'487;
    auto text = [](size_t n) { return string_value(std::string(n, 't')); };
    // Half as many characters as bytes.
    auto two_byte_text = [](size_t characters) {
        // The two bytes are one "é" in UTF-8. The case sends (1,048,487 + 1) / 2 = 524,244 of
        // them, which is 1,048,488 bytes and one over the limit, though the count of characters is
        // only half of it.
        std::string s;
        for (size_t i = 0; i < characters; ++i) s += "\xc3\xa9";
        return string_value(s);
    };
    // Base64 of `n` bytes, `n` a multiple of 3.
    auto bytes = [](size_t n) { return Json{{"bytesValue", std::string(n / 3 * 4, 'A')}}; };
    struct Case {
        const char* what;
        Json value;
        int code;
    };
    const Case cases[] = {
        {"a text at the limit", text(LIMIT), 200},
        {"a text one byte over", text(LIMIT + 1), 400},
        {"a text of two bytes a character over", two_byte_text((LIMIT + 1) / 2), 400},
        {"in a map", store::map_value({{"in", text(LIMIT + 1)}}), 400},
        {"in a list", store::array_value(Json::array({text(LIMIT + 1)})), 400},
        {"bytes under the limit", bytes(LIMIT - 2), 200},
        {"bytes over the limit", bytes(LIMIT + 1), 400},
    };
    for (const Case& c : cases) {
        // A new account makes the read below mean something: a document found there can only come
        // from this case's own write.
        const Account who = sign_up();
        EXPECT_EQ(
            doc(HttpMethod::Patch, "/players/" + who.uid, with_fields({{"s", c.value}}), who).code,
            c.code)
            << c.what;
        EXPECT_EQ(doc(HttpMethod::Get, "/players/" + who.uid, nullptr, who).code,
                  c.code == 200 ? 200 : 404)
            << c.what;
    }
}

TEST_F(VelkBackendTest, AStoredScoreKeepsItsDateSoTodaysScoreStaysInTodaysRanking) {
    server.with_store([](backend::BackendStore& s) {
        // A fixed clock decides what "today" is, so the dates below keep their meaning on whatever
        // day the test runs.
        s.set_clock([] { return 1772452800.0; });  // 2026-03-02 12:00 UTC
    });
    const std::string name_prefix = "projects/proj/databases/(default)/documents/";
    struct Target {
        std::string path;
        const char* field;
        bool dated;  // the game writes this collection's scores with the day
    };
    const Target targets[] = {{"global_rankings/" + alice.uid, "max_level", true},
                              {"ls_scores/" + alice.uid, "max_wave", false},
                              {"pools/p1/scores/" + alice.uid, "max_level", false}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.path);
        const std::string url = base + "/" + t.path;
        Json stored = {{t.field, integer_value(50)}};
        if (t.dated) stored["date"] = string_value("2026-03-02");
        ASSERT_EQ(doc(HttpMethod::Patch, "/" + t.path, with_fields(stored), alice).code, 200);
        // A null date leaves the field out of the body while the mask still names it, which asks
        // the store to remove it. That is how the "no date" case tries to strip a dated score.
        auto masked_date = [&](Json date) {
            Json f = date.is_null() ? Json::object() : Json{{"date", date}};
            return doc(HttpMethod::Patch, "/" + t.path + store::update_mask({"date"}),
                       with_fields(f), alice)
                .code;
        };
        struct Case {
            const char* what;
            std::function<int()> send;
            // Refusal is the default, and the one case that sets another code is the removal of a
            // date from a score without one: there is nothing to take away, so it answers 200.
            int code = 403;
        };
        const Case cases[] = {
            {"an earlier day", [&] { return masked_date(string_value("2026-03-01")); }},
            {"a later day", [&] { return masked_date(string_value("2026-03-03")); }},
            {"a text that is no day", [&] { return masked_date(string_value("x")); }},
            {"a day of another kind", [&] { return masked_date(integer_value(20260301)); }},
            // Taking away a date that is not there changes nothing.
            {"no date", [&] { return masked_date(nullptr); }, t.dated ? 403 : 200},
            {"a whole write with another date",
             [&] {
                 // The score of 60 would be a valid raise over 50, so the date is the one thing
                 // wrong. For a dated score it is another day; for an undated one, adding a date
                 // at all counts as a change.
                 Json f = {{t.field, integer_value(60)}};
                 f["date"] = string_value(t.dated ? "2026-03-01" : "2026-03-02");
                 return doc(HttpMethod::Patch, "/" + t.path, with_fields(f), alice).code;
             }},
            {"an increment of the date",
             [&] {
                 Json write = {
                     {"transform",
                      {{"document", name_prefix + t.path},
                       {"fieldTransforms", Json::array({{{"fieldPath", "date"},
                                                         {"increment", integer_value(-1)}}})}}}};
                 return doc(HttpMethod::Post, ":commit", {{"writes", Json::array({write})}}, alice)
                     .code;
             }},
            {"a delete",
             [&] { return doc(HttpMethod::Delete, "/" + t.path, nullptr, alice).code; }},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(c.send(), c.code) << c.what;
            // Compares the complete fields after each case. This also keeps the cases independent:
            // each starts from the same stored score, whatever the one before tried.
            EXPECT_EQ(body_of(doc(HttpMethod::Get, "/" + t.path, nullptr, bob))["fields"], stored)
                << c.what;
        }
        // Before, three requests lowered a score of today's: the date moved back, the delete
        // this allowed, and a new write of today's.
        EXPECT_EQ(masked_date(string_value("2026-03-01")), 403);
        EXPECT_EQ(doc(HttpMethod::Delete, "/" + t.path, nullptr, alice).code, 403);
        // The score of 10 would be refused as too low, but the document still stands, so the
        // create already fails with 409 because the id is taken.
        Json lower = {{t.field, integer_value(10)}, {"date", string_value("2026-03-02")}};
        const size_t slash = t.path.rfind('/');
        EXPECT_EQ(doc(HttpMethod::Post,
                      "/" + t.path.substr(0, slash) + "?documentId=" + t.path.substr(slash + 1),
                      with_fields(lower), alice)
                      .code,
                  409);
        // The game's own writes keep the date as it stands.
        Json higher = {{t.field, integer_value(60)}};
        // A dated collection names the date in the mask and sends the value already stored, which
        // is not a change and passes. An undated one leaves it out. The read at the end must equal
        // the fields sent, so the date has neither moved nor appeared.
        std::vector<std::string> mask = {t.field, "player_name"};
        if (t.dated) {
            higher["date"] = string_value("2026-03-02");
            mask.push_back("date");
        }
        higher["player_name"] = string_value("A");
        EXPECT_EQ(doc(HttpMethod::Patch, "/" + t.path + store::update_mask(mask),
                      with_fields(higher), alice)
                      .code,
                  200);
        EXPECT_EQ(body_of(doc(HttpMethod::Get, "/" + t.path, nullptr, bob))["fields"], higher);
    }
}

TEST_F(VelkBackendTest, EqualValuesAreOrderedByNameInTheLastOrdersDirection) {
    server.with_store([](backend::BackendStore& s) {
        // Stored out of order on purpose, so a server that returned equal scores in the order of
        // their arrival would not match either expected list.
        for (const char* id : {"s2", "s0", "s3", "s1"})
            s.put_document(std::string("pools/p/scores/") + id, {{"max_level", integer_value(5)}});
        s.put_document("pools/p/scores/s4", {{"max_level", integer_value(7)}});
    });
    auto ids = [&](const Json& query) {
        // Keeps the ids in the order of the answer, since that order is what the comparisons below
        // are about.
        std::vector<std::string> out;
        auto answer = body_of(doc(HttpMethod::Post, "/pools/p:runQuery", query, alice));
        for (const Json& d : store::query_documents(answer)) out.push_back(store::document_id(d));
        return out;
    };
    using Ids = std::vector<std::string>;
    // The real store orders equal values by name in the direction of the last order: before,
    // they came by name ascending whatever the order, [s0, s1, s2, s3].
    EXPECT_EQ(ids(store::structured_query("scores", nullptr, "max_level")),
              (Ids{"s4", "s3", "s2", "s1", "s0"}));
    // structured_query orders a named field from the highest down, as the query above shows, so
    // the ascending order is written into the query by hand. s4 with its 7 now comes last and the
    // four equal scores run from s0 to s3.
    Json ascending = store::structured_query("scores");
    ascending["structuredQuery"]["orderBy"] =
        Json::array({{{"field", {{"fieldPath", "max_level"}}}, {"direction", "ASCENDING"}}});
    EXPECT_EQ(ids(ascending), (Ids{"s0", "s1", "s2", "s3", "s4"}));
    EXPECT_EQ(ids(store::structured_query("scores")), (Ids{"s0", "s1", "s2", "s3", "s4"}));
    // The limit applies after equal values have been ordered: s4 leads with 7 and s3 is the first
    // of the fives. Which of the tied scores a short list shows thus depends on the name order.
    EXPECT_EQ(ids(store::structured_query("scores", nullptr, "max_level", 2)), (Ids{"s4", "s3"}));
}

TEST_F(VelkBackendTest, QueriesAndCountsSayTheirLastResultIsTheEnd) {
    server.with_store([](backend::BackendStore& s) {
        for (const char* id : {"a", "b"})
            s.put_document(std::string("pools/p/scores/") + id, {{"max_level", integer_value(1)}});
    });
    struct Case {
        const char* what;
        Json query;
        const char* verb;
        size_t items;
    };
    // The query without a match still expects one item, because the end mark and the read time
    // need something to carry them. A count has a single item, which is both its result and its
    // end.
    const Case cases[] = {
        {"two results", store::structured_query("scores", nullptr, "max_level"), ":runQuery", 2},
        {"no result",
         store::structured_query("scores",
                                 store::field_filter("max_level", "EQUAL", integer_value(9))),
         ":runQuery", 1},
        {"a count", store::count_query("scores"), ":runAggregationQuery", 1},
    };
    for (const Case& c : cases) {
        Json answer =
            body_of(doc(HttpMethod::Post, std::string("/pools/p") + c.verb, c.query, alice));
        ASSERT_TRUE(answer.is_array()) << c.what;
        ASSERT_EQ(answer.size(), c.items) << c.what;
        for (size_t i = 0; i < answer.size(); ++i)
            EXPECT_EQ(answer[i].contains("done"), i + 1 == answer.size()) << c.what;
        // The loop before has checked that "done" appears on the last item and on none before it;
        // here its value has to be true, so a client can tell a complete answer from one that was
        // cut off.
        EXPECT_EQ(answer.back()["done"], true) << c.what;
        EXPECT_TRUE(answer.back().contains("readTime")) << c.what;
    }
}

TEST_F(VelkBackendTest, ADocumentPastTheStoresSizeIsRefusedByEveryWrite) {
    // The store's count: the path and 1, each field's name and 1, a text's bytes and 1, 32 for
    // the document. The field's long name puts the document's limit below the one of a single
    // field's value (1,048,487 bytes), so that the document's own limit is the one reached.
    const std::string path = "players/" + alice.uid;
    const std::string blob_name = "blob_with_a_long_name";
    // Solves the store's count for the length of the text. MAX_DOCUMENT_BYTES is 1,048,576, the
    // field name takes 21 + 1, and the path takes 8 plus the uid's length plus 1. With a uid of 28
    // characters this leaves 1,048,576 - 37 - 22 - 1 - 32 = 1,048,484 bytes, just below the limit
    // of one field.
    const size_t at_limit =
        backend::MAX_DOCUMENT_BYTES - (path.size() + 1) - (blob_name.size() + 1) - 1 - 32;
    ASSERT_LT(at_limit, 1'048'487u);
    auto blob = [&](size_t n) {
        return with_fields({{blob_name, string_value(std::string(n, 'b'))}});
    };
    auto stored_blob = [&] {
        Json d = body_of(doc(HttpMethod::Get, "/" + path, nullptr, alice));
        return json_str(d["fields"][blob_name], "stringValue").size();
    };
    ASSERT_EQ(doc(HttpMethod::Patch, "/" + path, blob(at_limit), alice).code, 200);
    EXPECT_EQ(stored_blob(), at_limit);

    // Each field is far below the limit of a single value, and together they hold about 1.5 MB.
    // This shows that the fields are added up and not judged one by one.
    Json many = Json::object();
    for (int i = 0; i < 1500; ++i)
        many["f" + std::to_string(i)] = string_value(std::string(1000, 'm'));
    const std::string name = "projects/proj/databases/(default)/documents/" + path;
    struct Case {
        const char* what;
        std::function<int()> write;
    };
    const Case refused[] = {
        {"one byte more", [&] { return doc(HttpMethod::Patch, "/" + path, blob(at_limit + 1), alice).code; }},
        {"2 MiB", [&] { return doc(HttpMethod::Patch, "/" + path, blob(2 << 20), alice).code; }},
        {"7 MiB", [&] { return doc(HttpMethod::Patch, "/" + path, blob(7 << 20), alice).code; }},
        {"1,500 fields of 1,000 bytes",
         [&] { return doc(HttpMethod::Patch, "/" + path, with_fields(many), alice).code; }},
        {"a create of 1,048,577 bytes",
         [&] {
             return doc(HttpMethod::Post, "/players?documentId=" + bob.uid,
                        blob(backend::MAX_DOCUMENT_BYTES + 1), bob)
                 .code;
         }},
        {"a masked field added to a full document",
         [&] {
             // The request is tiny; what counts is the document that would result from it. The
             // increment in the next case adds its field in the same way, so a commit has to be
             // measured too.
             return doc(HttpMethod::Patch, "/" + path + store::update_mask({"more"}),
                        with_fields({{"more", string_value("x")}}), alice)
                 .code;
         }},
        {"an increment's new field in a full document",
         [&] {
             Json t = {{"transform",
                        {{"document", name},
                         {"fieldTransforms",
                          Json::array({{{"fieldPath", "count"},
                                        {"increment", integer_value(1)}}})}}}};
             return doc(HttpMethod::Post, ":commit", {{"writes", Json::array({t})}}, alice).code;
         }},
    };
    for (const Case& c : refused) EXPECT_EQ(c.write(), 400) << c.what;
    // After the refusals the document must be exactly the first one: the same length and still a
    // single field. The refused create must not have left a document for the other account either.
    EXPECT_EQ(stored_blob(), at_limit);
    EXPECT_EQ(body_of(doc(HttpMethod::Get, "/" + path, nullptr, alice))["fields"].size(), 1u);
    EXPECT_EQ(doc(HttpMethod::Get, "/players/" + bob.uid, nullptr, bob).code, 404);
    // Each of two halves fits; together they do not.
    const std::string half = "/" + path + store::update_mask({"half"});
    // This whole write shrinks the stored text to half. The patch that follows brings half again
    // plus 64 bytes, so the sum passes the limit by at least 63 bytes even before the new field's
    // name is counted.
    EXPECT_EQ(doc(HttpMethod::Patch, "/" + path, blob(at_limit / 2), alice).code, 200);
    EXPECT_EQ(doc(HttpMethod::Patch, half,
                  with_fields({{"half", string_value(std::string(at_limit / 2 + 64, 'h'))}}),
                  alice)
                  .code,
              400);
}

TEST_F(VelkBackendTest, OnesOwnScoreIsDeletedOnlyOnANewDayOrWhenTheAccountIsLeft) {
    server.with_store([](backend::BackendStore& s) {
        s.set_clock([] { return 1772452800.0; });  // 2026-03-02 12:00 UTC
    });
    auto put = [&](const std::string& path, Json fields) {
        // Stores documents past the rules, so a case can begin with a date or a score that a
        // client's own write might be refused for. Storing again also replaces what an earlier
        // case on the same path left.
        server.with_store([&](backend::BackendStore& s) { s.put_document(path, fields); });
    };
    // Without a day the date field is left out entirely, which is the form the game uses for pool
    // and last stand scores.
    auto score = [](const char* field, int64_t n, const char* day = nullptr) {
        Json f = {{field, integer_value(n)}};
        if (day) f["date"] = string_value(day);
        return f;
    };
    struct Case {
        std::string path;
        Json fields;
        int code;
    };
    const std::string global = "global_rankings/" + alice.uid;
    // The client's own deletes are the daily ranking's delete-then-create of a new day, the
    // reset of its ascension entries and the cleaning of an account it leaves; any other would
    // take a standing score out of its ranking. A pool's or the last stand's score, which the
    // game writes without a date, is not deleted for one: before, a score created with an earlier
    // day could leave its pool's results at any time.
    const Case alone[] = {
        {global, score("max_level", 50, "2026-03-02"), 403},
        {global, score("max_level", 50, "2026-03-01"), 200},
        {"ls_scores/" + alice.uid, score("max_wave", 40), 403},
        {"ls_scores/" + alice.uid, score("max_wave", 40, "2026-03-01"), 403},
        {"pools/p1/scores/" + alice.uid, score("max_level", 7), 403},
        {"pools/p1/scores/" + alice.uid, score("max_level", 7, "2026-03-02"), 403},
        {"pools/p1/scores/" + alice.uid, score("max_level", 7, "2026-03-01"), 403},
        {"pools/p1/scores/" + alice.uid + "_asc", score("max_level", 7), 403},
        {"global_rankings/" + alice.uid + "_asc", score("max_level", 50, "2026-03-02"), 200},
        {"ls_scores/" + alice.uid + "_asc", score("max_wave", 40), 200},
    };
    // With the clock at 2026-03-02, the daily score of that day stays and the one of the day
    // before may go. For pools and the last stand the date makes no difference. The "_asc" entries
    // can be deleted in the daily and last stand rankings, but not in a pool.
    for (const Case& c : alone) {
        put(c.path, c.fields);
        EXPECT_EQ(doc(HttpMethod::Delete, "/" + c.path, nullptr, alice).code, c.code) << c.path;
        EXPECT_EQ(doc(HttpMethod::Get, "/" + c.path, nullptr, bob).code,
                  c.code == 200 ? 404 : 200)
            << c.path;
    }
    // An account marked as left for another removes every entry of its own.
    put("players/" + alice.uid, {{"merged_into", string_value(bob.uid)}});
    for (const std::string& path : {global, "ls_scores/" + alice.uid,
                                    "pools/p1/scores/" + alice.uid,
                                    "pools/p1/scores/" + alice.uid + "_asc"}) {
        // The first letter picks the field: "ls_scores" starts with an l and keeps its score in
        // max_wave, the other paths use max_level. The day is today's, so without the mark on the
        // account these deletes would be refused.
        put(path, score(path[0] == 'l' ? "max_wave" : "max_level", 9, "2026-03-02"));
        EXPECT_EQ(doc(HttpMethod::Delete, "/" + path, nullptr, alice).code, 200) << path;
    }
    // Leaving marks only the leaving account.
    put("ls_scores/" + bob.uid, score("max_wave", 40));
    // The mark sits on the first account's player document, and merely naming the second account
    // in it gives that one no right to delete its own standing score.
    EXPECT_EQ(doc(HttpMethod::Delete, "/ls_scores/" + bob.uid, nullptr, bob).code, 403);
}

TEST(VelkBackendMemory, BodiesInFlightStayWithinTheirBound) {
    backend::ServerOptions o;
    o.store.project_id = "proj";
    // Room for exactly four of the 512 KiB bodies used below. A request that finds none is given
    // half a second before it is turned away.
    o.max_bytes_in_flight = 2 * 1024 * 1024;
    o.room_wait_s = 0.5;
    backend::BackendServer server(o);
    ASSERT_NE(server.start(), 0);
    Json account = server.with_store([](backend::BackendStore& s) { return s.sign_up().body; });
    const std::string uid = account["localId"], token = account["idToken"];
    const size_t body_size = 512 * 1024;
    std::string body = R"({"fields":{"blob":{"stringValue":")";
    // The size on the right is still that of the opening text, and the 4 stands for the closing
    // quote and three braces. The finished body is therefore exactly 524,288 bytes, so four of
    // them fill the 2 MiB to the last byte.
    body += std::string(body_size - body.size() - 4, 'x') + "\"}}}";
    // Content-Length announces the body before a byte of it is sent. The server has to set room
    // aside on that number alone, or the four held-back bodies would not count. The X-Who header
    // merely labels the request.
    auto headers = [&](const std::string& who) {
        return "PATCH /v1/projects/proj/databases/(default)/documents/players/" + uid +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
               "\r\nX-Who: " + who + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n";
    };
    // Four bodies fill the room and are held back by their senders; six more find none.
    std::vector<std::unique_ptr<RawConnection>> holding, waiting;
    for (int i = 0; i < 4; ++i) {
        holding.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(holding.back()->send_text(headers("holding")));
    }
    // Gives the server time to take in the four headers first. If the later six arrived before
    // them, they could get the room and the expected answers would change places.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 6; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(waiting.back()->send_text(headers("waiting")));
    }
    // The 503 has to come while the four senders are still silent, so it is the end of the wait
    // for room that produces it. These clients have not sent their bodies either.
    for (auto& c : waiting) EXPECT_EQ(c->read_answer().rfind("HTTP/1.1 503", 0), 0u);
    for (auto& c : holding) {
        ASSERT_TRUE(c->send_text(body));
        EXPECT_EQ(c->read_answer().rfind("HTTP/1.1 200", 0), 0u);
    }
    // This and the next check together fix the peak at 4 × 524,288 = 2,097,152 bytes: the bound
    // was fully used and not exceeded, and the six refused bodies were not counted in.
    EXPECT_LE(server.peak_body_bytes(), o.max_bytes_in_flight);
    EXPECT_GE(server.peak_body_bytes(), 4 * body.size());
    // The room is given back: the next body goes through.
    RawConnection after(server.port());
    ASSERT_TRUE(after.send_text(headers("after") + body));
    EXPECT_EQ(after.read_answer().rfind("HTTP/1.1 200", 0), 0u);
}

TEST(VelkBackendStore, WritesItsDataFileCompactly) {
    std::string file = ::testing::TempDir() + "velk-backend-compact-test.json";
    std::remove(file.c_str());
    {
        backend::BackendStore store({"proj", file});
        std::string uid = store.sign_up().body["localId"];
        // Forty maps inside one another, where an indented file would gain leading spaces with
        // each level and grow far beyond its content.
        Json nested = integer_value(1);
        for (int i = 0; i < 40; ++i)
            nested = {{"mapValue", {{"fields", {{"x", nested}}}}}};
        ASSERT_EQ(store.create(uid, {"players"}, uid, {{"fields", {{"n", nested}}}}).status, 200);
    }
    std::string text = read_file_text(file);
    auto parsed = parse_json(text);
    ASSERT_TRUE(parsed);
    // Parsing the file and writing it again in the short form must give the same bytes, so extra
    // spaces or line breaks in the file would show up here.
    EXPECT_EQ(text, to_json_text(*parsed.value));
    std::remove(file.c_str());
}

TEST(VelkBackendStore, AnUnreadableDataFileStopsTheServerAndStaysAsItWas) {
    const std::string dir = ::testing::TempDir() + "velk-backend-unreadable/";
    std::filesystem::remove_all(dir);
    // This "file" is a directory, so opening it as a data file cannot give any text. Its case has
    // an empty content, which below means that nothing is written and nothing compared.
    std::filesystem::create_directories(dir + "a-folder.json");
    struct Case {
        std::string file, content;
    };
    // Four ways to be unreadable: a text cut off in the middle, valid JSON that is not an object,
    // nesting 100,000 deep and a folder. The first begins like a real store with its tokens, which
    // are exactly what an overwrite would lose.
    const Case cases[] = {
        {dir + "half.json", R"({"refresh_tokens":{"r1":"u1"},"id_tokens":{"i1":"u1"},"docu)"},
        {dir + "list.json", "[1,2,3]"},
        {dir + "deep.json", R"({"documents":)" + nested_lists(100000) + "}"},
        {dir + "a-folder.json", ""},
    };
    for (const Case& c : cases) {
        if (!c.content.empty()) {
            std::ofstream(c.file, std::ios::binary) << c.content;
            ::chmod(c.file.c_str(), 0600);
        }
        backend::ServerOptions o;
        o.store.data_file = c.file;
        // The file is read while the server is constructed, so load_error() can be asked before
        // start(). The message must contain the path, which tells whoever starts the server which
        // file to look at.
        backend::BackendServer server(o);
        EXPECT_NE(server.load_error().find(c.file), std::string::npos) << server.load_error();
        EXPECT_EQ(server.start(), 0) << c.file;
        // A sign-up changes the store, and such a change is normally saved to the data file. With
        // the load failed it must not be: the comparison below expects the old bytes, so their
        // content can still be recovered.
        server.with_store([](backend::BackendStore& store) { return store.sign_up(); });
        if (!c.content.empty()) {
            EXPECT_EQ(read_file_text(c.file), c.content) << c.file;
        }
    }
    // A file that is not there yet is a new store.
    backend::ServerOptions o;
    o.store.data_file = dir + "new.json";
    backend::BackendServer fresh(o);
    EXPECT_EQ(fresh.load_error(), "");
    EXPECT_NE(fresh.start(), 0);
    std::filesystem::remove_all(dir);
}

TEST(VelkBackendStore, TheTemporaryFileIsMadeFreshAndOwnerOnly) {
    const std::string dir = ::testing::TempDir() + "velk-backend-tmp-test/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "store.json", victim = dir + "elsewhere.txt";
    std::ofstream(victim) << "not the store";
    ::chmod(victim.c_str(), 0644);
    // Places a link where the store makes its temporary file. Opening that name for writing would
    // follow the link and overwrite the other file, so the store has to replace the link with a
    // file of its own.
    std::filesystem::create_symlink(victim, file + ".tmp");
    {
        backend::BackendStore store({"proj", file});
        EXPECT_EQ(store.sign_up().status, 200);
    }
    EXPECT_EQ(read_file_text(victim), "not the store");
    struct stat st {};
    // lstat looks at the name itself. stat would follow a link and report the file behind it, so a
    // link left in place of the store would pass as a regular file.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mode must be exactly 0600: readable and writable by the owner and closed to others, as
    // the file holds the accounts' tokens.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::filesystem::remove_all(dir);
}

TEST(VelkBackendStore, KeepsAccountsAndDocumentsInItsDataFileOwnerOnly) {
    std::string file = ::testing::TempDir() + "velk-backend-store-test.json";
    std::remove(file.c_str());
    std::string uid, refresh;
    {
        backend::BackendStore store({"proj", file});
        Json a = store.sign_up().body;
        uid = a["localId"];
        refresh = a["refreshToken"];
        ASSERT_EQ(
            store.create(uid, {"players"}, uid, {{"fields", {{"x", integer_value(1)}}}}).status,
            200);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // 077 covers the permission bits of the group and of others, so the check asks that none is
    // set and leaves the owner's bits open.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // A second store on the same file has nothing in memory from the first. The refresh token and
    // the document it finds must have come from the disk, so both were saved by the time the first
    // store was gone.
    backend::BackendStore reopened({"proj", file});
    EXPECT_EQ(reopened.refresh(refresh).status, 200);
    EXPECT_EQ(reopened.read({"players", uid}).status, 200);
    std::remove(file.c_str());
}

}  // namespace
}  // namespace velk::test
