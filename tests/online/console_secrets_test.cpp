// The console output of a whole online session holds no token, store key or full account id.
#include <gtest/gtest.h>

#include "online/backend_fixture.h"

namespace velk::test {
namespace {

using ConsoleSecretsTest = BackendFixture;

TEST_F(ConsoleSecretsTest, WholeSessionLogNamesNoTokenKeyOrFullAccountId) {
    // A start-up with a stale token, failures on every road, then a normal session.
    data().write(Firebase::AUTH_SAVE_PATH,
                 R"({"user_id": "gone", "refresh_token": "stale-token-123"})");
    server.add_fault({"/documents/players/", "GET", 500, 0.0, false, 1});
    Firebase& f = start_firebase();
    settle();
    for (int i = 0; i < 5; ++i) advance(2.0);
    ASSERT_TRUE(pump_until([&] { return f.is_authenticated && http_idle(); }));
    advance(5.0);  // the profile retry
    ASSERT_TRUE(f._profile_loaded_ok);
    std::vector<std::string> secrets = {"stale-token-123", f.user_id, f.refresh_token};
    std::set<std::string> id_tokens = {f.id_token};

    server.add_fault({"/ls_scores/", "GET", 500, 0.0, false, 1});
    f.submit_last_stand_score(10);
    settle();
    f.submit_last_stand_score(10);
    settle();
    f.on_app_focus_in();
    settle();
    id_tokens.insert(f.id_token);
    advance(3000.0);
    id_tokens.insert(f.id_token);
    f.request_steam_key();
    settle();
    secrets.push_back(save().dev_steam_key);
    // A creation that finds the document answers with its path in the error body.
    f._create_profile();
    settle();
    ASSERT_TRUE(capture->contains("code 409"));
    server.add_fault({"/functions/", "", 401});
    f.call_function("speedrunStatus", Json::object(), [](bool, const Json&) {});
    settle();
    secrets.insert(secrets.end(), id_tokens.begin(), id_tokens.end());

    std::string log = capture->text();
    ASSERT_FALSE(log.empty());
    for (const std::string& s : secrets) {
        ASSERT_GE(s.size(), 6u);
        EXPECT_EQ(log.find(s), std::string::npos) << "found in the console: " << s;
    }
    EXPECT_NE(log.find("connecté: compte " + Firebase::_short(f.user_id)), std::string::npos);
}

}  // namespace
}  // namespace velk::test
