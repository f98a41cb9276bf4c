#include <gtest/gtest.h>

#include "online/speedrun_fixture.h"

namespace velk::test {
namespace {

class SpeedrunStatusTest : public SpeedrunFixture {
protected:
    Json merge_entries() {
        auto text = data().read("speedrun_merge.json");
        if (!text) return Json::object();
        return *parse_json(*text).value;
    }
};

TEST_F(SpeedrunStatusTest, StatusIsAskedOncePerTenMinutesAndAMinuteAfterAFailure) {
    auto& s = start_speedrun();
    replies["speedrunStatus"] = {{"status", "none"}, {"week", s.current_week()}};
    s.refresh_status();
    s.refresh_status();
    EXPECT_EQ(count("speedrunStatus"), 1u);
    advance(599, 60);
    s.refresh_status();
    EXPECT_EQ(count("speedrunStatus"), 1u);
    advance(1);
    s.refresh_status();
    EXPECT_EQ(count("speedrunStatus"), 2u);
    s.refresh_status(true);
    EXPECT_EQ(count("speedrunStatus"), 3u);
    replies["speedrunStatus"] = nullptr;
    s.refresh_status(true);
    advance(59, 59);
    s.refresh_status();
    EXPECT_EQ(count("speedrunStatus"), 4u);
    advance(1);
    s.refresh_status();
    EXPECT_EQ(count("speedrunStatus"), 5u);
    // Nothing is asked signed out, inside the speedrun profile or during an account switch.
    fb().is_authenticated = false;
    s.refresh_status(true);
    fb().is_authenticated = true;
    FakeAccountSwitch account;
    account.pending = true;
    services.add_ref<AccountSwitch>(account);
    s.refresh_status(true);
    EXPECT_EQ(count("speedrunStatus"), 5u);
}

TEST_F(SpeedrunStatusTest, StatusRepliesAdoptOrFollowTheBackendsAttempt) {
    auto& s = start_speedrun();
    double t = clock().unix_time();
    // A running attempt seen from another device: adopted without entering the profile.
    replies["speedrunStatus"] = attempt_reply("running", t - 60, 1, 3, 2, 30);
    s.refresh_status(true);
    EXPECT_EQ(s.state(), "running");
    EXPECT_FALSE(save().speedrun_active);
    EXPECT_EQ(s.tries_used(s.current_week()), 1);
    // The same attempt, started 1 s apart, raises the best level; 5 s apart changes nothing.
    replies["speedrunStatus"] = attempt_reply("running", t - 59, 1, 3, 2, 45);
    s.refresh_status(true);
    EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), 45);
    replies["speedrunStatus"] = attempt_reply("running", t - 55, 1, 3, 2, 90);
    s.refresh_status(true);
    EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), 45);
    // Once it has ended here, "finished" is adopted with the higher best.
    advance(3600, 100);
    replies["speedrunStatus"] = attempt_reply("finished", t - 60, 1, 3, 2, 40);
    s.refresh_status(true);
    EXPECT_EQ(s.state(), "finished");
    EXPECT_DOUBLE_EQ(json_num(s.meta, "best_level"), 45);
    EXPECT_TRUE(json_bool(s.meta, "time_up_emitted"));
    // Unexpected statuses and replies without a week are ignored.
    Json before = s.meta;
    replies["speedrunStatus"] = {{"status", "weird"}, {"week", s.current_week()}};
    s.refresh_status(true);
    replies["speedrunStatus"] = attempt_reply("finished", t - 60, 3, 3, 0, 99);
    replies["speedrunStatus"].erase("week");
    s.refresh_status(true);
    EXPECT_EQ(s.meta, before);
}

TEST_F(SpeedrunStatusTest, AReplyForAnAccountNoLongerSignedInIsDropped) {
    auto& s = start_speedrun();
    hold = true;
    s.refresh_status(true);
    fb().user_id = "acct-B-0002";
    replies["speedrunStatus"] = attempt_reply("running", clock().unix_time(), 2, 3, 1, 30);
    answer_held();
    EXPECT_TRUE(s.meta.empty());
    EXPECT_EQ(s.tries_used(s.current_week()), 0);
}

