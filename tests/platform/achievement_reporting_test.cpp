// Reporting achievements to Game Center and to the Android platform through the desktop
// stand-ins, with scripted answers and the clock stepped by the test.
#include <gtest/gtest.h>

#include "app/app.h"
#include "online/firebase.h"
#include "platform/achievement_fixture.h"

namespace velk::test {
namespace {

using Ids = std::vector<std::string>;
using Answer = DesktopGameCenter::Answer;
using GcReq = DesktopGameCenter::Request;

// Lists the awards in the order they were sent, so a comparison checks the sequence and shows any
// award sent twice.
std::vector<std::string> award_names(const DesktopGameCenter& gc) {
    std::vector<std::string> out;
    for (const Json& a : gc.awards_sent) out.push_back(json_str(a, "name"));
    return out;
}

// A Game Center device signed in at its first hub start.
struct GcDevice : AchievementDevice {
    // The sign-in starts with the title screen and its answer needs clock time, hence the run
    // before the check. The check is an EXPECT because gtest's ASSERT macros return from the
    // function and can't be used in a constructor.
    GcDevice() : AchievementDevice(With::GameCenter) {
        ach().on_title_screen_ready();
        run(0.3);
        EXPECT_TRUE(gc->is_authenticated());
    }
};

TEST(GameCenterReporting, SendsOneAwardAtATimeAndSavesTheConfirmationsOnce) {
    GcDevice d;
    ASSERT_EQ(d.ach().platform_name(), "Game Center");
    // One save may take several writes to the data folder, so its cost is measured first and used
    // as the unit for the flush below.
    const int before = d.writes();
    d.save().save_data();
    const int one_save = d.writes() - before;

    Ids ten = d.ach().on_hell_unlocked(11);
    ASSERT_EQ(ten.size(), 10u);
    const int after_unlock = d.writes();
    // The unlock sends the first award at once, so one is out before the clock moves. Each 0.1 s
    // step then brings its answer and lets the next go: sent is 1 before the first step and 10
    // before the last.
    for (size_t sent = 1; sent <= 10; ++sent) {
        EXPECT_EQ(d.gc->awards_sent.size(), sent) << "one award in flight at a time";
        d.run(0.1);
    }
    EXPECT_EQ(award_names(*d.gc), ten);
    EXPECT_TRUE(json_bool(d.gc->awards_sent[0], "show_completion_banner"));
    EXPECT_EQ(d.save().achievements_reported["gc"], ten);
    EXPECT_EQ(d.writes(), after_unlock) << "confirmations wait for the flush";
    d.run(2.0);
    // Ten confirmations cost a single save. They are already in the save manager's memory before
    // this, but reach the data folder only with the flush.
    EXPECT_EQ(d.writes() - after_unlock, one_save);
    EXPECT_TRUE(d.ach().pending_ids().empty());
    EXPECT_EQ(d.gc->recorded(), ten);
}

TEST(GameCenterReporting, AQueuedIdStaysOnceWithEitherBannerAndAnIdInFlightIsIgnored) {
    GcDevice d;
    // The 5 s answer keeps boss_adn in flight, so the reports that follow meet both a waiting id
    // and an id already sent.
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Ok, 5.0));
    d.ach().unlock("boss_adn");
    ASSERT_EQ(d.ach()._gc_inflight, "boss_adn");
    d.ach()._report("hell_01", false);
    d.ach()._report("hell_01", true);
    d.ach()._report("boss_adn", true);
    ASSERT_EQ(d.ach()._gc_queue.size(), 1u);
    EXPECT_EQ(d.ach()._gc_queue[0].id, "hell_01");
    // The second report of hell_01 adds no entry but turns the banner of the waiting one from
    // false to true.
    EXPECT_TRUE(d.ach()._gc_queue[0].banner);
    d.run(5.3);
    EXPECT_EQ(award_names(*d.gc), (Ids{"boss_adn", "hell_01"}));
}

