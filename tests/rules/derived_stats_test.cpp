/*
 * Checks how update_derived_stats() turns base stats, equipped items, tier and phase bonuses,
 * upgrades and the absolute tree into the final stats, and how level-ups feed the base stats
 * through _apply_matrix_stats_batch(). The saved profile holds ids and levels, while the
 * derivation works on loaded equipment. After changing equipped ids a test therefore calls
 * _load_saved_equipment() or _load_saved_matrices() first, then derives. Levels, purchases and
 * tier fields need only the new derivation.
 */
#include "rules/derived_stats.h"

#include <gtest/gtest.h>

#include "rules/game_manager_rig.h"

using namespace velk;
using velk::test::GameRig;
using velk::test::TestAbsoluteTree;
using velk::test::TestEndergyTable;

namespace {

// A rig whose profile owns `items` and equips them: the first core, the first heart, the
// elements in order.
struct Equipped : GameRig {
    // start() comes first because the body needs the manager and its profile. The slots are then
    // saved, the items owned and the stats derived, in that order, so a test begins with finished
    // stats.
    explicit Equipped(const std::vector<std::string>& items, int64_t element_slots = 1) {
        start();
        save->element_slots_unlocked = element_slots;
        std::vector<std::string> elements(8);
        size_t next = 0;
        for (const auto& id : items) {
            auto it = gm().get_equipment_by_id(id);
            // An unknown id takes no slot, yet is still handed to own() below.
            if (!it) continue;
            // There is one field for the core and one for the heart, so a later item of the same
            // kind replaces an earlier one. Elements fill eight places, and further ones stay
            // unequipped.
            if (it->slot_type == SlotType::NOYAU)
                save->equipped_noyau_id = id;
            else if (it->slot_type == SlotType::COEUR)
                save->equipped_coeur_id = id;
            else if (next < 8)
                elements[next++] = id;
        }
        save->equipped_element_ids = elements;
        own(items);
        gm().update_derived_stats();
    }
};

}  // namespace

TEST(DerivedStats, NothingEquippedLeavesTheBaseStats) {
    Equipped rig({});
    GameManager& gm = rig.gm();
    gm.base_atk = 12;
    gm.base_hp = 30;
    gm.base_def = 7;
    gm.base_luck = 9;
    // The constructor has already derived from the old base values, so the new ones need another
    // pass.
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.atk, 12);
    EXPECT_DOUBLE_EQ(gm.hp_stat, 30);
    EXPECT_DOUBLE_EQ(gm.def_stat, 7);
    EXPECT_DOUBLE_EQ(gm.luck, 9);
    EXPECT_DOUBLE_EQ(gm.crit_chance, 5);
    EXPECT_DOUBLE_EQ(gm.crit_damage, 200);
    EXPECT_DOUBLE_EQ(gm.move_speed_percent, 100);
    EXPECT_DOUBLE_EQ(gm.attack_speed_percent, 100);
    EXPECT_EQ(gm.projectile_count, 1);
    EXPECT_DOUBLE_EQ(gm.projectile_size, 1);
    EXPECT_DOUBLE_EQ(gm.aura_size, 1);
    EXPECT_DOUBLE_EQ(gm.projectile_speed, 300);
    EXPECT_DOUBLE_EQ(gm.damage_percent, 100);
    // Each point of the life stat is worth ten points of maximum life: 30 gives 300.
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 300);
}

// Flat stats and percentages grow by half at reality level 1, critical chance by a quarter. Attack
// is (10 + 10) x 1.3 = 26 and critical chance 5 + 3.8 = 8.8.
TEST(DerivedStats, CoreItemAtRealityOneRoundsThenCutsItsFlatStats) {
    Equipped rig({"noyau_lithium"});
    GameManager& gm = rig.gm();
    rig.save->equipment_reality_levels["noyau_lithium"] = 1;
    gm.update_derived_stats();
    // flat 7 x 1.5 = 10.5 -> 10; 20 % x 1.5 = 30 %; crit 3 x 1.25 = 3.75 -> 3.8
    EXPECT_DOUBLE_EQ(gm.atk, 26);
    EXPECT_DOUBLE_EQ(gm.crit_chance, 8.8);
    // Shop items and eternal items that do not scale keep their reality level to themselves.
    Equipped shop({"shop_glint_power"});
    shop.save->equipment_reality_levels["shop_glint_power"] = 3;
    shop.gm().update_derived_stats();
    EXPECT_DOUBLE_EQ(shop.gm().atk, 20);
    Equipped eternal({"elem_eternel_colere"});
    eternal.save->equipment_reality_levels["elem_eternel_colere"] = 3;
    eternal.gm().update_derived_stats();
    EXPECT_DOUBLE_EQ(eternal.gm().atk, 20);
    // ... while its hell level does scale it: 10 x 1.3.
    eternal.save->sin_item_hell_levels["elem_eternel_colere"] = 4;
    eternal.gm().update_derived_stats();
    // Hell level 4 means a factor of 1.3, a tenth for each level above the first. Attack rises by
    // 13 instead of 10, and critical chance becomes 5 + 13.
    EXPECT_DOUBLE_EQ(eternal.gm().atk, 23);
    EXPECT_DOUBLE_EQ(eternal.gm().crit_chance, 18);
}

