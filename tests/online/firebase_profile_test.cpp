// The player's profile document: creation, load with its merges into the save, updates and
// the retry schedule, against the local backend.
#include <gtest/gtest.h>

#include "online/backend_fixture.h"
#include "online/store_values.h"

namespace velk::test {
namespace {

using store::integer_value;
using store::string_value;

// Cases set the save, the stored document and the server faults before start_firebase(), because
// the load that follows the sign-in works from all three.
class ProfileTest : public BackendFixture {
protected:
    // A device signed in on a seeded account whose document holds `doc`; waits for the load.
    SeededAccount load_with(const Json& doc) {
        // The auth record signs the client in on this very account, and the document has to be
        // stored before the start, or the first read would miss and the client would create a
        // document instead of loading `doc`.
        SeededAccount a = seed_account();
        write_auth_record(a);
        put_document("players/" + a.uid, doc);
        start_firebase();
        // Readiness is announced for a failed load too, so it alone does not prove a success.
        // Waiting for http_idle() as well lets a write-back started by the load finish, which is
        // what allows callers to read the document straight away.
        EXPECT_TRUE(pump_until([this] { return fb()._profile_ready_emitted && http_idle(); }));
        return a;
    }
    int64_t doc_int(const std::string& path, const std::string& field) {
        // The fallback of -1 keeps a missing field apart from a stored 0.
        return store::read_integer(fields(path), field, -1);
    }
};

// No auth record is written here, so the client gets an account of its own with no document behind
// it. The values put in the save beforehand are the ones the new document must carry.
TEST_F(ProfileTest, NewAccountCreatesItsDocumentOnceAndTheCreationCompletesTheLoad) {
    save().cloud_pvp_tier = 4;
    save().last_stand_best_wave = 12;
    std::vector<bool> ready;
    Firebase& f = start_firebase();
    f.profile_ready.connect([&](bool ok) { ready.push_back(ok); });
    ASSERT_TRUE(pump_until([&] { return !ready.empty() && http_idle(); }));
    // Comparing the whole vector checks the count as well as the value: a second emission would
    // fail here.
    EXPECT_EQ(ready, std::vector<bool>{true});
    EXPECT_TRUE(f._profile_loaded_ok);
    EXPECT_EQ(server.count_requests("POST", "/documents/players"), 1u);
    Json doc = fields("players/" + f.user_id);
    EXPECT_EQ(doc["player_name"], string_value("Z_No_Name"));
    EXPECT_EQ(doc["current_pool_id"], string_value(""));
    EXPECT_EQ(doc["current_pool_id_asc"], string_value(""));
    EXPECT_EQ(doc["pvp_tier"], integer_value(4));
    EXPECT_FALSE(doc.contains("pvp_tier_asc"));  // only the live profile's tier
    EXPECT_EQ(doc["last_stand_best_wave"], integer_value(12));
}

// The higher of the two tiers wins: 5 in the save against 3 in the document gives 5 in the client,
// and the document is raised from 3 to 5 without a call to _update_profile() by the test.
TEST_F(ProfileTest, SaveTierAboveTheDocumentsIsRestoredAndWrittenBack) {
    save().cloud_pvp_tier = 5;
    SeededAccount a = load_with({{"pvp_tier", integer_value(3)}});
    EXPECT_EQ(fb().pvp_tier, 5);
    EXPECT_EQ(doc_int("players/" + a.uid, "pvp_tier"), 5);
}

// Of the three fields changed here only the tier is held back: 4 against the stored 7 leaves 7,
// while the pool goes from p1 to p2 and the name is simply replaced.
TEST_F(ProfileTest, UpdateNeverLowersTheTierTheDocumentHolds) {
    SeededAccount a =
        load_with({{"pvp_tier", integer_value(7)}, {"current_pool_id", string_value("p1")}});
    Firebase& f = fb();
    EXPECT_EQ(f.pvp_tier, 7);
    EXPECT_EQ(f.current_pool_id, "p1");
    f.pvp_tier = 4;
    f.current_pool_id = "p2";
    f.player_name = "Nova";
    f._update_profile();
    settle();
    Json doc = fields("players/" + a.uid);
    EXPECT_EQ(doc["pvp_tier"], integer_value(7));
    EXPECT_EQ(doc["current_pool_id"], string_value("p2"));
    EXPECT_EQ(doc["player_name"], string_value("Nova"));
}

// Until a load succeeds the client's values have not been merged with the document's, so an update
// could overwrite progress it never saw. The refusal must show both as no PATCH and as a line in
// the log.
TEST_F(ProfileTest, UpdateBeforeTheLoadIsRefused) {
    SeededAccount a = seed_account();
    write_auth_record(a);
    server.add_fault({"/documents/players/", "GET", 503});
    Firebase& f = start_firebase();
    settle();
    // Forgetting the start-up traffic makes the count below cover the update alone.
    server.clear_requests();
    f._update_profile();
    settle();
    EXPECT_EQ(server.count_requests("PATCH", "/players/"), 0u);
    EXPECT_TRUE(capture->contains("mise à jour du profil bloquée"));
}

// The document's 250 is taken only when the balance, the total ever earned and the nodes are all
// empty. With 10 earned and 0 left the amount was spent, so it stays 0; a balance of 5 stays 5;
// and a single owned node is enough to keep 0. Otherwise a reload would hand back what the player
// had already used.
TEST_F(ProfileTest, AbsoluteIsTakenOnlyByADeviceThatNeverHadAny) {
    struct Case {
        double absolute;
        double earned;
        bool has_node;
        double expected;
    };
    for (const Case& c : {Case{0, 0, false, 250}, Case{0, 10, false, 0}, Case{5, 5, false, 5},
                          Case{0, 0, true, 0}}) {
        SCOPED_TRACE(c.absolute + c.earned);
        // The old services go before their files are cleared, and the new SaveManager comes last
        // so that it starts on the empty directory. The fields of the case can only be set once it
        // exists.
        services.clear();
        data().files.clear();  // a fresh device: no save of the previous case names its account
        services.emplace<SaveManager>(services);
        save().absolute = c.absolute;
        save().total_absolute_earned = c.earned;
        if (c.has_node) save().absolute_nodes.push_back({"overall", "dmg", 1});
        load_with({{"absolute", integer_value(250)}});
        EXPECT_EQ(save().absolute, c.expected);
        EXPECT_TRUE(save().last_stand_ever_played);  // a document with absolute marks it
    }
}

// Z_No_Name counts as no name on either side: in the save it gives way to "Other", and it remains
// the result when neither side has a real name.
TEST_F(ProfileTest, NameOfTheSaveWinsAndTheDocumentsNameFillsAnEmptySave) {
    struct Case {
        std::string save_name;
        std::string doc_name;
        std::string expected;
    };
    for (const Case& c :
         {Case{"Nova", "Other", "Nova"}, Case{"", "Other", "Other"},
          Case{"Z_No_Name", "Other", "Other"}, Case{"", "Z_No_Name", "Z_No_Name"}}) {
        SCOPED_TRACE(c.save_name + "/" + c.doc_name);
        services.clear();
        data().files.clear();  // a fresh device: no save of the previous case names its account
        services.emplace<SaveManager>(services);
        save().player_name = c.save_name;
        load_with({{"player_name", string_value(c.doc_name)}});
        EXPECT_EQ(fb().player_name, c.expected);
        // The write into the save is checked only for the row where an empty name meets a real
        // one, which is {"", "Other"}.
        if (c.save_name.empty() && c.expected != "Z_No_Name") {
            EXPECT_EQ(save().player_name, c.expected);
        }
    }
}

// Each record is merged on its own by taking the higher value: 30 against 20 stays 30, 2 against 9
// becomes 9, and an unset record becomes 1. The two modes whose record rose are also marked as
// played.
TEST_F(ProfileTest, HigherStandRecordsOfTheDocumentReachTheSave) {
    save().last_stand_best_wave = 30;
    save().final_stand_best_wave = 2;
    load_with({{"last_stand_best_wave", integer_value(20)},
               {"final_stand_best_wave", integer_value(9)},
               {"ultimate_stand_best_wave", integer_value(1)}});
    EXPECT_EQ(save().last_stand_best_wave, 30);
    EXPECT_EQ(save().final_stand_best_wave, 9);
    EXPECT_EQ(save().ultimate_stand_best_wave, 1);
    EXPECT_TRUE(save().final_stand_ever_played);
    EXPECT_TRUE(save().ultimate_stand_ever_played);
}

// The two migration flags start unset, so this load puts the live tier back to 1 and empties the
// pool. The stored pvp_tier_asc stays at 8 because an update never lowers it, while the stored
// pool, which has no such rule, is cleared.
TEST_F(ProfileTest, FirstAscensionLoadRunsBothMigrationsOnceWithoutLoweringTheDocument) {
    save().ascension_active = true;
    save().cloud_pvp_tier = 6;
    SeededAccount a = seed_account();
    // The two rows ending in _asc must be deleted by the migration. The row without the suffix
    // belongs to the other profile and is there to show that it survives.
    put_document("global_rankings/" + a.uid + "_asc", {{"max_level", integer_value(5)}});
    put_document("ls_scores/" + a.uid + "_asc", {{"max_wave", integer_value(5)}});
    put_document("global_rankings/" + a.uid, {{"max_level", integer_value(5)}});
    write_auth_record(a);
    put_document("players/" + a.uid, {{"pvp_tier_asc", integer_value(8)},
                                      {"current_pool_id_asc", string_value("old")}});
    Firebase& f = start_firebase();
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && http_idle(); }));
    // The update runs on a later frame; a step of zero seconds triggers it without bringing any
    // timed wait nearer.
    tree.step(0.0);  // the deferred update
    settle();
    EXPECT_EQ(f.pvp_tier, 1);
    EXPECT_EQ(save().cloud_pvp_tier, 1);
    EXPECT_TRUE(save().ascension_tier_fixed);
    EXPECT_TRUE(save().ascension_pool_reset);
    EXPECT_EQ(f.current_pool_id, "");
    Json doc = fields("players/" + a.uid);
    EXPECT_EQ(doc["pvp_tier_asc"], integer_value(8));
    EXPECT_EQ(doc["current_pool_id_asc"], string_value(""));
    EXPECT_FALSE(document("global_rankings/" + a.uid + "_asc").has_value());
    EXPECT_FALSE(document("ls_scores/" + a.uid + "_asc").has_value());
    EXPECT_TRUE(document("global_rankings/" + a.uid).has_value());

    // A later load does none of this.
    server.clear_requests();
    // Without this reset the wait below would be met by the first load and would not wait for the
    // second.
    f._profile_loaded_ok = false;
    f._load_profile();
    ASSERT_TRUE(pump_until([&] { return f._profile_loaded_ok && http_idle(); }));
    EXPECT_EQ(server.count_requests("DELETE", ""), 0u);
    // With both flags now set the load merges normally again, so the document's 8 replaces the 1
    // left by the migration.
    EXPECT_EQ(f.pvp_tier, 8);
}

