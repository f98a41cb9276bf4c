/*
 * Exercises the run counter template on a plain struct of run fields, so its rules for rerolls,
 * bans, hold, freeze and exploration bonuses can be checked without a whole game manager. One
 * counters object is bound to that struct, to the metacoin upgrades, to the page record counts and
 * to the signals. A test sets fields or records a purchase, calls a method, then reads the same
 * fields back. Purchases go through a helper that raises the counts before it tells the counters,
 * and listeners connected during setup count the announcements.
 */
#include "rules/meta_run_counters.h"

#include <gtest/gtest.h>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

// The run fields that the counters work on, as GameManager holds them.
struct RunFields {
    // The timers are expected to start from these two values: 20.0 once hold is activated and 5.0
    // once freeze is.
    static constexpr double HOLD_DURATION = 20.0;
    static constexpr double FREEZE_DURATION = 5.0;
    int64_t rerolls_remaining = 0, bans_remaining = 0, extra_initial_choices = 0;
    bool hold_active = false, freeze_active = false;
    double hold_timer = 0, freeze_timer = 0;
    // The maximum is already 1 before a record is bought. One hold record leaves it at 1 and two
    // make it 2, so the record count is not added on top of this default.
    int64_t hold_uses = 0, hold_max_uses = 1, freeze_uses = 0, freeze_max_uses = 1;
    bool boss_active = false, in_glitch_phase = false;
    int64_t projectile_count = 1;
    double attack_speed_percent = 100, resilience_percent = 0, projectile_size = 1, crit_chance = 5;
    double _phase_bonus_xp = 0, _phase_bonus_res = 0, _phase_bonus_crit = 0, _phase_bonus_cdmg = 0,
           _phase_bonus_dmg = 0, _phase_bonus_proj = 0, _phase_bonus_aspd = 0,
           _phase_bonus_mspd = 0, _phase_bonus_size = 0, _phase_bonus_aura_size = 0;
    std::vector<std::string> collected_major_stats;
    // Counts the recalculations, which lets a test prove that a bonus refreshed the derived stats.
    int derives = 0;
    void update_derived_stats() { ++derives; }
};

class RunCountersTest : public MetaTest {
protected:
    RunFields gm;
    // Members are built in declaration order, so gm has to stand before c, which is handed it
    // here. The tests change gm afterwards and expect c to see the change.
    RunCounters<RunFields> c{gm, meta.metacoins, endergy, signals.refs()};
    int counters_changed = 0, holds = 0, freezes = 0;
    void SetUp() override {
        signals.run_counters_changed.connect([this] { ++counters_changed; });
        signals.hold_activated.connect([this] { ++holds; });
        signals.freeze_activated.connect([this] { ++freezes; });
        // Two ids share the kind "hold", so they add to one total while each keeps its own count.
        // That is how the unlock can hang on one record while the uses depend on both.
        endergy.stats_by_id = {
            {"end_reroll3", "reroll"}, {"end_ban1", "ban"},   {"end_extra_choice", "extra_choice"},
            {"end_hold", "hold"},      {"end_hold2", "hold"}, {"end_freeze", "freeze"},
            {"end_dmg1", "pct_damage"}};
    }
    // A purchase of a page record: its count and its kind's total rise together.
    void buy(const std::string& id) {
        // The map creates a missing id at zero, so a first purchase gives 1.
        ++endergy.counts[id];
        ++endergy.stat_counts[endergy.stats_by_id[id]];
        c._apply_run_counter_purchase(id);
    }
};

