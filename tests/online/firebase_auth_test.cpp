// Sign-in, token refresh and their retry schedules, against the local backend.
#include <gtest/gtest.h>

#include "online/backend_fixture.h"

namespace velk::test {
namespace {

using AuthTest = BackendFixture;

// The whole vector of emitted values is compared below, so a second emission of profile_ready
// would fail the test as surely as a missing one. The account must end up in two places with the
// same id and token: the auth record and the save.
TEST_F(AuthTest, FirstLaunchSignsUpOnceAndCarriesTheAccountInTheSaveAndAuthRecord) {
    std::vector<bool> ready;
    Firebase& f = start_firebase();
    f.profile_ready.connect([&](bool ok) { ready.push_back(ok); });
    // Waiting for the signal alone would not be enough: the checks below count requests and read a
    // document, so the wait also runs until no request is in flight.
    ASSERT_TRUE(pump_until([&] { return !ready.empty() && http_idle(); }));

    EXPECT_EQ(server.count_requests("POST", "/v1/accounts:signUp"), 1u);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u);
    EXPECT_TRUE(f.is_authenticated);
    EXPECT_FALSE(f.user_id.empty());
    EXPECT_EQ(ready, std::vector<bool>{true});

    // The constant is turned into a std::string to serve as the map key. at() throws when the
    // record was not written, which fails the test before its fields are read.
    auto& record = data().files.at(std::string(Firebase::AUTH_SAVE_PATH));
    EXPECT_TRUE(record.owner_only);
    Json auth = *parse_json(record.data).value;
    EXPECT_EQ(auth["user_id"], f.user_id);
    EXPECT_EQ(auth["refresh_token"], f.refresh_token);
    EXPECT_EQ(save().firebase_user_id, f.user_id);
    EXPECT_EQ(save().firebase_refresh_token, f.refresh_token);
    // A new account gets its profile document, created with the id of the account.
    EXPECT_EQ(server.count_requests("POST", "/documents/players"), 1u);
    EXPECT_TRUE(document("players/" + f.user_id).has_value());
}

// The auth record exists but holds only a user id, so its presence must not stop the fallback to
// the token in the save. The id "x" must not survive either: the account is the one the refresh
// answers for, a.uid.
TEST_F(AuthTest, SavedTokenOfTheSaveIsRefreshedWhenTheAuthRecordHasNone) {
    SeededAccount a = seed_account();
    data().write(Firebase::AUTH_SAVE_PATH, R"({"user_id": "x"})");
    save().firebase_refresh_token = a.refresh_token;
    Firebase& f = start_firebase();
    ASSERT_TRUE(pump_until([&] { return f._profile_ready_emitted && http_idle(); }));
    EXPECT_EQ(server.count_requests("POST", "/v1/accounts:signUp"), 0u);
    EXPECT_EQ(f.user_id, a.uid);
    EXPECT_TRUE(f.is_authenticated);
}

// The token travels in a form body, where a bare & would start a new field and a bare + would read
// as a space. So "ab+c&d=e/f" becomes ab%2Bc%26d%3De%2Ff. A token with a space or a line break
// counts as unsendable and is treated like no token at all, so the start-up goes straight to a
// sign-up.
TEST_F(AuthTest, RefreshTokenIsFormEncodedAndAnUnsendableOneIsNeverSent) {
    struct Case {
        std::string token;
        bool sent;
        std::string body;
    };
    for (const Case& c :
         {Case{"ab+c&d=e/f", true, "grant_type=refresh_token&refresh_token=ab%2Bc%26d%3De%2Ff"},
          Case{"two words", false, ""}, Case{"line\nbreak", false, ""}}) {
        SCOPED_TRACE(c.token);
        // Every case needs its own start-up. The services go first, then the recorded requests and
        // the files, and only then is a new SaveManager built, so that it finds nothing of the
        // previous case. The token is set before start_firebase() because the choice between
        // refresh and sign-up is made there or soon after.
        services.clear();
        server.clear_requests();
        data().files.clear();  // a fresh device: no save of the previous case names its account
        services.emplace<SaveManager>(services);
        save().firebase_refresh_token = c.token;
        start_firebase();
        settle();
        auto requests = server.requests();
        // The checks below index requests[0], so an empty list must end the test here.
        ASSERT_FALSE(requests.empty());
        if (c.sent) {
            EXPECT_EQ(requests[0].path, "/v1/token");
            EXPECT_EQ(requests[0].body, c.body);
        } else {
            EXPECT_EQ(requests[0].path, "/v1/accounts:signUp");
            EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u);
        }
    }
}

