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

namespace velk::test {
namespace {

// Every line that a sign-in, a token refresh, an adoption and a switch of account write names
// each account by its first four characters only.
TEST_F(ConsoleSecretsTest, AccountSwitchesNameAccountsByTheirFirstCharactersOnly) {
    SeededAccount device = seed_account(), other = seed_account(), third = seed_account(),
                  ghost = seed_account();
    write_auth_record(device);
    for (const SeededAccount* a : {&device, &other, &third})
        put_document("players/" + a->uid, Json::object());
    // The save carries another account: it is adopted at sign-in with its stand records, and
    // one cleanup of the account left fails.
    save().firebase_user_id = other.uid;
    save().firebase_refresh_token = other.refresh_token;
    save().last_stand_best_wave = 30;
    save().inactive_profile = Json{{"last_stand_best_wave", 12}};
    server.add_fault({"/ls_scores/" + device.uid, "DELETE", 500, 0.0, false, 1});
    Firebase& f = start_firebase();
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && !f._adopting && http_idle(); }));
    ASSERT_EQ(f.user_id, other.uid);

    // Refreshes, periodic and on focus.
    f.on_app_focus_in();
    settle();
    advance(3000.0);

    // A followed cloud copy with a refused token, then one that is adopted.
    f.note_cloud_identity(ghost.uid, "unknown-token-xyz", "conflit");
    ASSERT_TRUE(pump_until([&] { return !f._adopting && f._profile_loaded_ok && http_idle(); }));
    f.note_cloud_identity(third.uid, third.refresh_token, "lancement");
    ASSERT_TRUE(pump_until([&] { return !f._adopting && f._profile_loaded_ok && http_idle(); }));
    ASSERT_EQ(f.user_id, third.uid);

    // A save naming an account it holds no token for is noted, and the device's kept.
    save().firebase_user_id = ghost.uid;
    save().firebase_refresh_token = "";
    EXPECT_FALSE(f.reconcile_identity_with_save());

    const std::string s = Firebase::_short(device.uid), o = Firebase::_short(other.uid),
                      t = Firebase::_short(third.uid), g = Firebase::_short(ghost.uid);
    for (const std::string& line : std::vector<std::string>{
             "connecté: compte " + s, "bascule du compte " + s + " vers " + o, "compte adopté: " + o,
          "record LS repris: " + o, "nettoyage de l'ancien compte: code 500 pour ls_scores/" + s,
          "jeton rafraîchi", "bascule vers " + g + " en échec", "bascule du compte " + o +
          " vers " + t, "la sauvegarde nomme le compte " + g + ": compte de l'appareil " + t})
        EXPECT_TRUE(capture->contains(line)) << line;

    std::vector<std::string> whole = {device.uid, other.uid, third.uid, ghost.uid};
    for (const SeededAccount* a : {&device, &other, &third, &ghost})
        whole.push_back(a->refresh_token);
    for (const std::string& line : capture->lines)
        for (const std::string& id : whole) {
            ASSERT_GE(id.size(), 6u);
            EXPECT_EQ(line.find(id), std::string::npos) << "whole id in: " << line;
        }
}

}  // namespace
}  // namespace velk::test
