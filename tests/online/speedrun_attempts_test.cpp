/*
 * Drives the client's speedrun service through launches, retries, time-up and profile switches,
 * with a simulated clock and backend replies the tests choose. A launch goes out as a
 * speedrunStart call, its reply is adopted into the record `meta` and the save switches to the
 * speedrun profile until leave(). The tests share the fixture's `replies`, `calls` and `hold`,
 * where `hold` keeps a call unanswered until answer_held(). What a player has used up lives in two
 * places, the record file and the speedrun ledger of the save, so tests that need a fresh week
 * must reset both. Starting the service again over the same files stands for a new app run.
 */
#include <gtest/gtest.h>

#include "online/speedrun_fixture.h"
#include "rules/game_manager.h"

namespace velk::test {
namespace {

class SpeedrunAttemptsTest : public SpeedrunFixture {};

// Runs one launch per possible reply and checks both the answer given to the screen and whether
// the save entered the speedrun profile. A failed call reads as "offline", while a reply that
// arrives but can't be used reads as "disabled".
TEST_F(SpeedrunAttemptsTest, LaunchAnswersEachBackendStatus) {
    double t = clock().unix_time();
    struct Case {
        const char* name;
        Json reply;  // null: the call fails
        const char* answer;
        bool enters;
    };
    // Both broken replies begin as a valid "started" one and get a single wrong field, so the
    // "disabled" answer can come from nothing else.
    Json bad_variant = attempt_reply("started", t);
    bad_variant["variant"] = "moon";
    Json no_end = attempt_reply("started", t);
    no_end["ends_at"] = 0;
    for (const Case& c : {Case{"offline", nullptr, "offline", false},
                          Case{"started", attempt_reply("started", t), "started", true},
                          Case{"running", attempt_reply("running", t), "running", true},
                          Case{"finished", attempt_reply("finished", t - 3600), "finished", false},
                          Case{"closed", Json{{"status", "closed"}}, "closed", false},
                          Case{"unknown", Json{{"status", "maintenance"}}, "disabled", false},
                          Case{"bad variant", bad_variant, "disabled", false},
                          Case{"no end", no_end, "disabled", false}}) {
        // The record file and the ledger both carry knowledge of this week from one case to the
        // next. With either left over, the new service could begin as "finished" or "running" and
        // the launch would not reach the reply under test.
        data().remove(sr_meta_name());
        services.get<SaveManager>().speedrun_ledger = Json::object();
        start_speedrun();
        replies["speedrunStart"] = c.reply;
        EXPECT_EQ(start_answer(), c.answer) << c.name;
        EXPECT_EQ(save().speedrun_active, c.enters) << c.name;
        // A "finished" reply is also stored: the service's own state changes, although no profile
        // was entered.
        if (std::string(c.answer) == "finished") {
            EXPECT_EQ(sr().state(), "finished") << c.name;
        }
        // Back to the normal profile, because the next case clears the ledger of whichever profile
        // is current.
        if (save().speedrun_active) sr().leave();
    }
}

// Walks through the refusals decided on the device. The final count of zero speedrunStart calls
// covers every launch above it, so a check moved behind the call would show up there.
TEST_F(SpeedrunAttemptsTest, LaunchIsRefusedLocallyBeforeAnyCall) {
    auto& s = start_speedrun();
    // Hell level 0 leaves the speedrun locked, and 2 unlocks it so that the later checks can be
    // reached.
    save().hell_max_unlocked = 0;
    EXPECT_EQ(start_answer(), "locked");
    save().hell_max_unlocked = 2;
    clock().set_unix_time(ROTATION_MONDAY + 597600);  // Sunday 22:00
    EXPECT_EQ(start_answer(), "closed");
    // The argument asks for a retry; the weekly closing time holds for it as well. 597600 s is 6
    // days and 22 hours after Monday midnight.
    EXPECT_EQ(start_answer(true), "closed");
    clock().set_unix_time(ROTATION_MONDAY + 3600);
    // A pending pool join still works on the save, so a launch has to wait and answers "sync"
    // rather than a final refusal.
    fb()._pool_join_pending = true;
    EXPECT_EQ(start_answer(), "sync");
    fb()._pool_join_pending = false;
    // This week's attempts are used up by the tries record of the save.
    s.note_tries(s.current_week(), 3, 40, false);
    // Three tries used out of three leave nothing to launch. The launch attempt notices this and
    // fills the record from the tries, which the "seeded" mark shows.
    EXPECT_EQ(start_answer(), "finished");
    EXPECT_EQ(s.state(), "finished");
    EXPECT_TRUE(json_bool(s.meta, "seeded"));
    EXPECT_EQ(start_answer(), "locked");  // not "available" any more
    EXPECT_EQ(count("speedrunStart"), 0u);
}

// The second callback would add "second ..." to the list if it were called. It is dropped without
// any answer, so a caller can't count on its callback running for each request.
TEST_F(SpeedrunAttemptsTest, ASecondLaunchWhileOneIsInFlightGetsNoAnswer) {
    start_speedrun();
    // Keeps the first call unanswered, so the second request arrives while it is still in flight.
    hold = true;
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    std::vector<std::string> answers;
    sr().request_start([&](const std::string& s) { answers.push_back(s); });
    sr().request_start([&](const std::string& s) { answers.push_back("second " + s); });
    EXPECT_EQ(count("speedrunStart"), 1u);
    answer_held();
    EXPECT_EQ(answers, std::vector<std::string>{"started"});
}

// The owner passed to request_start ties the callback to the life of a screen. If the reply
// arrives after the owner is gone, neither the callback, the profile nor the record may change.
TEST_F(SpeedrunAttemptsTest, AReplyForAScreenThatIsGoneAdoptsNothing) {
    start_speedrun();
    hold = true;
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    auto owner = std::make_shared<int>(0);
    bool answered = false;
    sr().request_start([&](const std::string&) { answered = true; }, false, owner);
    // Drops the last reference the test holds. The service must not keep the owner alive itself,
    // or the reply would still be adopted.
    owner.reset();
    answer_held();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(save().speedrun_active);
    EXPECT_EQ(sr().state(), "available");
}

// A "running" reply is matched to the stored attempt by its start time. At 1.5 s apart it is the
// same attempt, so number 2, best level 80 and 123 s stay. At exactly 2.0 s it counts as a new
// one: the number becomes 3, one past the known attempt, and best level 50 with 7 s come from the
// reply.
TEST_F(SpeedrunAttemptsTest, RunningReplyWithinTwoSecondsIsTheSameAttempt) {
    double t = clock().unix_time();
    // Adopting straight from the launch reply: a record of this week, not running.
    auto& s = start_speedrun();
    struct Case {
        double apart;
        int64_t attempt;
        double best;
        double reached;
    };
    for (const Case& c : {Case{1.5, 2, 80, 123}, Case{2.0, 3, 50, 7}}) {
        // The previous case entered the speedrun profile, and the next launch has to begin outside
        // it.
        if (save().speedrun_active) s.leave();
        s.meta = {{"week", "2026-12-07"}};  // launches need "available"
        Json reply = attempt_reply("running", t + c.apart, 1, 3, 2, 50);
        reply["reached_s"] = 7;
        replies["speedrunStart"] = reply;
        // Put the device's knowledge of this attempt back just before the reply lands.
        hold = true;
        std::string got;
        s.request_start([&](const std::string& a) { got = a; });
        // Replaced while the call is in flight. Had this record been there before the request, its
        // past end would have made the state "finished" and the launch would have been turned down
        // locally.
        s.meta = {
            {"week", s.current_week()}, {"started_at", t},  {"ends_at", t - 1}, {"attempt", 2},
            {"best_level", 80},         {"reached_s", 123}, {"server", true}};
        answer_held();
        calls.clear();
        hold = false;
        EXPECT_EQ(got, "running") << c.apart;
        EXPECT_EQ(json_int(s.meta, "attempt"), c.attempt) << c.apart;
        EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), c.best) << c.apart;
        EXPECT_DOUBLE_EQ(json_num(s.meta, "reached_s"), c.reached) << c.apart;
    }
}

