/*
 * Checks that the rewards of an ended attempt, of a published ranking and of grants earned during
 * a run reach the normal profile once and only once. Settlement takes the attempt record in
 * `meta`, pays into the save, and notes the payment both in the save's ledger and in a separate
 * file on the device. The ledger also carries the result screens until they are acknowledged.
 * Tests replay a payment after a new app run, a restored save or a lost file write and expect the
 * balances to stay put. Most payouts start with poll_rewards(), which settles attempts and asks
 * for the board when a ranking is due.
 */
#include <gtest/gtest.h>

#include "online/speedrun_fixture.h"
#include "rules/game_manager.h"

namespace velk::test {
namespace {

constexpr double DAY = 86400;
// A week is named by the date of its Monday; this is the week that starts at ROTATION_MONDAY.
constexpr const char* WEEK = "2026-12-14";
// Kept apart from the save, so that putting back an older save does not make the device forget
// what it has paid.
constexpr const char* PAID = "speedrun_paid.json";
// Holds grants waiting to be applied; the file is removed once they have been dealt with.
constexpr const char* GRANTS = "speedrun_grants.json";

class SpeedrunSettlementTest : public SpeedrunFixture {
protected:
    SpeedrunSettlementTest() {
        clock().set_unix_time(ROTATION_MONDAY + 2 * DAY);  // Wednesday
        save().endergy = 1000;
        // Puts the balance of 1000 in the stored save too, which the restore test later reads
        // back.
        save().save_data();
    }

