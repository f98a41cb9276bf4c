/*
 * Checks how a run is written to its checkpoint file and taken up again. The tests call
 * save_run_state, build_run_save and restore_run_state on an ArcRig, and read the file through the
 * SaveManager or put hand-written content in its place. A restore mixes three sources: members
 * from the file, what the profile says now (matter, bought upgrades), and neutral values for
 * fights and events. Offers take part too, because opening the first one creates the checkpoint
 * and a resumed one has to be shown again unchanged.
 */
#include <gtest/gtest.h>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

namespace {

// Every member of the checkpoint away from its start value.
void fill_run(GameManager& gm) {
    // A member left at its start value here would pass the round trip even if the restore skipped
    // it, so a new checkpoint member needs its own distinct value in this list. Within, glitch and
    // last stand are switched on together just so that each flag is carried.
    gm.player_level = 42;
    gm.player_xp = 17.5;
    gm.gold = 900;
    gm.current_max_tier = 12;
    gm.tier_kill_progress = 33.25;
    gm.total_kills = 777;
    gm.chosen_path = Path::TERRE;
    gm._tier_attack_speed = 1;
    gm._tier_projectile_size = 2;
    gm._tier_aura_size = 3;
    gm._tier_projectile_speed = 4;
    gm._tier_projectile_count = 5;
    gm._tier_damage_percent = 6;
    gm._tier_crit_chance = 7;
    gm._tier_crit_damage = 8;
    gm._tier_resilience = 9;
    gm._tier_hp_percent = 10;
    gm._tier_xp_bonus = 11;
    gm._phase_bonus_xp = 12;
    gm._phase_bonus_res = 13;
    gm._phase_bonus_crit = 14;
    gm._phase_bonus_cdmg = 15;
    gm._phase_bonus_dmg = 16;
    gm._phase_bonus_proj = 17;
    gm._phase_bonus_aspd = 18;
    gm._phase_bonus_mspd = 19;
    gm._phase_bonus_size = 20;
    gm._phase_bonus_aura_size = 21;
    gm._tier_overall_dmg = 22;
    gm._tier_overall_res = 23;
    gm._tier_overall_vie = 24;
    gm.collected_major_stats = {"damage", "projectile"};
    gm.unlocked_attacks = {"projectile", "orbit"};
    gm.fusion_slot_attack = "aura";
    // False is the telling value: a checkpoint without this member restores it as true.
    gm.fusion_slot_active = false;
    gm.hold_uses = 1;
    gm.freeze_uses = 2;
    gm.rerolls_remaining = 3;
    gm.bans_remaining = 4;
    gm.banned_bonuses = {"size", "new_attack:cone"};
    gm.has_second_chance = true;
    gm.in_glitch_phase = true;
    gm.glitch_wave = 3;
    gm.glitch_kill_progress = 12;
    gm.in_within_phase = true;
    gm.within_wave = 2;
    gm.within_kill_progress = 7;
    gm.within_base_level = 1e6;
    gm.within_rare_name = "Lueur Sereine";
    gm.glitch_event_seen_this_run = true;
    gm._elite_spawned_tiers = {10, 11};
    gm.run_endergy_gained = 55;
    gm.run_matter_gained = 66;
    // The offer has to accompany the echo mark set next, because a restore drops a mark that comes
    // without its offer.
    gm._saved_tier_choices = {TierBonusOffer::from_json(Json{{"id", "damage"}, {"rarity", 2}})};
    gm._tier_echo_active = true;
    gm.in_last_stand = true;
    gm.stand_tier = 2;
    gm.last_stand_wave = 31;
    gm.last_stand_absolute_gained = 4000;
    gm.base_atk = 101;
    gm.base_hp = 102;
    gm.base_def = 103;
    gm.base_luck = 104;
    // Kept far below the maximum, since a restore cuts a larger stored value down to the maximum
    // health and the comparison would then fail.
    gm.player_current_hp = 5;
}

}  // namespace

