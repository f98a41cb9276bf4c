// The account that follows the save and its cloud copies, against the local backend: the
// reconciliation at sign-in, adoption with its probe, cleanup and carry-over, refusals, the
// retry schedule and the deferrals.
#include <gtest/gtest.h>

#include "online/backend_fixture.h"
#include "online/store_values.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

class IdentityTest : public BackendFixture {
protected:
    // Probes of `token`: refresh requests that carry it.
    size_t probes_of(const std::string& token) {
        // The token is encoded before the search because the request body holds it in that form. A
        // plain search would miss a token with characters such as + or /.
        size_t n = 0;
        for (auto& r : server.requests())
            if (r.path == "/v1/token" && r.body.find(url_encode(token)) != std::string::npos) ++n;
        return n;
    }
    // Returns a null Json when no adoption has left a record, which differs from a record with
    // empty fields.
    Json before_adopt_record() {
        auto text = data().read(Firebase::AUTH_BEFORE_ADOPT_PATH);
        return text ? *parse_json(*text).value : Json();
    }
    // The adoption depends on which scene is current, not on its content, so a bare Node under the
    // right path is enough. Each path is registered only on first use.
    void show_scene(const std::string& path) {
        if (!tree.has_scene(path))
            tree.register_scene(path, [] { return std::make_unique<Node>(); });
        tree.change_scene_now(path);
    }
};

// With matching ids there is nothing to adopt, so the call returns false. The stale token in the
// save is replaced by the current one without a request, as the device already holds a valid
// token.
TEST_F(IdentityTest, SaveNamingTheSignedInAccountIsOnlyStamped) {
    SeededAccount a = signed_in_with_profile();
    save().firebase_refresh_token = "stale";
    EXPECT_FALSE(fb().reconcile_identity_with_save());
    EXPECT_EQ(save().firebase_refresh_token, fb().refresh_token);
    settle();
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u);
    EXPECT_EQ(fb().user_id, a.uid);
}

// Without a token the named account cannot be reached, so the device keeps its own and writes that
// into the save. The other id is kept in _previous_user_id.
TEST_F(IdentityTest, SaveNamingAnotherAccountWithoutATokenKeepsTheDevicesAccount) {
    SeededAccount a = seed_account();
    write_auth_record(a);
    save().firebase_user_id = "ghostAccount1";
    save().firebase_refresh_token = "";
    Firebase& f = start_firebase();
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && http_idle(); }));
    EXPECT_EQ(f.user_id, a.uid);
    EXPECT_EQ(f._previous_user_id, "ghostAccount1");
    EXPECT_EQ(save().firebase_user_id, a.uid);
    EXPECT_EQ(probes_of(a.refresh_token), 1u);  // the device's own sign-in only
}

// The device signs in with its own account first, then finds that the save names another one with
// a token, and moves to it. The stand records in the save move along, each only where it beats the
// one already stored.
TEST_F(IdentityTest, SaveCarryingAnotherAccountIsAdoptedAtSignInWithItsStandRecords) {
    SeededAccount device = seed_account(), other = seed_account();
    write_auth_record(device);
    put_document("players/" + device.uid, Json::object());
    put_document("players/" + other.uid, Json::object());
    // The other account already ranks better in the normal stands: that record is not lowered.
    put_document("ls_scores/" + other.uid, {{"max_wave", integer_value(70)}});
    save().firebase_user_id = other.uid;
    save().firebase_refresh_token = other.refresh_token;
    save().player_name = "Nova";
    save().last_stand_best_wave = 40;
    save().final_stand_best_wave = 10;
    save().ultimate_stand_best_wave = 1;  // 25: the record is 50
    // The inactive profile is the ascension one here, so its 12 belongs in the document with the
    // _asc suffix, which does not exist yet.
    save().inactive_profile = Json{{"last_stand_best_wave", 12}};
    std::vector<std::pair<std::string, std::string>> changes;
    Firebase& f = start_firebase();
    // Connected before any frame runs, so that the one expected change, from device to other,
    // cannot be missed.
    f.identity_changed.connect([&](std::string o, std::string n) { changes.emplace_back(o, n); });
    // The device's own sign-in can load a profile before the switch, so the wait also asks for the
    // adoption to be over and the network idle.
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && !f._adopting && http_idle(); }));

    EXPECT_EQ(f.user_id, other.uid);
    EXPECT_TRUE(f.is_authenticated);
    EXPECT_EQ(save().firebase_user_id, other.uid);
    EXPECT_EQ(json_str(*parse_json(*data().read(Firebase::AUTH_SAVE_PATH)).value, "user_id"),
              other.uid);
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{device.uid, other.uid}}));
    EXPECT_EQ(f.player_name, "Nova");
    // The save's record comes to 50, as checked below. The stored 70 is higher and stays.
    EXPECT_EQ(store::read_integer(fields("ls_scores/" + other.uid), "max_wave"), 70);
    Json asc = fields("ls_scores/" + other.uid + "_asc");
    EXPECT_EQ(store::read_integer(asc, "max_wave"), 12);
    EXPECT_EQ(store::read_string(asc, "player_name"), "★ Nova");
    EXPECT_EQ(Firebase::_stand_record(40, 10, 1), 50);
    // The account left is marked, and only its id is kept on the device.
    EXPECT_EQ(store::read_string(fields("players/" + device.uid), "merged_into"), other.uid);
    Json record = before_adopt_record();
    // Comparing the whole object also proves that no token of the account left behind is stored.
    EXPECT_EQ(record, (Json{{"user_id", device.uid}}));
    EXPECT_TRUE(data().files.at(std::string(Firebase::AUTH_BEFORE_ADOPT_PATH)).owner_only);
}

