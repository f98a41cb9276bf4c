// Infinite upgrade prices, the reward base, and the purchases of the live profile.
#include "rules/endergy_economy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "rules/endergy_test_support.h"
#include "rules/game_manager_rig.h"
#include "support/profile_env.h"

namespace velk {
namespace {

using test::game_endergy_pages;
using test::purchases_unlocking;

// The lookup result is dereferenced at once, so each test that uses this helper needs end_inf_dmg
// to stay in the table of infinite upgrades.
const InfiniteEndergyUpgrade& inf_dmg() {
    return *find_infinite_endergy_upgrade("end_inf_dmg");
}

TEST(InfiniteEndergyPrices, LadderRisesEightPercentToTheCap) {
    // The price at a count is 10,000,000 x 1.08^count with the fraction dropped, held at
    // 1,000,000,000. Ten levels give 21,589,249.97, which is charged as 21,589,249. Count 59 is
    // the last one below the cap, since another 8% on 937,565,404 passes a billion. The last two
    // rows hold the edges: a huge count must land on the cap without overflowing, and a negative
    // count is priced like zero.
    const std::pair<int64_t, int64_t> ladder[] = {
        {0, 10'000'000},       {1, 10'800'000},
        {2, 11'664'000},       {3, 12'597'120},
        {10, 21'589'249},      {30, 100'626'568},
        {50, 469'016'125},     {59, 937'565'404},
        {60, 1'000'000'000},   {61, 1'000'000'000},
        {5000, 1'000'000'000}, {std::numeric_limits<int64_t>::max(), 1'000'000'000},
        {-3, 10'000'000}};
    for (auto [count, price] : ladder) {
        // The first form takes the upgrade and a count, the second reads the count out of a
        // purchase map. The second is asked about another upgrade, so the two lines also show that
        // both upgrades share one ladder.
        EXPECT_EQ(infinite_endergy_cost(inf_dmg(), count), price) << count;
        EXPECT_EQ(infinite_endergy_cost_for({{"end_inf_cdmg", count}}, "end_inf_cdmg"), price)
            << count;
    }
    EXPECT_EQ(infinite_endergy_cost_for({}, "end_atk1"),
              0);  // a page record is no infinite upgrade
    // The total adds up the next price of the three upgrades, not what has been spent: with
    // nothing bought that is 3 x 10,000,000.
    EXPECT_EQ(infinite_endergy_total_cost_for({}), 30'000'000);
}

// One upgrade at count 59 still costs 937,565,404 for its next level, which is enough to answer
// false. Counts past 60, such as 75, stay maxed.
TEST(InfiniteEndergyPrices, MaxedOnlyWhenAllThreePricesAreCapped) {
    EXPECT_FALSE(
        infinite_costs_maxed_for({{"end_inf_dmg", 60}, {"end_inf_cdmg", 60}, {"end_inf_vie", 59}}));
    EXPECT_TRUE(
        infinite_costs_maxed_for({{"end_inf_dmg", 60}, {"end_inf_cdmg", 75}, {"end_inf_vie", 60}}));
}

TEST(InfiniteEndergyPrices, BatchPaysEveryLevelAtItsOwnPrice) {
    struct Case {
        int64_t count;
        double balance;
        int64_t levels, cost;
    };
    // A batch buys levels one after another while the balance covers the next price. With
    // 20,799,999 the first level leaves 10,799,999, one short of the second, so the batch stops at
    // one level and costs 10,000,000. From count 59 it pays 937,565,404 once and then the cap
    // twice. A balance that is too small or negative gives zero levels at zero cost.
    const Case cases[] = {
        {60, 3.5e9, 3, 3'000'000'000},   // at the cap
        {0, 20'800'000, 2, 20'800'000},  // 10,000,000 + 10,800,000
        {0, 20'799'999, 1, 10'000'000},
        {59, 937'565'404 + 2e9, 3, 2'937'565'404},  // across the cap
        {0, 9'999'999, 0, 0},
        {60, 3e11, 300, 300'000'000'000},  // the largest balance
        {0, -5, 0, 0},
    };
    for (const Case& c : cases) {
        const InfiniteBatch b = infinite_endergy_batch(inf_dmg(), c.count, c.balance);
        EXPECT_EQ(b.levels, c.levels) << c.count << " at " << c.balance;
        EXPECT_EQ(b.cost, c.cost) << c.count << " at " << c.balance;
    }
}

// The base is the highest full price among the unlocked pages, not the price of the newest one.
// The total of the next infinite prices can lift it, but that floor needs all 200 pages unlocked
// and the infinite flag set.
TEST(EndergyRewardBase, FollowsTheLargestUnlockedPageThenTheInfiniteFloor) {
    const EndergyPageTable& g = game_endergy_pages();
    EndergyPurchases all = purchases_unlocking(g, 200);
    EndergyPurchases all_inf20 = all;
    // At count 20 the next level costs 46,609,571, so the three together make the 139,828,713
    // expected below.
    for (const auto& up : INFINITE_ENDERGY_UPGRADES) all_inf20[std::string(up.id)] = 20;
    // This profile has the same infinite levels but one page fewer, so it separates the condition
    // on the pages from the condition on the levels.
    EndergyPurchases most_inf20 = purchases_unlocking(g, 199);
    for (const auto& up : INFINITE_ENDERGY_UPGRADES) most_inf20[std::string(up.id)] = 20;
    struct Case {
        const char* what;
        EndergyPurchases purchases;
        bool infinite;
        int64_t base;
    };
    // With 13 pages the newest one costs 3,400, below the 4,250 of the page before it, and the
    // base must not drop. With all pages and no infinite level, the next prices total 30,000,000,
    // which is less than the 57,408,000 of the dearest page.
    const Case cases[] = {
        {"a new profile", {}, true, 300},
        {"11 pages", purchases_unlocking(g, 11), true, 3'500},
        {"12 pages", purchases_unlocking(g, 12), true, 4'250},
        {"13 pages, page 12 cheaper", purchases_unlocking(g, 13), true, 4'250},
        {"all pages, no infinite level", all, true, 57'408'000},
        {"all pages, 20 levels of each", all_inf20, true, 139'828'713},
        {"league rewards leave the floor out", all_inf20, false, 57'408'000},
        {"199 pages: no floor", most_inf20, true, 57'408'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endergy_reward_base_for(g, c.purchases, c.infinite), c.base) << c.what;
    }
    EXPECT_EQ(infinite_endergy_total_cost_for(all_inf20), 139'828'713);
}

// A live profile on the test platform, with the game's pages and counted hooks.
class EndergyLive : public ::testing::Test {
protected:
    test::ProfileEnv env;
    std::unique_ptr<SaveManager> save = env.start();
    std::vector<std::string> calls;
    // The economy is built from the save, the log and hooks that write to calls, so it has to be
    // declared after those members: they are initialised in the order of declaration. The hooks
    // record their names, which lets a test check how often and in which order they ran.
    EndergyEconomy eco{*save,
                       game_endergy_pages(),
                       env.services.log(),
                       {[this](const EndergyUpgrade& u) { calls.push_back("counters " + u.id); },
                        [this] { calls.push_back("derive"); }}};

    // Both helpers read the save file and not the live object, so a test can tell whether a
    // purchase was really written out. An id that is not in the file counts as zero.
    std::string saved() { return env.text("save_data.json"); }
    int64_t saved_count(const std::string& id) {
        return json_int(env.json("save_data.json")["endergy_purchases"], id, 0);
    }
};

// The second record costs 50, is unbought and sits on the open first page, so the balance of 49 is
// what refuses it.
TEST_F(EndergyLive, PurchaseAtExactlyTheBalanceSucceedsAndOneMoreFails) {
    save->endergy = 50;
    ASSERT_TRUE(eco.buy_endergy_upgrade("end_reroll", 50));
    EXPECT_EQ(save->endergy.value(), 0.0);
    EXPECT_EQ(eco.get_endergy_purchase_count("end_reroll"), 1);
    EXPECT_EQ(saved_count("end_reroll"), 1);
    EXPECT_NE(env.text("endergy_log.txt").find("achat_upgrade"), std::string::npos);
    // The counters hook runs before the stats are derived, and it receives the record that was
    // bought.
    EXPECT_EQ(calls, (std::vector<std::string>{"counters end_reroll", "derive"}));

    save->endergy = 49;
    const std::string before = saved();
    EXPECT_FALSE(eco.buy_endergy_upgrade("end_second_chance", 50));
    EXPECT_EQ(save->endergy.value(), 49.0);
    EXPECT_EQ(eco.get_endergy_purchase_count("end_second_chance"), 0);
    // A refusal must leave the file text as it was, and the two calls counted below are still
    // those of the first purchase.
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EndergyLive, PurchaseRefusesWhatTheTableDoesNotSell) {
    // The balance is far above the prices below, so a refusal has to come from the table's own
    // rules.
    save->endergy = 1e9;
    save->endergy_purchases = {{"end_reroll", 1}};
    struct Case {
        const char* what;
        const char* id;
        int64_t price;
    };
    // The caller's price has to equal the record's cost exactly: end_atk1 costs 10, and both 1 and
    // 11 are turned down.
    const Case cases[] = {
        {"an id outside the pages", "end_inf_dmg", 10'000'000},
        {"a record at its max", "end_reroll", 50},
        {"a record of a locked page", "end_pdef1", 20},
        {"a price below the cost", "end_atk1", 1},
        {"a price above the cost", "end_atk1", 11},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(eco.buy_endergy_upgrade(c.id, c.price)) << c.what;
    }
    EXPECT_EQ(save->endergy.value(), 1e9);
    EXPECT_EQ(save->endergy_purchases, (EndergyPurchases{{"end_reroll", 1}}));
    EXPECT_TRUE(calls.empty());
    // One line is logged for each refused case, so this number must follow the length of the table
    // above.
    EXPECT_EQ(env.count_lines("[Endergy] purchase refused"), 5);
}

TEST_F(EndergyLive, PageQueriesReadTheLiveProfile) {
    save->endergy_purchases = purchases_unlocking(game_endergy_pages(), 200);
    EXPECT_TRUE(eco.are_all_endergy_pages_unlocked());
    EXPECT_FALSE(eco.is_last_endergy_page_half_filled());
    save->endergy_purchases["end_xp41"] = 2;  // 7,000,000 of the 21,000,000 needed
    // The page now holds 7,000,000 + 10,500,000 = 17,500,000, still under half of its 42,000,000.
    save->endergy_purchases["end_cdmg77"] = 3;
    EXPECT_FALSE(eco.is_last_endergy_page_half_filled());
    // The third level brings the sum to exactly 21,000,000, so reaching half is enough.
    save->endergy_purchases["end_xp41"] = 3;
    EXPECT_EQ(eco.get_endergy_page_spent(199), 21'000'000);
    EXPECT_TRUE(eco.is_last_endergy_page_half_filled());

    // The same spending on page 199 does not count while that page is locked: the half-filled
    // query also requires the page to be open.
    save->endergy_purchases = purchases_unlocking(game_endergy_pages(), 199);
    save->endergy_purchases["end_xp41"] = 3;  // a locked page 199 half spent
    save->endergy_purchases["end_cdmg77"] = 3;
    EXPECT_FALSE(eco.are_all_endergy_pages_unlocked());
    EXPECT_FALSE(eco.is_last_endergy_page_half_filled());
    EXPECT_EQ(eco.get_endergy_pages_unlocked_count(), 199);
    // The first page is open before anything is bought.
    EXPECT_EQ(eco.count_endergy_pages_for({}), 1);
}

TEST_F(EndergyLive, RewardBaseOfTheLiveProfileAndOfAnother) {
    EXPECT_EQ(eco._get_last_page_cost(), 300);
    EXPECT_EQ(eco.endergy_reward_base_cost(), 300);
    EndergyPurchases other = purchases_unlocking(game_endergy_pages(), 200);
    for (const auto& up : INFINITE_ENDERGY_UPGRADES) other[std::string(up.id)] = 20;
    // These queries work on the map passed in. The live profile is still empty here and would give
    // 300.
    EXPECT_EQ(eco.speedrun_endergy_page_cost_for(other), 139'828'713);
    EXPECT_EQ(eco.endergy_reward_base_cost_for(other, ENDERGY_PVP_BASE_INFINITE), 57'408'000);
    save->endergy_purchases = other;
    EXPECT_EQ(eco.speedrun_endergy_page_cost(), 139'828'713);
    EXPECT_EQ(eco.endergy_reward_base_cost(false), 57'408'000);
    // The argument is a number of pages, not a page index, and the answer does not depend on the
    // profile, which has all pages unlocked by now.
    EXPECT_EQ(eco.endergy_max_page_cost(11), 3'500);
}

TEST_F(EndergyLive, InfiniteLevelIsBoughtAtItsPriceAndRedrivesTheStats) {
    // The balance pays for the first level and leaves 10,799,999, one short of the second at
    // 10,800,000.
    save->endergy = 10'799'999 + 10'000'000;
    EXPECT_FALSE(eco.has_any_infinite_endergy_purchase());
    ASSERT_TRUE(eco.buy_infinite_endergy_upgrade("end_inf_vie"));
    EXPECT_EQ(save->endergy.value(), 10'799'999.0);
    EXPECT_EQ(eco.get_infinite_endergy_cost("end_inf_vie"), 10'800'000);
    EXPECT_FALSE(eco.buy_infinite_endergy_upgrade("end_inf_vie"));  // one short
    EXPECT_FALSE(eco.buy_infinite_endergy_upgrade("end_atk1"));
    EXPECT_EQ(eco.buy_infinite_endergy_all("end_atk1"), 0);
    EXPECT_TRUE(eco.has_any_infinite_endergy_purchase());
    EXPECT_EQ(saved_count("end_inf_vie"), 1);
    // One upgrade has moved to 10,800,000 and the other two still stand at 10,000,000.
    EXPECT_EQ(eco.get_infinite_endergy_total_cost(), 30'800'000);
    // An infinite level derives the stats without calling the counters hook, and the refused
    // attempts add no call.
    EXPECT_EQ(calls, (std::vector<std::string>{"derive"}));
    EXPECT_NE(env.text("endergy_log.txt").find("achat_infini"), std::string::npos);
}

TEST_F(EndergyLive, BuyAllAtTheCapLeavesTheRemainderInOneChange) {
    save->endergy_purchases = {{"end_inf_dmg", 60}, {"end_inf_cdmg", 60}, {"end_inf_vie", 60}};
    EXPECT_TRUE(eco.are_infinite_costs_maxed());
    save->endergy = 3.5e9;
    const std::string log_before = env.text("endergy_log.txt");
    EXPECT_EQ(eco.buy_infinite_endergy_all("end_inf_cdmg"), 3);
    EXPECT_EQ(save->endergy.value(), 5e8);
    EXPECT_EQ(eco.get_endergy_purchase_count("end_inf_cdmg"), 63);
    // The log grows at its end, so cutting off the earlier length leaves just the text of this
    // batch. Three levels must give a single line and a single derive.
    const std::string added = env.text("endergy_log.txt").substr(log_before.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"derive"}));
}

TEST_F(EndergyLive, BuyAllBelowTheCapChargesTheLadder) {
    // The sum is the first three prices plus 5. The remainder is far below the fourth price of
    // 12,597,120, so the batch stops there.
    save->endergy = 10'000'000 + 10'800'000 + 11'664'000 + 5;
    EXPECT_EQ(eco.buy_infinite_endergy_all("end_inf_dmg"), 3);
    EXPECT_EQ(save->endergy.value(), 5.0);
    EXPECT_EQ(eco.get_infinite_endergy_cost("end_inf_dmg"), 12'597'120);
}

TEST_F(EndergyLive, AscensionIsBoughtOnceOutsideASpeedrun) {
    // The balance covers the price of 1,000,000, so the speedrun is what blocks the purchase.
    ASSERT_TRUE(save->enter_speedrun(true, "sim", "2026-12-28"));
    save->endergy = 1'000'000;
    EXPECT_FALSE(eco.buy_ascension_upgrade());
    EXPECT_FALSE(save->ascension_unlocked);
    EXPECT_EQ(save->endergy.value(), 1'000'000.0);
    save->exit_speedrun();
    // The balance is set again so that the purchase does not rest on what leaving the speedrun
    // puts there.
    save->endergy = 1'000'000;

    ASSERT_TRUE(eco.buy_ascension_upgrade());
    EXPECT_EQ(save->endergy.value(), 0.0);
    EXPECT_TRUE(save->ascension_unlocked);
    EXPECT_EQ(eco.get_endergy_purchase_count("end_ascension"), 1);
    EXPECT_TRUE(env.json("save_data.json")["ascension_unlocked"].get<bool>());
    EXPECT_NE(env.text("endergy_log.txt").find("achat_ascension"), std::string::npos);
    EXPECT_TRUE(calls.empty());  // the stats are not re-derived

    save->endergy = 5'000'000;
    EXPECT_FALSE(eco.buy_ascension_upgrade());
    EXPECT_EQ(save->endergy.value(), 5'000'000.0);

    // This economy is built without hooks, so the last argument can be left out.
    EndergyEconomy poor(*save, game_endergy_pages(), env.services.log());
    save->ascension_unlocked = false;
    save->endergy = 999'999;
    EXPECT_FALSE(poor.buy_ascension_upgrade());
}

TEST_F(EndergyLive, EachAscensionProfileHasItsOwnRewardBase) {
    save->endergy_purchases = purchases_unlocking(game_endergy_pages(), 12);
    save->endergy = 1'000'000;
    ASSERT_TRUE(eco.buy_ascension_upgrade());
    // The purchase above has to come first, as it unlocks the mode that is switched to here. The
    // stored profile keeps its 12 pages and its end_ascension entry, while the live one starts
    // with neither.
    save->switch_ascension_mode();  // the fresh ascension profile is live, the normal one waits
    EXPECT_EQ(eco.endergy_reward_base_cost(), 300);
    const EndergyPurchases normal =
        endergy_purchases_from_json(save->inactive_profile["endergy_purchases"]);
    EXPECT_EQ(eco.endergy_reward_base_cost_for(normal), 4'250);
    EXPECT_EQ(endergy_purchase_count(normal, "end_ascension"), 1);
    EXPECT_EQ(eco.get_endergy_purchase_count("end_ascension"), 0);
}

TEST(EndergyWithTheRunRules, APurchaseRaisesItsPercentStatAtOnceButNotTheFlatBase) {
    test::GameRig rig;
    Logger quiet;
    DirResources res(VELK_SOURCE_DIR);
    EndergyPageTable pages = EndergyPageTable::load(res, quiet);
    // The table is registered before rig.start(), so the game manager can find it when it starts,
    // and the economy below uses the same object.
    rig.services.add_ref<EndergyUpgradeTable>(pages);
    rig.save->endergy_purchases = purchases_unlocking(pages, 15);
    // Both records are removed before the start, so they can be bought below and the starting
    // stats do not contain them.
    rig.save->endergy_purchases.erase("end_dmg2");
    rig.save->endergy_purchases.erase("end_xp_p14");
    GameManager& gm = rig.start();
    // The first hook is left empty and the second makes the game manager derive its stats, which
    // is how a purchase reaches gm at once.
    EndergyEconomy eco(*rig.save, pages, rig.services.log(),
                       {{}, [&gm] { gm.update_derived_stats(); }});
    rig.save->endergy = 2e7;
    const double damage = gm.damage_percent, xp = gm.xp_bonus, atk = gm.atk;

    ASSERT_TRUE(eco.buy_endergy_upgrade("end_dmg2", 50));
    EXPECT_DOUBLE_EQ(gm.damage_percent, damage + 1);
    ASSERT_TRUE(eco.buy_endergy_upgrade("end_xp_p14", 1000));
    EXPECT_DOUBLE_EQ(gm.xp_bonus, xp + 2);
    ASSERT_TRUE(eco.buy_endergy_upgrade("end_atk5", 250));
    EXPECT_DOUBLE_EQ(gm.atk, atk);  // the flat kinds count from the next run start
    ASSERT_TRUE(eco.buy_infinite_endergy_upgrade("end_inf_dmg"));
    // The page record gave 1 and one infinite level adds 5 on top of it.
    EXPECT_DOUBLE_EQ(gm.damage_percent, damage + 1 + 5);
}

}  // namespace
}  // namespace velk