TEST_F(RunCountersTest, MidRunPurchasesUpdateTheCountersAtOnce) {
    // Only the totals by kind are set, which is enough for the two totals read below.
    endergy.stat_counts = {{"reroll", 2}, {"ban", 1}};
    gm.rerolls_remaining = c.get_total_endergy_rerolls();  // as the run start sets them
    gm.bans_remaining = c.get_total_endergy_bans();
    EXPECT_EQ(gm.rerolls_remaining, 2);
    gm.rerolls_remaining = 0;  // both spent
    // A purchase adds to what is left instead of restoring the total: 0 + 1 gives 1, although
    // three rerolls are now owned.
    buy("end_reroll3");
    EXPECT_EQ(gm.rerolls_remaining, 1);
    // The ban from the run start is unspent, so 1 + 1 gives 2.
    buy("end_ban1");
    EXPECT_EQ(gm.bans_remaining, 2);
    buy("end_extra_choice");
    EXPECT_EQ(gm.extra_initial_choices, 1);
    EXPECT_EQ(counters_changed, 3);
    buy("end_dmg1");  // not a run counter
    c._apply_run_counter_purchase("end_unknown");
    EXPECT_EQ(counters_changed, 3);
}

TEST_F(RunCountersTest, HoldNeedsItsFirstRecordAndKeepsSpentUses) {
    buy("end_hold2");
    EXPECT_EQ(gm.hold_max_uses, 1);
    EXPECT_FALSE(c.is_hold_unlocked());  // the second record adds a use but unlocks nothing
    buy("end_hold");
    EXPECT_TRUE(c.is_hold_unlocked());
    EXPECT_EQ(gm.hold_max_uses, 2);

    gm.boss_active = true;
    c.activate_hold();
    EXPECT_FALSE(gm.hold_active);
    EXPECT_EQ(gm.hold_uses, 0);  // refused during a boss fight, the use is kept
    gm.boss_active = false;
    gm.in_glitch_phase = true;  // hold works in the glitch phase
    c.activate_hold();
    EXPECT_TRUE(gm.hold_active);
    EXPECT_DOUBLE_EQ(gm.hold_timer, 20.0);
    c.activate_hold();  // already running
    EXPECT_EQ(gm.hold_uses, 1);
    // Ends the hold by hand, since no time passes in this test. Otherwise the next call would be
    // refused as already running rather than judged by its uses.
    gm.hold_active = false;
    c.activate_hold();
    gm.hold_active = false;
    c.activate_hold();  // both uses spent
    EXPECT_EQ(gm.hold_uses, 2);
    EXPECT_FALSE(gm.hold_active);
    // Five calls were made and two accepted; a refused call must not announce a hold.
    EXPECT_EQ(holds, 2);
}

TEST_F(RunCountersTest, FreezeIsRefusedInTheGlitchPhase) {
    buy("end_freeze");
    EXPECT_EQ(gm.freeze_max_uses, 1);
    EXPECT_EQ(c.get_total_freeze_uses(), 1);
    gm.in_glitch_phase = true;
    // This refusal must leave the use unspent. The maximum is 1, so the later call could not
    // succeed if the use were lost here.
    c.activate_freeze();
    EXPECT_FALSE(gm.freeze_active);
    gm.in_glitch_phase = false;
    gm.boss_active = true;  // freeze works in a boss fight
    c.activate_freeze();
    EXPECT_TRUE(gm.freeze_active);
    EXPECT_DOUBLE_EQ(gm.freeze_timer, 5.0);
    EXPECT_EQ(freezes, 1);
}

TEST_F(RunCountersTest, RunFeaturesFromSinglePurchases) {
    EXPECT_FALSE(c.is_radar_unlocked());
    EXPECT_EQ(c.get_free_tier_bonus_count(), 0);
    // Assigned without the purchase helper, so the totals by kind stay empty and the answers have
    // to come from the counts per record.
    endergy.counts = {{"end_radar", 1},
                      {"end_radar_dist", 1},
                      {"end_free_tier2", 1},
                      {"end_free_tier3", 1},
                      {"end_freeze", 1}};
    EXPECT_TRUE(c.is_radar_unlocked());
    EXPECT_TRUE(c.is_radar_distance_unlocked());
    EXPECT_EQ(c.get_free_tier_bonus_count(), 2);
    EXPECT_TRUE(c.is_freeze_unlocked());
}

