/*
 * Turns hand-built save JSON into a SaveSummary and checks the figures of each profile, the totals
 * and the single weight drawn from both profiles. Most tests pass one shared constant rules object
 * straight to SaveManager::summarize_save, so they need no store and no files. The last goes
 * through a started store instead, which finds its rules in the services.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/profile_env.h"

namespace velk {
namespace {

using test::FakeSummaryRules;

const FakeSummaryRules rules;

TEST(SaveSummaryWeight, AnEmptySaveWeighsNothing) {
    SaveSummary s = SaveManager::summarize_save(Json::object(), rules);
    EXPECT_EQ(s.saved_at, 0);
    // A missing play time reads as -1, so it stays distinct from a recorded zero, while a missing
    // saved_at reads as 0.
    EXPECT_EQ(s.play_seconds, -1);
    EXPECT_EQ(s.absolute, 0.0);
    EXPECT_EQ(s.absolute_total, 0.0);
    EXPECT_EQ(s.weight, 0);
    EXPECT_EQ(s.normal, ProfileSummary{});
    EXPECT_EQ(s.normal.pages, 1);
    EXPECT_FALSE(s.ascension);
    EXPECT_EQ(s.to_json()["ascension"], Json::object());
}

TEST(SaveSummaryWeight, EveryProgressFigureCountsWithItsWeight) {
    Json save = {{"total_absolute_earned", 12.7},
                 {"collected_equipment_ids", {"a", "b"}},
                 {"collected_matrix_ids", {"m"}},
                 {"simulations_completed", 3},
                 {"hell_max_unlocked", 2},
                 {"last_stand_best_wave", 10},
                 {"endergy_ever_collected", true},
                 {"has_played", true},
                 {"saved_at", 99.5},
                 {"play_seconds", 3600},
                 {"endergy_purchases", {{"end_inf_dmg", 4}, {"end_inf_vie", 7.0}, {"x", "bad"}}}};
    SaveSummary s = SaveManager::summarize_save(save, rules);
    // In order: 12.7 earned cut to 12, two equipment ids, one matrix id, 3 simulations at 100
    // each, 2 hell levels at 50 each, wave 10, 10 for endergy ever collected and 1 for having
    // played, 436 in all.
    EXPECT_EQ(s.weight, 12 + 2 + 1 + 300 + 100 + 10 + 10 + 1);
    EXPECT_EQ(s.saved_at, 99);
    EXPECT_EQ(s.play_seconds, 3600);
    EXPECT_EQ(s.normal.sims, 3);
    EXPECT_EQ(s.normal.hell_max, 2);
    EXPECT_EQ(s.normal.inf_dmg, 4);
    EXPECT_EQ(s.normal.inf_vie, 7);
    EXPECT_EQ(s.normal.pages, 2);  // 11 purchases in the fake rules
    EXPECT_FALSE(s.ascension);

    // Final and ultimate stands count as well; lists that are not lists count nothing.
    save["final_stand_best_wave"] = 4;
    save["ultimate_stand_best_wave"] = 6;
    save["collected_matrix_ids"] = "m";
    // The two stands add 4 + 6, and the matrix id that counted 1 is lost now that its field is a
    // string.
    EXPECT_EQ(SaveManager::summarize_save(save, rules).weight, 436 + 10 - 1);
}

TEST(SaveSummaryWeight, BothProfilesCountAndTheLiveAscensionIsTheAscensionSide) {
    Json normal = {{"simulations_completed", 1}, {"has_played", true}};
    Json asc = {{"ascension_active", true}, {"hell_max_unlocked", 1}, {"inactive_profile", normal}};
    SaveSummary s = SaveManager::summarize_save(asc, rules);
    // 50 is the live ascension's one hell level; 101 is the stored normal profile's simulation
    // plus its has_played.
    EXPECT_EQ(s.weight, 50 + 101);
    EXPECT_EQ(s.normal.sims, 1);
    ASSERT_TRUE(s.ascension);
    EXPECT_EQ(s.ascension->hell_max, 1);

    // A live ascension profile without a stored normal one counts once, on the ascension side.
    Json lone = {{"ascension_active", true}, {"simulations_completed", 2}};
    SaveSummary l = SaveManager::summarize_save(lone, rules);
    EXPECT_EQ(l.weight, 200);
    EXPECT_EQ(l.normal, ProfileSummary{});
    ASSERT_TRUE(l.ascension);
    EXPECT_EQ(l.ascension->sims, 2);
}

TEST(SaveSummaryWeight, AbsurdFiguresOfACloudCopySaturateTheWeight) {
    Json save = {{"simulations_completed", 9e18},
                 {"hell_max_unlocked", 4e18},
                 {"total_absolute_earned", 1e300},
                 {"inactive_profile", {{"last_stand_best_wave", 9e18}}}};
    // 9e18 simulations at 100 each pass the int64_t range, so the sum must stop at the limit
    // instead of wrapping to a negative weight.
    EXPECT_EQ(SaveManager::summarize_save(save, rules).weight, std::numeric_limits<int64_t>::max());
    save = {{"simulations_completed", -9e18}, {"hell_max_unlocked", -9e18}};
    EXPECT_EQ(SaveManager::summarize_save(save, rules).weight, std::numeric_limits<int64_t>::min());
}

TEST(SaveSummaryWeight, SpendingAbsoluteOnNodesDoesNotLowerTheWeight) {
    Json save = {{"absolute", 20.0},
                 {"total_absolute_earned", 10.0},
                 {"absolute_nodes", {{{"type", "overall"}, {"level", 2}}, {{"type", "equip"}}}}};
    SaveSummary s = SaveManager::summarize_save(save, rules);
    EXPECT_EQ(s.absolute_total, 20.0 + 25.0 + 5.0);
    // The 10 earned is not added on top of the total of 50, or the same absolute would count
    // twice.
    EXPECT_EQ(s.weight, 50);
    save["absolute_nodes"] = "not a list";
    EXPECT_EQ(SaveManager::summarize_save(save, rules).absolute_total, 20.0);
}

TEST(SaveSummaryWeight, TheStoreUsesTheRegisteredRules) {
    test::ProfileEnv env;
    auto save = env.start();
    Json data = {{"endergy_purchases", {{"a", 30}}}, {"absolute_nodes", {{{"level", 1}}}}};
    EXPECT_EQ(save->summarize_save(data).normal.pages, 1);  // none registered yet
    FakeSummaryRules registered;
    env.services.add_ref<SaveSummaryRules>(registered);
    // The same store now gives 4 pages for 30 purchases: rules are looked up at each call, not
    // fixed when the store starts.
    EXPECT_EQ(save->summarize_save(data).normal.pages, 4);
    EXPECT_EQ(save->summarize_save(data).absolute_total, 15.0);
}

}  // namespace
}  // namespace velk
