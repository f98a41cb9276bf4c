/*
 * Checks the numbers of the last stand: wave growth, the values of each stand tier, the currency
 * award, the singularity and the attack kinds of its entities. The formulas are tested through
 * tables of inputs and expected results. The award and singularity tests enter the stand as a run
 * does, by setting the profile's mode and calling reset(), and then follow the payment into the
 * profile and the signals. An award depends on the wave, the stand tier and several profile flags,
 * so these are set before it is paid.
 */
#include "rules/last_stand.h"

#include <gtest/gtest.h>

#include <set>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

// Growth starts at 1 on wave 1 and compounds once per wave up to wave 30, then at half the step.
// For rate 1.05, wave 10 is 1.05^9 = 1.5513 and wave 50 is 1.05^29 * 1.025^20 = 6.7448.
TEST(StandWaveGrowth, MultipliesByTheRateThenByTheHalvedStepPastTheSoftCap) {
    const struct {
        double rate;
        int64_t wave;
        double mult;
    } cases[] = {{1.05, 1, 1.0},     {1.05, 10, 1.5513}, {1.05, 30, 4.1161},  {1.05, 50, 6.7448},
                 {1.1, 30, 15.8631}, {1.1, 50, 42.0895}, {1.2, 30, 197.8136}, {1.15, 40, 118.6648}};
    // The expected values are rounded to four decimals, so the tolerance is half of the last
    // digit.
    for (const auto& c : cases)
        EXPECT_NEAR(stand_wave_mult(c.rate, c.wave), c.mult, 5e-5) << c.rate << " " << c.wave;
}

// The rows for 0 and 7 lie outside the three tiers and must repeat the first row in every column.
TEST(StandTiers, EachTierHasItsNumbersAndAnyOtherValueTakesTheFirst) {
    const struct {
        int64_t tier;
        double hp_mult, dmg_base, hp_rate, dmg_rate, abs_mult, abs_flat;
        const char* name;
    } cases[] = {
        {1, 22222, 3e9, 1.05, 1.1, 1, 0, "LAST_STAND"},
        {2, 55555, 5e10, 1.1, 1.15, 5, 50, "FINAL_STAND"},
        {3, 200000, 2.5e11, 1.2, 1.2, 25, 250, "ULTIMATE_STAND"},
        {0, 22222, 3e9, 1.05, 1.1, 1, 0, "LAST_STAND"},
        {7, 22222, 3e9, 1.05, 1.1, 1, 0, "LAST_STAND"},
    };
    ArcRig rig;
    GameManager& gm = rig.gm();
    for (const auto& c : cases) {
        gm.stand_tier = c.tier;
        EXPECT_DOUBLE_EQ(gm.get_last_stand_hp_mult(), c.hp_mult) << c.tier;
        // The damage factor is the same for all tiers; what differs between them is the damage
        // base and its growth rate.
        EXPECT_DOUBLE_EQ(gm.get_last_stand_dmg_mult(), 50000) << c.tier;
        EXPECT_DOUBLE_EQ(gm.get_stand_dmg_base(), c.dmg_base) << c.tier;
        EXPECT_DOUBLE_EQ(gm.get_stand_hp_scaling(), c.hp_rate) << c.tier;
        EXPECT_DOUBLE_EQ(gm.get_stand_dmg_scaling(), c.dmg_rate) << c.tier;
        EXPECT_DOUBLE_EQ(gm.get_stand_abs_mult(), c.abs_mult) << c.tier;
        EXPECT_DOUBLE_EQ(gm.get_stand_abs_flat(), c.abs_flat) << c.tier;
        EXPECT_EQ(gm.get_stand_name_key(), c.name) << c.tier;
        EXPECT_EQ(gm.get_stand_wave_key(), std::string(c.name) + "_WAVE") << c.tier;
    }
    // The wave factor grows by 0.5 for every ten full waves: wave 49 gives 1 + 4 * 0.5 = 3, wave
    // 50 gives 3.5. The fourth projectile also arrives at wave 50.
    const struct {
        int64_t wave, projectiles;
        double abs_wave_mult;
    } waves[] = {{1, 3, 1.0}, {9, 3, 1.0}, {10, 3, 1.5}, {49, 3, 3.0}, {50, 4, 3.5}};
    for (const auto& w : waves) {
        gm.last_stand_wave = w.wave;
        EXPECT_EQ(gm.get_last_stand_entity_projectiles(), w.projectiles) << w.wave;
        EXPECT_DOUBLE_EQ(gm.get_wave_abs_multiplier(), w.abs_wave_mult) << w.wave;
    }
}