// Both flags are set, so no migration interferes. The missing pvp_tier_asc must not be filled from
// pvp_tier, which is the other profile's: the result is the save's 6 and not 2, and pvp_tier
// itself stays 2 after the write.
TEST_F(ProfileTest, AscensionDocumentWithoutItsTierKeepsTheTierTheSaveCarries) {
    save().ascension_active = true;
    save().ascension_tier_fixed = true;
    save().ascension_pool_reset = true;
    save().cloud_pvp_tier = 6;
    SeededAccount a =
        load_with({{"pvp_tier", integer_value(2)}, {"current_pool_id", string_value("shared")}});
    tree.step(0.0);
    settle();
    EXPECT_EQ(fb().pvp_tier, 6);
    EXPECT_EQ(save().cloud_pvp_tier, 6);
    // The pool of a document written before the two profiles had their own is taken over.
    EXPECT_EQ(fb().current_pool_id, "shared");
    Json doc = fields("players/" + a.uid);
    EXPECT_EQ(doc["pvp_tier_asc"], integer_value(6));
    EXPECT_EQ(doc["current_pool_id_asc"], string_value("shared"));
    EXPECT_EQ(doc["pvp_tier"], integer_value(2));
}

TEST_F(ProfileTest, FailedLoadsAreRetriedAfterFiveTenAndFifteenSeconds) {
    SeededAccount a = seed_account();
    write_auth_record(a);
    put_document("players/" + a.uid, {{"pvp_tier", integer_value(3)}});
    // The last value limits the fault to three reads, so the fourth one, 30 s after the first,
    // succeeds.
    server.add_fault({"/documents/players/", "GET", 500, 0.0, false, 3});
    std::vector<bool> ready;
    Firebase& f = start_firebase();
    f.profile_ready.connect([&](bool ok) { ready.push_back(ok); });
    settle();
    auto loads = [&] { return server.count_requests("GET", "/documents/players/"); };
    EXPECT_EQ(loads(), 1u);
    // Looking half a second early and then on the mark pins each wait from both sides. The waits
    // run from one failure to the next, which puts the reads at 0, 5, 15 and 30 s.
    for (auto [wait, total] : {std::pair{5.0, 2u}, {10.0, 3u}, {15.0, 4u}}) {
        advance(wait - 0.5);
        EXPECT_EQ(loads(), total - 1);
        advance(0.5);
        EXPECT_EQ(loads(), total);
    }
    EXPECT_TRUE(f._profile_loaded_ok);
    EXPECT_EQ(f.pvp_tier, 3);
    EXPECT_EQ(ready, std::vector<bool>{false});  // the first failure told the hub, once
}