// The attempt number is the backend's, raised above the tries already noted on the device. With 2
// tries used, the reply's attempt 1 becomes 3, and 3 of 3 leaves 0 although the reply said 2.
TEST_F(SpeedrunAttemptsTest, AttemptNumbersFollowWhatTheDeviceKnows) {
    auto& s = start_speedrun();
    std::string week = s.current_week();
    double t = clock().unix_time();
    // Two attempts used on another device: the backend's "1" becomes attempt 3.
    s.note_tries(week, 2, 30, false);
    replies["speedrunStart"] = attempt_reply("started", t, 1, 3, 2);
    EXPECT_EQ(start_answer(), "started");
    EXPECT_EQ(json_int(s.meta, "attempt"), 3);
    EXPECT_EQ(json_int(s.meta, "attempts_left"), 0);
    // The date key of the speedrun save carries the attempt number, so each attempt of a week gets
    // a different key, here "2026-12-14#3".
    EXPECT_EQ(save().speedrun_date, week + "#3");
    s.leave();
    EXPECT_EQ(s.tries_used(week), 3);  // noted in the normal save

    // A tester keeps the backend's number whatever the device knows.
    s.meta = {{"week", "2026-12-07"}};
    Json tester = attempt_reply("started", t + 5, 1, 5, 4);
    tester["tester"] = true;
    replies["speedrunStart"] = tester;
    // Written straight into the ledger, so the service needs reload_tries() to see it. One used
    // try would turn the backend's 1 into 2 for an ordinary player.
    save().speedrun_ledger["tries"] = {{"week", week}, {"used", 1}, {"best", 0}};
    s.reload_tries();
    EXPECT_EQ(start_answer(), "started");
    EXPECT_EQ(json_int(s.meta, "attempt"), 1);
}

