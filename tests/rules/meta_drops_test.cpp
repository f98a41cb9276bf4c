/*
 * Checks how a boss's metacoin drop is worked out, from the chance through the base amount and its
 * multipliers to the payout. The tests set hells met, upgrade levels and run state on the
 * fixture's save and fakes, call the drop rules, then compare the result with the balance, the
 * gain signal or the log. Where a payout must be certain, the chance is raised above 1, so the
 * exact amount does not hang on the seed.
 */
#include <gtest/gtest.h>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

class MetacoinDropsTest : public MetaTest {
protected:
    MetacoinDrops& drops = meta.drops;
    std::vector<int64_t> gained;
    void SetUp() override {
        signals.metacoins_gained.connect([this](int64_t n) { gained.push_back(n); });
    }
};

TEST_F(MetacoinDropsTest, ChanceByMetHellsAndLootLink) {
    struct Case {
        std::vector<int64_t> hells;
        int64_t link;
        double loot;
        double chance;
    };
    // Hell 6 opens the chance at 0.1 and hell 12 adds another 0.1, but hell 12 or loot without
    // hell 6 gives 0. Each link level adds half the loot percentage: link 1 with loot 30 gives 0.1
    // + 0.15 = 0.25. The last case, 0.2 + 1.5 = 1.7, shows that the result is not clamped to 1.
    const Case cases[] = {{{}, 2, 30, 0.0},      {{12}, 0, 0, 0.0},  {{6}, 0, 0, 0.1},
                          {{6, 12}, 0, 0, 0.2},  {{6}, 1, 30, 0.25}, {{6, 12}, 2, 30, 0.5},
                          {{6, 12}, 2, 150, 1.7}};
    for (const Case& c : cases) {
        save.dev_hells_met = c.hells;
        save.metacoin_upgrades["loot_link"] = c.link;
        run.loot_bonus = c.loot;
        EXPECT_DOUBLE_EQ(drops.get_metacoin_drop_chance(), c.chance)
            << "link " << c.link << " loot " << c.loot;
    }
}

TEST_F(MetacoinDropsTest, BaseAmountFollowsTheHighestMetHell) {
    const std::pair<std::vector<int64_t>, int64_t> cases[] = {
        {{6}, 1},  {{6, 12}, 1}, {{6, 12, 13}, 2}, {{13, 14}, 3},  {{15}, 4},     {{16}, 5},
        {{17}, 6}, {{18}, 7},    {{14, 19}, 8},    {{13, 20}, 10}, {{20, 19}, 10}};
    for (const auto& [hells, amount] : cases) {
        save.dev_hells_met = hells;
        EXPECT_EQ(drops.get_metacoin_drop_amount(), amount);
    }
}

TEST_F(MetacoinDropsTest, TailRoundsEachMultiplierSeparately) {
    save.hell_level = save.hell_max_unlocked = 9;
    struct Case {
        int64_t hell_drop, dividend, amount, result;
    };
    // With both upgrades at 1, an amount of 1 becomes 1.5 -> 2, then 2 x 1.5 = 3; rounding once at
    // the end would turn 2.25 into 2.
    const Case cases[] = {{0, 0, 5, 5}, {1, 0, 1, 2}, {1, 1, 1, 3}, {2, 3, 13, 78},
                          {0, 1, 1, 2}, {1, 0, 3, 5}, {0, 2, 7, 14}};
    for (const Case& c : cases) {
        save.metacoin_upgrades["hell_drop"] = c.hell_drop;
        save.metacoin_upgrades["metacoin_dividend"] = c.dividend;
        EXPECT_EQ(drops._apply_metacoin_drop_tail(c.amount), c.result)
            << c.hell_drop << "/" << c.dividend << " on " << c.amount;
    }
}

TEST_F(MetacoinDropsTest, NoRollBeforeTheHell6Encounter) {
    // A copy, not a reference: it keeps the generator's state from before the call, so an equal
    // next number proves that the call drew none.
    Random untouched = random;
    EXPECT_EQ(drops.try_metacoin_boss_drop(), 0);
    EXPECT_EQ(random.next_u64(), untouched.next_u64());  // no number was drawn
    EXPECT_EQ(save.metacoins, 0);
    EXPECT_TRUE(gained.empty());
    EXPECT_TRUE(capture->contains("[Metacoin]"));
}

TEST_F(MetacoinDropsTest, FullyUpgradedDropInTheHighestHell) {
    save.dev_hells_met = {6, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    save.metacoin_upgrades = {
        {"flat_drop", 3}, {"hell_drop", 2}, {"metacoin_dividend", 3}, {"loot_link", 2}};
    save.hell_level = save.hell_max_unlocked = 20;
    run.loot_bonus = 100;                           // chance 1.2: every roll drops
    EXPECT_EQ(drops.try_metacoin_boss_drop(), 78);  // (10 + 3) x 2 = 26, x 3 = 78
    EXPECT_EQ(save.metacoins, 78);
    EXPECT_EQ(gained, std::vector<int64_t>{78});
    EXPECT_TRUE(capture->contains("[Metacoin] boss drop of 78"));
}

TEST_F(MetacoinDropsTest, MissedRollsGrantNothing) {
    save.dev_hells_met = {6};
    int drops_seen = 0;
    for (int i = 0; i < 2000; ++i) drops_seen += drops.try_metacoin_boss_drop() > 0;
    // Chance 0.1: a seeded source lands near 200 of 2000.
    EXPECT_GT(drops_seen, 140);
    EXPECT_LT(drops_seen, 260);
    // With only hell 6 met and no upgrades a drop is worth exactly 1, so the balance equals the
    // number of drops.
    EXPECT_EQ(save.metacoins, drops_seen);
    EXPECT_EQ(static_cast<int>(gained.size()), drops_seen);
}

TEST_F(MetacoinDropsTest, StarredSingularityTriplesBeforeTheDividend) {
    save.dev_hells_met = {6};
    save.metacoin_upgrades = {{"loot_link", 2}, {"hell_drop", 2}, {"metacoin_dividend", 1}};
    save.hell_level = save.hell_max_unlocked = 5;
    run.loot_bonus = 100;
    run.last_stand = true;  // the last-hell drop never applies in a last stand
    run.singularity = true;
    run.singularity_label = "\u2605 Someone";
    EXPECT_EQ(drops.try_metacoin_boss_drop(), 5);  // 1 x 3 = 3, x 1.5 = 4.5 -> 5
    // The singularity stays on and only the star goes, so the fall from 5 to 2 comes from the
    // label alone.
    run.singularity_label = "Someone";
    EXPECT_EQ(drops.try_metacoin_boss_drop(), 2);  // 1 x 1.5 -> 2
}

TEST_F(MetacoinDropsTest, SpeedrunUsesTheNormalProfileAndOwesTheDrop) {
    // The live upgrades and hells are now empty, so the chance of 0.2 + 1.0 below can only come
    // from the wallet.
    enter_speedrun({{"loot_link", 2}, {"flat_drop", 2}, {"metacoin_dividend", 2}}, {6, 12, 13});
    save.hell_level = save.hell_max_unlocked = 3;
    run.loot_bonus = 100;
    EXPECT_DOUBLE_EQ(drops.get_metacoin_drop_chance(), 1.2);
    EXPECT_EQ(drops.try_metacoin_boss_drop(), 8);  // (2 + 2) x 2
    EXPECT_EQ(save.metacoins, 0);
    ASSERT_EQ(speedrun.grants.size(), 1u);
    EXPECT_EQ(speedrun.grants[0].second, 8);
    EXPECT_EQ(gained, std::vector<int64_t>{8});
}