TEST(GameCenterReporting, AnAnswerThatNeverComesGivesWayAfterThirtySeconds) {
    GcDevice d;
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Ok, 40.0));  // late, after the time-out
    d.ach().unlock("boss_adn");
    d.ach().unlock("boss_luna");
    // At 29.9 s the first award still blocks the queue. The next 0.3 s pass the limit of 30 s,
    // boss_adn is given up and boss_luna goes out, to be confirmed within the 0.2 s that follow.
    d.run(29.9);
    EXPECT_EQ(d.gc->awards_sent.size(), 1u);
    d.run(0.3);
    EXPECT_TRUE(d.logged("pas de réponse pour boss_adn (30 s) : reste en attente"));
    d.run(0.2);
    EXPECT_EQ(d.save().achievements_reported["gc"], Ids{"boss_luna"});
    d.run(10.0);  // the late answer of the first award arrives and is dropped
    EXPECT_EQ(d.save().achievements_reported["gc"], Ids{"boss_luna"});
    // A timed-out award stays pending even though its success did arrive in the end, at 40 s, so a
    // later resend can still report it.
    EXPECT_EQ(d.ach().pending_ids(), Ids{"boss_adn"});
}

// Answers are matched by the identifier they carry: a lost answer, or one that comes after a
// later award's, is never credited to another achievement.
TEST(GameCenterReporting, ALostAnswerIsNeverCreditedToTheNextAward) {
    GcDevice d;
    // Scripted answers are used up in the order of the award requests: the first for boss_adn, the
    // second for boss_luna, the third for boss_terra.
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Never));
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Fail));
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Ok));
    d.ach().unlock("boss_adn");
    d.ach().unlock("boss_luna");
    d.ach().unlock("boss_terra");
    d.run(30.5);  // boss_adn given up, boss_luna sent and refused, boss_terra sent
    d.run(0.3);
    EXPECT_EQ(award_names(*d.gc), (Ids{"boss_adn", "boss_luna", "boss_terra"}));
    EXPECT_EQ(d.save().achievements_reported["gc"], Ids{"boss_terra"});
    // A lost answer and a refusal end the same way: the id leaves the flight and stays pending,
    // and it isn't sent again during this run.
    EXPECT_EQ(d.ach().pending_ids(), (Ids{"boss_adn", "boss_luna"}));
    EXPECT_TRUE(d.ach()._gc_inflight.empty());

    // The next award is refused at once; the given-up one's success comes later still.
    GcDevice e;
    // boss_adn is given up at 30 s, boss_luna is refused about 0.1 s later, and the success for
    // boss_adn comes at 31 s, when nothing is in flight. It must confirm neither of them.
    e.gc->script(GcReq::Award, Answer(Answer::Kind::Ok, 31.0));
    e.gc->script(GcReq::Award, Answer(Answer::Kind::Fail, 0.1));
    e.ach().unlock("boss_adn");
    e.ach().unlock("boss_luna");
    e.run(32.0);
    EXPECT_TRUE(e.save().achievements_reported["gc"].empty()) << "the refusal is no confirmation";
    EXPECT_EQ(e.ach().pending_ids(), (Ids{"boss_adn", "boss_luna"}));
}

TEST(GameCenterReporting, UnnamedLateAnswersAreSkippedByCount) {
    GcDevice d;
    // The last argument, false, leaves the identifier out of the answer, so matching by name is
    // impossible. What remains is to count the answers still owed by awards that were given up and
    // to skip that many.
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Ok, 31.0, false));
    d.gc->script(GcReq::Award, Answer(Answer::Kind::Ok, 2.0, false));
    d.ach().unlock("boss_adn");
    d.ach().unlock("boss_luna");
    d.run(31.2);  // boss_adn given up at 30 s; its late answer at 31 s is skipped
    // boss_luna went out at about 30 s and its own answer is due at about 32 s. Had the nameless
    // answer at 31 s been taken for it, nothing would be in flight here.
    EXPECT_EQ(d.ach()._gc_inflight, "boss_luna");
    d.run(2.0);
    EXPECT_EQ(d.save().achievements_reported["gc"], Ids{"boss_luna"});
}

