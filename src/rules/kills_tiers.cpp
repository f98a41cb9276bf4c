// Kills toward waves, events and tier quotas; tier advance, the path draw and creature sizes.
#include <algorithm>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

// A quota of zero or less counts as already filled, which also avoids dividing by zero. Progress
// past the quota stays at 1.0.
double ratio(double progress, double quota) {
    return quota > 0 ? std::clamp(progress / quota, 0.0, 1.0) : 1.0;
}

// Gives the share of hit points left, so it falls during a fight. A maximum below 1 is raised to 1
// to keep the division defined.
double boss_hp_ratio(double current, double max) {
    return current / std::max(max, 1.0);
}

// Both register_kill and get_tier_progress ask here, so the bar fills at the same count that ends
// the event.
double event_kills_needed(const RunRuleHooks& hooks) {
    return hooks.special_event_kills_needed ? hooks.special_event_kills_needed()
                                            : static_cast<double>(SPECIAL_EVENT_KILLS_NEEDED);
}

}  // namespace

// Raises the tier and saves only when it beats the record. Resetting the kill progress and
// emitting tier_advanced are left to the caller, as register_kill does around this call.
void GameManager::_enter_next_tier(std::string_view cause) {
    ++current_max_tier;
    if (current_max_tier > save_.best_tier_reached) {
        save_.best_tier_reached = current_max_tier;
        save_.save_data();
    }
    // The path is drawn on reaching tier 9 only if none is set yet, so an earlier choice is kept.
    if (current_max_tier == 9 && chosen_path == Path::NONE) {
        chosen_path = services_.random().chance(0.5) ? Path::MER : Path::TERRE;
        services_.log().info("Path", "chosen=" + std::to_string(static_cast<int64_t>(chosen_path)) +
                                         " (1=MER, 2=TERRE) [from " + std::string(cause) + "]");
    }
}

// A stand replaces the tier table with its own wave quota. The table is not monotonic: tier 28
// needs 80 kills, tier 29 drops to 20, and from tier 33 on it is 100.
int64_t GameManager::get_kills_to_advance() const {
    if (in_last_stand) return get_last_stand_kills_needed();
    const int64_t t = current_max_tier;
    if (t <= 1) return 20;
    if (t == 2) return 35;
    if (t <= 8) return 50;
    if (t <= 14) return 70;
    if (t <= 28) return 80;
    if (t == 29) return 20;
    if (t == 30) return 40;
    if (t == 31) return 60;
    if (t == 32) return 70;
    return 100;
}

// Integer division adds one kill per ten full waves: wave 9 needs 10, wave 27 needs 12.
int64_t GameManager::get_last_stand_kills_needed() const {
    return 10 + last_stand_wave / 10;
}

// Any stand tier other than 2 or 3 uses the last stand's record. set_stand_best_wave must branch
// the same way, or a record would be compared with one field and written to another.
int64_t GameManager::get_stand_best_wave() const {
    if (stand_tier == 2) return save_.final_stand_best_wave;
    if (stand_tier == 3) return save_.ultimate_stand_best_wave;
    return save_.last_stand_best_wave;
}

void GameManager::set_stand_best_wave(int64_t wave) {
    if (stand_tier == 2)
        save_.final_stand_best_wave = wave;
    else if (stand_tier == 3)
        save_.ultimate_stand_best_wave = wave;
    else
        save_.last_stand_best_wave = wave;
}