// Here the other account comes from a cloud copy and not from the save. After the switch, the old
// account's entries in the rankings and in its pool must go, or the same player would be listed
// twice.
TEST_F(IdentityTest, FollowedCloudAccountIsAdoptedAndTheAccountLeftIsCleaned) {
    SeededAccount other = seed_account();
    put_document("players/" + other.uid, Json::object());
    // The pool id has to be in the profile, because the path pools/p1/scores/ of the entry to
    // delete is built from it.
    SeededAccount device = signed_in_with_profile({{"current_pool_id", string_value("p1")}});
    for (const std::string& path :
         {"global_rankings/" + device.uid, "ls_scores/" + device.uid,
          "ls_scores/" + device.uid + "_asc", "pools/p1/scores/" + device.uid})
        put_document(path, {{"max_wave", integer_value(1)}});
    save().last_stand_best_wave = 20;
    put_document("ls_scores/" + other.uid, {{"max_wave", integer_value(5)}});

    fb().note_cloud_identity(other.uid, other.refresh_token, "lancement");
    // The account is only noted at this point; the switch itself takes further frames.
    EXPECT_TRUE(fb().identity_pending());
    ASSERT_TRUE(
        pump_until([&] { return fb()._profile_loaded_ok && !fb()._adopting && http_idle(); }));

    EXPECT_EQ(fb().user_id, other.uid);
    EXPECT_FALSE(fb().identity_pending());
    EXPECT_FALSE(fb()._cloud_identity.has_value());
    for (const std::string& path :
         {"global_rankings/" + device.uid, "ls_scores/" + device.uid,
          "ls_scores/" + device.uid + "_asc", "pools/p1/scores/" + device.uid})
        EXPECT_FALSE(document(path).has_value()) << path;
    // A lower record of the new account is raised to the carried one.
    EXPECT_EQ(store::read_integer(fields("ls_scores/" + other.uid), "max_wave"), 20);
    // Ids reach the diagnostic line cut to four characters; the record keeps the whole id.
    EXPECT_EQ(fb().identity_diag_text(), "compte multi : appareil " + Firebase::_short(other.uid) +
                                             ", sauvegarde " + Firebase::_short(other.uid) +
                                             ", copie cloud suivie -, en attente non | " +
                                             "bascule vers " + Firebase::_short(other.uid));
    EXPECT_EQ(json_str(before_adopt_record(), "user_id"), device.uid);
    // Ids may appear in the log in short form, tokens not at all.
    EXPECT_FALSE(capture->contains(other.refresh_token));
}

// A refusal is final, unlike a network failure: the followed account is dropped instead of being
// tried again, and the device goes back to its own account with a fresh sign-in.
TEST_F(IdentityTest, RefusedTokenKeepsTheDevicesAccountAndForgetsTheFollowedOne) {
    SeededAccount device = signed_in_with_profile();
    save().firebase_user_id = "someoneElse1";  // as a refused save-borne account would be
    fb().note_cloud_identity("someoneElse1", "unknown-token-xyz", "conflit");
    ASSERT_TRUE(
        pump_until([&] { return !fb()._adopting && fb()._profile_loaded_ok && http_idle(); }));
    EXPECT_EQ(fb().user_id, device.uid);
    EXPECT_EQ(save().firebase_user_id, device.uid);  // rewritten on a refusal
    EXPECT_FALSE(fb().identity_pending());
    EXPECT_NE(fb()._identity_last.find("refusé"), std::string::npos);
    // This record names the account left behind, and none was left.
    EXPECT_FALSE(data().exists(Firebase::AUTH_BEFORE_ADOPT_PATH));
    // The device's own token was refreshed and its profile read again.
    EXPECT_EQ(probes_of(device.refresh_token), 1u);
    EXPECT_EQ(server.count_requests("GET", "/players/" + device.uid), 1u);
}

