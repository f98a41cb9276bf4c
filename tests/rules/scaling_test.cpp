/*
 * Pins the numbers that the scaling rules give for creature strength, gains, drop chance, hell
 * names, item families and speedrun artifacts. The tests that need inputs build a ScalingInputs
 * with reality() or hell(), set further fields where a case asks for them, and pass it to free
 * functions, so no game or save object takes part. The expected values are written out as numbers
 * or simple powers instead of being read from the rules, so a changed table or formula shows up
 * here as a failure.
 */
#include "rules/scaling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velk;

namespace {

// Fields not set here keep the defaults of ScalingInputs; the reality cases count on those meaning
// no hell level, no last stand and no speedrun.
ScalingInputs reality(int64_t sims, bool sim_mode = false) {
    ScalingInputs in;
    in.simulations_completed = sims;
    in.simulation_mode = sim_mode;
    return in;
}

// Hell sits on top of a reality, so the completed simulations still matter: xp keeps its reality
// factor while creature hp and damage take the hell values.
ScalingInputs hell(int64_t level, int64_t sims = 4) {
    ScalingInputs in = reality(sims);
    in.hell_level = level;
    return in;
}

}  // namespace

TEST(Scaling, RealityGivesGainsCreatureStrengthAndDropChance) {
    // Matter is 2^effective, endergy twice that and xp 1.5^effective, so these go on growing past
    // the creature table: at reality 6 they are 64, 128 and 11.390625, while hp and dmg stay at 64
    // and 14.
    struct Case {
        ScalingInputs in;
        int64_t effective;
        double matter, endergy, hp, dmg, xp, loot;
    };
    const Case cases[] = {
        {reality(0), 0, 1, 2, 1, 1, 1, 0.04},
        {reality(1), 1, 2, 4, 2, 2, 1.5, 0.03},
        {reality(2), 2, 4, 8, 6, 5, 2.25, 0.02},
        {reality(3), 3, 8, 16, 18, 9, 3.375, 0.02},
        {reality(4), 4, 16, 32, 64, 14, 5.0625, 0.01},
        // A simulation run with four or more completed plays at reality 3.
        {reality(4, true), 3, 8, 16, 18, 9, 3.375, 0.02},
        {reality(7, true), 3, 8, 16, 18, 9, 3.375, 0.02},
        {reality(3, true), 3, 8, 16, 18, 9, 3.375, 0.02},
        // Beyond the table the creatures keep its last row.
        {reality(6), 6, 64, 128, 64, 14, std::pow(1.5, 6), 0.01},
        // A damaged save's negative count reads the first row instead of outside the table.
        {reality(-2), -2, 0.25, 0.5, 1, 1, std::pow(1.5, -2), 0.04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.in.simulations_completed << " " << c.in.simulation_mode);
        // A simulation run is held at reality 3, so 7 completed plays give 3. A negative count is
        // not raised to 0 here: -2 stays -2, which makes matter 2^-2 = 0.25, and just the table
        // look-ups fall back to the first row.
        EXPECT_EQ(get_effective_reality(c.in), c.effective);
        EXPECT_DOUBLE_EQ(get_simulation_matter_mult(c.in), c.matter);
        EXPECT_DOUBLE_EQ(get_simulation_endergy_mult(c.in), c.endergy);
        EXPECT_DOUBLE_EQ(get_simulation_mob_hp_mult(c.in), c.hp);
        EXPECT_DOUBLE_EQ(get_simulation_mob_dmg_mult(c.in), c.dmg);
        EXPECT_DOUBLE_EQ(get_simulation_xp_mult(c.in), c.xp);
        EXPECT_DOUBLE_EQ(get_loot_base_chance(c.in), c.loot);
        // Without a hell level both hell multipliers are neutral, whatever the reality.
        EXPECT_DOUBLE_EQ(get_hell_resource_mult(c.in), 1.0);
        EXPECT_EQ(get_hell_score_mult(c.in), 1);
    }
    // The speedrun profile does not double endergy.
    ScalingInputs sr = reality(2);
    sr.speedrun_active = true;
    EXPECT_DOUBLE_EQ(get_simulation_endergy_mult(sr), 4);
}