// Compares the checkpoint built before the session ends with one built from the restored run, so
// each stored member is checked without being named.
TEST(RunCheckpoint, ARoundTripRestoresEveryMemberInANewSession) {
    ArcRig rig;
    rig.gm().reset();
    fill_run(rig.gm());
    // A restore takes matter from the profile, not from the file, so both must hold 900 or the
    // rebuilt checkpoint would differ.
    rig.save->gold = rig.gm().gold;
    rig.gm().save_run_state();
    const Json saved = rig.gm().build_run_save();
    ASSERT_TRUE(rig.save->has_run_save());
    // The stored file: the 70 members and the run scene's pickup record.
    const Json stored = rig.save->load_run();
    // A member added to build_run_save raises both counts by one; saving adds the pickup record,
    // which build_run_save leaves out.
    EXPECT_EQ(saved.size(), 70u);
    EXPECT_EQ(stored.size(), 71u);
    EXPECT_EQ(stored["phase_pickups"], (Json{{"sets", 1}}));
    EXPECT_EQ(stored["hell_level"], rig.save->hell_level);

    // The app is killed; a new session resumes.
    GameManager& gm = rig.start();
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_EQ(gm.build_run_save(), saved);
    EXPECT_EQ(gm.resumed_phase_pickups, (Json{{"sets", 1}}));
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_FALSE(gm.waiting_for_tier_bonus);
    EXPECT_FALSE(gm.boss_active);
}

// The upgrades are bought and the leftovers set after the save, so the file can hold neither. What
// the test sees afterwards comes from the restore itself: upgrades read again from the profile,
// the rest set back.
TEST(RunCheckpoint, AResumeRecomputesProfileFlagsAndLeavesTheRestNeutral) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.save_run_state();
    rig.buy("end_dps_meter", "x", 1, 1);  // bought at the hub since the checkpoint
    // Value 1 bought 3 times gives the 3 freeze uses expected below.
    rig.buy("end_freeze", "freeze", 1, 3);
    rig.save->attack_slots_unlocked = 3;
    gm.in_special_event = true;
    gm.in_singularity = true;
    gm.boss_active = true;
    gm.boss_current_hp = 50;
    gm.waiting_for_tier_bonus = true;
    gm.hold_active = true;
    gm.hold_timer = 12;
    gm.is_dead = true;
    gm.enrage_dmg_mult = 4;
    gm.run_resume_disabled = true;
    gm.elite_pending_mobs.push_back(MobData{});
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_TRUE(gm.has_dps_meter);
    EXPECT_EQ(gm.freeze_max_uses, 3);
    EXPECT_EQ(gm.max_attacks, 3);
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_FALSE(gm.in_singularity);
    EXPECT_FALSE(gm.boss_active);
    EXPECT_DOUBLE_EQ(gm.boss_current_hp, 0);
    EXPECT_FALSE(gm.waiting_for_tier_bonus);
    EXPECT_FALSE(gm.hold_active);
    EXPECT_DOUBLE_EQ(gm.hold_timer, 0);
    EXPECT_FALSE(gm.is_dead);
    // The neutral value of a multiplier is 1, not 0.
    EXPECT_DOUBLE_EQ(gm.enrage_dmg_mult, 1);
    EXPECT_FALSE(gm.run_resume_disabled);
    EXPECT_TRUE(gm.elite_pending_mobs.empty());
}

// A sparse, partly malformed record still resumes: absent members get defaults, and a bad list
// entry costs that entry, not the run.
TEST(RunCheckpoint, MissingMembersTakeTheirDefaultsAndBadEntriesAreDropped) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    // The checkpoint below has no base stats, so attack is worked out afresh: the starting 10 plus
    // 5 x 2 gives 20.
    rig.buy("end_atk", "flat_atk", 5, 2);
    // Of the three saved choices, 1 and "x" are not objects and are dropped, which leaves the one
    // with an id. The health of 1e12 is cut to the maximum.
    rig.save->save_run(Json{{"player_level", 7},
                            {"player_current_hp", 1e12},
                            {"_saved_tier_choices", Json::array({1, "x", Json{{"id", "size"}}})},
                            {"_tier_echo_active", true},
                            {"unlocked_attacks", Json::array({"projectile", 3})}});
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_EQ(gm.player_level, 7);
    EXPECT_DOUBLE_EQ(gm.player_xp, 0);
    EXPECT_EQ(gm.current_max_tier, 1);
    EXPECT_EQ(gm.stand_tier, 1);
    EXPECT_EQ(gm.last_stand_wave, 1);
    EXPECT_TRUE(gm.fusion_slot_active);
    // A number among the attacks is turned into text rather than dropped.
    EXPECT_EQ(gm.unlocked_attacks, (std::vector<std::string>{"projectile", "3"}));
    ASSERT_EQ(gm._saved_tier_choices.size(), 1u);
    EXPECT_EQ(gm._saved_tier_choices[0].id.str(), "size");
    EXPECT_TRUE(gm._tier_echo_active);
    // No base stats stored: recomputed from the upgrades as at a fresh start.
    EXPECT_DOUBLE_EQ(gm.base_atk, 20);
    EXPECT_DOUBLE_EQ(gm.player_current_hp, gm.player_max_hp);

    // The mark is still true from the restore above, so the false below shows that it is cleared
    // and not merely left alone.
    rig.save->save_run(Json{{"_tier_echo_active", true}, {"player_level", 2}});
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_FALSE(gm._tier_echo_active);  // an echo mark without its offer
}

