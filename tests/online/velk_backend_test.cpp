// The local backend's REST interface, spoken through the game's HTTP client on loopback.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/net/http_client.h"
#include "engine/net/http_sync.h"
#include "online/store_values.h"
#include "velk-backend/server/backend_server.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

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
    struct Account {
        std::string uid, id_token, refresh_token;
    };
    Account sign_up() {
        auto r = call(HttpMethod::Post, server.base_url() + "/v1/accounts:signUp?key=key-1",
                      R"({"returnSecureToken":true})", "");
        Json j = *parse_json(r.body).value;
        return {j["localId"], j["idToken"], j["refreshToken"]};
    }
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
        return call(m, base + path, body.is_null() ? "" : to_json_text(body), who.id_token);
    }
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
    EXPECT_EQ(doc(HttpMethod::Post, "/players?documentId=" + alice.uid, with_fields(f), alice).code,
              409);

    auto patched = doc(HttpMethod::Patch,
                       "/players/" + alice.uid + store::update_mask({"pvp_tier", "absolute"}),
                       with_fields({{"pvp_tier", integer_value(4)},
                                    {"absolute", integer_value(9)},
                                    {"player_name", string_value("ignored")}}),
                       alice);
    ASSERT_EQ(patched.code, 200);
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
    std::string token = page1["nextPageToken"];
    auto page2 = body_of(doc(
        HttpMethod::Get, "/pools/" + pool_id + "/scores?pageSize=3&pageToken=" + url_encode(token),
        nullptr, alice));
    EXPECT_EQ(page2["documents"].size(), 2u);
    EXPECT_FALSE(page2.contains("nextPageToken"));

    // Ordered, filtered, limited query below a pool.
    Json q = store::structured_query(
        "scores", store::field_filter("max_level", "LESS_THAN", integer_value(35)), "max_level", 2);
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
    Json write = {
        {"writes",
         Json::array(
             {{{"transform",
                {{"document", pool["name"]},
                 {"fieldTransforms",
                  Json::array({{{"fieldPath", "count"}, {"increment", integer_value(1)}}})}}}}})}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc(HttpMethod::Post, ":commit", write, bob).code, 200);
    Json read = body_of(doc(HttpMethod::Get, "/pools/" + store::document_id(pool), nullptr, alice));
    EXPECT_EQ(read["fields"]["count"], integer_value(4));

    Json outside = write;
    outside["writes"][0]["transform"]["document"] =
        "projects/proj/databases/(default)/documents/players/" + alice.uid;
    EXPECT_EQ(doc(HttpMethod::Post, ":commit", outside, bob).code, 403);
}

TEST_F(VelkBackendTest, CallableFunctionsTakeTheDataEnvelope) {
    std::string url = server.base_url() + "/functions/claimSteamKey";
    auto r = call(HttpMethod::Post, url, R"({"data":{}})", alice.id_token);
    ASSERT_EQ(r.code, 200);
    std::string key = body_of(r)["result"]["key"];
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(
        body_of(call(HttpMethod::Post, url, R"({"data":{}})", alice.id_token))["result"]["key"],
        key);
    EXPECT_NE(body_of(call(HttpMethod::Post, url, R"({"data":{}})", bob.id_token))["result"]["key"],
              key);
    EXPECT_EQ(call(HttpMethod::Post, url, R"({"nodata":1})", alice.id_token).code, 400);
    EXPECT_EQ(call(HttpMethod::Post, url, R"({"data":{}})", "").code, 401);
    EXPECT_EQ(call(HttpMethod::Post, server.base_url() + "/functions/nothing", R"({"data":{}})",
                   alice.id_token)
                  .code,
              404);
}

TEST_F(VelkBackendTest, InjectedFaultsAnswerTheirCodeDropOrHoldTheRequest) {
    std::string path = "/players/" + alice.uid;
    server.add_fault({"/players/", "GET", 429, 0.0, false, 1});
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 429);
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 404);  // the fault was used up

    server.add_fault({"/players/", "", 0, 0.0, false, 1});
    auto dropped = doc(HttpMethod::Get, path, nullptr, alice);
    EXPECT_FALSE(dropped.answered);
    EXPECT_EQ(dropped.code, 0);

    server.add_fault({"/players/", "DELETE", 500, 0.0, false, 1});
    EXPECT_EQ(doc(HttpMethod::Get, path, nullptr, alice).code, 404);  // another method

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
    EXPECT_GE(server.count_requests("GET", "/players/"), 5u);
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
    EXPECT_EQ(st.st_mode & 077, 0u);
    backend::BackendStore reopened({"proj", file});
    EXPECT_EQ(reopened.refresh(refresh).status, 200);
    EXPECT_EQ(reopened.read({"players", uid}).status, 200);
    std::remove(file.c_str());
}

}  // namespace
}  // namespace velk::test
