// The cloud copy's operations against the desktop game services: sign-in with its re-queries,
// one operation at a time with time-outs and late answers, the upload and its verification, the
// manual load, the platform's conflict reports and the achievements bridge.
#include <gtest/gtest.h>

#include "platform/cloud_fixture.h"

namespace velk::test {
namespace {

// With no platform, sign_in is the one call here whose answer waits until the clock moves. The
// upload, load and start-up calls answer inside the call, so no d.run stands between them and the
// checks on their recorders.
TEST(CloudSignIn, WithoutGameServicesThereIsNoPlatformAndSignInAnswersFalseAfterTheCall) {
    CloudDevice d;
    PlayGamesManager& m = d.start(false);
    EXPECT_FALSE(m.has_cloud());
    EXPECT_FALSE(m.is_available());
    EXPECT_TRUE(d.logged("[Cloud] No cloud save platform available"));
    Recorder<bool> answers(m.sign_in_result);
    m.sign_in();
    EXPECT_EQ(answers.size(), 0u);  // never before the caller starts waiting
    d.run(0.05);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(std::get<0>(answers.calls[0]));
    // Everything else answers false or does nothing.
    Recorder<bool> saves(m.cloud_save_completed), loads(m.cloud_load_completed_signal);
    Recorder<std::string, CloudMeta> startup(m.startup_cloud_result);
    m.save_to_cloud();
    m.load_from_cloud();
    m.auto_save_to_cloud(true);
    m.startup_cloud_check();
    // Two upload calls were made, one manual and one automatic, yet a single completion is
    // expected, so the signal must not be counted on once per call.
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_EQ(loads.size(), 1u);
    ASSERT_EQ(startup.size(), 1u);
    EXPECT_EQ(std::get<0>(startup.calls[0]), "none");
    EXPECT_FALSE(m.unlock_play_achievement("a1"));
}

TEST(CloudSignIn, StartupAnswerGoesOutAtOnceAndARefusedSignInIsReQueriedFourTimes) {
    CloudDevice d;
    PlayGamesManager& m = d.start();
    d.gs().signed_in = false;
    Recorder<bool> changed(m.auth_changed), answers(m.sign_in_result);
    d.run(0.1);
    EXPECT_EQ(changed.size(), 1u);  // the start-up query, with no sign-in pending
    EXPECT_TRUE(m.auth_known);

    m.sign_in();
    d.run(0.1);
    // sign_in_result also fires for the start-up query, so entry 0 belongs to that query and the
    // sign-in's own answer is entry 1 below.
    EXPECT_EQ(answers.size(), 1u);  // nothing yet for the sign-in
    // The clock ends 8.3 s past sign_in (0.1 + 4 × 2.0 + 0.2). By then the four re-queries must
    // all have been refused, and only after the last may the failure go out.
    for (int i = 0; i < 4; ++i) d.run(2.0);
    d.run(0.2);
    EXPECT_EQ(d.gs().requests(Req::Query), 5);  // start-up query and four re-queries
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(std::get<0>(answers.calls[1]));
    EXPECT_TRUE(d.logged("Connexion Play Games échouée"));

    // Signed in meanwhile: the first re-query that says so answers.
    d.gs().signed_in = true;
    m.sign_in();
    d.run(0.1);  // the sign-in flow itself answers true
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(std::get<0>(answers.calls[2]));
    EXPECT_TRUE(m.is_available());
}

// Shared start for the tests below: a signed-in device whose local save has 2 simulations and 3
// pieces of equipment. Tests compare cloud copies with these numbers, so changing them changes
// which copy counts as ahead or diverged.
class CloudOps : public ::testing::Test {
protected:
    void SetUp() override {
        // The save has to be in place before start(), and the 0.2 s then let the start-up query
        // answer. If the device is still not signed in, the fatal assertion keeps the test body
        // from running.
        d.use_save(played_save(2, 3));
        d.start();
        d.run(0.2);
        ASSERT_TRUE(d.pgm().is_authenticated);
    }
    PlayGamesManager& m() { return d.pgm(); }
    CloudDevice d;
};

TEST_F(CloudOps, UploadIsVerifiedByReListingAndMarksTheContentAsInTheCloud) {
    // While this flag is false an upload reads the cloud first, and the single listing expected
    // below could no longer be put down to the verification alone. The other upload tests set it
    // for the same reason: to go straight to the sending.
    m()._cloud_checked = true;  // the start-up check found no copy
    d.save().firebase_user_id = "abcdEFGH1234";
    Recorder<bool> saves(m().cloud_save_completed);
    m().save_to_cloud();
    EXPECT_TRUE(m()._busy);
    EXPECT_TRUE(d.run_until([&] { return saves.size() == 1; }));
    EXPECT_TRUE(std::get<0>(saves.calls[0]));
    EXPECT_EQ(d.gs().requests(Req::List), 1);
    const int64_t w = d.weight_of(*d.cloud_content());
    EXPECT_EQ(m().known_cloud_weight, w);
    // Weight and hash are both compared with what the cloud folder holds, not with the live
    // profile, so the two markers are shown to describe the content that really arrived.
    EXPECT_EQ(m()._last_uploaded_hash, PlayGamesManager::_content_hash(*d.cloud_content()));
    EXPECT_TRUE(d.save().cloud_synced);
    auto file = parse_json(*d.cloud().read("velk-save-v1.snapshot.json")).value;
    EXPECT_EQ((*file)["meta"]["progress_value"], w);
    EXPECT_EQ((*file)["meta"]["played_time_ms"], d.save().play_seconds * 1000);
    EXPECT_EQ((*file)["meta"]["description"], "VELK! Save Data #id:abcdEFGH1234");
    EXPECT_FALSE(m()._busy);
    // The console names the account by its first four characters only.
    m().fetch_cloud_meta();
    d.run_until([&] { return !m()._busy; });
    EXPECT_TRUE(d.logged("#id:abcd…"));
    EXPECT_FALSE(d.logged("abcdEFGH1234"));
}

// Pins the limit on both sides: a stamp 180 s before the sending still confirms the upload at the
// first listing, while 181 s fails it, forces a second listing and ends in false.
TEST_F(CloudOps, VerificationAllowsTheServerTimeUpTo180SecondsBeforeTheSending) {
    for (int64_t offset : {-180, -181}) {
        SCOPED_TRACE(offset);
        m()._cloud_checked = true;
        // The first round leaves its hash in _last_uploaded_hash. Without a change to the save,
        // the second round would offer content already marked as uploaded and might not test the
        // time limit at all.
        d.save().gold += 1;  // new content each time
        Recorder<bool> saves(m().cloud_save_completed);
        // The server's clock lags: its stamp lies `offset` seconds before the sending time.
        d.gs().server_clock_offset_s = static_cast<double>(offset);
        m().save_to_cloud();
        // The baseline is read after the call but before the clock moves, so the difference counts
        // only the listings made while the upload completes.
        const int lists = d.gs().requests(Req::List);
        EXPECT_TRUE(d.run_until([&] { return saves.size() == 1; }));
        // 181 s: one re-list after 3 s, still too old, so the upload is not confirmed.
        EXPECT_EQ(d.gs().requests(Req::List) - lists, offset == -180 ? 1 : 2);
        EXPECT_EQ(std::get<0>(saves.calls[0]), offset == -180);
    }
}

TEST_F(CloudOps, AnEmptyReListOrASilentVerificationIsNotTakenForASuccess) {
    struct Case {
        const char* name;
        Scripted first, second;
    };
    for (const Case& c : {Case{"empty listings", {Kind::Refuse}, {Kind::Refuse}},
                          Case{"no answer to the listing", {Kind::Never}, {Kind::Never}}}) {
        SCOPED_TRACE(c.name);
        m()._cloud_checked = true;
        // Both markers go back to their unset values in each round. The checks after the failure
        // then show that an unconfirmed upload left them alone, whatever an earlier round did.
        m().known_cloud_weight = 0;
        m()._last_uploaded_hash = -1;
        // Two answers are scripted because the verification lists a second time when the first
        // listing does not confirm the upload. With only one scripted, the second listing would
        // get a normal answer and could confirm it.
        d.gs().script(Req::List, c.first);
        d.gs().script(Req::List, c.second);
        Recorder<bool> saves(m().cloud_save_completed);
        m().save_to_cloud();
        EXPECT_TRUE(d.run_until([&] { return saves.size() == 1; }, 25.0));
        EXPECT_FALSE(std::get<0>(saves.calls[0]));
        EXPECT_EQ(m().known_cloud_weight, 0);
        EXPECT_EQ(m()._last_uploaded_hash, -1);  // so the next upload sends it again
        // Keeps the clock going after the answer, so that a timer or retry still pending would
        // show up as a second completion.
        d.run(5.0);
        EXPECT_EQ(saves.size(), 1u);  // answered once
    }
}

TEST_F(CloudOps, SaveTimeOutAnswersFalseAndTheLateSavedEventIsIgnored) {
    m()._cloud_checked = true;
    // The saved event comes after 25 s, past the 20 s limit. The checks fall at 19.9 s (no
    // answer), 20.1 s (false, and the manager free again) and 26.1 s (the late event has come and
    // adds no answer).
    d.gs().script(Req::Save, {Kind::Normal, 25.0});
    Recorder<bool> saves(m().cloud_save_completed);
    m().save_to_cloud();
    d.run(19.9);
    EXPECT_EQ(saves.size(), 0u);
    d.run(0.2);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_FALSE(std::get<0>(saves.calls[0]));
    EXPECT_TRUE(d.logged("[Cloud] Timeout save (20 s sans réponse du plugin)"));
    EXPECT_FALSE(m()._busy);
    d.run(6.0);
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_TRUE(d.logged("Résultat d'envoi tardif ignoré"));
    // A late saved event must not start the verification either: the operation it belonged to is
    // closed, and a listing now would run outside any operation.
    EXPECT_EQ(d.gs().requests(Req::List), 0);
}

TEST_F(CloudOps, ListingAndLoadTimeOutsAnswerFalseAndTheirLateAnswersAreIgnored) {
    Json cloud = played_save(9);
    // The copy has 9 simulations against the local 2, so a late load that was applied after all
    // would show in the last check of this test.
    d.put_cloud(cloud, d.weight_of(cloud), 0);
    Recorder<bool, CloudMeta> metas(m().cloud_meta_loaded);
    Recorder<bool> loads(m().cloud_load_completed_signal);
    struct Case {
        const char* name;
        Req request;
        std::function<void()> start;
        std::function<size_t()> answers;
        const char* timeout_log;
        const char* late_log;
    };
    for (const Case& c : {
             Case{"listing", Req::List, [&] { m().fetch_cloud_meta(); },
                  [&] { return metas.size(); }, "Timeout list (meta) (20 s", "Liste tardive"},
             Case{"load", Req::Load, [&] { m().load_from_cloud(); }, [&] { return loads.size(); },
                  "Timeout load (manual) (20 s", "Chargement tardif"},
         }) {
        SCOPED_TRACE(c.name);
        // The same timing serves both requests: the limit passes between 19.9 s and 20.1 s, and
        // the answer due at 24 s falls inside the last run, which ends at 25.1 s.
        d.gs().script(c.request, {Kind::Normal, 24.0});
        // The recorders live through both rounds, so each round counts from its own starting size
        // instead of from zero.
        const size_t before = c.answers();
        c.start();
        d.run(19.9);
        EXPECT_EQ(c.answers(), before);
        d.run(0.2);
        ASSERT_EQ(c.answers(), before + 1);
        EXPECT_TRUE(d.logged(c.timeout_log));
        EXPECT_FALSE(m()._busy);
        d.run(5.0);  // the answer arrives late
        EXPECT_EQ(c.answers(), before + 1);
        EXPECT_TRUE(d.logged(c.late_log));
    }
    EXPECT_FALSE(std::get<0>(metas.calls.back()));
    EXPECT_FALSE(std::get<0>(loads.calls.back()));
    EXPECT_EQ(d.save().simulations_completed, 2);  // the late copy was not applied
}

TEST_F(CloudOps, OneOperationAtATimeAndNothingDuringASpeedrun) {
    m()._cloud_checked = true;
    Recorder<bool> saves(m().cloud_save_completed), loads(m().cloud_load_completed_signal);
    m().save_to_cloud();
    m().save_to_cloud();
    m().load_from_cloud();
    // No time has passed since the first upload began, so this one answer is the refusal of the
    // second. The first upload's own answer comes later, while the manager finishes below.
    EXPECT_EQ(saves.size(), 1u);  // the second upload, refused at once
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(d.gs().requests(Req::Load), 0);
    d.run_until([&] { return !m()._busy; });

    const int writes = d.files().writes;
    d.save().speedrun_active = true;
    m().save_to_cloud();
    m().load_from_cloud();
    // The recorders already hold answers from before the speedrun, so the newest entry is the one
    // to read.
    EXPECT_FALSE(std::get<0>(saves.calls.back()));
    EXPECT_FALSE(std::get<0>(loads.calls.back()));
    EXPECT_EQ(d.files().writes, writes);  // no file touched
}

TEST_F(CloudOps, ManualLoadBacksUpThePlayedSaveAndAppliesTheCopy) {
    d.save().save_data();  // the live profile, as the load writes it before its backup
    const std::string before = *d.files().read(d.save().SAVE_PATH);
    Json cloud = played_save(7, 1);
    d.put_cloud(cloud, d.weight_of(cloud), 0);
    // A stored run belongs to the profile being replaced. It has to be gone after the load, or it
    // could be resumed on top of the progress that came from the cloud.
    d.save().save_run(Json{{"tier", 3}});
    Recorder<bool> loads(m().cloud_load_completed_signal);
    m().load_from_cloud();
    EXPECT_TRUE(d.run_until([&] { return loads.size() == 1; }));
    EXPECT_TRUE(std::get<0>(loads.calls[0]));
    EXPECT_EQ(d.save().simulations_completed, 7);
    EXPECT_EQ(*d.files().read("save_backup_before_cloud.json"), before);
    EXPECT_TRUE(d.files().files.at("save_backup_before_cloud.json").owner_only);
    EXPECT_FALSE(d.save().has_run_save());
}

TEST_F(CloudOps, EmptyLoadWaitsThreeSecondsForAConflictReport) {
    Json server = played_save(4), other = played_save(6);
    d.put_cloud(server, d.weight_of(server), 0);
    struct Case {
        const char* name;
        Scripted answer;
        bool applied;
        int64_t sims;
    };
    // The reported copy has 6 simulations and the server's has 4, so the result tells which one
    // was taken.
    Snapshot conflicting{to_json_text(other),
                         SnapshotMeta{"velk-save-v1", d.weight_of(other), 5, 0, "B", ""}};
    // The order of the cases matters: the first applies the copy with 6 simulations, and the
    // second expects that 6 to remain because nothing was loaded.
    for (const Case& c :
         {Case{"conflict within the grace", {Kind::EmptyThenConflict, 1.0, conflicting}, true, 6},
          Case{"nothing at all", {Kind::Refuse}, false, 6}}) {
        SCOPED_TRACE(c.name);
        d.gs().script(Req::Load, c.answer);
        Recorder<bool> loads(m().cloud_load_completed_signal);
        m().load_from_cloud();
        // With a plain empty answer nothing may go out at 2.9 s, and the false must be there at
        // 3.2 s. In the conflict case the report comes after 1 s, inside that wait, and its copy
        // is applied.
        d.run(2.9);
        if (!c.applied) {
            EXPECT_EQ(loads.size(), 0u);
        }
        d.run(0.3);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(std::get<0>(loads.calls[0]), c.applied);
        EXPECT_EQ(d.save().simulations_completed, c.sims);
        // Runs well past the grace period, so that a wait left over from the conflict case would
        // be caught giving a second answer.
        d.run(4.0);
        EXPECT_EQ(loads.size(), 1u);
    }
}

TEST_F(CloudOps, LoadConflictUsesTheOtherSnapshotWhenThePickedOneIsEmpty) {
    Json content = played_save(9);
    // Its progress value of 999 beats the server's 1, so it is picked first, but its content is
    // empty. Applying it would load nothing, so the load falls back to the server's 9 simulations.
    Snapshot empty_high{"", SnapshotMeta{"velk-save-v1", 999, 0, 0, "A", ""}};
    d.put_cloud(content, 1, 0);  // the server's copy: less progress, but with content
    d.gs().script(Req::Load, {Kind::Conflict, -1.0, empty_high});
    Recorder<bool> loads(m().cloud_load_completed_signal);
    m().load_from_cloud();
    ASSERT_TRUE(d.run_until([&] { return loads.size() == 1; }));
    EXPECT_TRUE(std::get<0>(loads.calls[0]));
    EXPECT_EQ(d.save().simulations_completed, 9);
    EXPECT_TRUE(d.logged("-> serveur"));
}

TEST_F(CloudOps, SaveConflictWritesNothingAndAsksOnlyForACopyThatIsAheadOrDiverged) {
    struct Case {
        const char* name;
        Json cloud;
        bool asks;
    };
    Json local = *parse_json(*d.files().read(d.save().SAVE_PATH)).value;
    Json equal = local;
    equal["gold"] = 12345;  // other content, the same progress
    Json behind = equal;
    // Ten seconds less play time puts this copy behind although its weight is unchanged, so equal
    // weight alone is no reason to ask the player.
    behind["play_seconds"] = json_int(local, "play_seconds") - 10;  // the same weight
    for (const Case& c :
         {Case{"equal weight, behind", behind, false}, Case{"equal progress", equal, true},
          Case{"ahead", played_save(5, 3), true}, Case{"diverged", played_save(1, 0, 100), true}}) {
        SCOPED_TRACE(c.name);
        // A case that asks leaves its question open. It is cleared here so that
        // has_pending_conflict reports on the current case only.
        m()._awaiting_choice = false;
        m()._cloud_checked = true;
        Snapshot other{to_json_text(c.cloud),
                       SnapshotMeta{"velk-save-v1", 1 << 20, 0, 0, "Tablet", ""}};
        d.gs().script(Req::Save, {Kind::Conflict, -1.0, other});
        Recorder<bool> saves(m().cloud_save_completed);
        Recorder<SaveSummary, SaveSummary, std::string> conflicts(m().cloud_conflict_detected);
        m().save_to_cloud();
        ASSERT_TRUE(d.run_until([&] { return saves.size() == 1; }));
        EXPECT_FALSE(std::get<0>(saves.calls[0]));
        // Nothing was put in the cloud beforehand, so any content found here would have been
        // written by the conflicting upload.
        EXPECT_FALSE(d.cloud_content().has_value());
        EXPECT_EQ(conflicts.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(m().has_pending_conflict(), c.asks);
        if (c.asks) {
            EXPECT_EQ(std::get<2>(conflicts.calls[0]), "Tablet");
        }
        EXPECT_FALSE(m()._cloud_checked);  // the next upload reads the cloud first
    }
}

TEST_F(CloudOps, AchievementsBridgePassesTheUnlockAnswersOn) {
    EXPECT_TRUE(m().has_play_achievements());
    EXPECT_TRUE(m().can_report_play_achievements());
    Recorder<bool, std::string> results(m().play_achievement_result);
    // The return value only says that the request was passed on; the outcome comes later through
    // play_achievement_result with the id. That is why the refused unlock below also returns true.
    EXPECT_TRUE(m().unlock_play_achievement("ach_boss_1"));
    d.gs().script(Req::Unlock, {Kind::Refuse});
    EXPECT_TRUE(m().unlock_play_achievement("ach_boss_2"));
    d.run_until([&] { return results.size() == 2; }, 1.0);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.calls[0], std::make_tuple(true, std::string("ach_boss_1")));
    EXPECT_EQ(results.calls[1], std::make_tuple(false, std::string("ach_boss_2")));
    EXPECT_TRUE(m().show_play_achievements());
}

}  // namespace
}  // namespace velk::test