// The uncapped sums lie above the limits: attack speed 100 + 300 from photon + 300 from the tier
// is cut to 500, and resilience 60 + 40 is cut to 90.
TEST(DerivedStats, CapsHoldWhereTheyAreAndNowhereElse) {
    Equipped rig({"elem_photon", "elem_neutron", "elem_positron"}, 2);
    GameManager& gm = rig.gm();
    gm._tier_attack_speed = 300;
    gm._tier_resilience = 40;
    gm._tier_projectile_count = 4.2;  // rounded up
    gm._phase_bonus_proj = 0.5;       // rounded up
    gm._tier_aura_size = 2;
    gm._tier_projectile_size = 2;
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.attack_speed_percent, 500);
    EXPECT_DOUBLE_EQ(gm.resilience_percent, 90);
    EXPECT_EQ(gm.projectile_count, 20);
    EXPECT_DOUBLE_EQ(gm.projectile_size, 5.0);
    EXPECT_DOUBLE_EQ(gm.aura_size, 6.0);  // 1 + 3 + 2, no cap
    // Critical chance is left uncapped here; the cap from the meta values applies when a hit is
    // rolled.
    EXPECT_DOUBLE_EQ(gm.crit_chance, 205);
    EXPECT_DOUBLE_EQ(gm.projectile_speed, 350);
    EXPECT_DOUBLE_EQ(gm.lifesteal_percent, 2);
    EXPECT_DOUBLE_EQ(gm.equip_overall_dmg, 10);
    EXPECT_DOUBLE_EQ(gm.equip_overall_res, 5);
    EXPECT_DOUBLE_EQ(gm._equipment_event_chance_bonus, 0.05);
    EXPECT_DOUBLE_EQ(gm.loot_chance_bonus, 1);

    gm._tier_attack_speed = 0;
    gm._tier_resilience = 0;
    gm._tier_projectile_count = 1.2;
    // All eight places are written anew, which leaves neutron as the only element once the
    // equipment is reloaded.
    rig.save->equipped_element_ids = {"elem_neutron", "", "", "", "", "", "", ""};
    gm._load_saved_equipment();
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.attack_speed_percent, 100);
    EXPECT_DOUBLE_EQ(gm.resilience_percent, 60);
    // Base 1, neutron 15, tier 1.2 raised to 2 and phase 0.5 raised to 1. The two fractions are
    // rounded separately: together they would be 1.7 and give only 2.
    EXPECT_EQ(gm.projectile_count, 1 + 15 + 2 + 1);
}

// One unlocked slot means two usable ones, so the attack item in third place counts only after
// more are unlocked. The absolute bonus scales an item's own values before they are summed.
TEST(DerivedStats, OnlyUsableElementSlotsCountAndOnlyTheFirstTwoTakeTheAbsoluteBonus) {
    Equipped rig({"elem_deuterium", "elem_photon", "elem_eternel_colere", "elem_neutron"}, 1);
    TestAbsoluteTree tree;
    tree.equip = {{"element_1", 100}, {"element_2", 10}, {"noyau", 10}};
    rig.services.add_ref<AbsoluteTreeBonuses>(tree);
    GameManager& gm = rig.gm();
    gm.update_derived_stats();
    // Two usable slots: deuterium x2 (luck flat 4 -> 8, 50 % -> 100 %), photon x1.1.
    EXPECT_DOUBLE_EQ(gm.luck, (10 + 8) * 2.0);
    EXPECT_DOUBLE_EQ(gm.attack_speed_percent, 100 + 330);
    EXPECT_DOUBLE_EQ(gm.atk, 10);  // the third slot is not usable
    // The new slots take effect only after the equipment is loaded again.
    rig.save->element_slots_unlocked = 3;
    gm._load_saved_equipment();
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.atk, 20);  // third slot: no absolute bonus
    // Unscaled stats ignore the absolute bonus too.
    EXPECT_DOUBLE_EQ(gm.lifesteal_percent, 2);
    EXPECT_DOUBLE_EQ(gm.matter_bonus, 20);
    EXPECT_DOUBLE_EQ(gm.endergy_bonus, 40);
    EXPECT_DOUBLE_EQ(gm.xp_bonus, 10);
}

