// A fresh run start: every run field back to its start value, read from the profile and the
// bought endergy upgrades.
#include <cmath>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/last_stand.h"
#include "rules/run_start_stats.h"

namespace velk {

// Null while no such service is registered, so callers test the pointer before use, as
// RunDriver::creature_killed does.
RunArcMeta* GameManager::run_arc_meta() const {
    return services_.find<RunArcMeta>();
}

AchievementEvents* GameManager::achievement_events() const {
    return services_.find<AchievementEvents>();
}

// Adds up purchases, not amounts: two records of the same stat bought 2 and 3 times give 5,
// whatever their value fields hold. Without a table nothing counts as bought.
int64_t GameManager::_count_stat_purchases(const std::string& stat) const {
    const EndergyUpgradeTable* table = endergy_table();
    if (!table) return 0;
    int64_t n = 0;
    for (const EndergyUpgradeRecord& r : table->page_records())
        if (r.stat == stat) n += get_endergy_purchase_count(r.id);
    return n;
}

void GameManager::_reset_base_stats() {
    double flat_atk = 0, flat_hp = 0, flat_def = 0, flat_luck = 0;
    if (const EndergyUpgradeTable* table = endergy_table()) {
        for (const EndergyUpgradeRecord& r : table->page_records()) {
            // The amount per level loses its fraction before the product: 2.9 bought 3 times adds
            // 6, not 8.7.
            const double add =
                static_cast<double>(get_endergy_purchase_count(r.id)) * std::trunc(r.value);
            if (r.stat == "flat_atk")
                flat_atk += add;
            else if (r.stat == "flat_hp")
                flat_hp += add;
            else if (r.stat == "flat_def")
                flat_def += add;
            else if (r.stat == "flat_luck")
                flat_luck += add;
        }
    }
    // Assigned from fresh sums rather than added to the old value, so calling this twice gives the
    // same stats. With nothing bought each base is 10.
    base_atk = 10 + flat_atk;
    base_hp = 10 + flat_hp;
    base_def = 10 + flat_def;
    base_luck = 10 + flat_luck;
}

// The counts and flags a run takes from the profile's endergy upgrades; a resume reads them
// again too, so an upgrade bought between two sessions applies.
void GameManager::_apply_endergy_run_flags() {
    max_attacks = save_.attack_slots_unlocked;
    // Hold and freeze take a number of uses from the purchases, while the flags below need only
    // one purchase.
    hold_max_uses = _count_stat_purchases("hold");
    freeze_max_uses = _count_stat_purchases("freeze");
    auto owned = [this](const char* id) { return get_endergy_purchase_count(id) >= 1; };
    freeze_boss_enabled = owned("end_freeze_boss");
    has_near_phase_pickup = owned("end_near_pickup");
    has_start_near_pickups = owned("end_start_near");
    has_near_mer_terre_pickups = owned("end_near_mer_terre");
    has_near_espace_pickups = owned("end_near_espace");
    has_info_skills = owned("end_info_skills");
    has_info_bestiary = owned("end_info_bestiary");
    has_dps_meter = owned("end_dps_meter");
    has_event_toggle = owned("end_event_toggle");
    has_overpowered_attack = owned("end_overpowered");
    has_fusion_slot = owned("end_fusion_slot");
}

// Resets only the terms. The totals built from them stay as they were until update_derived_stats
// runs, as it does near the end of reset.
void reset_run_stat_terms(GameManager& g) {
    g._reset_base_stats();
    g._tier_attack_speed = g._tier_projectile_size = g._tier_aura_size = g._tier_projectile_speed = 0;
    g._tier_projectile_count = g._tier_damage_percent = g._tier_crit_chance = g._tier_crit_damage = 0;
    g._tier_resilience = g._tier_hp_percent = g._tier_xp_bonus = 0;
    g._tier_overall_dmg = g._tier_overall_res = g._tier_overall_vie = 0;
    g._total_life_percent = 0;
    g._phase_bonus_xp = g._phase_bonus_res = g._phase_bonus_crit = g._phase_bonus_cdmg = 0;
    g._phase_bonus_dmg = g._phase_bonus_proj = g._phase_bonus_aspd = g._phase_bonus_mspd = 0;
    g._phase_bonus_size = g._phase_bonus_aura_size = 0;
}

// The order matters at both ends. The stat terms go first; the set bank is chosen before matrices
// and equipment load; the derived stats come after those loads, and the player's health after the
// derived stats. What a caller gives the run, such as a first attack, must come after this call,
// because the attacks are cleared here.
void GameManager::reset() {
    Logger& log = services_.log();
    advance_quest("launch_runs");
    _keep_run_room();
    reset_run_stat_terms(*this);
    collected_major_stats.clear();

    // Rerolls, extra choices and bans stay out of _apply_endergy_run_flags, which a resume runs
    // too: setting them there would refill what the run had already used.
    rerolls_remaining = _count_stat_purchases("reroll");
    extra_initial_choices = _count_stat_purchases("extra_choice");
    bans_remaining = _count_stat_purchases("ban");
    banned_bonuses.clear();

    player_level = 1;
    player_xp = 0;
    // The run goes on from the profile's balance, while the gained counters start at 0 and so
    // cover this run alone.
    gold = save_.gold;
    run_endergy_gained = run_matter_gained = 0;
    run_items_gained.clear();

    in_glitch_phase = false;
    glitch_wave = 0;
    glitch_kill_progress = 0;
    in_within_phase = false;
    within_wave = 0;
    within_kill_progress = 0;
    within_rare_name.clear();
    in_special_event = false;
    special_event_kill_progress = 0;
    special_event_ref_tier = 0;
    special_event_base_hp = special_event_base_dmg = special_event_base_xp =
        special_event_base_gold = 0;
    glitch_event_seen_this_run = false;
    special_event_rare_name = "8-bits";
    _special_event_bonus_pending = false;
    is_faille_mode = false;
    current_faille_type.clear();

    elite_pending_mobs.clear();
    _elite_spawned_tiers.clear();
    _storyteller_spawned_this_run = false;
    storyteller_boss_active = false;
    _deus_cinematic_after_final = false;

    in_last_stand = save_.last_stand_mode;
    // Outside a stand the tier is 0, which get_last_stand_hp_mult(int64_t) would answer with tier
    // 1's number, so test in_last_stand and not the tier.
    stand_tier = in_last_stand ? save_.stand_tier : 0;
    // The bank is chosen first, then set 0 within the unlocked sets. Both come before the matrices
    // and equipment load further down, so the loads find the selection already made.
    save_.switch_set_bank(in_last_stand);
    if (save_.sets_unlocked) save_.switch_set(0);
    if (in_last_stand) {
        // These numbers are read for the log line only; nothing is stored from them here.
        const StandTierNumbers& st = stand_tier_numbers(stand_tier);
        log.info("Stand", "tier=" + std::to_string(stand_tier) +
                              " hp_mult=" + fmt(get_last_stand_hp_mult()) +
                              " dmg_base=" + fmt(st.dmg_base) + " abs_mult=" + fmt(st.abs_mult));
    }
    // Counts from 1, unlike the glitch and within waves, which start at 0.
    last_stand_wave = 1;
    last_stand_absolute_gained = 0;
    in_singularity = false;

    // Tier 1 is also the foot of the speedrun ramp: its exponent there is 0, so creatures begin at
    // a multiplier of 1.
    current_max_tier = 1;
    tier_kill_progress = 0;
    total_kills = 0;
    chosen_path = Path::NONE;
    boss_active = boss_spawned = false;
    boss_current_hp = boss_max_hp = 0;
    waiting_for_tier_bonus = _tier_echo_active = waiting_for_boss_spawn = false;
    // The second chance's rescue window is the same invincibility, kept in its own flag.
    player_invincible = _rescue_invincible = false;
    run_resume_disabled = false;

    hold_active = freeze_active = false;
    hold_timer = freeze_timer = 0;
    hold_uses = freeze_uses = 0;

    _apply_endergy_run_flags();
    // Set here and not with the other endergy flags, so the shared flag step of a resume does not
    // hand the second chance out again.
    has_second_chance = get_endergy_purchase_count("end_second_chance") >= 1;
    // This switch lives in the profile, not in the run, so it would outlast the run without this
    // line.
    save_.events_disabled = false;
    log.info("SecondChance",
             "purchases=" + std::to_string(get_endergy_purchase_count("end_second_chance")) +
                 " has_second_chance=" + (has_second_chance ? "true" : "false"));

    damage_tracked.clear();
    damage_tracked_base.clear();
    damage_tracked_op.clear();
    run_time = 0;

    // RunDriver::start_fresh unlocks the basic shot after reset returns; an attack unlocked
    // earlier would be lost here.
    unlocked_attacks.clear();
    fusion_slot_attack.clear();
    fusion_slot_active = true;
    is_dead = false;
    enrage_dmg_mult = 1;

    _load_saved_matrices();
    _load_saved_equipment();
    update_derived_stats();
    log.info("Reset", "projectile_size=" + std::to_string(projectile_size) +
                          " aura_size=" + std::to_string(aura_size));
    // Full health needs the new maximum: set before update_derived_stats, it would copy the one
    // left from the run before.
    player_current_hp = player_max_hp;
    _pending_lifesteal = 0;
    // The checkpoint files take their room now, not at the run's first offer.
    _keep_checkpoint_files();
}

}  // namespace velk
