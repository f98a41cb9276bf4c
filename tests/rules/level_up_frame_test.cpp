// Level-ups in a burst (a sweep of kills, each paying for levels) against the same level-ups one
// per frame, in the run with its HUD: the same stats for every reader, one derivation a frame.
#include <gtest/gtest.h>

#include <vector>

#include "hud/hud_fixture.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

struct Seen {
    double atk, hp_stat, def_stat, luck, max_hp, current_hp;
    bool operator==(const Seen&) const = default;
};

Seen seen(const GameManager& gm) {
    return {gm.atk, gm.hp_stat, gm.def_stat, gm.luck, gm.player_max_hp, gm.player_current_hp};
}

// A run whose figure has a matrix, items with flat and percent stats and tier and life bonuses,
// and has lost hit points: every term of the main stats and the maximum takes part.
struct LevelRun {
    HudEnv env;
    int derivations = 0;
    LevelRun() {
        env.open();
        GameManager& gm = env.gm();
        gm.player_invincible = true;  // no hit of a creature changes the hit points meanwhile
        gm.equipped_matrix = gm._all_matrices.get("matrix_adn");
        gm.equipped_noyau = gm.get_equipment_by_id("noyau_aberration_cosmic");
        gm.equipped_coeur = gm.get_equipment_by_id("coeur_cuirasse_blinde");
        gm._tier_hp_percent = 35;
        gm._tier_overall_vie = 12.5;
        gm.base_hp = 33;
        gm.update_derived_stats();
        gm.player_current_hp = gm.player_max_hp * 0.25;
        gm.player_level = 40;
        gm.player_xp = 0;
        env.step();
        EXPECT_TRUE(gm.equipped_matrix && gm.equipped_noyau && gm.equipped_coeur);
        gm.stats_changed.connect([this] { ++derivations; });
    }
    // Enough experience for a few levels at once, as a kill at a high tier gives.
    void kill() { env.gm().add_xp(2.0 * double(env.gm().player_level) * 3.5); }
};

}  // namespace

TEST(LevelUpsInOneFrame, GiveTheStatsOfOnePerFrameWithOneDerivationAndOneRefresh) {
    constexpr int KILLS = 12;
    LevelRun spread, burst;
    std::vector<Seen> after_each;
    for (int i = 0; i < KILLS; ++i) {
        spread.kill();
        after_each.push_back(seen(spread.env.gm()));
        spread.env.step();
    }
    ASSERT_GT(spread.env.gm().player_level, 40 + KILLS) << "every kill levelled up";
    EXPECT_EQ(spread.derivations, KILLS);

    int level_ups = 0;
    burst.env.gm().level_up.connect([&] { ++level_ups; });
    for (int i = 0; i < KILLS; ++i) {
        burst.kill();
        // What a shot or a hit later in the same frame reads is already the new level's.
        EXPECT_EQ(seen(burst.env.gm()), after_each[size_t(i)]) << "after kill " << i;
    }
    EXPECT_EQ(level_ups, KILLS) << "each kill still announces its level-up";
    EXPECT_EQ(burst.derivations, 0) << "the derivation waits for the frame's end";
    EXPECT_TRUE(burst.env.gm().derivation_pending());
    burst.env.step();
    EXPECT_EQ(burst.derivations, 1) << "one derivation for the frame";
    EXPECT_FALSE(burst.env.gm().derivation_pending());
    EXPECT_EQ(seen(burst.env.gm()), seen(spread.env.gm()));
    EXPECT_EQ(burst.env.gm().player_level, spread.env.gm().player_level);
    // The HUD shows the same stats line and hit points either way.
    EXPECT_EQ(burst.env.hud().stats_label->text, spread.env.hud().stats_label->text);
    EXPECT_EQ(burst.env.hud().hp_bar_label->text, spread.env.hud().hp_bar_label->text);

    // A frame without level-ups derives nothing more.
    burst.env.step();
    EXPECT_EQ(burst.derivations, 1);
}

TEST(LevelUpsInOneFrame, AnotherDerivationInTheFrameTakesTheLevelsWithIt) {
    LevelRun run;
    GameManager& gm = run.env.gm();
    run.kill();
    const Seen levelled = seen(gm);
    // An exploration pickup in the same frame derives at once: it counts the new levels, and
    // heals nothing more than the level-up did.
    gm._phase_bonus_crit += 5;
    gm.update_derived_stats();
    EXPECT_EQ(run.derivations, 1);
    EXPECT_FALSE(gm.derivation_pending());
    EXPECT_EQ(seen(gm), levelled);
    run.env.step();
    EXPECT_EQ(run.derivations, 1) << "nothing left for the frame's end";
}
