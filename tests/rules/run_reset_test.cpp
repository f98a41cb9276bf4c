#include <gtest/gtest.h>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

TEST(RunReset, StartsFromTheProfileAndTheBoughtUpgradesWhateverTheLastRunLeft) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    rig.buy("end_atk", "flat_atk", 5.7, 3);  // the value counts cut to 5
    rig.buy("end_hp", "flat_hp", 20, 1);
    rig.buy("end_reroll", "reroll", 1, 2);
    rig.buy("end_ban", "ban", 1, 1);
    rig.buy("end_extra", "extra_choice", 1, 1);
    rig.buy("end_hold", "hold", 1, 2);
    rig.buy("end_second_chance", "second_chance", 1, 1);
    rig.buy("end_event_toggle", "toggle", 1, 1);
    rig.save->gold = 1234;
    rig.save->attack_slots_unlocked = 4;
    rig.save->events_disabled = true;

    // Leftovers of a previous run.
    gm.current_max_tier = 20;
    gm.player_level = 300;
    gm.in_glitch_phase = true;
    gm.glitch_wave = 4;
    gm.is_faille_mode = true;
    gm.current_faille_type = "abyssale";
    gm._tier_damage_percent = 50;
    gm._phase_bonus_crit = 3;
    gm.unlocked_attacks = {"projectile"};
    gm.run_resume_disabled = true;
    gm.is_dead = true;
    gm.boss_active = true;
    gm.damage_tracked["projectile"] = 99;
    gm.storyteller_boss_active = true;

    gm.reset();

    EXPECT_EQ(rig.meta.quests["launch_runs"], 1);
    EXPECT_DOUBLE_EQ(gm.base_atk, 25);
    EXPECT_DOUBLE_EQ(gm.base_hp, 30);
    EXPECT_DOUBLE_EQ(gm.base_def, 10);
    EXPECT_EQ(gm.rerolls_remaining, 2);
    EXPECT_EQ(gm.bans_remaining, 1);
    EXPECT_EQ(gm.extra_initial_choices, 1);
    EXPECT_EQ(gm.hold_max_uses, 2);
    EXPECT_EQ(gm.freeze_max_uses, 0);
    EXPECT_TRUE(gm.has_second_chance);
    EXPECT_TRUE(gm.has_event_toggle);
    EXPECT_FALSE(rig.save->events_disabled);
    EXPECT_DOUBLE_EQ(gm.gold, 1234);
    EXPECT_EQ(gm.max_attacks, 4);
    EXPECT_EQ(gm.current_max_tier, 1);
    EXPECT_EQ(gm.player_level, 1);
    EXPECT_FALSE(gm.in_glitch_phase);
    EXPECT_EQ(gm.glitch_wave, 0);
    EXPECT_FALSE(gm.is_faille_mode);
    EXPECT_EQ(gm.current_faille_type, "");
    EXPECT_DOUBLE_EQ(gm._tier_damage_percent, 0);
    EXPECT_DOUBLE_EQ(gm._phase_bonus_crit, 0);
    EXPECT_TRUE(gm.unlocked_attacks.empty());
    EXPECT_FALSE(gm.run_resume_disabled);
    EXPECT_FALSE(gm.is_dead);
    EXPECT_FALSE(gm.boss_active);
    EXPECT_TRUE(gm.damage_tracked.empty());
    EXPECT_FALSE(gm.storyteller_boss_active);
    EXPECT_EQ(gm.special_event_rare_name, "8-bits");
    EXPECT_EQ(gm.last_stand_wave, 1);
    EXPECT_EQ(gm.stand_tier, 0);  // not a last stand
    EXPECT_DOUBLE_EQ(gm.player_current_hp, gm.player_max_hp);
    // The owned items are loaded: the base matrix at least.
    EXPECT_EQ(gm.equipped_matrix, gm._base_matrix);
}

namespace {

// A profile with two sets in each bank: the normal bank holds photon then neutron, the stand
// bank neutron then photon, each with its second set selected.
void two_banks(SaveManager& s) {
    s.simulations_completed = 4;  // with a hell: both banks open
    s.hell_max_unlocked = 1;
    s.sets_unlocked = true;
    s.collected_equipment_ids = {"elem_photon", "elem_neutron"};
    EquipmentSet photon, neutron;
    photon.elements[0] = "elem_photon";
    neutron.elements[0] = "elem_neutron";
    s.equipment_sets = {photon, neutron};
    s.active_set = 1;
    s.equipped_element_ids = neutron.elements;
    s.inactive_bank_sets = {neutron, photon};
    s.inactive_bank_active_set = 1;
}

std::string first_element(const GameManager& gm) {
    return gm.equipped_elements[0] ? gm.equipped_elements[0]->item_id : "";
}

}  // namespace

