/*
 * Drives the kill counter and checks what each kill does to tiers, waves, events and creature
 * scale. Everything goes through register_kill, which picks one progress counter from the current
 * phase and fires its signals when the quota is full. The tests set phase flags and progress
 * fields directly on the rules object, so they reach late states without playing up to them. Bonus
 * offers, quests, awards and saved best values are observed as side effects of the same kills.
 */
#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

namespace {

// Registers the kills one at a time, so a quota filled partway through takes effect at once and
// the remaining kills meet the new state.
void kill(GameManager& gm, int64_t tier, int n) {
    for (int i = 0; i < n; ++i) gm.register_kill(tier);
}

}  // namespace

TEST(KillQuota, FollowsTheTierTableAndTheLastStandWave) {
    // The pairs sit on both sides of the steps in the table, such as 8 and 9 or 14 and 15, so a
    // step shifted by one tier fails.
    const std::pair<int64_t, int64_t> tiers[] = {
        {1, 20},  {2, 35},  {3, 50},  {8, 50},  {9, 70},   {14, 70},  {15, 80}, {28, 80},
        {29, 20}, {30, 40}, {31, 60}, {32, 70}, {33, 100}, {34, 100}, {99, 100}};
    CombatRig rig;
    GameManager& gm = rig.gm();
    for (auto [tier, quota] : tiers) {
        gm.current_max_tier = tier;
        EXPECT_EQ(gm.get_kills_to_advance(), quota) << tier;
    }
    // The tier is still 99 from the loop above, so these quotas show that the wave replaces the
    // tier table during a last stand.
    gm.in_last_stand = true;
    // The values fit 10 plus one for every ten full waves: wave 9 needs 10 kills, wave 10 needs 11
    // and wave 25 needs 12.
    for (auto [wave, quota] : {std::pair<int64_t, int64_t>{1, 10}, {9, 10}, {10, 11}, {25, 12}}) {
        gm.last_stand_wave = wave;
        EXPECT_EQ(gm.get_kills_to_advance(), quota) << wave;
    }
}

TEST(TierProgress, AdvancesOnTheQuotaCountingPreviousTierKillsAsAQuarter) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    std::vector<int64_t> advanced;
    int offers = 0, kills = 0;
    gm.tier_advanced.connect([&](int64_t t) { advanced.push_back(t); });
    gm.tier_bonus_choices.connect([&](const auto&) { ++offers; });
    gm.kills_changed.connect([&] { ++kills; });

    kill(gm, 1, 19);
    EXPECT_TRUE(advanced.empty());
    kill(gm, 99, 5);  // event creatures count nothing in normal play
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 19);
    // The twentieth kill fills the quota of tier 1, so the tier rises and progress starts again
    // from zero.
    kill(gm, 1, 1);
    EXPECT_EQ(advanced, std::vector<int64_t>{2});
    EXPECT_EQ(gm.current_max_tier, 2);
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 0);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(rig.save->best_tier_reached, 2);
    // The total is 19 + 5 + 1: the event creatures add to the total, the signal and the quest
    // although they add no tier progress.
    EXPECT_EQ(gm.total_kills, 25);
    EXPECT_EQ(kills, 25);
    EXPECT_EQ(rig.meta.quests["kill_enemies"], 25);

    gm.current_max_tier = 3;
    gm.tier_kill_progress = 0;
    // Eighty kills of the previous tier count a quarter each, 80 * 0.25 = 20, which stays below
    // the quota of 50.
    kill(gm, 2, 80);
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 20);
    kill(gm, 1, 10);  // two tiers below: nothing
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 20);
}

TEST(TierProgress, ABossTierCallsTheBossOnceAndCountsNothingDuringTheFight) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.current_max_tier = 2;
    int offers = 0;
    gm.tier_bonus_choices.connect([&](const auto&) { ++offers; });
    kill(gm, 2, 34);
    gm.register_kill(1);  // a quarter tips the quota over: progress is set to it exactly
    // Progress goes from 34.25 to 35.25 and is cut back to the quota of 35.
    kill(gm, 2, 1);
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 35);
    EXPECT_TRUE(gm.boss_spawned);
    EXPECT_TRUE(gm.waiting_for_boss_spawn);
    // A boss tier does not advance when its quota is full. The offer still opens, and the tier
    // waits for the fight.
    EXPECT_EQ(gm.current_max_tier, 2);
    EXPECT_EQ(offers, 1);
    kill(gm, 2, 10);
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 35);
    EXPECT_EQ(offers, 1);
    gm.boss_active = true;
    kill(gm, 2, 10);
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 35);
    // Every kill counts towards the total, also those that added no progress: 34 + 1 + 1 + 10 + 10
    // = 56.
    EXPECT_EQ(gm.total_kills, 56);
}

TEST(TierProgress, HoldStopsProgressButNotCountsOrGlitchWaves) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    int kills = 0;
    std::vector<int64_t> glitch;
    gm.kills_changed.connect([&] { ++kills; });
    gm.glitch_wave_advanced.connect([&](int64_t w) { glitch.push_back(w); });
    gm.hold_active = true;
    // More than the 20 kills that tier 1 needs, so without the hold the tier would have advanced.
    kill(gm, 1, 30);
    EXPECT_DOUBLE_EQ(gm.tier_kill_progress, 0);
    EXPECT_EQ(gm.total_kills, 30);
    EXPECT_EQ(kills, 30);
    gm.in_glitch_phase = true;
    // Sixty kills complete exactly one glitch wave, leaving no progress over, even though the hold
    // is still active.
    kill(gm, 99, 60);
    EXPECT_EQ(glitch, std::vector<int64_t>{1});
    EXPECT_DOUBLE_EQ(gm.glitch_kill_progress, 0);
    gm.in_within_phase = true;  // within comes before glitch, and hold stops it
    kill(gm, 99, 60);
    EXPECT_EQ(gm.within_wave, 0);
}