// Three failures: no file, valid JSON whose root is an array, and text that does not parse. Tier 5
// is a marker showing that a failed restore leaves the run in memory as it was.
TEST(RunCheckpoint, NoOrUnreadableCheckpointResumesNothing) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.current_max_tier = 5;
    EXPECT_FALSE(gm.restore_run_state());
    rig.disk().write(rig.save->run_path(), "[1, 2, 3, 4, 5, 6]");
    EXPECT_FALSE(gm.restore_run_state());
    rig.disk().write(rig.save->run_path(), "{not json at all");
    EXPECT_FALSE(gm.restore_run_state());
    EXPECT_EQ(gm.current_max_tier, 5);
}

TEST(RunCheckpoint, ABossTierWithAMetQuotaCallsItsBossAgain) {
    struct Case {
        int64_t tier;
        double progress;
        bool glitch, last_stand, boss_due;
    };
    const Case cases[] = {
        {2, 35, false, false, true},   // quota of tier 2 met
        {2, 34, false, false, false},  // one kill short
        {3, 50, false, false, false},  // not a boss tier
        {20, 80, true, false, false},  // the glitch phase has no boss
        {6, 50, false, true, false},   // a last stand counts waves
    };
    // A new rig for each case keeps one case's file and flags out of the next.
    for (const Case& c : cases) {
        ArcRig rig;
        GameManager& gm = rig.gm();
        gm.reset();
        gm.current_max_tier = c.tier;
        gm.tier_kill_progress = c.progress;
        gm.in_glitch_phase = c.glitch;
        gm.in_last_stand = c.last_stand;
        gm.boss_active = true;  // killed mid-fight
        gm.boss_current_hp = 10;
        gm.boss_max_hp = 5000;
        gm.save_run_state();
        int spawn_calls = 0;
        gm.boss_spawn_needed.connect([&] { ++spawn_calls; });
        ASSERT_TRUE(gm.restore_run_state());
        // The restore marks the boss as both awaited and spawned, although the fight itself is not
        // resumed: its 10 remaining health is gone.
        EXPECT_EQ(gm.waiting_for_boss_spawn, c.boss_due) << c.tier;
        EXPECT_EQ(gm.boss_spawned, c.boss_due) << c.tier;
        EXPECT_FALSE(gm.boss_active);
        EXPECT_DOUBLE_EQ(gm.boss_current_hp, 0);
        // The director spawns it at full strength.
        if (c.boss_due) {
            gm.activate_boss(5000);
            EXPECT_DOUBLE_EQ(gm.boss_current_hp, 5000);
            EXPECT_DOUBLE_EQ(gm.get_tier_progress(), 1.0);
        }
    }
}

