/*
 * Checks what experience, matter and endergy gains do to the run and to the saved profile.
 * Level-ups are tested twice: through add_xp, with its signals and leftover experience, and
 * directly on solve_level_up, against exact integer arithmetic at very large levels. The matter
 * and endergy tests set bonuses on a fresh CombatRig, make one gain, and compare the live value,
 * the run tally and the profile, which can differ on purpose at a cap. Gains also depend on the
 * last-stand and death flags, and spending must reach a saved checkpoint as well.
 */
#include "rules/experience.h"

#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

namespace {

// Costs near the cap reach about 2 to the 126th, beyond 64 bits. The __extension__ prefix keeps
// GCC and Clang from warning about the non-standard type in pedantic builds.
__extension__ typedef unsigned __int128 u128;

// Exact price of n levels from the given one. Leaving level k costs 2k, and summing that over n
// levels gives n(2L + n - 1): from level 1, nine levels cost 9 x 10 = 90.
u128 cost(int64_t level, int64_t n) {
    const auto L = static_cast<u128>(level), N = static_cast<u128>(n);
    return N * (2 * L + N - 1);
}

}  // namespace

TEST(LevelUp, PaysEveryLevelTheExperienceCoversInOneStep) {
    struct Case {
        int64_t level;
        double xp;
        int64_t level_after;
        double xp_after;
    };
    // For 210 at level 10, seven levels cost 7 x 26 = 182 and leave 28, while eight would cost
    // 216. Fractions stay in the remainder. The last product is a multiple of 512, so a double
    // holds it exactly and a remainder of 0 is a fair demand.
    const Case cases[] = {
        {1, 2, 2, 0},        {1, 8, 3, 2},
        {1, 100, 10, 10},    {10, 210, 17, 28},
        {10, 19, 10, 19},    {1, 1.5, 1, 1.5},
        {5, 10.25, 6, 0.25}, {1, 1e9 * (1e9 + 1), 1000000001, 0},  // a billion levels at once
    };
    for (const Case& c : cases) {
        CombatRig rig;
        GameManager& gm = rig.gm();
        gm.player_level = c.level;
        int level_ups = 0, xp_changes = 0;
        gm.level_up.connect([&] { ++level_ups; });
        gm.xp_changed.connect([&] { ++xp_changes; });
        gm.add_xp(c.xp);
        EXPECT_EQ(gm.player_level, c.level_after) << c.level << " + " << c.xp;
        EXPECT_DOUBLE_EQ(gm.player_xp, c.xp_after) << c.level << " + " << c.xp;
        // The signal fires once per gain, however many levels it covers, and not at all when none
        // is reached.
        EXPECT_EQ(level_ups, c.level_after > c.level ? 1 : 0);
        EXPECT_EQ(xp_changes, 1);
    }
}

TEST(LevelUp, StaysExactAndNeverNegativeNearTheLevelCap) {
    const int64_t MAX = GameManager::LEVEL_MAX;
    const int64_t levels[] = {1, 3'000'000'000'000'000'000, MAX - 1'000'000'000'000, MAX - 7,
                              MAX - 1};
    const double xps[] = {1e10, 1.8e19, 5.4e19, 9.3e19, 1e30, 2.4e38, 1e300};
    for (int64_t L : levels) {
        for (double X : xps) {
            const LevelGain g = solve_level_up(L, X, MAX);
            // Both bounds are ASSERTs because cost converts the count to an unsigned type, where a
            // negative one would turn into a huge number.
            ASSERT_GE(g.levels, 0);
            ASSERT_LE(g.levels, MAX - L);
            EXPECT_GE(g.remaining_xp, 0.0) << L << " " << X;
            // The largest n whose cost fits, checked exactly.
            if (X < 3.4e38) {
                // Dropping the fraction changes no verdict, since level costs are whole numbers.
                const auto whole = static_cast<u128>(X);
                EXPECT_LE(cost(L, g.levels), whole) << L << " " << X;
                // At the cap there is no next level to price, so only below it must one more level
                // be too expensive.
                if (g.levels < MAX - L) {
                    EXPECT_GT(cost(L, g.levels + 1), whole) << L << " " << X;
                }
            } else {
                // The whole way to the cap costs far less than this, so each remaining level must
                // be granted.
                EXPECT_EQ(g.levels, MAX - L);
            }
        }
    }
}

