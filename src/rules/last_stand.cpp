// Last stands: the numbers of the three stand tiers, the soft-capped wave growth, the attack
// kinds of entities, the absolute award of a wave and the singularity roll.
#include "rules/last_stand.h"

#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

// Tiers 2 and 3 map to entries 1 and 2 and everything else to entry 0, so no value can index
// outside the table.
const StandTierNumbers& stand_tier_numbers(int64_t stand_tier) {
    if (stand_tier == 2 || stand_tier == 3) return STAND_TIERS[static_cast<size_t>(stand_tier - 1)];
    return STAND_TIERS[0];
}

// The two exponents meet at the cap: wave 30 gives 29 and 0, wave 32 gives 29 and 2. With a rate
// of 1.1 that is 1.1^29 × 1.05^2. Waves of 1 or less give 1.0.
double stand_wave_mult(double rate, int64_t wave) {
    const int64_t capped = STAND_SOFT_CAP_WAVE - 1;
    const double below =
        static_cast<double>(std::min<int64_t>(std::max<int64_t>(wave - 1, 0), capped));
    const double above = static_cast<double>(std::max<int64_t>(wave - STAND_SOFT_CAP_WAVE, 0));
    return std::pow(rate, below) * std::pow(1.0 + (rate - 1.0) * STAND_SOFT_CAP_FACTOR, above);
}

// One more projectile per 50 full waves: 3 at wave 49, 4 at wave 50, 5 at wave 100.
int64_t GameManager::get_last_stand_entity_projectiles() const {
    return LAST_STAND_PROJ_BASE + last_stand_wave / LAST_STAND_PROJ_INTERVAL;
}

double GameManager::get_last_stand_hp_mult() const {
    return velk::get_last_stand_hp_mult(stand_tier);
}

// The velk:: prefix selects the free function. Without it the name would resolve to this member,
// which would call itself endlessly.
double GameManager::get_last_stand_dmg_mult() const {
    return velk::get_last_stand_dmg_mult();
}

double GameManager::get_stand_dmg_base() const {
    return stand_tier_numbers(stand_tier).dmg_base;
}

double GameManager::get_stand_hp_scaling() const {
    return stand_tier_numbers(stand_tier).hp_rate;
}

double GameManager::get_stand_dmg_scaling() const {
    return stand_tier_numbers(stand_tier).dmg_rate;
}

double GameManager::get_stand_hp_wave_mult(int64_t wave) const {
    return stand_wave_mult(get_stand_hp_scaling(), wave);
}

double GameManager::get_stand_dmg_wave_mult(int64_t wave) const {
    return stand_wave_mult(get_stand_dmg_scaling(), wave);
}

double GameManager::get_stand_abs_mult() const {
    return stand_tier_numbers(stand_tier).abs_mult;
}

double GameManager::get_stand_abs_flat() const {
    return stand_tier_numbers(stand_tier).abs_flat;
}

// The division is done on integers, so the factor moves in steps: 1.0 below wave 10, 1.5 for waves
// 10 to 19, 2.0 for 20 to 29.
double GameManager::get_wave_abs_multiplier() const {
    return 1.0 + 0.5 * static_cast<double>(last_stand_wave / 10);
}

std::string GameManager::get_stand_name_key() const {
    return std::string(stand_tier_numbers(stand_tier).name_key);
}

std::string GameManager::get_stand_wave_key() const {
    return std::string(stand_tier_numbers(stand_tier).wave_key);
}

// Starts from the base attacks and adds those whose save flag is set. The flags are read on every
// call, so a new unlock counts from the next pick.
std::vector<std::string> GameManager::get_last_stand_unlocked_attacks() const {
    const std::pair<std::string_view, bool> unlockable[] = {
        {"rebond", save_.rebond_unlocked}, {"tentacle", save_.tentacle_unlocked},
        {"pulse", save_.pulse_unlocked},   {"anneau", save_.anneau_unlocked},
        {"vif", save_.vif_unlocked},       {"nef", save_.nef_unlocked},
        {"ray", save_.ray_unlocked},       {"gravitation", save_.gravitation_unlocked},
        {"cosmic", save_.cosmic_unlocked}, {"eclair", save_.eclair_unlocked},
        {"stars", save_.stars_unlocked},   {"alcoves", save_.alcoves_unlocked}};
    std::vector<std::string> pool(STAND_BASE_ATTACKS.begin(), STAND_BASE_ATTACKS.end());
    for (const auto& [id, unlocked] : unlockable)
        if (unlocked) pool.emplace_back(id);
    return pool;
}

// Entities draw from the player's pool only: no fusion attack is given to entities.
std::string GameManager::pick_last_stand_entity_attack() {
    const std::vector<std::string> pool = get_last_stand_unlocked_attacks();
    // The base attacks keep the pool from being empty, so the upper bound, the last valid index,
    // cannot be negative.
    const int64_t i = services_.random().randi_range(0, static_cast<int64_t>(pool.size()) - 1);
    return pool[static_cast<size_t>(i)];
}

// The factors multiply in turn. In stand tier 2 at wave 20, outside a speedrun and with the other
// bonuses neutral: (20 + 50) × 5 = 350, × 2 for the wave = 700, × 2 for no speedrun = 1400.
void GameManager::award_last_stand_absolute(double bonus_mult) {
    const double base = static_cast<double>(last_stand_wave) + get_stand_abs_flat();
    // Stand tier 1 has no flat part, so at wave 0 it ends here, with no save and no signal.
    if (base <= 0) return;
    double amount = base * get_stand_abs_mult();
    if (last_stand_wave >= 10) amount *= get_wave_abs_multiplier();
    if (!save_.speedrun_active) amount *= 2.0;
    amount *= 1.0 + endergy_bonus / 100.0;
    amount *= bonus_mult;
    if (RunArcMeta* meta = run_arc_meta()) amount *= meta->get_metacoin_absolute_mult();
    if (save_.ascension_active) amount *= 3.0;
    save_.absolute += amount;
    save_.total_absolute_earned += amount;
    last_stand_absolute_gained += amount;
    save_.save_data();
    last_stand_absolute_awarded.emit(amount);
    checkpoint_run_if_active();
}

// Only rolls and picks the name; in_singularity is not set here, so a true result leaves starting
// the fight to the caller.
bool GameManager::try_trigger_singularity() {
    if (!in_last_stand || in_singularity) return false;
    // Whatever lifts the special event chance above its base is added to the singularity's own: an
    // excess of 0.05 gives 0.08 + 0.05 = 0.13.
    const double chance =
        SINGULARITY_BASE_CHANCE + (get_special_event_chance() - SPECIAL_EVENT_BASE_CHANCE);
    if (services_.random().randf() >= chance) return false;
    RunArcMeta* meta = run_arc_meta();
    // Without a run meta the name is empty, so register_kill pays the unstarred award.
    singularity_name = meta ? meta->pick_singularity_name() : std::string();
    return true;
}

}  // namespace velk