TEST(DerivedStats, PassivesCountWhileOwnedEquippedOrNot) {
    Equipped rig({});
    GameManager& gm = rig.gm();
    // The item is owned after the rig was built with no equipment, so it sits in no slot and can
    // act only as a passive: 10 x (1 + 2) = 30.
    rig.own({"elem_eternel_pvp_humain"});
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.atk, 30);  // +200 %
    EXPECT_DOUBLE_EQ(gm.crit_damage, 210);
}

TEST(DerivedStats, EliteSynergyAddsUnscaledPercent) {
    Equipped rig({"noyau_elite_chaotic_univers", "noyau_eternel_orgueil"});
    GameManager& gm = rig.gm();
    rig.save->sin_item_hell_levels["noyau_eternel_orgueil"] = 2;
    rig.save->sin_item_hell_levels["noyau_elite_chaotic_univers"] = 3;
    // The constructor wrote both cores to the same field and left the second one there, so the
    // elite core is put back. The pride core then counts only as owned.
    rig.save->equipped_noyau_id = "noyau_elite_chaotic_univers";
    gm._load_saved_equipment();
    gm.update_derived_stats();
    // 10 % x 1.2 (its own hell level) + 200 % from the owned pride core.
    EXPECT_DOUBLE_EQ(gm.atk, 10 * (1 + (12 + 200) / 100.0));
}

TEST(DerivedStats, LifeClampsToALowerMaximumAndNeverHealsOnARise) {
    Equipped rig({"coeur_fer"});
    GameManager& gm = rig.gm();
    // hp (10 + 5) x 1.1 = 16.5; life x1.1 -> 181.5
    EXPECT_DOUBLE_EQ(gm.hp_stat, 16.5);
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 181.5);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 100);  // no heal from equipment
    gm.player_current_hp = 181.5;
    gm._tier_overall_vie = 20;
    gm._tier_hp_percent = 10;
    // The heart's 10 % and _tier_hp_percent add up to 20 %, while _tier_overall_vie multiplies
    // separately: 165 x 1.2 x 1.2 = 237.6. Current life stays at 181.5.
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm._total_life_percent, 20);
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 165 * 1.2 * 1.2);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 181.5);
    rig.save->equipped_coeur_id = "";
    gm._load_saved_equipment();
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 100 * 1.1 * 1.2);
    // Without the heart the maximum falls to 132, below the current 181.5, so current life is cut
    // to it.
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 132);
}

TEST(DerivedStats, EveryDerivationAnnouncesItself) {
    Equipped rig({});
    int calls = 0;
    // Connected after the constructor's own derivation, so only the two calls below count. The
    // matrix batch announces once as well, not once for its gains and again for the derivation.
    rig.gm().stats_changed.connect([&] { ++calls; });
    rig.gm().update_derived_stats();
    rig.gm()._apply_matrix_stats_batch(1);
    EXPECT_EQ(calls, 2);
}