TEST(LevelUp, AtTheCapExperienceKeepsAccumulating) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.player_level = GameManager::LEVEL_MAX;
    int level_ups = 0;
    gm.level_up.connect([&] { ++level_ups; });
    gm.add_xp(1e20);
    gm.add_xp(1e20);
    EXPECT_EQ(gm.player_level, GameManager::LEVEL_MAX);
    // Nothing is spent at the cap: both gains stay in the total.
    EXPECT_DOUBLE_EQ(gm.player_xp, 2e20);
    EXPECT_EQ(level_ups, 0);
}

TEST(LevelUp, ExperienceBonusScalesAndDeathStopsGains) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm._tier_xp_bonus = 100;
    // Carries the raw tier bonus into the value add_xp uses, so it has to run before the gain.
    gm.update_derived_stats();
    gm.add_xp(50);  // 100 experience from level 1
    EXPECT_EQ(gm.player_level, 10);
    EXPECT_DOUBLE_EQ(gm.player_xp, 10);
    gm.in_last_stand = true;  // experience still counts in a last stand
    gm.add_xp(10);
    // The 10 doubles to 20 and joins the 10 left over; of these 30, level 10 takes 20 and leaves
    // 10.
    EXPECT_EQ(gm.player_level, 11);
    EXPECT_DOUBLE_EQ(gm.player_xp, 10);
    gm.is_dead = true;
    gm.add_xp(1000);
    EXPECT_EQ(gm.player_level, 11);
    EXPECT_DOUBLE_EQ(gm.player_xp, 10);
}

TEST(MatterGain, AddsLuckUpToTwiceTheKillsOwnMatterThenTheBonus) {
    struct Case {
        double amount, luck, bonus, gained;
    };
    // Luck is added flat but capped at twice the amount: 5 with luck 100 gives 5 + 10 = 15. The
    // bonus percentage comes last: 10 + 20 = 30, and 50 percent more makes 45. An amount of 0 has
    // a cap of 0, so luck alone yields nothing.
    const Case cases[] = {
        {5, 100, 0, 15}, {5, 3, 0, 8}, {5, 0, 0, 5}, {10, 100, 50, 45}, {0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        CombatRig rig;
        GameManager& gm = rig.gm();
        gm.luck = c.luck;
        gm.matter_bonus = c.bonus;
        // A starting balance separates the total from the run tally, which must hold the gain
        // alone.
        gm.gold = 100;
        int changed = 0;
        gm.gold_changed.connect([&] { ++changed; });
        gm.add_gold(c.amount);
        EXPECT_DOUBLE_EQ(gm.gold, 100 + c.gained) << c.amount << " luck " << c.luck;
        EXPECT_DOUBLE_EQ(gm.run_matter_gained, c.gained);
        EXPECT_DOUBLE_EQ(rig.save->gold, gm.gold);
        EXPECT_EQ(changed, 1);
    }
}

TEST(MatterGain, EveryKillWritesItsMatterToTheProfileAtOnce) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.luck = 0;
    int before = rig.disk().writes;
    gm.add_gold(5);
    // Measured instead of assumed, because one save may take more than one write. Three further
    // kills must then cost exactly three times as much, which rules out batching.
    const int one_kill = rig.disk().writes - before;
    EXPECT_GT(one_kill, 0);
    before = rig.disk().writes;
    for (int i = 0; i < 3; ++i) gm.add_gold(5);
    EXPECT_EQ(rig.disk().writes - before, 3 * one_kill);
    // What is on disk is the profile with every kill in it, with no frame needed to end.
    velk::test::GameRig reread;
    // A second rig gets only the stored files, so the 20 it reads (four kills of 5) cannot come
    // from the first rig's memory.
    static_cast<MemoryDataDir&>(*reread.platform.data).files = rig.disk().files;
    EXPECT_TRUE(reread.save->load_data());
    EXPECT_DOUBLE_EQ(reread.save->gold, 20);
}