// Credits one kill to the first mode that matches, so the order of the branches decides which
// counter moves. Apart from the dead-player exit and the boss call, which emits for itself, each
// path ends by emitting kills_changed.
void GameManager::register_kill(int64_t tier) {
    // Shots still land while the death fades out; a dead player earns no progress.
    if (is_dead) return;
    ++total_kills;
    if (!in_last_stand) advance_quest("kill_enemies", 1);

    // Ending a singularity pays an award and a bonus but leaves the wave and its kill count alone.
    // A name starting with the star triples the award.
    if (in_last_stand && in_singularity) {
        in_singularity = false;
        const bool starred = singularity_name.rfind("★", 0) == 0;
        if (run_rule_hooks.award_last_stand_absolute)
            run_rule_hooks.award_last_stand_absolute(starred ? 3.0 : 1.0);
        last_stand_singularity_ended.emit();
        _trigger_tier_bonus();
    } else if (in_last_stand) {
        if (!hold_active) tier_kill_progress += 1;
        if (tier_kill_progress >= static_cast<double>(get_last_stand_kills_needed())) {
            tier_kill_progress = 0;
            // The wave is raised before the award hook runs and before the record check, so both
            // see the new number.
            ++last_stand_wave;
            if (run_rule_hooks.award_last_stand_absolute)
                run_rule_hooks.award_last_stand_absolute(1.0);
            if (last_stand_wave > get_stand_best_wave()) {
                set_stand_best_wave(last_stand_wave);
                save_.save_data();
            }
            last_stand_wave_complete.emit(last_stand_wave);
            _trigger_tier_bonus();
        }
    } else if (in_special_event) {
        if (!hold_active) special_event_kill_progress += 1;
        if (special_event_kill_progress >= event_kills_needed(run_rule_hooks) &&
            run_rule_hooks.end_special_event)
            run_rule_hooks.end_special_event();
    } else if (in_within_phase) {
        if (!hold_active) within_kill_progress += 1;
        if (within_kill_progress >= WITHIN_KILLS_PER_WAVE) {
            within_kill_progress = 0;
            ++within_wave;
            within_wave_advanced.emit(within_wave);
            _trigger_tier_bonus();
        }
    } else if (in_glitch_phase) {
        glitch_kill_progress += 1;
        if (glitch_kill_progress >= GLITCH_KILLS_PER_WAVE) {
            glitch_kill_progress = 0;
            ++glitch_wave;
            glitch_wave_advanced.emit(glitch_wave);
        }
    } else if (!boss_active) {
        // Once the boss is called the quota stays full until the fight is over.
        if (!hold_active && !boss_spawned) {
            // Only the two tiers in play count, the older at a quarter. On tier 8, 40 kills of
            // tier 8 and 40 of tier 7 make 40 + 10 = 50, exactly the quota.
            if (tier == current_max_tier)
                tier_kill_progress += 1.0;
            else if (tier == current_max_tier - 1)
                tier_kill_progress += 0.25;
        }
        const auto quota = static_cast<double>(get_kills_to_advance());
        if (!boss_spawned && tier_kill_progress >= quota) {
            if (_is_boss_tier()) {
                // Progress is pinned to the quota so the bar stays full, and boss_spawned keeps
                // later kills from calling the boss again. The return avoids a second
                // kills_changed.
                tier_kill_progress = quota;
                kills_changed.emit();
                boss_spawned = true;
                waiting_for_boss_spawn = true;
                _trigger_tier_bonus();
                return;
            }
            tier_kill_progress = 0;
            _enter_next_tier("kills");
            tier_advanced.emit(current_max_tier);
            _trigger_tier_bonus();
        }
    }
    kills_changed.emit();
}

double GameManager::get_tier_progress() const {
    if (in_last_stand) {
        if (in_singularity) return boss_hp_ratio(boss_current_hp, boss_max_hp);
        return ratio(tier_kill_progress, static_cast<double>(get_last_stand_kills_needed()));
    }
    if (in_within_phase) return ratio(within_kill_progress, WITHIN_KILLS_PER_WAVE);
    if (in_special_event)
        return ratio(special_event_kill_progress, event_kills_needed(run_rule_hooks));
    if (in_glitch_phase) return ratio(glitch_kill_progress, GLITCH_KILLS_PER_WAVE);
    if (boss_active) return boss_hp_ratio(boss_current_hp, boss_max_hp);
    return ratio(tier_kill_progress, static_cast<double>(get_kills_to_advance()));
}

// On a boss tier the kills cover the first half and the fight the second: 25 of 50 kills gives
// 0.25, a boss at 40% hit points gives 0.5 + 0.5 × 0.6 = 0.8.
double GameManager::get_scale_progress() const {
    if (boss_active) return 0.5 + 0.5 * (1.0 - boss_hp_ratio(boss_current_hp, boss_max_hp));
    const double r = ratio(tier_kill_progress, static_cast<double>(get_kills_to_advance()));
    return _is_boss_tier() ? r * 0.5 : r;
}

// The current tier shrinks from 1.0 to 0.5 while the previous one goes from 0.5 to 0. At an
// advance the old current tier carries on at 0.5, so sizes do not jump.
double GameManager::get_scale_for_tier(int64_t tier) const {
    if (tier == 99 && (in_special_event || in_glitch_phase || in_within_phase)) return 0.75;
    const double p = get_scale_progress();
    if (tier == current_max_tier) return 1.0 - 0.5 * p;
    if (tier == current_max_tier - 1) return 0.5 - 0.5 * p;
    return 0.0;
}

// Lists the tiers that register_kill credits, lower first; tier 1 has no predecessor.
std::vector<int64_t> GameManager::get_available_tiers() const {
    if (current_max_tier > 1) return {current_max_tier - 1, current_max_tier};
    return {current_max_tier};
}

}  // namespace velk