TEST(RunReset, ALastStandTakesTheStandTierAndItsSetBank) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    SaveManager& s = *rig.save;
    two_banks(s);

    // A normal run starts on the first set of the normal bank.
    gm.reset();
    EXPECT_FALSE(gm.in_last_stand);
    EXPECT_EQ(gm.stand_tier, 0);
    EXPECT_EQ(s.active_set, 0);
    EXPECT_EQ(first_element(gm), "elem_photon");
    // The player picks the second set before the checkpoint.
    s.switch_set(1);
    gm.save_run_state();

    // A last stand switches to the stand bank and its first set; the normal bank is put away
    // whole, its selection with it.
    s.last_stand_mode = true;
    s.stand_tier = 3;
    gm.reset();
    EXPECT_TRUE(gm.in_last_stand);
    EXPECT_EQ(gm.stand_tier, 3);
    EXPECT_TRUE(s.stand_sets_active);
    EXPECT_EQ(s.active_set, 0);
    EXPECT_EQ(first_element(gm), "elem_neutron");
    ASSERT_EQ(s.inactive_bank_sets.size(), 2u);
    EXPECT_EQ(s.inactive_bank_sets[1].elements[0], "elem_neutron");
    EXPECT_EQ(s.inactive_bank_active_set, 1);
    EXPECT_TRUE(rig.capture->contains("[Stand] tier=3"));

    // Resuming the normal run's checkpoint goes back to the normal bank with the set that was
    // selected, not its first one.
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_FALSE(gm.in_last_stand);
    EXPECT_FALSE(s.stand_sets_active);
    EXPECT_EQ(s.active_set, 1);
    EXPECT_EQ(first_element(gm), "elem_neutron");
    // ... and the stand bank is kept for the next stand.
    ASSERT_EQ(s.inactive_bank_sets.size(), 2u);
    EXPECT_EQ(s.inactive_bank_sets[0].elements[0], "elem_neutron");
    EXPECT_EQ(s.inactive_bank_sets[1].elements[0], "elem_photon");
}

TEST(RunReset, TheSetBankAndItsFirstSetFollowWhatTheProfileHasOpened) {
    struct Case {
        const char* name;
        bool dual_open;     // the stand bank is open
        bool sets_open;     // equipment sets are open
        bool last_stand;
        bool stand_bank;    // expected bank after the reset
        int64_t set;        // expected selected set
        const char* first;  // expected first element equipped
    };
    const Case cases[] = {
        {"normal run, everything open", true, true, false, false, 0, "elem_photon"},
        {"stand, everything open", true, true, true, true, 0, "elem_neutron"},
        // Sets still locked: the bank follows the mode, its selection is left as it is.
        {"stand, sets locked", true, false, true, true, 1, "elem_photon"},
        {"normal run, sets locked", true, false, false, false, 1, "elem_neutron"},
        // One bank only: a stand uses the normal bank's first set.
        {"stand, one bank", false, true, true, false, 0, "elem_photon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcRig rig;
        GameManager& gm = rig.gm();
        SaveManager& s = *rig.save;
        two_banks(s);
        if (!c.dual_open) s.simulations_completed = 3;
        s.sets_unlocked = c.sets_open;
        s.last_stand_mode = c.last_stand;
        s.stand_tier = 1;

        gm.reset();
        EXPECT_EQ(gm.in_last_stand, c.last_stand);
        EXPECT_EQ(s.stand_sets_active, c.stand_bank);
        EXPECT_EQ(s.active_set, c.set);
        EXPECT_EQ(first_element(gm), c.first);
        // Neither bank loses a set.
        EXPECT_EQ(s.equipment_sets.size(), 2u);
        EXPECT_EQ(s.inactive_bank_sets.size(), 2u);
    }
}

TEST(RunReset, ARescueWindowOfTheLastRunProtectsNeitherAFreshNorAResumedRun) {
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "resume" : "fresh start");
        ArcRig rig;
        GameManager& gm = rig.gm();
        gm.reset();
        gm.save_run_state();
        // The second chance is spent: for a second every hit is ignored.
        gm.has_second_chance = true;
        gm.take_damage(1e9);
        ASSERT_FALSE(gm.is_dead);

        if (resume)
            ASSERT_TRUE(gm.restore_run_state());
        else
            gm.reset();
        const double hp = gm.player_current_hp;
        gm.take_damage(1);
        EXPECT_LT(gm.player_current_hp, hp);
    }
}
