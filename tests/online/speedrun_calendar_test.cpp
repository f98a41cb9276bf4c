/*
 * Checks what the speedrun service derives from the date, its record and the save: the week, the
 * variant of the week, the launch state, attempt counters, displayed texts and the reasons to
 * wait. The calendar functions are static and need no service; the other tests start one and place
 * a record straight into `meta`, which the getters read on the next call. Moving the simulated
 * clock or changing the record is therefore enough to change an answer, without any launch.
 */
#include <gtest/gtest.h>

#include "online/speedrun_fixture.h"

namespace velk::test {
namespace {

class SpeedrunCalendarTest : public SpeedrunFixture {};

constexpr double DAY = 86400;

TEST(SpeedrunCalendar, WeeksStartOnMondayMidnightUtc) {
    // Unix time 0 is a Thursday: its week started three days earlier.
    EXPECT_EQ(Speedrun::week_start_of(0), -3 * 86400);
    EXPECT_EQ(Speedrun::week_of(0), "1969-12-29");
    EXPECT_EQ(Speedrun::week_of(ROTATION_MONDAY), "2026-12-14");
    // The week changes exactly at midnight: one second earlier still belongs to the Monday before.
    EXPECT_EQ(Speedrun::week_of(ROTATION_MONDAY - 1), "2026-12-07");
    EXPECT_EQ(Speedrun::week_of(ROTATION_MONDAY + 7 * DAY - 1), "2026-12-14");
    EXPECT_EQ(Speedrun::week_start_unix("2026-12-14"), static_cast<int64_t>(ROTATION_MONDAY));
    // The index counts whole weeks from the first Monday after Unix time 0, not from the week that
    // contains it.
    EXPECT_EQ(Speedrun::week_index("1970-01-05"), 0);
    EXPECT_EQ(Speedrun::week_index("1970-01-12"), 1);
}

// The variant repeats every three weeks and the alteration every two, so the pair repeats after
// six. Three weeks after the start, "2027-01-04" is "sim" again, but altered.
TEST_F(SpeedrunCalendarTest, VariantsRotateOverSixWeeksFromTheRotationStart) {
    auto& s = start_speedrun();
    struct Case {
        const char* week;
        const char* variant;
        bool altered;
    };
    // For the week before the start, the index is 2970, a multiple of 6, which gives the first
    // entry of the rotation. Counting back from the start would give the last one instead.
    for (const Case& c : {Case{"2026-12-14", "sim", false}, Case{"2026-12-21", "world", true},
                          Case{"2026-12-28", "hell", false}, Case{"2027-01-04", "sim", true},
                          Case{"2027-01-11", "world", false}, Case{"2027-01-18", "hell", true},
                          Case{"2027-01-25", "sim", false},
                          // before the start the week index itself is the rotation index
                          Case{"2026-12-07", "sim", false}}) {
        EXPECT_EQ(s.variant_for(c.week), c.variant) << c.week;
        EXPECT_EQ(s.altered_for(c.week), c.altered) << c.week;
    }
    EXPECT_EQ(Speedrun::title_key("world", true), "SPEEDRUN_TITLE_WORLD_ALT");
    // An empty or unknown variant falls back to the hell title, so the result is always a usable
    // key.
    EXPECT_EQ(Speedrun::title_key(""), "SPEEDRUN_TITLE_HELL");
    EXPECT_EQ(Speedrun::title_key("other"), "SPEEDRUN_TITLE_HELL");
}

TEST_F(SpeedrunCalendarTest, LaunchesCloseOnSundayAt22Utc) {
    auto& s = start_speedrun();
    clock().set_unix_time(ROTATION_MONDAY + 597600 - 1);
    EXPECT_FALSE(s.launches_closed());
    EXPECT_DOUBLE_EQ(s.launch_left_s(), 1);
    EXPECT_EQ(s.state(), "available");
    clock().set_unix_time(ROTATION_MONDAY + 597600);
    EXPECT_TRUE(s.launches_closed());
    EXPECT_DOUBLE_EQ(s.launch_left_s(), 0);
    // A week has 604800 s and launches close at 597600 s, which leaves 7200 s until the next one.
    EXPECT_DOUBLE_EQ(s.next_week_in_s(), 7200);
    EXPECT_EQ(s.state(), "closed");
    clock().set_unix_time(ROTATION_MONDAY + 7 * DAY);
    EXPECT_EQ(s.state(), "available");
}

TEST_F(SpeedrunCalendarTest, StateFollowsTheRecordAndTheCorrectedClock) {
    auto& s = start_speedrun();
    double t = clock().unix_time();
    s.meta = {{"week", Speedrun::week_of(t)},
              {"started_at", t},
              {"ends_at", t + 100},
              {"best_level", 12}};
    EXPECT_EQ(s.state(), "running");
    EXPECT_DOUBLE_EQ(s.remaining_s(), 100);
    EXPECT_DOUBLE_EQ(s.best_level(), 12);
    // The backend's clock runs 150 s ahead: the attempt is over by its time.
    s.meta["clock_offset"] = 150.0;
    // The offset is added to the device's time: t + 150 lies past the end at t + 100.
    EXPECT_EQ(s.state(), "finished");
    EXPECT_DOUBLE_EQ(s.remaining_s(), 0);
    // A record of last week reads as this week's launch state, with no best level.
    s.meta = {{"week", "2026-12-07"}, {"ends_at", t - 10}, {"best_level", 50}};
    EXPECT_EQ(s.state(), "available");
    EXPECT_DOUBLE_EQ(s.best_level(), 0);
    // ...unless its end still lies ahead.
    s.meta["ends_at"] = t + 10;
    EXPECT_EQ(s.state(), "running");
    // "finished" stays after launches close.
    s.meta = {{"week", "2026-12-14"}, {"ends_at", t}};
    clock().set_unix_time(ROTATION_MONDAY + 6.5 * DAY);
    EXPECT_EQ(s.state(), "finished");
}

// The counters come from a backend record and are brought into range on reading: the maximum to 1
// to 5, the attempt number to at least 1, what is left to at least 0.
TEST_F(SpeedrunCalendarTest, CountersClampAndFollowTheTriesRecord) {
    auto& s = start_speedrun();
    std::string week = s.current_week();
    s.meta = {{"week", week}, {"attempt", 2}, {"attempts_max", 9}};
    EXPECT_EQ(s.attempts_max(), 5);
    // Without an attempts_left field the rest is worked out from the limited maximum: 5 - 2 = 3.
    EXPECT_EQ(s.attempts_left(), 3);
    s.meta = {{"week", week}, {"attempt", 0}, {"attempts_max", 0}, {"attempts_left", -4}};
    EXPECT_EQ(s.attempt_n(), 1);
    EXPECT_EQ(s.attempts_max(), 1);
    EXPECT_EQ(s.attempts_left(), 0);
    // Another week's record counts no attempt of this week.
    s.meta = {{"week", "2026-12-07"}, {"attempt", 2}};
    EXPECT_EQ(s.attempt(), 0);
    EXPECT_EQ(s.attempts_left(), 0);
    // Tries used on another device lower what is left and raise the next number.
    s.note_tries(week, 2, 10, false);
    s.meta = {{"week", week}, {"attempt", 1}, {"attempts_max", 3}, {"attempts_left", 2}};
    // The record says 2 are left, but 2 of 3 tries are used, so the smaller value 1 counts. The
    // next number follows the tries as well: 2 + 1 = 3.
    EXPECT_EQ(s.attempts_left(), 1);
    EXPECT_EQ(s.next_attempt(), 3);
    // For a tester the tries record is ignored, so the values follow the backend's record again: 2
    // left, and 1 + 1 = 2 as the next number.
    s.meta["tester"] = true;
    EXPECT_EQ(s.attempts_left(), 2);
    EXPECT_EQ(s.next_attempt(), 2);
    // Past the maximum the next number wraps to 1.
    s.meta = {{"week", week}, {"attempt", 3}, {"attempts_max", 3}};
    EXPECT_EQ(s.next_attempt(), 1);
}

TEST_F(SpeedrunCalendarTest, ResultTextNeverShowsAnAttemptPastTheMaximum) {
    auto& s = start_speedrun();
    double t = clock().unix_time();
    s.meta = {{"week", s.current_week()}, {"ends_at", t - 1},   {"attempt", 4},
              {"attempts_max", 3},        {"attempts_left", 1}, {"best_level", 1234}};
    // Attempt 4 of 3 is shown as 3/3. The long text appears while attempts are left; with none
    // left, the short one replaces it.
    EXPECT_EQ(s.result_text(),
              "Attempt 3/3 complete.\nBest level this week: 1234\n\nAttempts left this week: "
              "1\nThe best of your 3 scores is kept for the ranking.");
    s.meta["attempts_left"] = 0;
    EXPECT_EQ(s.result_text(), "Done. Best level: 1234");
}

TEST_F(SpeedrunCalendarTest, TimeFormatsRoundUpAndDropSecondsPastADay) {
    auto& s = start_speedrun();
    // Minutes are not turned into hours, so the full hour of an attempt shows as 60:00.
    EXPECT_EQ(Speedrun::fmt_clock(3600), "60:00");
    // Rounding up keeps 00:00 for the moment when the time is really over.
    EXPECT_EQ(Speedrun::fmt_clock(0.2), "00:01");
    EXPECT_EQ(Speedrun::fmt_clock(-5), "00:00");
    EXPECT_EQ(Speedrun::fmt_clock(61), "01:01");
    EXPECT_EQ(s.fmt_long(86399), "23:59:59");
    // The last second of 1 day, 1 hour, 1 minute and 1 second is left out once days are shown.
    EXPECT_EQ(s.fmt_long(86400 + 3600 + 60 + 1), "1d 01:01");
    EXPECT_EQ(s.fmt_long(-1), "00:00:00");
}

TEST_F(SpeedrunCalendarTest, BonusTextListsTheVariantsExtras) {
    auto& s = start_speedrun();
    EXPECT_EQ(s.bonus_text("sim", false),
              "Bonuses for everyone: Endergy +300%, loot +10%, item event chance ×2.");
    EXPECT_EQ(s.bonus_text("hell", true),
              "Bonuses for everyone: Endergy +300%, loot +10%, item event chance ×2.\n"
              "Base event chance: +5%.\nAlteration: 10 upgrades.");
}

TEST_F(SpeedrunCalendarTest, UnlockedByTheSpeedrunFlagOrHellTwoInEitherProfile) {
    save().hell_max_unlocked = 1;
    auto& s = start_speedrun();
    EXPECT_FALSE(s.is_unlocked());
    save().inactive_profile = {{"hell_max_unlocked", 2}};
    EXPECT_TRUE(s.is_unlocked());
    // Clears the other profile again, so that the flag alone has to unlock the speedrun.
    save().inactive_profile = Json::object();
    save().speedrun_unlocked = true;
    EXPECT_TRUE(s.is_unlocked());
}

// The two blockers differ on a cloud check that has not begun: it holds back a start but not the
// entry. Once the check is running, the entry waits too, since the save may be replaced.
TEST_F(SpeedrunCalendarTest, BlockersWaitForTheCloudCheckAndTheLeague) {
    FakeCloud cloud;
    services.add_ref<CloudSyncState>(cloud);
    auto& s = start_speedrun();
    EXPECT_EQ(s.entry_blocker(), "");
    EXPECT_EQ(s.start_blocker(), "");
    cloud.cloud = cloud.available = true;  // the check is about to run
    EXPECT_EQ(s.entry_blocker(), "");
    EXPECT_EQ(s.start_blocker(), "sync");
    cloud.running = true;
    EXPECT_EQ(s.entry_blocker(), "sync");
    cloud.running = false;
    cloud.done = true;
    EXPECT_EQ(s.start_blocker(), "");
    // No service: the sign-in result or the grace time after start-up settles it.
    cloud.done = cloud.available = false;
    EXPECT_EQ(s.start_blocker(), "sync");
    // One single step of 21 s passes the grace time.
    advance(21, 21);
    EXPECT_EQ(s.start_blocker(), "");
    // A league result still being settled blocks the entry even after the cloud part is cleared.
    fb()._resolving_yesterday = true;
    EXPECT_EQ(s.entry_blocker(), "sync");
    fb()._resolving_yesterday = false;
    fb()._profile_loaded_ok = false;
    EXPECT_EQ(s.start_blocker(), "sync");
}

}  // namespace
}  // namespace velk::test