    // An attempt of this week that the backend knows and that ended a minute ago.
    Speedrun& ended_attempt(int64_t n = 1) {
        auto& s = start_speedrun();
        double t = clock().unix_time();
        // The attempt ran its full 3600 s. Best and submitted level are equal, so no result is
        // still waiting to be sent, and `n` tells apart several attempts of one week.
        s.meta = {{"week", WEEK},          {"variant", "sim"}, {"started_at", t - 3660},
                  {"ends_at", t - 60},     {"server", true},   {"best_level", 42},
                  {"submitted_level", 42}, {"attempt", n},     {"attempts_max", 3},
                  {"attempts_left", 3 - n}};
        return s;
    }
    // Returns a copy, so changes to the result do not reach the save.
    Json ledger() { return save().speedrun_ledger; }
    std::vector<std::string> screen_ids() {
        std::vector<std::string> ids;
        for (const auto& s : sr().pending_screens()) ids.push_back(json_str(s, "id"));
        return ids;
    }
    // Needs the file to exist and to parse; both results are used unchecked.
    Json paid_file() { return *parse_json(*data().read(PAID)).value; }
    // `me` is the player's own row, and null stands for a player who is not in the ranking.
    static Json board_reply(const std::string& week, const Json& me) {
        return {{"status", "ok"},   {"week", week}, {"variant", "sim"},
                {"altered", false}, {"total", 37},  {"me", me}};
    }
};

TEST_F(SpeedrunSettlementTest, TheEndOfAnAttemptIsPaidOnceIntoTheNormalProfiles) {
    auto& s = ended_attempt();
    save().inactive_profile = {{"endergy", 5.0}, {"endergy_purchases", Json::object()}};
    int changes = 0;
    s.rewards_changed.connect([&] { ++changes; });
    s.poll_rewards();
    // 10 % of the page cost (1000) and, for the other profile, of its own (400); 5 % of the
    // absolute node (200).
    EXPECT_DOUBLE_EQ(save().endergy, 1100);
    EXPECT_DOUBLE_EQ(json_num(save().inactive_profile, "endergy"), 45);
    EXPECT_DOUBLE_EQ(save().absolute, 10);
    EXPECT_DOUBLE_EQ(save().total_absolute_earned, 10);
    Json screens = s.pending_screens();
    ASSERT_EQ(screens.size(), 1u);
    const Json& sc = screens[0];
    EXPECT_EQ(json_str(sc, "id"), "end_2026-12-14");
    EXPECT_EQ(json_str(sc, "kind"), "end");
    EXPECT_EQ(json_int(sc, "attempt"), 1);
    EXPECT_EQ(json_int(sc, "attempts_max"), 3);
    EXPECT_DOUBLE_EQ(json_num(sc, "level"), 42);
    EXPECT_DOUBLE_EQ(json_num(sc, "endergy"), 100);
    EXPECT_DOUBLE_EQ(json_num(sc, "endergy_other"), 40);
    EXPECT_DOUBLE_EQ(json_num(sc, "absolute"), 10);
    EXPECT_FALSE(json_bool(sc, "absolute_pending"));
    // `played` in the ledger and `end` in the paid file are lists of weeks, while `end_paid` holds
    // a single week.
    EXPECT_EQ(ledger()["played"], Json{WEEK});
    EXPECT_EQ(json_str(ledger(), "end_paid"), WEEK);
    EXPECT_EQ(paid_file()["end"], Json{WEEK});
    // One signal for the whole settlement, although it changed several balances.
    EXPECT_EQ(changes, 1);
    // Polling again, or in a new app run, pays nothing more.
    s.poll_rewards();
    // Copied first, because the next line creates a new service. From there on the test uses sr()
    // and no longer `s`.
    Json record = s.meta;
    start_speedrun().meta = record;
    sr().poll_rewards();
    EXPECT_DOUBLE_EQ(save().endergy, 1100);
    EXPECT_EQ(sr().pending_screens().size(), 1u);
}

// Each case breaks one condition of an otherwise payable attempt, and each is enough to hold the
// payment back.
TEST_F(SpeedrunSettlementTest, NothingIsSettledBeforeTheEndOutsideTheBackendOrWhileTheCloudIsBusy) {
    FakeCloud cloud;
    services.add_ref<CloudSyncState>(cloud);
    double t = clock().unix_time();
    struct Case {
        const char* name;
        Json change;  // merged into the ended attempt's record
        bool cloud_busy;
    };
    for (const Case& c : {Case{"still running", {{"ends_at", t + 60}}, false},
                          Case{"seeded from the tries record", {{"seeded", true}}, false},
                          Case{"unknown to the backend", {{"server", false}}, false},
                          Case{"cloud check running", Json::object(), true}}) {
        auto& s = ended_attempt();
        s.meta.update(c.change);
        cloud.running = c.cloud_busy;
        s.poll_rewards();
        EXPECT_TRUE(s.pending_screens().empty()) << c.name;
        EXPECT_DOUBLE_EQ(save().endergy, 1000) << c.name;
        // Not even the device's note may be written: it would block the payment once the condition
        // clears.
        EXPECT_FALSE(data().exists(PAID)) << c.name;
    }
}

TEST_F(SpeedrunSettlementTest, AnAttemptOwedBeforeARetryIsPaidFirstEvenWhileTheRetryRuns) {
    // The cloud service is there but its start-up check has not run yet: nothing settles.
    FakeCloud cloud;
    // Available but not done means the check is still to come. A payment now could be made on a
    // save that the check then replaces.
    cloud.available = true;
    services.add_ref<CloudSyncState>(cloud);
    auto& s = start_speedrun();
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time());
    ASSERT_EQ(start_answer(), "started");
    advance(3600, 100);
    s.leave();
    replies["speedrunStart"] = attempt_reply("started", clock().unix_time(), 2, 3, 1);
    ASSERT_EQ(start_answer(true), "started");
    // The retry overwrote the record of attempt 1, which was over but unpaid. Its number is
    // carried along in `owed`, or the payment would be lost.
    EXPECT_EQ(s.meta["owed"], Json{1});
    s.leave();
    s.poll_rewards();
    EXPECT_TRUE(s.pending_screens().empty());
    cloud.done = true;
    s.poll_rewards();
    // The first attempt of a week has no suffix in its id; later ones add their number, such as
    // "#2".
    EXPECT_EQ(screen_ids(), std::vector<std::string>{"end_2026-12-14"});
    EXPECT_TRUE(s.meta["owed"].empty());
    // Settling the owed attempt must not disturb the retry that is under way in the same record.
    EXPECT_EQ(s.state(), "running");
    advance(3600, 100);
    s.poll_rewards();
    EXPECT_EQ(screen_ids(), (std::vector<std::string>{"end_2026-12-14", "end_2026-12-14#2"}));
    // Only the later attempt is listed here; the first attempt of the week is not part of `ends`.
    EXPECT_EQ(ledger()["ends"], Json{"2026-12-14#2"});
    s.poll_rewards();
    EXPECT_EQ(s.pending_screens().size(), 2u);
}

// The server's percentages are taken only up to the limit of the band, so a top1 request for 150 %
// pays 100 %, while a request below the limit is paid as asked. Shards come from the client's own
// table.
TEST_F(SpeedrunSettlementTest, RankRewardsAreCutToTheClientsBandTable) {
    auto& s = start_speedrun();
    struct Case {
        const char* name;
        Json me;
        double endergy_pct, absolute_pct;  // paid
        int64_t shards;
        bool screen;
    };
    for (const Case& c :
         {Case{"top1 asks 150 %",
               {{"rank", 1}, {"band", "top1"}, {"endergy_pct", 150}, {"absolute_pct", 80}},
               100,
               50,
               10,
               true},
          Case{"top50 asks 20 %",
               {{"rank", 15}, {"band", "top50"}, {"endergy_pct", 20}, {"absolute_pct", 2}},
               10,
               2,
               2,
               true},
          Case{"no band given",
               {{"rank", 30}, {"endergy_pct", 5}, {"absolute_pct", 2.5}},
               5,
               2.5,
               1,
               true},
          Case{"band unknown to the client",
               {{"rank", 3}, {"band", "gold"}, {"endergy_pct", 50}, {"absolute_pct", 50}},
               0,
               0,
               1,
               true},
          Case{"rank 0", {{"rank", 0}, {"band", "top1"}, {"endergy_pct", 100}}, 0, 0, 0, false},
          Case{"absent", nullptr, 0, 0, 0, false}}) {
        save().endergy = 1000;
        save().absolute = 0;
        // Replacing the ledger also drops the screens of the previous case, which are stored in
        // it.
        save().speedrun_ledger = {{"played", {WEEK}}, {"shards", 8}};
        // The device's note has to go as well, or the same week would count as paid from the
        // second case on.
        data().remove(PAID);
        Json me = c.me;
        if (me.is_object()) me["level"] = 77;
        s.settle_rank(board_reply(WEEK, me));
        // Holds for the unranked cases too: a week without a reward is still settled, so it need
        // not be asked for again.
        EXPECT_EQ(ledger()["rank_done"], Json{WEEK}) << c.name;
        // One per cent of the page cost of 1000 is 10, and below, one per cent of the node cost of
        // 200 is 2.
        EXPECT_DOUBLE_EQ(save().endergy, 1000 + (c.endergy_pct > 0 ? 10 * c.endergy_pct : 0))
            << c.name;
        EXPECT_DOUBLE_EQ(save().absolute, 2 * c.absolute_pct) << c.name;
        EXPECT_EQ(speedrun_shards(ledger()), 8 + c.shards) << c.name;
        Json screens = s.pending_screens();
        ASSERT_EQ(screens.size(), c.screen ? 1u : 0u) << c.name;
        if (!c.screen) continue;
        const Json& sc = screens[0];
        EXPECT_EQ(json_str(sc, "id"), "rank_2026-12-14") << c.name;
        EXPECT_DOUBLE_EQ(json_num(sc, "endergy_pct"), c.endergy_pct) << c.name;
        EXPECT_DOUBLE_EQ(json_num(sc, "absolute_pct"), c.absolute_pct) << c.name;
        EXPECT_EQ(json_int(sc, "total"), 37) << c.name;
        EXPECT_DOUBLE_EQ(json_num(sc, "level"), 77) << c.name;
        EXPECT_EQ(json_int(sc, "shards"), c.shards) << c.name;
        EXPECT_EQ(json_int(sc, "shards_total"), 8 + c.shards) << c.name;
        EXPECT_EQ(json_int(sc, "artifacts_before"), 0) << c.name;
        // An artifact takes 10 shards. Starting from 8, two more complete the first one, and the
        // 10 of top1 reach 18, still just one.
        EXPECT_EQ(json_int(sc, "artifacts_after"), c.shards >= 2 ? 1 : 0) << c.name;
    }
    // The floor keeps the highest total reached, 8 + 10 from the first case, although the ledger
    // was reset to 8 several times since.
    EXPECT_EQ(save().shards_floor(), 18);
    // A week not played on this device, or already settled, is left alone.
    save().speedrun_ledger = {{"played", {WEEK}}, {"rank_done", {WEEK}}};
    // The first call meets a week in `rank_done`, the second a week missing from `played`.
    s.settle_rank(board_reply(WEEK, {{"rank", 1}, {"band", "top1"}, {"endergy_pct", 100}}));
    s.settle_rank(board_reply("2026-12-07", {{"rank", 1}, {"band", "top1"}, {"endergy_pct", 100}}));
    EXPECT_TRUE(s.pending_screens().empty());
}

TEST_F(SpeedrunSettlementTest, AWeekIsRankedFrom90SecondsAfterPublicationForEightWeeks) {
    auto& s = start_speedrun();
    // Played last Sunday, and one week whose ranking was published more than 8 weeks ago.
    save().speedrun_ledger = {{"played", {"2026-10-19", WEEK}}};
    // The ranking of a week comes out when the next week begins, seven days after its Monday.
    double published = ROTATION_MONDAY + 7 * DAY;
    clock().set_unix_time(published + 89);
    EXPECT_FALSE(s.rank_check_pending());
    s.poll_rewards();
    EXPECT_EQ(count("speedrunBoard"), 0u);
    clock().set_unix_time(published + 90);
    EXPECT_TRUE(s.rank_check_pending());
    replies["speedrunBoard"] = {{"status", "not_published"}, {"week", WEEK}};
    s.poll_rewards();
    ASSERT_EQ(count("speedrunBoard"), 1u);
    // Only WEEK is asked for. The ranking of the other week came out on 2026-10-26, 56 days and 90
    // s before this moment, just past the limit.
    EXPECT_EQ(calls.back().data, (Json{{"week", WEEK}}));
    // Not published yet, or a failure: asked again a minute later.
    clock().advance(59);
    s.poll_rewards();
    // Still unsettled, but not pending while the minute between two requests runs.
    EXPECT_FALSE(s.rank_check_pending());
    replies["speedrunBoard"] = nullptr;
    clock().advance(1);
    s.poll_rewards();
    EXPECT_EQ(count("speedrunBoard"), 2u);
    clock().advance(60);
    replies["speedrunBoard"] =
        board_reply(WEEK, {{"rank", 2}, {"band", "top5"}, {"endergy_pct", 75}});
    s.poll_rewards();
    EXPECT_EQ(count("speedrunBoard"), 3u);
    EXPECT_EQ(screen_ids(), std::vector<std::string>{"rank_2026-12-14"});
    EXPECT_TRUE(s.board.empty());  // a rank check does not replace the board on show
    // Now it is false for good: the week is settled, so even an hour later no request follows.
    EXPECT_FALSE(s.rank_check_pending());
    clock().advance(3600);
    s.poll_rewards();
    EXPECT_EQ(count("speedrunBoard"), 3u);
}

TEST_F(SpeedrunSettlementTest, RestoringAnOlderSaveAndPollingAgainPaysNothingTwice) {
    // The save as the constructor left it: 1000 endergy and a ledger without payments.
    std::string before = *data().read(save().SAVE_PATH);
    auto& s = ended_attempt();
    s.poll_rewards();
    // Two minutes past publication, beyond the 90 s wait, so the next poll settles the ranking as
    // well.
    clock().set_unix_time(ROTATION_MONDAY + 7 * DAY + 120);
    replies["speedrunBoard"] =
        board_reply(WEEK, {{"rank", 1}, {"band", "top1"}, {"endergy_pct", 100}});
    s.poll_rewards();
    ASSERT_EQ(s.pending_screens().size(), 2u);
    double paid_endergy = save().endergy;
    ASSERT_GT(paid_endergy, 1000);
    // A cloud copy from before the payouts comes back over the save.
    data().write(save().SAVE_PATH, before);
    ASSERT_TRUE(save().load_data());
    ASSERT_DOUBLE_EQ(save().endergy, 1000);
    calls.clear();
    Json record = s.meta;
    start_speedrun().meta = record;
    sr().poll_rewards();
    // The restored ledger does not know that the ranking was settled, so the board is fetched once
    // more, but nothing is paid from it.
    EXPECT_EQ(count("speedrunBoard"), 1u);
    EXPECT_DOUBLE_EQ(save().endergy, 1000);
    EXPECT_TRUE(sr().pending_screens().empty());
    EXPECT_EQ(speedrun_shards(ledger()), 10);  // the device's floor, not a second payment
    // The ledger is brought up to date, so the week is not asked for again.
    EXPECT_EQ(json_str(ledger(), "end_paid"), WEEK);
    EXPECT_EQ(ledger()["rank_done"], Json{WEEK});
    sr().poll_rewards();
    EXPECT_EQ(count("speedrunBoard"), 1u);
}

// Covers three edges of a payment: a minimum of 1 when the percentage comes to 0, a cut at the
// balance limit, and absolute that is set aside while it is still locked.
TEST_F(SpeedrunSettlementTest, PaymentsPayAtLeastOneStopAtTheCapAndParkLockedAbsolute) {
    rules.page_cost = 0;
    rules.unlocked = false;
    auto& s = ended_attempt();
    s.poll_rewards();
    EXPECT_DOUBLE_EQ(save().endergy, 1001);
    EXPECT_DOUBLE_EQ(save().absolute, 0);
    // The usual 5 % of 200, kept here instead of being added to the balance or lost.
    EXPECT_DOUBLE_EQ(save().pending_absolute, 10);
    EXPECT_TRUE(json_bool(s.pending_screens()[0], "absolute_pending"));
    rules.page_cost = 1000;
    save().endergy = SaveManager::ENDERGY_MAX - 50;
    // Another attempt number is needed, because attempt 1 of this week is already paid.
    ended_attempt(2).poll_rewards();
    EXPECT_DOUBLE_EQ(save().endergy, SaveManager::ENDERGY_MAX);
    // The reward would be 100, but only 50 fit under the cap, and the screen reports what was
    // really added.
    EXPECT_DOUBLE_EQ(json_num(sr().pending_screens()[1], "endergy"), 50);
}

TEST_F(SpeedrunSettlementTest, SevenPaymentsLeaveTheSixNewestScreens) {
    auto& s = start_speedrun();
    std::vector<std::string> weeks = {"2026-10-26", "2026-11-02", "2026-11-09", "2026-11-16",
                                      "2026-11-23", "2026-11-30", "2026-12-07"};
    save().speedrun_ledger = {{"played", weeks}};
    // The weeks run from oldest to newest. These rows carry no percentages, yet each payment still
    // adds a screen, and the seventh pushes out that of 2026-10-26.
    for (const auto& w : weeks) s.settle_rank(board_reply(w, {{"rank", 5}, {"band", "top25"}}));
    std::vector<std::string> ids = screen_ids();
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids.front(), "rank_2026-11-02");
    EXPECT_EQ(ids.back(), "rank_2026-12-07");
    s.mark_screen_seen("rank_2026-11-02");
    // An id that matches no screen changes nothing, so the count drops by one only.
    s.mark_screen_seen("rank_unknown");
    EXPECT_EQ(screen_ids().size(), 5u);
    // Acknowledging is saved with the profile.
    ASSERT_TRUE(save().load_data());
    EXPECT_EQ(screen_ids().size(), 5u);
}