TEST(DerivedStats, EndergyUpgradesAddByTheirStatKind) {
    Equipped rig({});
    TestEndergyTable table;
    // Each row holds an id, a stat kind and a value per level. All rows but the last are bought
    // twice below, so most results are the base plus double the value.
    table.pages = {
        {"a", "pct_atk", 10},        {"b", "pct_def", 5},
        {"c", "pct_hp", 20},         {"d", "pct_luck", 1},
        {"e", "pct_atk_speed", 3},   {"f", "pct_damage", 1},
        {"g", "extra_proj", 1.7},    {"h", "pct_crit", 1},
        {"i", "pct_crit_damage", 2}, {"j", "pct_matter", 1},
        {"k", "pct_endergy", 1},     {"l", "pct_xp", 2},
        {"m", "pct_lifesteal", 1},   {"n", "pct_resilience", 1},
        {"o", "pct_move_speed", 1},  {"p", "pct_size", 7},
        {"q", "pct_event", 0.01},    {"r", "pct_loot", 1},
        {"s", "pct_final_hp", 5},    {"t", "extra_phase_pickup", 1},
        {"u", "flat_atk", 100},      {"v", "reroll", 1},
        {"never", "pct_atk", 1000},
    };
    table.infinite = {{"end_inf_dmg", "pct_damage", 5.0},
                      {"end_inf_cdmg", "pct_crit_damage", 10.0},
                      {"end_inf_vie", "pct_final_hp", 10.0}};
    rig.services.add_ref<EndergyUpgradeTable>(table);
    // The id never is left out: its 1000 % would show in attack at once if rows counted without a
    // purchase.
    for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
                           "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v"})
        rig.save->endergy_purchases[id] = 2;
    rig.save->endergy_purchases["end_inf_dmg"] = 3;
    rig.save->endergy_purchases["end_inf_cdmg"] = 1;
    rig.save->endergy_purchases["end_inf_vie"] = 2;
    GameManager& gm = rig.gm();
    gm.update_derived_stats();
    EXPECT_DOUBLE_EQ(gm.atk, 12);  // flat kinds are the run start's, not the derivation's
    EXPECT_DOUBLE_EQ(gm.def_stat, 11);
    EXPECT_DOUBLE_EQ(gm.hp_stat, 14);
    EXPECT_DOUBLE_EQ(gm.luck, 10.2);
    EXPECT_DOUBLE_EQ(gm.attack_speed_percent, 106);
    EXPECT_DOUBLE_EQ(gm.damage_percent, 100 + 2 + 15);
    // The value 1.7 is cut to 1 before it is multiplied by the level. Cutting the product 3.4
    // instead would give a count of 4.
    EXPECT_EQ(gm.projectile_count, 3);  // 2 x whole 1
    EXPECT_DOUBLE_EQ(gm.crit_chance, 7);
    EXPECT_DOUBLE_EQ(gm.crit_damage, 200 + 4 + 10);
    EXPECT_DOUBLE_EQ(gm.matter_bonus, 2);
    EXPECT_DOUBLE_EQ(gm.endergy_bonus, 2);
    EXPECT_DOUBLE_EQ(gm.xp_bonus, 4);
    EXPECT_DOUBLE_EQ(gm.lifesteal_percent, 2);
    EXPECT_DOUBLE_EQ(gm.resilience_percent, 2);
    EXPECT_DOUBLE_EQ(gm.move_speed_percent, 102);
    EXPECT_DOUBLE_EQ(gm.projectile_size, 1.02);  // 0.01 a level, whatever the value
    EXPECT_DOUBLE_EQ(gm.aura_size, 1.02);
    EXPECT_DOUBLE_EQ(gm._equipment_event_chance_bonus, 0.02);
    EXPECT_DOUBLE_EQ(gm.loot_chance_bonus, 2);
    EXPECT_DOUBLE_EQ(gm._total_life_percent, 10 + 20);
    // pct_hp raises the life stat to 14, while pct_final_hp from both tables adds up to 30 % on
    // the maximum: 140 x 1.3 = 182.
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 140 * 1.3);
    EXPECT_EQ(gm.extra_phase_pickup, 2);
    EXPECT_EQ(rig.save->max_sets, 2);  // no extra set bought
}

TEST(DerivedStats, ABoughtExtraSetRaisesTheSetsOfTheProfile) {
    Equipped rig({});
    TestEndergyTable table;
    table.pages = {{"end_extra_set", "extra_set", 1}};
    rig.services.add_ref<EndergyUpgradeTable>(table);
    rig.save->sets_unlocked = true;
    rig.save->endergy_purchases["end_extra_set"] = 1;
    rig.gm().update_derived_stats();
    // The derivation writes back to the profile here: max_sets goes up and the list of sets grows
    // to match it.
    EXPECT_EQ(rig.save->max_sets, 3);
    EXPECT_EQ(rig.save->equipment_sets.size(), 3u);
}

TEST(DerivedStats, SpeedrunCountsItemEventsTwiceAndAddsItsBonuses) {
    // Photon's 0.05 counts twice, giving 0.10 for sim and for an unlisted variant. World adds 0.03
    // to that and hell 0.05.
    const std::pair<const char*, double> variants[] = {
        {"sim", 0.10}, {"world", 0.13}, {"hell", 0.15}, {"other", 0.10}};
    for (const auto& [variant, event] : variants) {
        Equipped rig({"elem_photon"});
        rig.save->speedrun_active = true;
        rig.save->speedrun_variant = variant;
        rig.gm().update_derived_stats();
        EXPECT_NEAR(rig.gm()._equipment_event_chance_bonus, event, 1e-12) << variant;
        EXPECT_DOUBLE_EQ(rig.gm().loot_chance_bonus, 11);
        EXPECT_DOUBLE_EQ(rig.gm().endergy_bonus, 300);
    }
}