TEST_F(RunCountersTest, ExplorationBonusesScaleExceptProjectiles) {
    save.metacoin_upgrades["explo_pickup"] = 2;  // x2.0
    // The true argument also lists the stat as a collected major one. The value 0.1 is doubled to
    // 0.2 for size, while aura size ends at 0.1.
    c.apply_phase_bonus("proj_size", 0.1, true);
    c.apply_phase_bonus("projectile", 1.0, true);
    c.apply_phase_bonus("crit_damage", 4.0);
    // An unknown stat lands in none of the fields checked below but still triggers a
    // recalculation, hence four derives for four calls.
    c.apply_phase_bonus("bogus", 5.0);
    EXPECT_DOUBLE_EQ(gm._phase_bonus_size, 0.2);
    EXPECT_DOUBLE_EQ(gm._phase_bonus_aura_size, 0.1);
    EXPECT_DOUBLE_EQ(gm._phase_bonus_proj, 1.0);
    EXPECT_DOUBLE_EQ(gm._phase_bonus_cdmg, 8.0);
    EXPECT_EQ(gm.collected_major_stats, (std::vector<std::string>{"proj_size", "projectile"}));
    EXPECT_EQ(gm.derives, 4);
    // Already listed, so it is not added twice: the list grows from 2 to 3 entries through
    // "damage" alone.
    c.mark_major_collected("projectile");
    c.mark_major_collected("damage");
    EXPECT_EQ(gm.collected_major_stats.size(), 3u);
}

TEST_F(RunCountersTest, ExplorationStatCaps) {
    struct Case {
        const char* stat;
        // The setters capture the fixture, so each row can move its own field of gm to the cap or
        // just under it.
        std::function<void()> at_cap, below;
    };
    const Case cases[] = {
        {"projectile", [&] { gm.projectile_count = 20; }, [&] { gm.projectile_count = 19; }},
        {"attack_speed", [&] { gm.attack_speed_percent = 500; },
         [&] { gm.attack_speed_percent = 499.9; }},
        {"resilience", [&] { gm.resilience_percent = 90; }, [&] { gm.resilience_percent = 89.9; }},
        {"proj_size", [&] { gm.projectile_size = 5.0; }, [&] { gm.projectile_size = 4.99; }},
        {"crit_chance", [&] { gm.crit_chance = 150; }, [&] { gm.crit_chance = 149; }},
    };
    for (const Case& k : cases) {
        // The lower value comes first, so both answers are seen for one stat and the cap itself is
        // shown to count as maxed.
        k.below();
        EXPECT_FALSE(c.is_phase_stat_maxed(k.stat)) << k.stat;
        k.at_cap();
        EXPECT_TRUE(c.is_phase_stat_maxed(k.stat)) << k.stat;
    }
    // A stat without a cap never reports as maxed here, whatever the loop left in the fields.
    EXPECT_FALSE(c.is_phase_stat_maxed("damage"));
    save.metacoin_upgrades["crit_cap"] = 1;  // overcrit moves the crit cap to 199
    gm.crit_chance = 150;
    EXPECT_FALSE(c.is_phase_stat_maxed("crit_chance"));
    gm.crit_chance = 199;
    EXPECT_TRUE(c.is_phase_stat_maxed("crit_chance"));
}

TEST_F(RunCountersTest, BonusTextShowsTheMultipliedValue) {
    // The entries are taken by position, so reordering either pool changes what this test reads.
    const auto& size = PHASE_BONUS_POOL[8];
    const auto& proj = PHASE_BONUS_POOL[5];
    const auto& mini_crit = MINI_PICKUP_POOL[2];
    EXPECT_EQ(c.exploration_bonus_text(size), "+10%");
    save.metacoin_upgrades["explo_pickup"] = 1;  // x1.5
    EXPECT_EQ(c.exploration_bonus_text(size), "+15%");
    // A fraction is kept in the text, not rounded to a whole percent.
    EXPECT_EQ(c.exploration_bonus_text(mini_crit), "+1.5%");
    // The projectile bonus stays at 1 under the x1.5 upgrade, matching the way it is applied.
    EXPECT_EQ(c.exploration_bonus_text(proj), "+1");
}