TEST_F(SpeedrunSettlementTest, GrantsEarnedInTheSpeedrunReachTheNormalProfileOnce) {
    auto& game = services.emplace<GameManager>(services);
    auto& s = start_speedrun();
    int changes = 0;
    game.metacoins_changed.connect([&] { ++changes; });
    save().metacoins = 10;
    s.add_grant("metacoins", 5);
    s.add_grant("metacoins", 0);  // ignored
    s.add_grant("metacoins", 7, {{"source", "boss"}});
    Json grants = *parse_json(*data().read(GRANTS)).value;
    // The grant of 0 was not stored, and the extra fields of the last one were merged into its
    // entry.
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(json_str(grants[1], "source"), "boss");
    EXPECT_EQ(json_str(grants[1], "week"), WEEK);
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(json_str(grants[0], "id").rfind("metacoins_", 0), 0u);
    EXPECT_NE(json_str(grants[0], "id"), json_str(grants[1], "id"));
    // A grant already applied (its id listed) leaves the file unpaid.
    save().applied_grant_ids = {json_str(grants[0], "id")};
    s.apply_grants();
    // 10 + 7: the grant of 5 is skipped because its id is listed. It still leaves the file, so it
    // does not come up again.
    EXPECT_EQ(save().metacoins, 17);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(data().exists(GRANTS));
    // The id just paid joins the one already listed.
    EXPECT_EQ(save().applied_grant_ids.size(), 2u);
    s.apply_grants();
    EXPECT_EQ(save().metacoins, 17);
    // An unreadable file reads as no grants.
    data().write(GRANTS, "[{not json");
    s.apply_grants();
    EXPECT_EQ(save().metacoins, 17);
    // Neither the empty run nor the unreadable file may emit the signal, since no balance changed.
    EXPECT_EQ(changes, 1);
}

// The guard list has to hold the ids of all 250 grants for as long as the file may still contain
// them. Cut to the newest APPLIED_GRANTS_KEEP too early, it would let the older grants be paid
// again.
TEST_F(SpeedrunSettlementTest, ManyGrantsKeepTheirGuardWhenTheFileRewriteIsLost) {
    auto& s = start_speedrun();
    for (int i = 0; i < 250; ++i) s.add_grant("metacoins", 1);
    std::string file = *data().read(GRANTS);
    s.apply_grants();
    EXPECT_EQ(save().metacoins, 250);
    // The profile was saved but the grants file was never rewritten (the app died in between).
    data().write(GRANTS, file);
    s.apply_grants();
    // The same 250 ids come back and are all recognised, so the balance stays and the file is
    // removed this time.
    EXPECT_EQ(save().metacoins, 250);
    EXPECT_FALSE(data().exists(GRANTS));
    // Once the file is gone the guard list is cut back to its usual length.
    s.add_grant("metacoins", 1);
    s.apply_grants();
    EXPECT_EQ(save().metacoins, 251);
    EXPECT_EQ(save().applied_grant_ids.size(), Speedrun::APPLIED_GRANTS_KEEP);
}

}  // namespace
}  // namespace velk::test
