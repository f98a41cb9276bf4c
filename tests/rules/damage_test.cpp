/*
 * Checks how a GameManager takes hits, rolls criticals, works out and books attack damage, blocks
 * with alcoves and thins the drawn shots. Tests write its stat fields directly and never call
 * update_derived_stats(), which would compute many of those fields anew. What the rules ask of
 * services comes from the rig's meta and absolute members. Some results depend on the call before:
 * a critical roll leaves a flag that the multiplier reads, and thinning works over successive
 * shots.
 */
#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

// The steps run in a fixed order: raw damage times enrage, less the summed resistances (at most 90
// %), less resilience, less defence (at most three quarters of what is left), then raised to 5 %
// of maximum life. In the third row defence takes 7.5 of 10, and the remaining 2.5 becomes 100 of
// 2000.
TEST(DamageTaken, FollowsEnrageResistancesDefenceAndTheFloor) {
    struct Case {
        double raw, enrage, tier_res, equip_res, abs_res, resilience, def, max_hp;
        double lost;
        bool floor;
    };
    const Case cases[] = {
        {500, 1, 20, 0, 0, 50, 100, 1000, 100, false},  // 400, 200, minus 100
        {1000, 1, 0, 0, 0, 10, 500, 2000, 400, false},  // defence takes 500 of 900
        {10, 1, 0, 0, 0, 0, 1000, 2000, 100, true},     // 2.5 left, raised to 5 %
        {1000, 1, 60, 40, 20, 0, 0, 1000, 100, false},  // resistances of 120 remove 90 %
        {1000, 2, 0, 0, 50, 0, 0, 2000, 1000, false},   // enrage doubles, the tree halves
        {100, 1, 0, 0, 0, 0, 100, 200, 25, false},      // defence never above three quarters
    };
    for (const Case& c : cases) {
        CombatRig rig;
        GameManager& gm = rig.gm();
        gm.enrage_dmg_mult = c.enrage;
        gm._tier_overall_res = c.tier_res;
        gm.equip_overall_res = c.equip_res;
        rig.absolute.overall["res"] = c.abs_res;
        gm.resilience_percent = c.resilience;
        gm.def_stat = c.def;
        // Current life starts at the maximum, so the difference after the hit is exactly the
        // damage taken.
        gm.player_max_hp = gm.player_current_hp = c.max_hp;
        int stats = 0;
        gm.stats_changed.connect([&] { ++stats; });
        gm.take_damage(c.raw);
        EXPECT_DOUBLE_EQ(c.max_hp - gm.player_current_hp, c.lost) << c.raw << " vs " << c.def;
        EXPECT_EQ(gm._last_hit_was_floor, c.floor);
        // One hit announces the stats once, also when the floor raised it.
        EXPECT_EQ(stats, 1);
    }
}

// The rescue sets life to 30 % of the maximum, 300 of 1000, and uses up has_second_chance. Its
// invincibility is kept apart from player_invincible, so clearing that flag at the end of a dash
// does not end the window.
TEST(DamageTaken, SecondChanceRescuesOnceAndADashCannotCutItsWindowShort) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.has_second_chance = true;
    gm.def_stat = 0;
    gm.player_max_hp = gm.player_current_hp = 1000;
    int died = 0, rescued = 0, knockback = 0;
    gm.player_died.connect([&] { ++died; });
    gm.second_chance_triggered.connect([&] { ++rescued; });
    gm.second_chance_knockback.connect([&] { ++knockback; });

    gm.take_damage(5000);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 300);
    EXPECT_EQ(rescued, 1);
    EXPECT_EQ(knockback, 1);
    EXPECT_EQ(died, 0);
    EXPECT_FALSE(gm.has_second_chance);
    EXPECT_TRUE(rig.capture->contains("[SecondChance]"));

    // A dash that starts and ends inside the window leaves the rescue's invincibility on.
    gm.player_invincible = true;
    rig.frame(0.2);
    gm.player_invincible = false;
    // Only 0.2 seconds have passed, so the rescue window alone stops this hit.
    gm.take_damage(5000);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 300);
    rig.tree.set_paused(true);  // the window runs on while the game is paused
    rig.frame(0.9);
    rig.tree.set_paused(false);
    // After 1.1 seconds in all the window is over and the second chance is spent, so the same hit
    // now kills.
    gm.take_damage(5000);
    EXPECT_TRUE(gm.is_dead);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 0);
    EXPECT_EQ(died, 1);
}

// A plain GameRig registers no scene tree here, so no timer could end the invincibility. The
// rescue still leaves 30 of 100 life, but the next hit must land.
TEST(DamageTaken, WithoutASceneTreeTheRescueLeavesNoEndlessInvincibility) {
    velk::test::GameRig rig;
    GameManager& gm = rig.start();
    gm.has_second_chance = true;
    gm.def_stat = 0;
    gm.take_damage(1000);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 30);
    gm.take_damage(1000);
    EXPECT_TRUE(gm.is_dead);
}