TEST(MatterGain, IgnoredInALastStandAndAfterDeath) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.in_last_stand = true;
    gm.add_gold(5);
    gm.add_endergy(5);
    // Cleared so that death alone has to stop the second pair of gains.
    gm.in_last_stand = false;
    gm.is_dead = true;
    gm.add_gold(5);
    gm.add_endergy(5);
    EXPECT_DOUBLE_EQ(gm.gold, 0);
    EXPECT_DOUBLE_EQ(rig.save->endergy, 0);
    EXPECT_DOUBLE_EQ(gm.run_matter_gained + gm.run_endergy_gained, 0);
}

TEST(SpendGold, LowersTheCheckpointButNeverBelowZero) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.gold = 1000;
    gm.spend_gold(200);
    EXPECT_FALSE(rig.save->has_run_save());  // no checkpoint: none is made
    rig.save->save_run(Json{{"gold", 300.0}, {"current_max_tier", 4}});
    // The live matter falls from 800 to 300, but the checkpoint holds only 300 and stops at 0
    // instead of going to -200. Its other members must survive the rewrite.
    gm.spend_gold(500);
    EXPECT_DOUBLE_EQ(gm.gold, 300);
    EXPECT_DOUBLE_EQ(rig.save->gold, 300);
    Json run = rig.save->load_run();
    EXPECT_DOUBLE_EQ(json_num(run, "gold"), 0);
    EXPECT_EQ(json_int(run, "current_max_tier"), 4);
    gm.gold = 100;
    rig.save->save_run(Json{{"current_max_tier", 4}});  // no matter member counts as 0
    gm.spend_gold(10);
    // The fallback of -1 tells a stored 0 from a member that was never written.
    EXPECT_DOUBLE_EQ(json_num(rig.save->load_run(), "gold", -1), 0);
}

TEST(EndergyGain, StopsAtTheCapWhileTheRunKeepsTheFullTally) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.endergy_bonus = 100;
    rig.meta.flux = 2;
    rig.meta.gain_bonus = 3;
    std::vector<int64_t> gained;
    gm.endergy_gained.connect([&](int64_t a) { gained.push_back(a); });
    gm.add_endergy(10.3);  // x 2 bonus, x 2 outside a speedrun, x 2 flux, + 3
    // 10.3 x 8 = 82.4, plus 3 is 85.4. The flat bonus is added after the factors and so is not
    // multiplied. The profile keeps the fraction, while the signal carries a whole number.
    EXPECT_DOUBLE_EQ(rig.save->endergy, 85.4);
    EXPECT_EQ(gained, std::vector<int64_t>{85});
    EXPECT_TRUE(rig.save->endergy_ever_collected);
    EXPECT_DOUBLE_EQ(rig.save->total_endergy_earned_in_reality, 0);  // no simulation yet

    rig.save->simulations_completed = 1;
    rig.save->endergy = SaveManager::ENDERGY_MAX - 10;
    gm.add_endergy(1e6);
    EXPECT_DOUBLE_EQ(rig.save->endergy, SaveManager::ENDERGY_MAX);
    // The gain is about 8 million though the balance had room for 10, so both tallies must add the
    // amount before the cap cuts it.
    EXPECT_GT(gm.run_endergy_gained, 4e6);
    EXPECT_GT(rig.save->total_endergy_earned_in_reality, 4e6);
}