// The expected amounts follow (wave + flat) * tier factor * wave factor * 2, then the bonuses.
// Wave 10 of the first tier pays 10 * 1 * 1.5 * 2 = 30. The speedrun row lacks the doubling, the
// endergy bonus is a percentage, and ascension triples the result.
TEST(StandAward, PaysTheWaveTimesTheTierAndTheGainFactors) {
    const struct {
        const char* label;
        int64_t tier, wave;
        bool speedrun, ascension;
        double endergy_bonus, meta_mult, bonus_mult, expected;
    } cases[] = {
        {"first wave done", 1, 2, false, false, 0, 1, 1, 4},
        {"wave 10 reached", 1, 10, false, false, 0, 1, 1, 30},
        {"ultimate stand", 3, 5, false, false, 0, 1, 1, (5 + 250) * 25 * 2},
        {"speedrun profile", 1, 2, true, false, 0, 1, 1, 2},
        {"endergy bonus", 1, 2, false, false, 50, 1, 1, 6},
        {"metacoin factor", 1, 2, false, false, 0, 4, 1, 16},
        {"ascension", 1, 2, false, true, 0, 1, 1, 12},
        {"starred singularity", 2, 3, false, false, 0, 1, 3, (3 + 50) * 5 * 2 * 3},
    };
    for (const auto& c : cases) {
        ArcRig rig;
        GameManager& gm = rig.gm();
        rig.save->last_stand_mode = true;
        rig.save->stand_tier = c.tier;
        // The mode and stand tier are set in the profile first because reset() carries them into
        // the run.
        gm.reset();
        rig.save->speedrun_active = c.speedrun;  // the speedrun's own checkpoint file
        // Must follow the speedrun flag, which selects the checkpoint file. The fields set below
        // come after this save, so the amount read back at the end can only come from the award.
        gm.save_run_state();
        gm.last_stand_wave = c.wave;
        gm.endergy_bonus = c.endergy_bonus;
        rig.save->ascension_active = c.ascension;
        rig.arc.absolute_mult = c.meta_mult;
        // A balance that is not zero shows that the award is added to it, while the total earned
        // starts from nothing.
        rig.save->absolute = 100;
        std::vector<double> shown;
        gm.last_stand_absolute_awarded.connect([&](double a) { shown.push_back(a); });
        gm.award_last_stand_absolute(c.bonus_mult);
        EXPECT_DOUBLE_EQ(rig.save->absolute, 100 + c.expected) << c.label;
        EXPECT_DOUBLE_EQ(rig.save->total_absolute_earned, c.expected) << c.label;
        EXPECT_DOUBLE_EQ(gm.last_stand_absolute_gained, c.expected) << c.label;
        EXPECT_EQ(shown, (std::vector<double>{c.expected})) << c.label;
        EXPECT_DOUBLE_EQ(json_num(rig.save->load_run(), "last_stand_absolute_gained"), c.expected)
            << c.label << ": the award is checkpointed";
    }
}

TEST(Singularity, StartsAfterAnOfferClosesAndItsStarredNamePaysTriple) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    rig.save->last_stand_mode = true;
    gm.reset();
    rig.arc.names = {"★ Ada"};
    // A chance of 1 makes the trigger certain, so the test does not depend on the random draw.
    rig.event_chance(1.0);
    int started = 0;
    gm.last_stand_singularity_started.connect([&] { ++started; });
    gm._try_trigger_special_event();
    EXPECT_TRUE(gm.in_singularity);
    EXPECT_EQ(gm.singularity_name, "★ Ada");
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(gm.try_trigger_singularity()) << "never two at once";

    gm.register_kill(1);  // the singularity boss
    EXPECT_FALSE(gm.in_singularity);
    // Wave 1 times the tier factor 1, doubled, then tripled for the starred name, makes 6.
    EXPECT_DOUBLE_EQ(gm.last_stand_absolute_gained, 1 * 1 * 2 * 3);

    // With no cached name it still starts, nameless; outside a stand it never does.
    rig.arc.names.clear();
    EXPECT_TRUE(gm.try_trigger_singularity());
    EXPECT_EQ(gm.singularity_name, "");
    gm.in_last_stand = false;
    EXPECT_FALSE(gm.try_trigger_singularity());
}

TEST(StandEntities, DrawTheirKindFromTheBaseKindsAndThePlayersUnlocks) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    EXPECT_EQ(gm.get_last_stand_unlocked_attacks(),
              (std::vector<std::string>{"projectile", "aura", "clone", "orbit", "cone", "tail",
                                        "wings", "rapidfire"}));
    rig.save->tentacle_unlocked = true;
    rig.save->alcoves_unlocked = true;
    // Unlocked kinds are appended after the eight base kinds, which keep their positions.
    const auto pool = gm.get_last_stand_unlocked_attacks();
    ASSERT_EQ(pool.size(), 10u);
    EXPECT_EQ(pool[8], "tentacle");
    EXPECT_EQ(pool[9], "alcoves");
    std::set<std::string> drawn;
    // If the ten kinds are equally likely, 500 draws miss a given one with a chance of 0.9^500,
    // about 1e-23, so the test does not fail by bad luck.
    for (int i = 0; i < 500; ++i) drawn.insert(gm.pick_last_stand_entity_attack());
    // Comparing whole sets checks both directions: each kind in the pool gets drawn, and nothing
    // outside it does.
    EXPECT_EQ(drawn, std::set<std::string>(pool.begin(), pool.end()));
}