TEST(GameCenterReporting, SignedOutEmptiesTheQueueAndASignInResendsWithoutBanners) {
    AchievementDevice d(AchievementDevice::With::GameCenter);
    // Must be set before the title screen is reported, since that call is what starts the sign-in.
    d.gc->signs_in = false;
    d.ach().on_title_screen_ready();
    d.run(0.3);
    ASSERT_FALSE(d.gc->is_authenticated());
    d.ach().unlock("boss_adn");
    d.ach().unlock("boss_luna");
    // While signed out, an unlock is kept in the save but not queued. The later sign-in finds
    // these ids through the pending list, not through a queue left over from before.
    EXPECT_TRUE(d.ach()._gc_queue.empty());
    EXPECT_EQ(d.gc->requests(GcReq::Award), 0);

    d.gc->signs_in = true;
    d.ach().on_title_screen_ready();  // a later hub start signs in again
    d.run(0.5);
    EXPECT_EQ(award_names(*d.gc), (Ids{"boss_adn", "boss_luna"}));
    for (const Json& a : d.gc->awards_sent) EXPECT_FALSE(json_bool(a, "show_completion_banner"));
    EXPECT_TRUE(d.ach().pending_ids().empty());
}

TEST(GameCenterReporting, RefusedSignInStartIsRetriedFiveTimesOverTheAppsLife) {
    AchievementDevice d(AchievementDevice::With::GameCenter);
    // Ten refusals are more than will be used, so the count below is limited by the retries and
    // not by the script: one first attempt and five retries make 6.
    for (int i = 0; i < 10; ++i) d.gc->script(GcReq::Auth, Answer(Answer::Kind::Refuse));
    d.ach().on_title_screen_ready();
    d.run(30.0);
    EXPECT_EQ(d.gc->requests(GcReq::Auth), 6);
    EXPECT_TRUE(d.logged("nouvel essai d'authentification dans 3 s (5/5)"));
}

TEST(GameCenterReporting, ShowingTheViewWhileSignedOutWaitsForTheSignIn) {
    // Both outcomes of the sign-in are tried, each on a fresh device.
    for (bool signs_in : {false, true}) {
        AchievementDevice d(AchievementDevice::With::GameCenter);
        d.gc->signs_in = signs_in;
        int unavailable = 0;
        Lifetime life;
        d.ach().native_ui_unavailable.connect(life, [&] { ++unavailable; });
        // True means that the request was accepted, not that the view is open. The sign-in decides
        // later: on success the view is requested, on failure native_ui_unavailable fires once.
        EXPECT_TRUE(d.ach().show_native_ui());
        d.run(0.5);
        EXPECT_EQ(unavailable, signs_in ? 0 : 1);
        EXPECT_EQ(d.gc->requests(GcReq::Show), signs_in ? 1 : 0);
        EXPECT_EQ(d.ach()._gc_ui_open, signs_in);
        if (signs_in) {
            // The closing is reported back through the bridge, so the open flag is read only after
            // the clock has moved.
            d.gc->close_view();
            d.run(0.1);
            EXPECT_FALSE(d.ach()._gc_ui_open);
        }
    }
}