// A retry overwrites the record of the previous attempt, so the result still owed to the backend
// must be answered first and the end of that attempt must be paid.
TEST_F(SpeedrunAttemptsTest, ARetryWaitsForAnOwedResultAndPaysThePreviousEnd) {
    auto& s = start_speedrun();
    double t = clock().unix_time();
    replies["speedrunStart"] = attempt_reply("started", t);
    ASSERT_EQ(start_answer(), "started");
    s.meta["best_level"] = 20.0;  // reached during the hour, not yet sent
    hold = true;
    // Time passes in steps of 60 s, so the service runs many times during the hour. With `hold`
    // set, the result it sends at the end stays unanswered.
    advance(3600, 60);  // the hour ends; the owed result goes out and waits for its answer
    s.leave();
    ASSERT_EQ(s.state(), "finished");
    // The state alone would allow a retry; the unanswered result is what turns it into "sync".
    EXPECT_EQ(start_answer(true), "sync");
    replies["speedrunSubmit"] = {{"status", "ok"}, {"best_level", 20}};
    answer_held();
    hold = false;
    calls.clear();
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time(), 2, 3, 1, 20);
    EXPECT_EQ(start_answer(true), "started");
    EXPECT_EQ(json_int(s.meta, "attempt"), 2);
    // Attempt 1's end was settled before the retry launched.
    EXPECT_EQ(json_str(save().speedrun_ledger, "end_paid"), "");  // the speedrun profile's own
    s.leave();
    // The payment was noted in the normal profile's ledger, which becomes visible again after
    // leave().
    EXPECT_EQ(json_str(save().speedrun_ledger, "end_paid"), s.current_week());
    EXPECT_TRUE(s.meta["owed"].empty());
}

// The stored merge begins with counter n at 0. Each of three launches asks speedrunStatus once and
// answers "sync"; the fourth goes ahead without a fourth status call, so an account that can't be
// merged does not block launches for good.
TEST_F(SpeedrunAttemptsTest, PendingMergesHoldThreeLaunchesAtMost) {
    data().write(
        "speedrun_merge.json",
        to_json_text(Json{{"acct-old-9", {{"to", "*"}, {"week", "2026-12-14"}, {"n", 0}}}}));
    start_speedrun();
    replies["speedrunStatus"] = nullptr;  // the merge does not settle
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(start_answer(), "sync") << i;
    EXPECT_EQ(start_answer(), "started");
    EXPECT_EQ(count("speedrunStatus"), 3u);
}