// A matrix gains a quarter per reality level, and the result is cut to a whole number once, after
// multiplying by the levels. For 3 x 1.25 x 3 = 11.25 that gives 11, where cutting each level's
// 3.75 first would give 9.
TEST(DerivedStats, LevelUpGainsFollowTheEquippedMatrix) {
    struct Case {
        std::string matrix;
        int64_t reality;
        int64_t levels;
        double atk_gain, hp_gain;
    };
    const Case cases[] = {
        // floor(3 x 1.5 x 2) = 9
        {"matrix_adn", 2, 2, 9, 0},
        {"matrix_adn", 1, 3, 11, 0},          // 3 x 1.25 x 3 = 11.25
        {"shop_matrix_assault", 4, 2, 8, 0},  // a shop matrix ignores reality
        {"matrix_base", 0, 5, 5, 5},
        // Billions of levels at once stay exact in the base stats.
        {"matrix_adn", 0, 4000000000, 12000000000.0, 0},
    };
    for (const auto& c : cases) {
        Equipped rig({});
        // matrix_base is not in this list, yet equipping it still gives one attack and one life
        // per level.
        rig.save->collected_matrix_ids = {"matrix_adn", "shop_matrix_assault"};
        rig.save->equipped_matrix_id = c.matrix;
        rig.save->equipment_reality_levels[c.matrix] = c.reality;
        rig.gm()._load_saved_matrices();
        rig.gm()._apply_matrix_stats_batch(c.levels);
        EXPECT_DOUBLE_EQ(rig.gm().base_atk, 10 + c.atk_gain) << c.matrix << " " << c.levels;
        EXPECT_DOUBLE_EQ(rig.gm().base_hp, 10 + c.hp_gain) << c.matrix << " " << c.levels;
    }
}

// Unlike a change of equipment, a level-up adds the rise of the maximum to current life: 20 more
// maximum turns 40 into 60, not into a full bar.
TEST(DerivedStats, LevelUpHealsByTheRiseOfTheMaximumOnly) {
    Equipped rig({});
    GameManager& gm = rig.gm();
    rig.save->equipped_matrix_id = "matrix_base";
    gm._load_saved_matrices();
    gm.player_current_hp = 40;
    gm._apply_matrix_stats_batch(2);  // hp stat 10 -> 12: maximum 100 -> 120
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 120);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 60);
    // No matrix equipped: the passive matrix still raises the base stats, and heals likewise.
    gm.equipped_matrix = nullptr;
    rig.save->collected_matrix_ids = {"matrix_pvp_planetaire"};
    // Five points per level for three levels raise base life from 12 to 27. The maximum goes from
    // 120 to 270, so current life gains 150.
    gm._apply_matrix_stats_batch(3);
    EXPECT_DOUBLE_EQ(gm.base_atk, 12 + 15);
    EXPECT_DOUBLE_EQ(gm.base_hp, 12 + 15);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, 60 + 150);
}

TEST(DerivedStats, CycleMatrixAddsItsSynergyPerLevel) {
    Equipped rig({});
    GameManager& gm = rig.gm();
    rig.save->collected_matrix_ids = {"matrix_eternel_cycle", "matrix_eternel_demon"};
    rig.save->equipped_matrix_id = "matrix_eternel_cycle";
    rig.save->sin_item_hell_levels["matrix_eternel_cycle"] = 2;  // own gains x1.1
    rig.save->sin_item_hell_levels["matrix_eternel_demon"] = 5;
    gm._load_saved_matrices();
    // The demon matrix is only owned, not equipped. Its synergy of 5 per level goes to attack
    // alone and is not scaled by the cycle matrix's 1.1.
    gm._apply_matrix_stats_batch(2);
    // atk (2 x 1.1 + 5) x 2 = 14.4 -> 14; hp 2 x 1.1 x 2 = 4.4 -> 4
    EXPECT_DOUBLE_EQ(gm.base_atk, 24);
    EXPECT_DOUBLE_EQ(gm.base_hp, 14);
}

// Halves go towards positive infinity, not away from zero, so -1.25 becomes -1.2 and not -1.3.
TEST(DerivedStats, RoundingToATenthRoundsHalvesUp) {
    const std::pair<double, double> cases[] = {{3.75, 3.8}, {10.5, 10.5}, {10.44, 10.4},
                                               {0.05, 0.1}, {2.25, 2.3},  {-1.25, -1.2}};
    for (const auto& [v, r] : cases) EXPECT_DOUBLE_EQ(round_to_tenth(v), r) << v;
}
