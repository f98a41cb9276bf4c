// Cloud-function calls and the store-key claim, against the local backend.
#include <gtest/gtest.h>

#include "online/backend_fixture.h"

namespace velk::test {
namespace {

using FunctionsTest = BackendFixture;

// calls is what tells "answered with a failure" from "not answered yet": ok and result start out
// much like a failed answer, so they prove nothing alone.
struct Answer {
    int calls = 0;
    bool ok = false;
    Json result;
};

// The callback keeps a reference to the Answer, which must therefore outlive the call. The tests
// hold it in a local variable and wait for the answer before it goes out of scope.
Firebase::FunctionCallback record(Answer& a) {
    return [&a](bool ok, const Json& result) {
        ++a.calls;
        a.ok = ok;
        a.result = result;
    };
}

// The service is started but no frame has run, so there is no id token yet. The callback runs
// inside call_function, with an empty object as its result.
TEST_F(FunctionsTest, CallBeforeSignInAnswersFalseAtOnceAndSendsNothing) {
    Firebase& f = start_firebase();
    server.clear_requests();
    Answer a;
    f.call_function("claimSteamKey", Json::object(), record(a));
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.result, Json::object());
    // Letting the sign-in proceed shows that the early call was dropped and not queued for later.
    settle();
    EXPECT_EQ(server.count_requests("POST", "/functions/"), 0u);
}

TEST_F(FunctionsTest, CallAfterSignInSendsTheDataEnvelopeAndReturnsTheResult) {
    signed_in_with_profile();
    Json seen;
    // The function stores what it received in seen and answers with n + 1, so 41 coming back as 42
    // shows that the data went out unwrapped correctly and the result came back the same way. The
    // uid is the one the backend worked out for the caller.
    server.add_function("echo", [&](backend::BackendStore&, const std::string& uid, const Json& d) {
        seen = d;
        return backend::FunctionResult(Json{{"uid", uid}, {"n", d.value("n", 0) + 1}});
    });
    Answer a;
    fb().call_function("echo", {{"n", 41}}, record(a));
    EXPECT_EQ(a.calls, 0);  // answers arrive on a later frame
    settle();
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.ok);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(seen, (Json{{"n", 41}}));
    EXPECT_EQ(a.result["n"], 42);
    EXPECT_EQ(a.result["uid"], fb().user_id);
    // Signed with the account's id token, as every document request.
    auto requests = server.requests();
    // back() on an empty list is undefined, so the test stops here when nothing was sent.
    ASSERT_FALSE(requests.empty());
    const auto& headers = requests.back().headers;
    auto has = [&](const std::string& k, const std::string& v) {
        return std::find(headers.begin(), headers.end(), std::pair{k, v}) != headers.end();
    };
    EXPECT_TRUE(has("Authorization", "Bearer " + fb().id_token));
    EXPECT_TRUE(has("Content-Type", "application/json"));
}

// Four ways to get no usable result: an answer of 5, which is valid JSON but not an object, an
// error reply, a name that no function is registered under, and a path covered by a fault. Each
// must give exactly one callback with false and an empty object, so that callers need no special
// case.
TEST_F(FunctionsTest, AnswersWithoutAnObjectResultFail) {
    signed_in_with_profile();
    server.add_function("number", [](backend::BackendStore&, const std::string&, const Json&) {
        return backend::FunctionResult(Json(5));
    });
    server.add_function("refuse", [](backend::BackendStore&, const std::string&, const Json&) {
        return backend::FunctionResult(backend::error_reply(403, "non"));
    });
    server.add_fault({"/functions/silent", "", 0, 0.0, true});
    for (const char* name : {"number", "refuse", "missing", "silent"}) {
        SCOPED_TRACE(name);
        Answer a;
        fb().call_function(name, Json::object(), record(a), 0.5);
        settle();
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.result, Json::object());
    }
}

// The second request joins the claim in flight and sends nothing, so the single answer gives a
// single emission. Once the key is in the save, a request is answered from there without the
// network.
TEST_F(FunctionsTest, StoreKeyIsClaimedOnceStoredAndThenServedFromTheSave) {
    signed_in_with_profile();
    std::vector<std::string> keys;
    fb().steam_key_result.connect([&](std::string k) { keys.push_back(k); });
    fb().request_steam_key();
    fb().request_steam_key();  // a claim in flight: nothing
    settle();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FALSE(keys[0].empty());
    EXPECT_EQ(save().dev_steam_key, keys[0]);
    // The key must not be written to the log.
    EXPECT_FALSE(capture->contains(keys[0]));

    server.clear_requests();
    fb().request_steam_key();
    // No frame is run before this check: a stored key is emitted inside request_steam_key itself.
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FunctionsTest, FailedClaimEmitsAnEmptyKeyAndStoresNothing) {
    signed_in_with_profile();
    server.add_fault({"/functions/claimSteamKey", "", 500});
    std::vector<std::string> keys;
    fb().steam_key_result.connect([&](std::string k) { keys.push_back(k); });
    fb().request_steam_key();
    settle();
    EXPECT_EQ(keys, std::vector<std::string>{""});
    EXPECT_TRUE(save().dev_steam_key.empty());
    // If the flag stayed set after a failure, every later request would count as a claim in flight
    // and do nothing.
    EXPECT_FALSE(fb()._claim_key_pending);
}

// Even offline the listener gets its answer, an empty key, before request_steam_key returns, so a
// screen waiting for it is not left hanging.
TEST_F(FunctionsTest, ClaimWhileSignedOutEmitsAnEmptyKey) {
    auto& f = services.emplace<Firebase>(services, OnlineSettings{});
    std::vector<std::string> keys;
    f.steam_key_result.connect([&](std::string k) { keys.push_back(k); });
    f.request_steam_key();
    EXPECT_EQ(keys, std::vector<std::string>{""});
}

}  // namespace
}  // namespace velk::test