// A new best level is normally written with a delay of up to 5 s. The end of the attempt must not
// wait for it: the level reached at 3599 s is in the file at 3600 s.
TEST_F(SpeedrunAttemptsTest, BestLevelOnLevelUpIsWrittenAtTheAnnouncedEnd) {
    auto& game = services.emplace<GameManager>(services);
    auto& s = start_speedrun();
    double t = clock().unix_time();
    replies["speedrunStart"] = attempt_reply("started", t);
    ASSERT_EQ(start_answer(), "started");
    int time_ups = 0;
    s.time_up.connect([&] { ++time_ups; });
    advance(3599);
    game.player_level = 42;
    game.level_up.emit();
    EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), 42);
    EXPECT_NEAR(json_num(s.meta, "reached_s"), 3599, 1e-6);
    advance(1);  // the end: written at once, not 5 s later
    // Reads the file and not `s.meta`, which already held 42 before anything was written.
    auto stored = parse_json(*data().read(sr_meta_name()));
    EXPECT_DOUBLE_EQ(json_num(*stored.value, "best_level"), 42);
    EXPECT_TRUE(json_bool(*stored.value, "time_up_emitted"));
    game.player_level = 50;
    game.level_up.emit();  // after the end: no longer counted
    // Runs well past the end to show that the later level 50 is ignored and that time_up is not
    // sent a second time.
    advance(30);
    EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), 42);
    EXPECT_EQ(time_ups, 1);
}

TEST_F(SpeedrunAttemptsTest, ABestLevelNotYetWrittenIsKeptWhenTheAppCloses) {
    auto& game = services.emplace<GameManager>(services);
    start_speedrun();
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    ASSERT_EQ(start_answer(), "started");
    advance(60);
    game.player_level = 12;
    game.level_up.emit();
    advance(1);  // well within the 5 s a change may wait
    // Closing has to write the waiting change. Only 1 s has passed since the level-up, so the
    // delayed write has not come due.
    close_speedrun();
    start_speedrun();
    EXPECT_DOUBLE_EQ(json_num(sr().meta, "best_level"), 12);
}