// The wait grows by 5 s per failure up to 30 s at the sixth, then doubles: 60, 120, 240. The tenth
// would be 480 and is held at 300, and 400 failures show that the cap still stands where plain
// doubling would be enormous.
TEST_F(ProfileTest, ALoadThatKeepsFailingSaysWhyAndWaitsLongerEachTimePastHalfAMinute) {
    EXPECT_EQ(Firebase::profile_retry_wait(1), 5.0);
    EXPECT_EQ(Firebase::profile_retry_wait(6), 30.0);
    EXPECT_EQ(Firebase::profile_retry_wait(7), 60.0);
    EXPECT_EQ(Firebase::profile_retry_wait(8), 120.0);
    EXPECT_EQ(Firebase::profile_retry_wait(9), 240.0);
    EXPECT_EQ(Firebase::profile_retry_wait(10), 300.0);
    EXPECT_EQ(Firebase::profile_retry_wait(400), 300.0);
    SeededAccount a = seed_account();
    write_auth_record(a);
    put_document("players/" + a.uid, {{"pvp_tier", integer_value(3)}});
    // Eight reads fail and the ninth succeeds, after waits that add up to 285 s.
    server.add_fault({"/documents/players/", "GET", 0, 0.0, false, 8});  // the line drops
    Firebase& f = start_firebase();
    settle();
    auto loads = [&] { return server.count_requests("GET", "/documents/players/"); };
    EXPECT_EQ(loads(), 1u);
    size_t total = 1;
    for (double wait : {5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 60.0, 120.0}) {
        advance(wait - 0.5);
        EXPECT_EQ(loads(), total) << wait;
        advance(0.5);
        EXPECT_EQ(loads(), ++total) << wait;
    }
    EXPECT_TRUE(f._profile_loaded_ok);
    size_t failures = 0;
    for (const std::string& line : capture->lines)
        if (line.find("chargement du profil en échec") != std::string::npos) {
            ++failures;
            // Searching from the last three characters can only match a line that ends in "): ",
            // which would be a failure logged with no reason after it.
            EXPECT_EQ(line.find("): ", line.size() - 3), std::string::npos) << line;
            EXPECT_NE(line.find("pas de réponse ("), std::string::npos) << line;
        }
    EXPECT_EQ(failures, 8u);
}