// The server does not know this token, so each refresh is refused. The first try comes at start-up
// and the other four follow at 2-second intervals, about 8 seconds in all, before the account is
// given up.
TEST_F(AuthTest, RefusedSavedTokenIsTriedFiveTimesTwoSecondsApartThenANewAccountIsMade) {
    data().write(Firebase::AUTH_SAVE_PATH, R"({"user_id": "gone", "refresh_token": "unknown"})");
    Firebase& f = start_firebase();
    settle();
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 1u);
    for (size_t attempt = 2; attempt <= 5; ++attempt) {
        // Each round splits the 2 seconds in two. After 1.5 the count must still be attempt - 1,
        // after the remaining 0.5 it must be attempt: for attempt 3, first 2 requests and then 3.
        // This catches a retry that comes too early as well as one that comes late.
        advance(1.5);  // the 2-second wait has not run out
        EXPECT_EQ(server.count_requests("POST", "/v1/token"), attempt - 1);
        advance(0.5);
        EXPECT_EQ(server.count_requests("POST", "/v1/token"), attempt);
    }
    // The fifth refusal signs up at once.
    ASSERT_TRUE(pump_until([&] { return f._profile_ready_emitted && http_idle(); }));
    EXPECT_EQ(server.count_requests("POST", "/v1/accounts:signUp"), 1u);
    EXPECT_TRUE(f.is_authenticated);
    EXPECT_NE(f.user_id, "gone");
}

TEST_F(AuthTest, TheNewAccountAfterARefusedTokenNeverSwitchesBackWithThatToken) {
    // The save carries the same account and token as the auth record, as after any run.
    save().firebase_user_id = "gone";
    save().firebase_refresh_token = "unknown";
    data().write(Firebase::AUTH_SAVE_PATH, R"({"user_id": "gone", "refresh_token": "unknown"})");
    Firebase& f = start_firebase();
    settle();
    // Four steps of 2 seconds bring tries two to five; the first was made during settle().
    for (int attempt = 2; attempt <= 5; ++attempt) advance(2.0);
    ASSERT_TRUE(pump_until([&] { return f._profile_ready_emitted && http_idle(); }));
    // Five more seconds cover two further retry intervals, so a reconciliation that picked the old
    // token out of the save would show up as a sixth request.
    advance(5.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 5u) << "no sixth try with that token";
    EXPECT_TRUE(f.is_authenticated);
    EXPECT_NE(f.user_id, "gone");
    EXPECT_FALSE(f._adopting);
    // The save must be rewritten with the new id and token. If it still named "gone", it would
    // look like a save that carries another account, and the next reconciliation could try to
    // adopt it.
    EXPECT_EQ(save().firebase_user_id, f.user_id);
    EXPECT_NE(save().firebase_refresh_token, "unknown");
}