TEST(DamageTaken, HitsWhileDeadOrInvincibleChangeNothing) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    int stats = 0;
    gm.stats_changed.connect([&] { ++stats; });
    gm.player_invincible = true;
    gm.take_damage(50);
    // Cleared before is_dead is set, so that each of the two hits is stopped by one condition
    // alone.
    gm.player_invincible = false;
    gm.is_dead = true;
    gm.take_damage(50);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 100);
    EXPECT_EQ(stats, 0);
}

// The chance is cut to the cap first. Up to 100 it is the chance of a critical hit, and the part
// above 100 is the chance that the hit is super-critical: 180 with a cap of 150 gives certain
// criticals, half of them super.
TEST(CriticalHits, CapTheChanceAndTurnTheExcessOverAHundredIntoSuperCrits) {
    struct Case {
        double chance, cap, crit_share, super_share;
    };
    const Case cases[] = {
        {0, 150, 0, 0},     {50, 150, 0.5, 0},  {130, 150, 1, 0.3},
        {180, 150, 1, 0.5}, {180, 199, 1, 0.8}, {250, 199, 1, 0.99},
    };
    for (const Case& c : cases) {
        CombatRig rig;
        GameManager& gm = rig.gm();
        gm.crit_chance = c.chance;
        rig.meta.crit_cap = c.cap;
        int crits = 0, supers = 0;
        // With 20000 rolls the standard error of a share is at most about 0.0035, so the tolerance
        // of 0.02 leaves ample room for chance.
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            if (gm.is_crit()) ++crits;
            // The flag describes the latest roll, so it is read after is_crit() and before the
            // next call.
            if (gm._last_crit_was_super) ++supers;
        }
        EXPECT_NEAR(crits / double(n), c.crit_share, 0.02) << c.chance << " cap " << c.cap;
        EXPECT_NEAR(supers / double(n), c.super_share, 0.02) << c.chance << " cap " << c.cap;
    }
}

TEST(CriticalHits, SuperCritsMultiplyByFourAndEveryRollResetsTheFlag) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.crit_damage = 250;
    gm.crit_chance = 200;  // capped at 199: nearly every hit super-critical
    rig.meta.crit_cap = 199;
    // The left side must run first, because it sets the flag that the right side reads. At 99 %
    // per roll the loop ends almost at once.
    while (!(gm.is_crit() && gm._last_crit_was_super)) {
    }
    // 250 % is a factor of 2.5, times 4 for the super-critical hit.
    EXPECT_DOUBLE_EQ(gm.get_crit_multiplier(), 10.0);
    gm.crit_chance = 0;
    EXPECT_FALSE(gm.is_crit());
    EXPECT_FALSE(gm._last_crit_was_super);
    EXPECT_DOUBLE_EQ(gm.get_crit_multiplier(), 2.5);
}

TEST(DamageDealt, SumsOverallBonusesAndAppliesSlotOverpoweredAndBalanceFactors) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.atk = 200;
    gm.damage_percent = 150;
    gm._tier_overall_dmg = 10;
    gm.equip_overall_dmg = 20;
    rig.absolute.overall["dmg"] = 20;
    // The three overall bonuses add up before they multiply: 10 + 20 + 20 = 50 % on top of 200 x
    // 1.5, which gives 450.
    EXPECT_DOUBLE_EQ(gm.get_attack_damage(), 200 * 1.5 * 1.5);

    gm.unlocked_attacks = {"projectile", "aura", "nova"};
    rig.save->attack_slots_unlocked = 2;
    // The keys are zero-based positions in unlocked_attacks: projectile is slot 0, aura slot 1 and
    // nova slot 2.
    rig.meta.slot_bonus = {{0, 40}, {2, 100}};
    rig.meta.balance["aura"] = 3;
    EXPECT_DOUBLE_EQ(gm.get_attack_damage("projectile"), 450 * 1.4);
    // Without an argument, get_attack_damage() uses this id. Aura has no slot bonus, so only its
    // balance factor of 3 applies.
    gm._current_attack_id = "aura";
    EXPECT_DOUBLE_EQ(gm.get_attack_damage(), 450 * 3);
    // The third slot is beyond the bought slots: no absolute bonus there.
    EXPECT_DOUBLE_EQ(gm.abs_attack_mult_for_id("nova"), 1.0);
}