// A creation that meets an existing document must not overwrite it or count as a load. It is
// treated like any failed load, so the normal 5 s retry reads the document and brings in its tier
// 9.
TEST_F(ProfileTest, CreationThatFindsTheDocumentIsAFailedLoadFollowedByALoad) {
    SeededAccount a = seed_account();
    write_auth_record(a);
    // The read misses, then the creation finds the document another device made meanwhile.
    server.add_fault({"/documents/players/", "GET", 404, 0.0, false, 1});
    put_document("players/" + a.uid, {{"pvp_tier", integer_value(9)}});
    Firebase& f = start_firebase();
    settle();
    EXPECT_FALSE(f._profile_loaded_ok);
    EXPECT_EQ(server.count_requests("POST", "/documents/players"), 1u);
    advance(5.0);
    EXPECT_TRUE(f._profile_loaded_ok);
    EXPECT_EQ(f.pvp_tier, 9);
}

// Each retry starts again with a read, and the creation is built from the save anew. Creations go
// out at 0, 5 and 15 s; the first two fail, and the third must still hold tier 12 and record 4.
TEST_F(ProfileTest, FailedCreationsLoseNothingOfTheSave) {
    save().cloud_pvp_tier = 12;
    save().final_stand_best_wave = 4;
    save().player_name = "Nova";
    server.add_fault({"/documents/players", "POST", 503, 0.0, false, 2});
    Firebase& f = start_firebase();
    settle();
    EXPECT_FALSE(f._profile_loaded_ok);
    advance(5.0);  // load: 404, creation: 503
    EXPECT_FALSE(f._profile_loaded_ok);
    advance(10.0);  // load: 404, creation: done
    ASSERT_TRUE(f._profile_loaded_ok);
    EXPECT_EQ(server.count_requests("POST", "/documents/players"), 3u);
    Json doc = fields("players/" + f.user_id);
    EXPECT_EQ(doc["pvp_tier"], integer_value(12));
    EXPECT_EQ(doc["final_stand_best_wave"], integer_value(4));
    EXPECT_EQ(f.player_name, "Nova");
}

TEST_F(ProfileTest, AnswerDuringASpeedrunIsSetAsideAndEmitsNothing) {
    SeededAccount a = seed_account();
    write_auth_record(a);
    put_document("players/" + a.uid, {{"pvp_tier", integer_value(3)}});
    // Set before the client starts, so the speedrun is already running when the profile's answer
    // arrives.
    save().speedrun_active = true;
    std::vector<bool> ready;
    Firebase& f = start_firebase();
    f.profile_ready.connect([&](bool ok) { ready.push_back(ok); });
    settle();
    EXPECT_TRUE(ready.empty());
    EXPECT_FALSE(f._profile_loaded_ok);
    // The flag records that the load is still owed. Until then the profile counts as not loaded,
    // and the update below sends no PATCH.
    EXPECT_TRUE(f._profile_reload_after_speedrun);
    f._update_profile();
    settle();
    EXPECT_EQ(server.count_requests("PATCH", ""), 0u);
}

}  // namespace
}  // namespace velk::test