TEST(GameCenterReporting, ReturningToTheForegroundSignsInAgainAndPollsForFiveSeconds) {
    AchievementDevice d(AchievementDevice::With::GameCenter);
    d.gc->signs_in = false;
    d.ach().on_title_screen_ready();
    d.run(0.5);
    ASSERT_FALSE(d.gc->is_authenticated());
    d.ach().unlock("boss_adn");
    EXPECT_TRUE(d.gc->awards_sent.empty());

    // Stands in for the application's pause signal: true for going to the background, false for
    // coming back.
    Signal<bool> paused;
    d.ach().follow_app_events(paused);
    d.gc->signs_in = true;
    paused.emit(true);
    d.run(0.5);
    // The one request is that of the title screen before.
    EXPECT_EQ(d.gc->requests(GcReq::Auth), 1) << "going to the background asks nothing";
    paused.emit(false);
    d.run(0.5);
    EXPECT_TRUE(d.gc->is_authenticated());
    EXPECT_EQ(award_names(*d.gc), Ids{"boss_adn"});
    EXPECT_FALSE(json_bool(d.gc->awards_sent[0], "show_completion_banner"));
    EXPECT_TRUE(d.ach().is_reported("boss_adn", "gc"));
    EXPECT_TRUE(d.ach()._processing) << "the polling window lasts 5 s";
    // Together with the 0.5 s already run since the return this makes 5.1 s, just past the end of
    // the window.
    d.run(4.6);
    EXPECT_FALSE(d.ach()._processing);
}

// The text is compared as a whole, so any change to its wording, line breaks or counts shows up
// here.
TEST(GameCenterReporting, DiagnosticWithoutTheBridgeHasFiveLines) {
    AchievementDevice d;
    EXPECT_EQ(d.ach().gc_diagnostic_text(),
              "plateforme : aucune | plugin : non\n"
              "débloqués : 0 / 49 | confirmés GC : 0 | en attente : 0\n"
              "\n"
              "journal :\n"
              "  (vide)");
    EXPECT_FALSE(d.ach().has_platform());
    EXPECT_FALSE(d.ach().show_native_ui());
    d.ach().unlock("boss_adn");
    EXPECT_TRUE(d.ach().pending_ids().empty()) << "no platform, nothing pending";
}

// ---- Android

struct PlayDevice : AchievementDevice {
    // No title screen is needed as on Game Center: the base constructor has already run 0.3 s, in
    // which the sign-in is answered.
    PlayDevice() : AchievementDevice(With::Android) {
        EXPECT_TRUE(pgm().is_authenticated);
        EXPECT_EQ(ach().platform_name(), "Play Games");
    }
    int sends() { return play->requests(DesktopGameServices::Request::Unlock); }
};

TEST(PlayReporting, ResendGuardHoldsSixtySecondsUnlessARefusalCame) {
    PlayDevice d;
    // Without an answer nothing tells the guard how the first send ended, so only time can release
    // it: the report made at once is dropped and the one after 60.1 s goes out.
    d.play->script(DesktopGameServices::Request::Unlock,
                   DesktopGameServices::Scripted(DesktopGameServices::Scripted::Kind::Never));
    d.ach().unlock("boss_adn");
    d.ach()._report("boss_adn", false);
    EXPECT_EQ(d.sends(), 1);
    d.run(60.1);
    d.ach()._report("boss_adn", false);
    EXPECT_EQ(d.sends(), 2);

    PlayDevice e;
    e.play->script(DesktopGameServices::Request::Unlock,
                   DesktopGameServices::Scripted(DesktopGameServices::Scripted::Kind::Refuse));
    e.ach().unlock("boss_adn");
    e.run(0.3);
    EXPECT_TRUE(e.logged("boss_adn refusé par Play Games : nouvel essai au prochain renvoi"));
    // Only 0.3 s have passed since the first send, so it is the refusal that lifted the guard. The
    // returned 1 is the number of achievements sent.
    EXPECT_EQ(e.ach().sync_pending(), 1);
    EXPECT_EQ(e.sends(), 2);
    // The answer comes once the stand-in's worker has written it, at most 0.25 s after its latency.
    for (int i = 0; i < 20 && e.save().achievements_reported["gp"].empty(); ++i) e.run(0.05);
    EXPECT_EQ(e.save().achievements_reported["gp"], Ids{"boss_adn"});
    e.run(2.1);
    EXPECT_TRUE(e.ach().pending_ids().empty());
}