// The waits between probes are 10, 30 and then 60 seconds. The last one repeats, so the fifth
// probe also comes 60 seconds after the fourth.
TEST_F(IdentityTest, TransientFailuresRetryAfterTenThirtyThenSixtySeconds) {
    SeededAccount other = seed_account();
    SeededAccount device = signed_in_with_profile();
    // The stored text is kept for an exact comparison, since a failed probe must not rewrite the
    // save in any way.
    const std::string saved_before = *data().read(save().SAVE_PATH);
    server.add_fault({"/v1/token", "POST", 503});
    fb().note_cloud_identity(other.uid, other.refresh_token, "lancement");
    settle();
    EXPECT_EQ(probes_of(other.refresh_token), 1u);
    struct Step {
        double wait;
        size_t probes;
    };
    // The steps stop just short of each wait and then pass it: 9.5 gives no probe, 10.5 gives the
    // second; 29 more gives none, 30.5 gives the third; 59 none, 60.5 the fourth.
    for (Step s : {Step{9.5, 1}, Step{1.0, 2}, Step{29.0, 2}, Step{1.5, 3}, Step{59.0, 3},
                   Step{1.5, 4}, Step{60.5, 5}}) {
        advance(s.wait);
        EXPECT_EQ(probes_of(other.refresh_token), s.probes) << "after " << s.wait;
    }
    EXPECT_EQ(fb()._identity_last,
              "bascule vers " + Firebase::_short(other.uid) + " reportée (réseau, essai 5)");
    EXPECT_TRUE(fb().identity_pending());
    EXPECT_EQ(fb().user_id, device.uid);
    EXPECT_EQ(*data().read(save().SAVE_PATH), saved_before);  // untouched by a transient failure

    server.clear_faults();
    // With the fault gone, the next scheduled probe completes the adoption, without a new call to
    // note_cloud_identity.
    advance(60.5);
    EXPECT_EQ(fb().user_id, other.uid);
    EXPECT_FALSE(fb().identity_pending());
}

// Switching accounts in the middle of a run is put off until the title screen is shown. Only one
// account is followed at a time, so the second copy noted takes the place of the first.
TEST_F(IdentityTest, AdoptionWaitsForTheHubAndTheLaterCopyReplacesTheEarlier) {
    SeededAccount b = seed_account(), c = seed_account();
    SeededAccount device = signed_in_with_profile();
    show_scene("scenes/main");  // a run is in progress
    fb().note_cloud_identity(b.uid, b.refresh_token, "lancement");
    fb().note_cloud_identity(c.uid, c.refresh_token, "conflit");
    ASSERT_TRUE(fb()._cloud_identity.has_value());
    EXPECT_EQ(fb()._cloud_identity->uid, c.uid);
    // Fifteen seconds would be enough for a first probe and a retry, so the count of 0 shows that
    // the scene holds back the probe itself and not only the switch.
    for (int i = 0; i < 3; ++i) advance(5.0);
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u);
    EXPECT_EQ(fb().user_id, device.uid);

    show_scene("scenes/title_screen");
    advance(5.0);
    ASSERT_TRUE(pump_until([&] { return !fb()._adopting && http_idle(); }));
    EXPECT_EQ(fb().user_id, c.uid);
    // The replaced account is not probed at all, not even once the way is clear.
    EXPECT_EQ(probes_of(b.refresh_token), 0u);
}

// Three copies that must lead nowhere: the account already in use, one without a token, and one
// whose id contains slashes. Ids become part of document paths such as players/ plus the id, where
// a slash would point to a different document.
TEST_F(IdentityTest, CopiesOfTheSameAccountOrWithoutATokenAreNotFollowed) {
    SeededAccount device = signed_in_with_profile();
    fb().note_cloud_identity(device.uid, device.refresh_token, "lancement");
    EXPECT_EQ(fb()._identity_last, "copie lancement : même compte");
    fb().note_cloud_identity("olderDevice9", "", "conflit");
    EXPECT_EQ(fb()._identity_last,
              "copie conflit sans jeton (compte olde…) : compte de l'appareil gardé");
    fb().note_cloud_identity("bad/../id", "some-token-123", "conflit");
    EXPECT_FALSE(fb()._cloud_identity.has_value());
    EXPECT_FALSE(fb().identity_pending());
    settle();
    EXPECT_EQ(server.count_requests("POST", "/v1/token"), 0u);
}

// Once the device's own save has been uploaded, it has replaced the cloud copy that named the
// other account, so there is no longer a reason to follow that account.
TEST_F(IdentityTest, UploadOfTheDevicesSaveDropsTheFollowedAccount) {
    SeededAccount other = seed_account();
    SeededAccount device = signed_in_with_profile();
    show_scene("scenes/main");  // keeps the adoption deferred
    fb().note_cloud_identity(other.uid, other.refresh_token, "lancement");
    ASSERT_TRUE(fb().identity_pending());
    fb().on_cloud_upload_done(device.uid);
    EXPECT_FALSE(fb().identity_pending());
    EXPECT_EQ(fb()._identity_last, "copie précédente remplacée par l'envoi de l'appareil");
    // This lifts the only thing that held the adoption back. The account still does not change, so
    // it was cancelled and not merely postponed.
    show_scene("scenes/title_screen");
    advance(5.0);
    EXPECT_EQ(fb().user_id, device.uid);
}

}  // namespace
}  // namespace velk::test