TEST(Scaling, HellLevelsReplaceTheRealityTables) {
    // Past level 12 each level multiplies hp by 3, dmg by 2 and the xp factor by 1.25: level 14 is
    // two steps on, hence 9, 4 and 1.5625, and level 100 is 88 steps on. The score doubles per
    // level but stops at 2^12 = 4096, whereas resource keeps gaining 0.5 per level: 1 + 0.5 * 100
    // = 51.
    struct Case {
        int64_t level;
        double hp, dmg, xp_over_reality;
        int64_t score;
        double resource;
    };
    const Case cases[] = {
        {1, 512, 28, 1.5, 2, 1.5},
        {6, 65536, 510, std::pow(1.5, 6), 64, 4},
        {12, 9437184, 16400, std::pow(1.5, 12), 4096, 7},
        {13, 9437184.0 * 3, 16400.0 * 2, std::pow(1.5, 12) * 1.25, 4096, 7.5},
        {14, 9437184.0 * 9, 16400.0 * 4, std::pow(1.5, 12) * 1.5625, 4096, 8},
        {100, 9437184.0 * std::pow(3.0, 88), 16400.0 * std::pow(2.0, 88),
         std::pow(1.5, 12) * std::pow(1.25, 88), 4096, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Two completed simulations make the reality part of xp 1.5^2 = 2.25, so level 1 expects
        // 2.25 * 1.5 = 3.375.
        ScalingInputs in = hell(c.level, 2);
        EXPECT_DOUBLE_EQ(get_simulation_mob_hp_mult(in), c.hp);
        EXPECT_DOUBLE_EQ(get_simulation_mob_dmg_mult(in), c.dmg);
        EXPECT_DOUBLE_EQ(get_simulation_xp_mult(in), 2.25 * c.xp_over_reality);
        EXPECT_EQ(get_hell_score_mult(in), c.score);
        EXPECT_DOUBLE_EQ(get_hell_resource_mult(in), c.resource);
    }
}

TEST(Scaling, LastStandTakesTheStandMultipliersWithoutSpeedrunRamp) {
    // A stand tier of 0 gets the hp of tier 1.
    const std::pair<int64_t, double> stands[] = {{1, 22222}, {2, 55555}, {3, 200000}, {0, 22222}};
    for (const auto& [tier, hp] : stands) {
        ScalingInputs in = hell(5);
        in.in_last_stand = true;
        in.stand_tier = tier;
        // The speedrun fields are set to show that they change nothing: the stand values replace
        // both the numbers of hell level 5 and the ramp.
        in.speedrun_active = true;
        in.speedrun_variant = "hell";
        EXPECT_DOUBLE_EQ(get_simulation_mob_hp_mult(in), hp) << tier;
        EXPECT_DOUBLE_EQ(get_simulation_mob_dmg_mult(in), 50000) << tier;
    }
}

TEST(Scaling, SpeedrunRampsCreatureStrengthUpToItsFullTier) {
    // The ramp raises the full multiplier to the power (tier - 1) / (full tier - 1), held between
    // 0 and 1. The full tier is 20 for hell, 15 for sim and 18 for world, and an unknown or empty
    // variant counts like world. Sim at tier 8 gives 7/14, so hp is 18^0.5, about 4.243, and dmg
    // is 9^0.5 = 3.
    struct Case {
        const char* variant;
        int64_t tier;
        double exponent;
    };
    const Case cases[] = {
        {"hell", 1, 0},   {"hell", 20, 1},      {"hell", 25, 1},  {"hell", 10, 9.0 / 19},
        {"sim", 15, 1},   {"sim", 8, 7.0 / 14}, {"world", 18, 1}, {"world", 9, 8.0 / 17},
        {"other", 18, 1}, {"", 10, 9.0 / 17},   {"hell", 0, 0},
    };
    for (const auto& c : cases) {
        ScalingInputs in = reality(3);
        in.speedrun_active = true;
        in.speedrun_variant = c.variant;
        in.current_max_tier = c.tier;
        // The bases 18 and 9 are the unramped hp and dmg of reality 3.
        EXPECT_NEAR(get_simulation_mob_hp_mult(in), std::pow(18.0, c.exponent), 1e-9)
            << c.variant << " " << c.tier;
        EXPECT_NEAR(get_simulation_mob_dmg_mult(in), std::pow(9.0, c.exponent), 1e-9)
            << c.variant << " " << c.tier;
    }
    // A multiplier of 1 is never ramped.
    ScalingInputs fresh = reality(0);
    fresh.speedrun_active = true;
    fresh.current_max_tier = 10;
    EXPECT_DOUBLE_EQ(get_simulation_mob_hp_mult(fresh), 1);
    EXPECT_DOUBLE_EQ(speedrun_event_bonus("world"), 0.03);
    // An unknown event gives no bonus at all, unlike the ramp, where an unknown variant still gets
    // a full tier.
    EXPECT_DOUBLE_EQ(speedrun_event_bonus("other"), 0.0);
}

TEST(Scaling, PvpScoreStaysExactPastWholeNumbers) {
    // The score is the level, held at 0 or above, times the hell score multiplier: 120 * 2^3 = 960
    // at hell 3. The last case starts from 9e18, close to the int64_t limit of about 9.22e18, so
    // the product has to be formed as a double.
    EXPECT_DOUBLE_EQ(get_pvp_score(120, reality(1)), 120);
    EXPECT_DOUBLE_EQ(get_pvp_score(120, hell(3)), 960);
    EXPECT_DOUBLE_EQ(get_pvp_score(-5, hell(3)), 0);
    // A level near the highest one times 4096 does not wrap around.
    EXPECT_DOUBLE_EQ(get_pvp_score(9000000000000000000, hell(20)), 9e18 * 4096);
}

TEST(Scaling, HellNamesAndSuffixes) {
    // Level 1 has no numeral, Roman numerals run up to 12 and digits from 13 to 100; outside 1 to
    // 100 the name is empty. The suffix differs at the low end: 1 gives I, and 0 gives a digit
    // instead of an empty text.
    const std::pair<int64_t, const char*> names[] = {
        {0, ""},         {1, "Hell"},       {2, "Hell II"}, {4, "Hell IV"}, {12, "Hell XII"},
        {13, "Hell 13"}, {100, "Hell 100"}, {101, ""},      {-3, ""},
    };
    for (const auto& [level, name] : names) EXPECT_EQ(get_hell_name(level), name) << level;
    EXPECT_EQ(get_hell_level_suffix(1), "I");
    EXPECT_EQ(get_hell_level_suffix(9), "IX");
    EXPECT_EQ(get_hell_level_suffix(13), "13");
    EXPECT_EQ(get_hell_level_suffix(0), "0");
}

TEST(Scaling, HellScaledFamilies) {
    // Sin and elite are separate families, and both examples of them below scale with hell. Having
    // eternel in the id is not enough, as the xp element shows.
    EXPECT_TRUE(is_sin_item("noyau_eternel_orgueil"));
    EXPECT_FALSE(is_elite_item("noyau_eternel_orgueil"));
    EXPECT_TRUE(is_elite_item("elem_elite_or"));
    EXPECT_TRUE(is_hell_scaled_item("elem_elite_or"));
    EXPECT_TRUE(is_hell_scaled_item("elem_eternel_paresse"));
    EXPECT_FALSE(is_hell_scaled_item("elem_eternel_xp"));
    EXPECT_FALSE(is_hell_scaled_item("matrix_eternel_demon"));
    EXPECT_TRUE(is_sin_matrix("matrix_eternel_paix"));
    EXPECT_FALSE(is_sin_matrix("matrix_eternel_cycle"));
    // A matrix may scale with hell without being a sin matrix.
    EXPECT_TRUE(is_hell_scaled_matrix("matrix_eternel_cycle"));
    EXPECT_FALSE(is_hell_scaled_matrix("matrix_base"));
}

TEST(Scaling, SpeedrunShardsGiveCappedArtifacts) {
    // Fractions are cut off and negative counts become 0. A count stored as text, a missing key or
    // a ledger that is not an object reads as 0 instead of failing.
    const std::pair<const char*, int64_t> ledgers[] = {
        {R"({"shards": 57})", 57},
        {R"({"shards": 27.9})", 27},
        {R"({"shards": -4})", 0},
        {R"({"shards": "12"})", 0},
        {R"({})", 0},
        {R"([])", 0},
    };
    for (const auto& [text, shards] : ledgers)
        EXPECT_EQ(speedrun_shards(*parse_json(text).value), shards) << text;
    // Ten shards make one artifact, rounded down and capped at five: 27 gives 2, and 1000 gives no
    // more than 57.
    const std::pair<int64_t, int64_t> artifacts[] = {{57, 5}, {27, 2},  {9, 0},
                                                     {10, 1}, {-30, 0}, {1000, 5}};
    for (const auto& [shards, n] : artifacts)
        EXPECT_EQ(speedrun_artifacts_for(shards), n) << shards;
    EXPECT_DOUBLE_EQ(speedrun_artifact_dmg(false, 57), 50);
    EXPECT_DOUBLE_EQ(speedrun_artifact_dmg(true, 57), 0);
}