// The record is put in place without a launch, so the normal profile stays active. An attempt that
// ends 10 s from now must still be announced, for a player who left it early.
TEST_F(SpeedrunAttemptsTest, TimeUpOutsideTheSpeedrunProfileIsAnnouncedOnce) {
    auto& s = start_speedrun();
    double t = clock().unix_time();
    s.meta = {{"week", s.current_week()}, {"started_at", t}, {"ends_at", t + 10}, {"server", true}};
    int time_ups = 0, changes = 0;
    s.time_up.connect([&] { ++time_ups; });
    s.state_changed.connect([&] { ++changes; });
    advance(30);
    EXPECT_EQ(time_ups, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(save().speedrun_active);
    // A new app run over the same record announces nothing again.
    auto& again = start_speedrun();
    again.time_up.connect([&] { ++time_ups; });
    // The record file keeps the mark that the end was announced, which is what stops a new service
    // from repeating it.
    advance(5);
    EXPECT_EQ(time_ups, 1);
}

// Leaving an attempt does not end it. Its profile stays in its own files until the hour is over,
// so the player can return to it, even after a restart.
TEST_F(SpeedrunAttemptsTest, ResumeAndLeaveSwitchProfilesOfTheRunningAttempt) {
    FakeAccountSwitch account;
    services.add_ref<AccountSwitch>(account);
    auto& s = start_speedrun();
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    ASSERT_EQ(start_answer(), "started");
    save().gold = 777;  // progress in the speedrun profile
    // Saves the gold into the speedrun profile's file. The new service below has to bring back 777
    // from there.
    save().save_data();
    s.leave();
    EXPECT_FALSE(save().speedrun_active);
    EXPECT_EQ(account.left_calls, 1);
    EXPECT_EQ(s.state(), "running");
    // A new app run: the speedrun files stay while the attempt runs, and resume continues it.
    start_speedrun();
    ASSERT_TRUE(sr().resume());
    EXPECT_TRUE(save().speedrun_active);
    EXPECT_DOUBLE_EQ(save().gold, 777);
    EXPECT_FALSE(sr().resume());  // already inside
    sr().leave();
    // Once it has ended, a new app run removes the speedrun files and resume is refused.
    advance(3700, 100);
    // 3700 s after leaving, the one-hour attempt is over, so start-up clears its files.
    start_speedrun();
    EXPECT_FALSE(sr().resume());
    EXPECT_FALSE(data().exists("speedrun_save.json"));
}

TEST_F(SpeedrunAttemptsTest, TheRecordFileSurvivesAndAnEmptyWeekReadsAsNoRecord) {
    auto& s = start_speedrun();
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    ASSERT_EQ(start_answer(), "started");
    s.leave();
    EXPECT_EQ(start_speedrun().state(), "running");
    // Neither record below is taken: the week reads from the tries record of the save instead.
    data().write(sr_meta_name(), to_json_text(Json{{"week", ""}, {"ends_at", 9e12}}));
    // If this record were taken, its end far in the future would read as "running". "finished"
    // shows that the tries noted at leave() were used.
    EXPECT_EQ(start_speedrun().state(), "finished");
    EXPECT_TRUE(json_bool(sr().meta, "seeded"));
    data().write(sr_meta_name(), "not json at all");
    EXPECT_TRUE(json_bool(start_speedrun().meta, "seeded"));
    // With the ledger empty as well there is nothing to fill the record from, so it stays empty.
    save().speedrun_ledger = Json::object();
    data().write(sr_meta_name(), to_json_text(Json{{"week", ""}, {"ends_at", 9e12}}));
    EXPECT_TRUE(start_speedrun().meta.empty());
}

// The dev_* methods must do nothing in a player's build. dev_try returns the reason for a refusal
// as text, and an empty string once the attempt has started.
TEST_F(SpeedrunAttemptsTest, DeveloperKnobsActOnlyInTheDevelopmentEnvironment) {
    auto& outside = start_speedrun();
    EXPECT_EQ(outside.dev_try("sim", false), "éditeur seulement");
    EXPECT_FALSE(outside.start(true));  // no purely local attempt in a player's build
    outside.dev_set_shards(19);
    EXPECT_EQ(speedrun_shards(save().speedrun_ledger), 0);

    platform.os.dev_environment = true;
    // A service started after the switch is used for the rest of the test; its files carry the
    // "_editor" suffix.
    auto& s = start_speedrun();
    int rewards = 0;
    s.rewards_changed.connect([&] { ++rewards; });
    EXPECT_EQ(s.dev_try("moon", false), "éditeur seulement");
    fb()._pool_join_pending = true;
    EXPECT_EQ(s.dev_try("world", true),
              "sauvegarde occupée (PvP ou cloud), réessaie dans quelques secondes");
    fb()._pool_join_pending = false;
    // A test attempt starts on the simulated backend even after the weekly window closed.
    clock().set_unix_time(ROTATION_MONDAY + 597600 + 60);
    // Either this or the closed window would stop an ordinary launch. The test attempt passes both
    // and marks the speedrun as unlocked.
    save().hell_max_unlocked = 0;
    EXPECT_EQ(s.dev_try("world", true), "");
    EXPECT_TRUE(save().speedrun_active);
    EXPECT_TRUE(save().speedrun_unlocked);
    EXPECT_EQ(s.state(), "running");
    // Variant and alteration come from the dev_try arguments; the calendar gives this week "sim"
    // without alteration.
    EXPECT_EQ(s.variant(), "world");
    EXPECT_TRUE(s.altered());
    EXPECT_EQ(calls.size(), 0u);
    s.leave();
    EXPECT_EQ(s.tries_used(s.current_week()), 1);

    s.dev_set_shards(19);
    EXPECT_EQ(speedrun_shards(save().speedrun_ledger), 19);
    EXPECT_EQ(save().shards_floor(), 19);
    // Puts a list of paid rewards on disk. dev_forget_rewards has to remove it along with the
    // ledger's entries, while the 19 shards stay.
    data().write("speedrun_paid_editor.json", R"({"end": ["2026-12-14"], "rank": []})");
    s.dev_forget_rewards();
    EXPECT_EQ(save().speedrun_ledger, (Json{{"shards", 19}}));
    EXPECT_FALSE(data().exists("speedrun_paid_editor.json"));
    EXPECT_EQ(rewards, 2);
    s.dev_reset();
    EXPECT_TRUE(s.meta.empty());
    EXPECT_FALSE(data().exists("speedrun_meta_editor.json"));
    // The clock is still a minute past Sunday 22:00, so a service without a record reads "closed"
    // rather than "available".
    EXPECT_EQ(s.state(), "closed");
}

}  // namespace
}  // namespace velk::test
