/*
 * Checks the daily and weekly quests from the calendar keys through to the payout. A reset
 * compares the current UTC day and week with the dates in the save and draws a new list for
 * whichever has changed. Events then raise the progress of listed quests, and collecting pays a
 * share of the reward base into the endergy balance, limited by its cap. Nothing is drawn or
 * counted until quests are unlocked in the save.
 */
#include <gtest/gtest.h>

#include <set>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

// A week is named after the date of its Monday, so its key can lie in an earlier month or year
// than the day's key.
TEST(QuestKeys, UtcDayAndMondayWeek) {
    struct Case {
        int64_t unix;
        const char* day;
        const char* week;
    };
    // The first two rows are one second apart and change both keys at once, which pins the
    // boundary to Monday 00:00:00 UTC.
    const Case cases[] = {
        {1767571199, "2026-01-04", "2025-12-29"},  // Sunday 23:59:59, the week began last year
        {1767571200, "2026-01-05", "2026-01-05"},  // Monday 00:00:00
        {1767225599, "2025-12-31", "2025-12-29"},
        {1709208000, "2024-02-29", "2024-02-26"},  // leap day
        {1709510399, "2024-03-03", "2024-02-26"},  // the Sunday after it
        {1709510400, "2024-03-04", "2024-03-04"},
        {1835395200, "2028-02-29", "2028-02-28"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quest_day_key(c.unix), c.day) << c.unix;
        EXPECT_EQ(quest_week_key(c.unix), c.week) << c.unix;
    }
}