TEST(DamageTally, BooksOverpoweredAndAbsoluteSharesApartUnderTheFusion) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    // The recipe is looked up rather than named, since the overpowered fusion is a daily choice.
    const std::string today = gm.get_daily_overpowered_fusion();
    const FusionRecipe* recipe = find_fusion(today);
    ASSERT_NE(recipe, nullptr);
    gm.unlocked_attacks = {today};
    rig.save->attack_slots_unlocked = 2;
    rig.meta.slot_bonus[0] = 40;
    // The percentage is the whole factor, not an addition: 200 would mean double damage.
    const double op = overpowered_bonus_pct(today) / 100.0;

    gm.track_damage(today, 100);  // no meter: nothing
    EXPECT_TRUE(gm.damage_tracked.empty());
    gm.has_dps_meter = true;
    EXPECT_DOUBLE_EQ(gm.overpowered_mult_for_id(today), 1.0);  // not bought
    gm.has_overpowered_attack = true;
    EXPECT_DOUBLE_EQ(gm.overpowered_mult_for_id(recipe->requires_[0]), op);
    gm.track_damage(recipe->requires_[0], 1000);  // a part books under its owned fusion
    // An empty id books nothing, which the single entry checked at the end confirms.
    gm.track_damage("", 1000);
    EXPECT_DOUBLE_EQ(gm.damage_tracked[today], 1000);
    // The factors are divided out again. Were op 2, 1000 would split into 500 from overpowered and
    // 357.14 of base damage (500 / 1.4), with the slot bonus making up the difference.
    EXPECT_DOUBLE_EQ(gm.damage_tracked_op[today], 1000 - 1000 / op);
    EXPECT_DOUBLE_EQ(gm.damage_tracked_base[today], 1000 / op / 1.4);
    EXPECT_EQ(gm.damage_tracked.size(), 1u);
}

// vif is two recipes away from impact. As barrage itself is not unlocked, the lookup finds no
// owned fusion one step up and returns vif unchanged.
TEST(DamageTally, FusionResolutionTakesOneStepOnly) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.unlocked_attacks = {"impact"};  // barrage + pulse; barrage is vif + rapidfire
    EXPECT_EQ(gm._resolve_fusion_id("pulse"), "impact");
    EXPECT_EQ(gm._resolve_fusion_id("barrage"), "impact");
    EXPECT_EQ(gm._resolve_fusion_id("vif"), "vif");
    EXPECT_EQ(gm._resolve_fusion_id("impact"), "impact");
}

TEST(AlcoveBlock, NeedsTenProjectilesAndPlacesTwoHexesFromTwenty) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    const PlayerPose pose{{100, 100}, {1, 0}};  // moving right: the hexes sit on the left
    // Relative to the player, behind lies 20 to the left, side_a another 11.5 to the side, and
    // ahead 40 to the right.
    const Vec2 behind{80, 100}, side_a{80, 111.5}, ahead{140, 100};
    gm.projectile_count = 20;
    EXPECT_FALSE(gm.is_blocked_by_alcoves(behind, &pose));  // not owned
    gm.unlocked_attacks = {"alcoves"};
    gm.projectile_count = 9;
    EXPECT_FALSE(gm.is_blocked_by_alcoves(behind, &pose));
    gm.projectile_count = 10;
    EXPECT_TRUE(gm.is_blocked_by_alcoves(behind, &pose));
    EXPECT_FALSE(gm.is_blocked_by_alcoves(Vec2{80, 128.5}, &pose));
    // Without a pose there is no position or direction to place the hexes by, so nothing is
    // blocked.
    EXPECT_FALSE(gm.is_blocked_by_alcoves(behind, nullptr));
    gm.projectile_count = 20;
    EXPECT_TRUE(gm.is_blocked_by_alcoves(side_a, &pose));
    EXPECT_TRUE(gm.is_blocked_by_alcoves(Vec2{80, 128.5}, &pose));  // the second hex reaches it
    EXPECT_FALSE(gm.is_blocked_by_alcoves(ahead, &pose));
}

TEST(ShotDisplay, ThinsByTheShareShownAndFadesWhenTransparent) {
    struct Case {
        int64_t pct;
        int shown_of_8;
    };
    // The manager keeps its place in the thinning pattern between calls, so each share gets a new
    // rig and the eight shots go through the same one. At 75 %, six of eight are visible.
    for (const Case c : {Case{100, 8}, Case{75, 6}, Case{50, 4}, Case{25, 2}, Case{0, 0}}) {
        CombatRig rig;
        rig.save->projectiles_display_pct = c.pct;
        int shown = 0;
        for (int i = 0; i < 8; ++i) {
            DrawLook look;
            rig.gm().apply_projectile_display(look);
            shown += look.visible;
        }
        EXPECT_EQ(shown, c.shown_of_8) << c.pct;
    }
    CombatRig rig;
    rig.save->projectiles_transparent = true;
    DrawLook look;
    rig.gm().apply_projectile_display(look);
    EXPECT_DOUBLE_EQ(look.opacity, 0.35);
}