TEST_F(SpeedrunStatusTest, AccountChangesChainMergeEntriesToTheNewestAccount) {
    FakeAccountSwitch account;
    services.add_ref<AccountSwitch>(account);
    auto& s = start_speedrun();
    hold = true;  // the status requests stay unanswered
    fb().user_id = "acct-B-0002";
    account.changed.emit("acct-A-0001", "acct-B-0002");
    answer_held();  // fails: nothing settles
    fb().user_id = "acct-C-0003";
    account.changed.emit("acct-B-0002", "acct-C-0003");
    Json entries = merge_entries();
    EXPECT_EQ(json_str(entries["acct-A-0001"], "to"), "acct-C-0003");
    EXPECT_EQ(json_str(entries["acct-B-0002"], "to"), "acct-C-0003");
    EXPECT_FALSE(entries.contains("acct-C-0003"));
    EXPECT_EQ(s.merge_list("acct-C-0003"),
              (std::vector<std::string>{"acct-A-0001", "acct-B-0002"}));
    EXPECT_EQ(calls.back().data["merge_from"], (Json{"acct-A-0001", "acct-B-0002"}));
    // "merged" and "none" settle an entry; any other answer leaves it for a later request.
    Json reply = {{"status", "none"},
                  {"week", s.current_week()},
                  {"merges", {{"acct-A-0001", "merged"}, {"acct-B-0002", "busy"}}}};
    replies["speedrunStatus"] = reply;
    answer_held();
    entries = merge_entries();
    EXPECT_FALSE(entries.contains("acct-A-0001"));
    EXPECT_EQ(json_int(entries["acct-B-0002"], "n"), 1);
    hold = false;
    for (int i = 0; i < 5; ++i) s.refresh_status(true);
    // Four requests carried it in all; then it is dropped.
    size_t carrying = 0;
    for (auto& c : calls)
        carrying += c.data.contains("merge_from") && c.data["merge_from"].size() > 0 &&
                    c.data["merge_from"].back() == "acct-B-0002";
    EXPECT_EQ(carrying, 4u);
    EXPECT_FALSE(data().exists("speedrun_merge.json"));
}

TEST_F(SpeedrunStatusTest, AMergeEntryLivesOnlyDuringItsWeek) {
    FakeAccountSwitch account;
    services.add_ref<AccountSwitch>(account);
    clock().set_unix_time(ROTATION_MONDAY + 6.9 * 86400);  // Sunday
    auto& s = start_speedrun();
    hold = true;
    fb().user_id = "acct-B-0002";
    account.changed.emit("acct-A-0001", "acct-B-0002");
    EXPECT_EQ(s.merge_list("acct-B-0002").size(), 1u);
    clock().set_unix_time(ROTATION_MONDAY + 7 * 86400);
    EXPECT_TRUE(s.merge_list("acct-B-0002").empty());
}

TEST_F(SpeedrunStatusTest, TheOneTimeMigrationAsksToMergeTheAccountLeftBefore) {
    data().write("firebase_auth_before_adopt.json",
                 to_json_text(Json{{"user_id", "acct-old-7"}, {"refresh_token", "x"}}));
    auto& s = start_speedrun();
    EXPECT_EQ(*data().read("speedrun_merge_160.flag"), "1");
    EXPECT_EQ(merge_entries()["acct-old-7"], (Json{{"to", "*"}, {"week", "2026-12-14"}, {"n", 0}}));
    EXPECT_EQ(s.merge_list("acct-A-0001"), std::vector<std::string>{"acct-old-7"});
    // Once the marker exists nothing is added again.
    data().remove("speedrun_merge.json");
    start_speedrun();
    EXPECT_FALSE(data().exists("speedrun_merge.json"));
}

TEST_F(SpeedrunStatusTest, TheTriesRecordRisesWithinAWeekAndSeedsTheRecord) {
    auto& s = start_speedrun();
    std::string week = s.current_week();
    s.note_tries(week, 1, 20, true);
    s.note_tries(week, 1, 10, true);  // lower: nothing changes
    EXPECT_EQ(save().speedrun_ledger["tries"], (Json{{"week", week}, {"used", 1}, {"best", 20.0}}));
    s.note_tries("2026-12-07", 3, 99, true);  // an earlier week is ignored
    EXPECT_EQ(s.tries_used(week), 1);
    // A cloud copy of last week changes nothing; one of this week raises the count and seeds.
    s.note_cloud_tries({{"speedrun_ledger", {{"tries", {{"week", "2026-12-07"}, {"used", 3}}}}}});
    EXPECT_EQ(s.tries_used(week), 1);
    s.meta = Json::object();
    s.note_cloud_tries(
        {{"speedrun_ledger", {{"tries", {{"week", week}, {"used", 2}, {"best", 15}}}}}});
    EXPECT_EQ(s.tries_used(week), 2);
    EXPECT_DOUBLE_EQ(s.tries_best(week), 20);
    EXPECT_EQ(s.state(), "finished");
    EXPECT_EQ(s.attempt(), 2);
    EXPECT_EQ(s.attempts_max(), 3);
    EXPECT_EQ(s.attempts_left(), 1);
    EXPECT_TRUE(json_bool(s.meta, "seeded"));
    // The next week's first note replaces the record.
    s.note_tries("2026-12-21", 1, 5, true);
    EXPECT_EQ(s.tries_used(week), 0);
    EXPECT_EQ(s.tries_used("2026-12-21"), 1);
}

}  // namespace
}  // namespace velk::test