// The two middle arguments are the percentages at level 0 and at level 4, with an even climb
// between them. For 2 and 3 at level 2 that is 2.5 percent, and 1,656,000 gives 41,400. Fractions
// are dropped, so 15 percent of 10 pays 1.
TEST(QuestRewards, ShareOfTheRewardBase) {
    struct Case {
        int64_t base, k, daily, daily_bonus, weekly, weekly_bonus;
    };
    const Case cases[] = {{1'656'000, 2, 41'400, 289'800, 99'360, 579'600},
                          {9'200, 0, 184, 1'380, 460, 2'760},
                          {300, 0, 6, 45, 15, 90},
                          {300, 4, 9, 60, 21, 120},
                          {300, 9, 9, 60, 21, 120},  // at most four levels count
                          {10, 0, 1, 1, 1, 3}};      // never below 1
    for (const Case& c : cases) {
        EXPECT_EQ(quest_reward(c.base, 2, 3, c.k), c.daily) << c.base;
        EXPECT_EQ(quest_reward(c.base, 15, 20, c.k), c.daily_bonus) << c.base;
        EXPECT_EQ(quest_reward(c.base, 5, 7, c.k), c.weekly) << c.base;
        EXPECT_EQ(quest_reward(c.base, 30, 40, c.k), c.weekly_bonus) << c.base;
    }
}

// Starts with quests unlocked and the clock on the last second of a Sunday, so moving it by one
// second begins a new day and a new week together.
class QuestsTest : public MetaTest {
protected:
    Quests& q = meta.quests;
    void SetUp() override {
        save.quests_unlocked = true;
        clock.set_unix_time(1767571199);  // Sunday 2026-01-04 23:59:59 UTC
    }
    // Completes the quest `id` of one list.
    void complete(const std::string& id, bool weekly) {
        // Writes the target straight into the progress map, bypassing advance_quest, so this adds
        // nothing to the save count.
        auto& progress = weekly ? save.weekly_quest_progress : save.daily_quest_progress;
        progress[id] = q.get_quest_target(id, weekly);
    }
};

TEST_F(QuestsTest, LockedSaveIgnoresResetsAndProgress) {
    save.quests_unlocked = false;
    q.check_quest_reset();
    EXPECT_TRUE(save.daily_quest_ids.empty());
    // The quest is listed by hand, so the lock is the only reason its progress stays at 0.
    save.daily_quest_ids = {"use_dash"};
    q.advance_quest("use_dash");
    EXPECT_EQ(q.get_quest_progress("use_dash", false), 0);
    EXPECT_FALSE(q.has_pending_quest_rewards());
    EXPECT_EQ(saves(), 0);
}

TEST_F(QuestsTest, ListsAreDrawnPerDayAndPerWeek) {
    q.check_quest_reset();
    EXPECT_EQ(save.daily_quest_date, "2026-01-04");
    EXPECT_EQ(save.weekly_quest_date, "2025-12-29");
    // Both lists must hold six different quests, and each id must have a definition.
    for (const auto* ids : {&save.daily_quest_ids, &save.weekly_quest_ids}) {
        ASSERT_EQ(ids->size(), 6u);
        std::set<std::string> distinct(ids->begin(), ids->end());
        EXPECT_EQ(distinct.size(), 6u);
        for (const std::string& id : *ids) EXPECT_TRUE(q.get_quest_def(id).has_value()) << id;
    }
    const auto daily = save.daily_quest_ids;
    const auto weekly = save.weekly_quest_ids;
    const std::string first = daily[0];
    // These 3 and the single step after midnight make the 4 checked below: the list changes only
    // when a reset is requested, not when the clock passes midnight.
    q.advance_quest(first, 3);

    // Progress after midnight but before the next reset still goes to the old list.
    clock.advance(1);
    q.advance_quest(first);
    EXPECT_EQ(q.get_quest_progress(first, false), 4);

    const int before = saves();
    q.check_quest_reset();  // Monday 00:00: a new day and a new week
    EXPECT_EQ(save.daily_quest_date, "2026-01-05");
    EXPECT_EQ(save.weekly_quest_date, "2026-01-05");
    // Replacing both lists costs two writes, where replacing one would be expected to cost fewer,
    // so tests compare with a count taken just before.
    EXPECT_EQ(saves(), before + 2);
    // The old quest reads 0 even if the new list happens to hold it again, because the progress
    // map was emptied.
    EXPECT_EQ(q.get_quest_progress(first, false), 0);
    EXPECT_TRUE(save.daily_quest_progress.empty());

    // Later that week only the daily list changes.
    clock.advance(86400);
    const auto this_week = save.weekly_quest_ids;
    // Set by hand as a marker: a weekly reset triggered by mistake would be expected to clear it.
    save.weekly_quest_bonus_collected = true;
    q.check_quest_reset();
    EXPECT_EQ(save.weekly_quest_ids, this_week);
    EXPECT_TRUE(save.weekly_quest_bonus_collected);
    EXPECT_EQ(save.daily_quest_date, "2026-01-06");
}

TEST_F(QuestsTest, AnEventCountsInBothListsWhenTheQuestIsInBoth) {
    save.daily_quest_ids = {"use_dash", "kill_bosses"};
    save.weekly_quest_ids = {"use_dash", "launch_runs"};
    // These dates match the fixture's clock, so the hand-made lists count as current.
    save.daily_quest_date = "2026-01-04";
    save.weekly_quest_date = "2025-12-29";
    q.advance_quest("use_dash");
    q.advance_quest("launch_runs", 2);
    q.advance_quest("fuse_attack");  // in neither list: no save
    EXPECT_EQ(q.get_quest_progress("use_dash", false), 1);
    EXPECT_EQ(q.get_quest_progress("use_dash", true), 1);
    EXPECT_EQ(q.get_quest_progress("launch_runs", true), 2);
    EXPECT_EQ(q.get_quest_progress("launch_runs", false), 0);
    // Three calls make two writes: use_dash counts in two lists with one write, and the unlisted
    // quest writes nothing.
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(saved()["weekly_quest_progress"]["launch_runs"], 2);
}

TEST_F(QuestsTest, TargetsAndDefinitions) {
    EXPECT_EQ(q.get_quest_target("kill_enemies", false), 500);
    EXPECT_EQ(q.get_quest_target("kill_enemies", true), 5000);
    EXPECT_EQ(q.get_quest_target("fuse_attack", true), 10);
    // An unknown id gets a target of 1 and not 0, so no progress does not look like a finished
    // quest.
    EXPECT_EQ(q.get_quest_target("nope", true), 1);
    EXPECT_FALSE(q.get_quest_def("nope").has_value());
    EXPECT_EQ(q.get_quest_def("use_dash")->name_key, "QUEST_USE_DASH");
}

TEST_F(QuestsTest, CollectQuestsAndTheBonusInAnyOrder) {
    q.check_quest_reset();
    const auto ids = save.daily_quest_ids;
    // Five of the six quests are finished, which is enough for the bonus. The sixth stays open to
    // test a refused collection.
    for (int i = 0; i < 5; ++i) complete(ids[static_cast<size_t>(i)], false);
    EXPECT_TRUE(q.has_pending_quest_rewards());
    EXPECT_EQ(q.get_completed_quest_count(false), 5);

    // With a reward base of 300, the bonus pays 15 percent, or 45, and a single quest pays 2
    // percent, or 6. Together they make the 51 checked below.
    EXPECT_DOUBLE_EQ(q.collect_quest_bonus(false), 45);  // complete, not collected, is enough
    EXPECT_DOUBLE_EQ(q.collect_quest_bonus(false), 0);
    EXPECT_DOUBLE_EQ(q.collect_quest(ids[0], false), 6);
    EXPECT_DOUBLE_EQ(q.collect_quest(ids[0], false), 0);  // already collected
    EXPECT_DOUBLE_EQ(q.collect_quest(ids[5], false), 0);  // not complete
    EXPECT_TRUE(q.is_quest_collected(ids[0], false));
    EXPECT_DOUBLE_EQ(save.endergy, 51);
    for (int i = 1; i < 5; ++i) q.collect_quest(ids[static_cast<size_t>(i)], false);
    // The unfinished sixth quest does not count as a waiting reward.
    EXPECT_FALSE(q.has_pending_quest_rewards());

    complete(save.weekly_quest_ids[0], true);
    // The daily list has nothing left to collect, so this answer must come from the weekly one.
    EXPECT_TRUE(q.has_pending_quest_rewards());
    EXPECT_DOUBLE_EQ(q.collect_quest(save.weekly_quest_ids[0], true), 15);
}

TEST_F(QuestsTest, CollectReturnsOnlyWhatTheCapLetIn) {
    q.check_quest_reset();
    const auto ids = save.daily_quest_ids;
    for (const auto& id : ids) complete(id, false);
    // There is room for 2, while a daily quest is worth 6.
    save.endergy = SaveManager::ENDERGY_MAX - 2;
    EXPECT_DOUBLE_EQ(q.collect_quest(ids[0], false), 2);
    EXPECT_DOUBLE_EQ(q.collect_quest(ids[1], false), 0);
    // A quest collected at the cap is used up although it paid 0. A return of 0 therefore does not
    // tell a caller whether the collection was refused.
    EXPECT_TRUE(q.is_quest_collected(ids[1], false));
    EXPECT_DOUBLE_EQ(q.collect_quest_bonus(false), 0);
    EXPECT_TRUE(save.daily_quest_bonus_collected);
    EXPECT_DOUBLE_EQ(save.endergy, SaveManager::ENDERGY_MAX);
}