TEST(PlayReporting, AnAchievementWithoutAConsoleIdIsLoggedOnceAndNeverSent) {
    PlayDevice d;
    // Taking the id out of the map leaves an achievement that can be unlocked but has nothing to
    // be sent under.
    d.ach().play_ids.erase("boss_adn");
    d.ach().unlock("boss_adn");
    d.ach().sync_pending();
    d.ach().sync_pending();
    EXPECT_EQ(d.sends(), 0);
    // The lines are counted because logged() would only tell that the message is there, not that
    // three attempts wrote it once.
    size_t lines = 0;
    for (auto& l : d.capture->lines)
        if (l.find("boss_adn : pas encore d'id Play Console") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST(PlayReporting, AnswerForAnUnknownConsoleIdIsLogged) {
    PlayDevice d;
    // The answer is emitted straight on the manager's signal, with a console id that belongs to no
    // achievement. It says success, yet nothing may be recorded as reported.
    d.pgm().play_achievement_result.emit(true, "CgkI-unknown");
    EXPECT_TRUE(d.logged("Résultat pour un id Play inconnu : CgkI-unknown"));
    EXPECT_TRUE(d.save().achievements_reported["gp"].empty());
}

TEST(AchievementCatchUp, RunsAfterASuccessfulCloudLoadOnly) {
    AchievementDevice d;
    // The evidence is in place before both signals, so the only difference between them is the
    // result they carry.
    d.save().best_tier_reached = 3;
    d.pgm().cloud_load_completed_signal.emit(false);
    EXPECT_TRUE(d.save().achievements_unlocked.empty());
    d.pgm().cloud_load_completed_signal.emit(true);
    EXPECT_EQ(d.save().achievements_unlocked, Ids{"boss_particule_alpha"});
}

// The backend client's profile load reports the league it found through the league seam.
TEST(AchievementCatchUp, TheLoadedOnlineProfileUnlocksItsLeaguesWithoutBanners) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    create_services(services);  // offline
    // Set before the profile arrives, because the league hooks refuse everything while no
    // simulation is completed.
    services.get<SaveManager>().simulations_completed = 1;
    HttpResponse profile;
    profile.answered = true;
    profile.code = 200;
    // Each field wraps its value in an object named after its type, and the integer travels as
    // text, "7". The pool gives league_subatomic, tier 7 the other two.
    profile.body = to_json_text(Json{{"fields",
                                      {{"pvp_tier", {{"integerValue", "7"}}},
                                       {"current_pool_id", {{"stringValue", "pool-today"}}}}}});
    services.get<Firebase>()._on_profile_loaded(profile);
    // boss_le_soleil is absent although one simulation would prove it in a catch-up: this path
    // goes through the league hooks alone.
    EXPECT_EQ(services.get<SaveManager>().achievements_unlocked,
              (Ids{"league_subatomic", "league_atomic", "league_molecular"}));
    services.clear();
}

TEST(AchievementStatus, DeveloperStatusListsEveryEntry) {
    PlayDevice d;
    d.ach().on_boss_defeated("ADN");
    // Gives the platform time to confirm, so that the entry reads as confirmed and nothing is left
    // to send.
    d.run(2.5);
    const std::string text = d.ach().dev_status_text();
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Succès : 1 / 49 débloqués, plateforme : Play Games, en attente d'envoi : 0");
    // The line breaks on both sides make this match the whole line and not a part of a longer one.
    EXPECT_NE(text.find("\n  boss_adn : débloqué (confirmé : Play)\n"), std::string::npos);
    EXPECT_NE(text.find("\n  hell_01 : -\n"), std::string::npos);
    EXPECT_NE(text.find("\nBoss vaincus : ADN"), std::string::npos);
}

}  // namespace
}  // namespace velk::test