// A 503 says nothing about the token itself, unlike a refusal. The same five tries are made, but
// they end without a sign-up, since a new account would replace one that is still valid.
TEST_F(AuthTest, NetworkFailuresAtStartUpKeepTheSavedAccountInsteadOfMakingANewOne) {
    SeededAccount a = seed_account();
    write_auth_record(a);
    server.add_fault({"/v1/token", "", 503});
    std::vector<bool> ready;
    Firebase& f = start_firebase();
    f.profile_ready.connect([&](bool ok) { ready.push_back(ok); });
    settle();
    // Six steps make 12 seconds, more than the 8 that the four retries need, so the count of 5
    // below is a limit and not just the point reached so far.
    for (int i = 0; i < 6; ++i) advance(2.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 5u);
    EXPECT_EQ(server.count_requests("POST", "/v1/accounts:signUp"), 0u);
    EXPECT_FALSE(f.is_authenticated);
    EXPECT_EQ(ready, std::vector<bool>{false});
    // The record is read back from storage and not from memory, because the stored token is what a
    // later launch starts from.
    Json auth = *parse_json(*data().read(Firebase::AUTH_SAVE_PATH)).value;
    EXPECT_EQ(auth["refresh_token"], a.refresh_token);
}

TEST_F(AuthTest, ThreeFailedSignUpsSettleProfileReadyFalseOnce) {
    server.add_fault({"/v1/accounts:signUp", "", 500});
    std::vector<bool> ready;
    Firebase& f = start_firebase();
    f.profile_ready.connect([&](bool ok) { ready.push_back(ok); });
    settle();
    // Ten seconds leave room for the sign-up retries to run out, so profile_ready has settled on
    // false by now.
    advance(10.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/accounts:signUp"), 3u);
    EXPECT_EQ(ready, std::vector<bool>{false});
    EXPECT_FALSE(f.is_authenticated);
    // Nothing more is tried in this app run.
    advance(3600.0);
    // This counts all requests under /v1/, not just sign-ups. The total of 3 equals the sign-ups
    // above, so neither a token refresh nor a fourth sign-up happened in the hour.
    EXPECT_EQ(server.count_requests("", "/v1/"), 3u);
}

// Two things start a refresh: a timer 3000 seconds after sign-in and the app gaining focus. Either
// one replaces the id token but must leave the user id as it was.
TEST_F(AuthTest, TimerAndFocusRefreshKeepTheAccountAndANewIdToken) {
    SeededAccount a = signed_in_with_profile();
    Firebase& f = fb();
    std::string first_token = f.id_token;
    // 2999 seconds pass without a request and the next second brings it, which pins the period to
    // 3000.
    advance(2999.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u);
    advance(1.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 1u);
    EXPECT_NE(f.id_token, first_token);
    EXPECT_EQ(f.user_id, a.uid);
    // The flag has to fall once the answer is handled. While it is set, a further refresh is
    // skipped, as the double focus below shows.
    EXPECT_FALSE(f._is_refreshing_token);

    f.on_app_focus_in();
    f.on_app_focus_in();  // one refresh in flight covers both
    settle();
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 2u);
    // A refresh during an adoption waits for it.
    f._adopting = true;
    f.on_app_focus_in();
    // A full timer period passes here, so the timer as well as the focus event is shown to hold
    // back while _adopting is set.
    advance(3000.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 2u);
}

// Status 0 stands for a request that got no HTTP answer. The session goes on with the token it
// has, and the in-flight flag is cleared so that a later refresh can run.
TEST_F(AuthTest, FailedRefreshIsOnlyLoggedAndTheOldTokenStays) {
    signed_in_with_profile();
    Firebase& f = fb();
    std::string token = f.id_token;
    server.add_fault({"/v1/token", "", 0, 0.0, false, 1});
    f.on_app_focus_in();
    settle();
    EXPECT_TRUE(f.is_authenticated);
    EXPECT_EQ(f.id_token, token);
    EXPECT_FALSE(f._is_refreshing_token);
    EXPECT_TRUE(capture->contains("rafraîchissement du jeton en échec (code 0)"));
}