// Tells checkpoints apart by total_kills, raised before each attempt: the number found in the file
// shows which attempt was the last to write.
TEST(RunCheckpoint, LaterCheckpointsNeedAFileTheRunSceneAndALivingRun) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.reset();
    const EquipmentRef item = gm.get_equipment_by_id("elem_photon");
    ASSERT_NE(item, nullptr);

    gm.total_kills = 1;
    gm.equipment_looted.emit(item);
    EXPECT_FALSE(rig.save->has_run_save()) << "a loot creates no checkpoint";

    gm.save_run_state();
    // Loads the file anew on each call, so it reports what is stored and not what the manager
    // holds.
    auto stored_kills = [&] { return json_int(rig.save->load_run(), "total_kills"); };
    gm.total_kills = 2;
    gm.equipment_looted.emit(item);
    EXPECT_EQ(stored_kills(), 2);

    // Each of the three obstacles is present alone, with the previous one lifted first; otherwise
    // one could hide that another no longer blocks the write.
    gm.total_kills = 3;
    gm.is_dead = true;
    gm.checkpoint_run_if_active();
    gm.is_dead = false;
    gm.run_resume_disabled = true;
    gm.checkpoint_run_if_active();
    gm.run_resume_disabled = false;
    auto scene = gm.phase_pickup_source;
    gm.phase_pickup_source = [] { return std::optional<Json>(); };  // another scene is current
    gm.checkpoint_run_if_active();
    EXPECT_EQ(stored_kills(), 2);

    // With the obstacles gone the same count of 3 is stored, so the refusals above came from them.
    // Matrix loot triggers a checkpoint as equipment loot does.
    gm.phase_pickup_source = scene;
    gm.matrix_looted.emit(gm._base_matrix);
    EXPECT_EQ(stored_kills(), 3);
}

TEST(RunCheckpoint, AnOfferOpenAtTheCheckpointComesBackUnchangedWithItsEchoMark) {
    ArcRig rig;
    rig.meta.echo_chance = 1.0;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.unlocked_attacks = {"projectile"};
    std::vector<TierBonusOffer> shown;
    gm.tier_bonus_choices.connect([&](const std::vector<TierBonusOffer>& o) { shown = o; });
    gm._trigger_tier_bonus();
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(rig.save->has_run_save()) << "the first offer creates the checkpoint";
    // In memory the list is already empty again; the open offer is kept by the checkpoint.
    EXPECT_TRUE(gm._saved_tier_choices.empty());
    // The pick echoes: the echo offer is written with its mark.
    gm.apply_tier_bonus(shown[0].id.str(), 0);
    rig.frame();
    ASSERT_TRUE(gm._tier_echo_active);
    const std::vector<TierBonusOffer> echo = shown;

    GameManager& resumed = rig.start();
    // The rig's constructor set a pickup source on the manager it had then; the resumed one is
    // given its own here.
    resumed.phase_pickup_source = [] { return std::optional<Json>(Json::object()); };
    ASSERT_TRUE(resumed.restore_run_state());
    EXPECT_TRUE(resumed._tier_echo_active);
    std::vector<TierBonusOffer> again;
    resumed.tier_bonus_choices.connect([&](const std::vector<TierBonusOffer>& o) { again = o; });
    // With true, the offer saved in the checkpoint is shown instead of newly rolled choices.
    resumed._trigger_tier_bonus(true);
    EXPECT_EQ(again, echo);
}

// The save happens in the middle of the rift, yet the run comes back outside it with its event
// progress at 0.
TEST(RunCheckpoint, AResumedRiftRunsNoEventAndKeepsNoRiftMode) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.in_special_event = true;
    gm.special_event_kill_progress = 90;
    gm.is_faille_mode = true;
    gm.current_faille_type = "abyssale";
    gm.save_run_state();
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_FALSE(gm.in_special_event);
    EXPECT_DOUBLE_EQ(gm.special_event_kill_progress, 0);
    EXPECT_FALSE(gm.is_faille_mode);
    EXPECT_EQ(gm.current_faille_type, "");
}

// Spending takes 300 from profile and file alike, leaving 700 in both. The later 50 reaches the
// profile alone, and the restored 750 shows that the profile's balance wins over the file's 700.
TEST(RunCheckpoint, AResumeKeepsTheProfilesMatterBalance) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    rig.save->gold = 1000;
    gm.reset();
    gm.save_run_state();  // the checkpoint holds 1000
    gm.spend_gold(300);   // spent at the hub: the checkpoint is lowered too
    EXPECT_DOUBLE_EQ(json_num(rig.save->load_run(), "gold"), 700);
    rig.save->gold += 50;  // gained at the hub afterwards
    ASSERT_TRUE(gm.restore_run_state());
    EXPECT_DOUBLE_EQ(gm.gold, 750);
}