TEST(TierProgress, WithinWavesAndSpecialEventsCountTheirOwnKills) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    std::vector<int64_t> within;
    int offers = 0, ended = 0;
    gm.within_wave_advanced.connect([&](int64_t w) { within.push_back(w); });
    gm.tier_bonus_choices.connect([&](const auto&) { ++offers; });
    gm.in_within_phase = true;
    kill(gm, 99, 60);
    EXPECT_EQ(within, std::vector<int64_t>{1});
    EXPECT_EQ(offers, 1);
    gm.in_within_phase = false;
    gm.in_special_event = true;
    // The event rules are supplied through hooks. Three kills are needed here, and the end hook
    // only counts its calls.
    gm.run_rule_hooks.special_event_kills_needed = [] { return 3.0; };
    gm.run_rule_hooks.end_special_event = [&] { ++ended; };
    kill(gm, 99, 2);
    EXPECT_DOUBLE_EQ(gm.get_tier_progress(), 2.0 / 3.0);
    // Creatures of tier 99 have a visible scale during an event, whereas in normal play their
    // scale is 0.
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(99), 0.75);
    gm.register_kill(99);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(gm.tier_kill_progress, 0);
}

TEST(LastStand, WavesPayTheAwardRaiseTheBestWaveAndOpenAnOffer) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.in_last_stand = true;
    gm.stand_tier = 2;
    gm.last_stand_wave = 25;
    rig.save->final_stand_best_wave = 25;
    std::vector<double> awards;
    std::vector<int64_t> waves;
    int offers = 0;
    gm.run_rule_hooks.award_last_stand_absolute = [&](double f) { awards.push_back(f); };
    gm.last_stand_wave_complete.connect([&](int64_t w) { waves.push_back(w); });
    gm.tier_bonus_choices.connect([&](const auto&) { ++offers; });
    // Wave 25 needs 12 kills, so eleven must complete nothing and the next one ends the wave.
    kill(gm, 1, 11);
    EXPECT_TRUE(waves.empty());
    // Taken just before the deciding kill, so any increase in the count belongs to the completed
    // wave.
    const int writes = rig.disk().writes;
    gm.register_kill(1);
    EXPECT_EQ(waves, std::vector<int64_t>{26});
    // Stand tier 2 keeps its best wave in a field of its own; the record of the first tier stays
    // at 0.
    EXPECT_EQ(rig.save->final_stand_best_wave, 26);
    EXPECT_EQ(rig.save->last_stand_best_wave, 0);
    EXPECT_GT(rig.disk().writes, writes);
    EXPECT_EQ(awards, std::vector<double>{1.0});
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(rig.meta.quests.empty());  // last-stand kills advance no quest

    // Settles the offer opened by the finished wave before the next kill opens another.
    gm.apply_tier_bonus("damage", 0);
    gm.in_singularity = true;
    gm.singularity_name = "★ Someone";
    int ended = 0;
    gm.last_stand_singularity_ended.connect([&] { ++ended; });
    // During a singularity one kill is enough, whatever the wave quota is, and the starred name
    // passes an award factor of 3 instead of 1.
    gm.register_kill(1);
    EXPECT_FALSE(gm.in_singularity);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(awards.back(), 3.0);
    EXPECT_EQ(offers, 2);
}

TEST(TierScale, ShrinksCurrentAndPreviousTiersAsTheQuotaAndTheBossFall) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.current_max_tier = 3;
    gm.tier_kill_progress = 25;
    // Progress is 25 of 50, or 0.5. The current tier shrinks from 1 towards 0.5, giving 1 - 0.25 =
    // 0.75, and the previous one from 0.5 towards 0, giving 0.25.
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(3), 0.75);
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(2), 0.25);
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(1), 0.0);
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(99), 0.0);
    EXPECT_EQ(gm.get_available_tiers(), (std::vector<int64_t>{2, 3}));

    gm.current_max_tier = 2;
    gm.tier_kill_progress = 35;  // a boss tier fills only half the scale with its quota
    EXPECT_DOUBLE_EQ(gm.get_scale_progress(), 0.5);
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(2), 0.75);
    EXPECT_DOUBLE_EQ(gm.get_scale_for_tier(1), 0.25);
    gm.boss_active = true;
    gm.boss_max_hp = 1000;
    gm.boss_current_hp = 250;
    // The full quota supplies 0.5 and the boss the other half: with 750 of 1000 health lost, 0.5 +
    // 0.5 * 0.75 = 0.875.
    EXPECT_DOUBLE_EQ(gm.get_scale_progress(), 0.875);
    // While the boss is active this getter returns its remaining health, 250 of 1000, so it falls
    // during the fight instead of rising.
    EXPECT_DOUBLE_EQ(gm.get_tier_progress(), 0.25);

    // The first tier has no previous one, so the list must not contain tier 0.
    gm.current_max_tier = 1;
    EXPECT_EQ(gm.get_available_tiers(), std::vector<int64_t>{1});
}

TEST(TierProgress, KillsAfterTheDeathCountNothing) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    // One kill short of the quota, so a single kill counted after the death would advance the tier
    // and be noticed.
    gm.tier_kill_progress = 19;
    gm.is_dead = true;
    int kills = 0, advanced = 0;
    gm.kills_changed.connect([&] { ++kills; });
    gm.tier_advanced.connect([&](int64_t) { ++advanced; });
    kill(gm, 1, 5);
    EXPECT_EQ(gm.total_kills, 0);
    EXPECT_EQ(gm.current_max_tier, 1);
    EXPECT_EQ(kills + advanced, 0);
}