// The answer to a refresh names the account it belongs to. Here it names other.uid while user_id
// is still a.uid, so neither the id token in memory nor the auth record on disk may take anything
// from it.
TEST_F(AuthTest, RefreshAnswerForAnotherAccountChangesNothing) {
    SeededAccount a = signed_in_with_profile();
    SeededAccount other = seed_account();
    Firebase& f = fb();
    std::string token = f.id_token;
    // As if the device had switched accounts while this refresh was on its way.
    f.refresh_token = other.refresh_token;
    f.on_app_focus_in();
    settle();
    EXPECT_EQ(f.user_id, a.uid);
    EXPECT_EQ(f.id_token, token);
    EXPECT_FALSE(f._is_refreshing_token);
    Json auth = *parse_json(*data().read(Firebase::AUTH_SAVE_PATH)).value;
    EXPECT_EQ(auth["user_id"], a.uid);
}

// A score that cannot be sent yet is held in _pending_ls_score. Loading the profile does not send
// it; the next token refresh does, and the pending value then returns to 0.
TEST_F(AuthTest, PendingLastStandRecordGoesOutAfterTheNextRefresh) {
    Firebase& f = start_firebase();
    f.submit_last_stand_score(42);  // the run ended before sign-in completed
    EXPECT_TRUE(capture->contains("LS score 42 mis en attente (pas authentifié)"));
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && http_idle(); }));
    EXPECT_FALSE(document("ls_scores/" + f.user_id).has_value());
    f.on_app_focus_in();
    settle();
    EXPECT_EQ(fields("ls_scores/" + f.user_id)["max_wave"]["integerValue"], "42");
    EXPECT_EQ(f._pending_ls_score, 0);
}

// The ascension profile keeps a stand record of its own under the same account. The _asc suffix
// keeps the two documents apart, and the star sets the names apart in the ranking.
TEST_F(AuthTest, ScoreIdAndSubmissionNameFollowTheAscensionProfile) {
    signed_in_with_profile();
    Firebase& f = fb();
    f.player_name = "Nova";
    for (bool asc : {false, true}) {
        save().ascension_active = asc;
        EXPECT_EQ(f._get_score_id(), asc ? f.user_id + "_asc" : f.user_id);
        EXPECT_EQ(f._get_submission_name(), asc ? "★ Nova" : "Nova");
    }
}

// The reset must clear what belongs to the old account in memory (pvp_tier goes from 9 back to 1)
// and in the save (name and pool data). It then starts a sign-up by itself; the test only pumps
// until the new profile is loaded.
TEST_F(AuthTest, DeveloperResetForgetsTheAccountAndSignsUpAnew) {
    SeededAccount a = signed_in_with_profile();
    Firebase& f = fb();
    save().player_name = "Nova";
    save().yesterday_pool_data = Json{{"rank", 3}};
    f.pvp_tier = 9;
    f.dev_reset_identity();
    EXPECT_EQ(f.pvp_tier, 1);
    EXPECT_TRUE(save().player_name.empty());
    EXPECT_TRUE(save().yesterday_pool_data.empty());
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && http_idle(); }));
    EXPECT_EQ(server.count_requests("POST", "/v1/accounts:signUp"), 1u);
    EXPECT_NE(f.user_id, a.uid);
    EXPECT_EQ(save().firebase_user_id, f.user_id);
}

TEST_F(AuthTest, OfflineWithoutSettingsSendsNothingAndSettlesProfileReady) {
    // Default OnlineSettings leave the service offline. profile_ready is already settled when the
    // constructor returns, so code that waits for it is not held up without a network.
    auto& f = services.emplace<Firebase>(services, OnlineSettings{});
    EXPECT_FALSE(f.online_enabled());
    EXPECT_TRUE(f._profile_ready_emitted);
    // The two start values are the opposite of what is expected, so the checks can only pass if
    // the callback ran, and ran before call_function returned.
    bool called = false, ok = true;
    f.call_function("claimSteamKey", Json::object(), [&](bool o, const Json&) {
        called = true;
        ok = o;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
    tree.step(1.0);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace velk::test
