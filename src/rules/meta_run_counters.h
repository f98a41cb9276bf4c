#pragma once
// The counters a run spends (rerolls, bans, extra choices, hold and freeze uses), the run
// features that single endergy purchases switch on, and the exploration bonuses with their
// pools, caps and run accumulators.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/meta_hooks.h"

namespace velk {

class MetacoinShop;

struct ExplorationBonus {
    std::string_view id, line1, line2, stat;
    double value;
    std::string_view pickup_key;
};

inline constexpr std::array<ExplorationBonus, 9> PHASE_BONUS_POOL = {{
    {"pb_xp", "+5%", "XP", "xp_bonus", 5.0, "PICKUP_XP"},
    {"pb_res", "+5%", "RES", "resilience", 5.0, "PICKUP_RES"},
    {"pb_crit", "+5%", "CRIT", "crit_chance", 5.0, "PICKUP_CRIT"},
    {"pb_cdmg", "+20%", "CDMG", "crit_damage", 20.0, "PICKUP_CDMG"},
    {"pb_dmg", "+10%", "DMG", "damage", 10.0, "PICKUP_DMG"},
    {"pb_proj", "+1", "PROJ", "projectile", 1.0, "PICKUP_PROJ"},
    {"pb_aspd", "+10%", "ASPD", "attack_speed", 10.0, "PICKUP_ASPD"},
    {"pb_mspd", "+5%", "SPD", "move_speed", 5.0, "PICKUP_MSPD"},
    {"pb_size", "+10%", "SIZE", "proj_size", 0.1, "PICKUP_SIZE"},
}};
inline constexpr bool MINI_PICKUPS_ENABLED = true;
inline constexpr std::array<ExplorationBonus, 8> MINI_PICKUP_POOL = {{
    {"mp_xp", "+1%", "XP", "xp_bonus", 1.0, "PICKUP_XP_MINI"},
    {"mp_res", "+1%", "RES", "resilience", 1.0, "PICKUP_RES_MINI"},
    {"mp_crit", "+1%", "CRIT", "crit_chance", 1.0, "PICKUP_CRIT_MINI"},
    {"mp_cdmg", "+4%", "CDMG", "crit_damage", 4.0, "PICKUP_CDMG_MINI"},
    {"mp_dmg", "+2%", "DMG", "damage", 2.0, "PICKUP_DMG_MINI"},
    {"mp_aspd", "+2%", "ASPD", "attack_speed", 2.0, "PICKUP_ASPD_MINI"},
    {"mp_mspd", "+1%", "SPD", "move_speed", 1.0, "PICKUP_MSPD_MINI"},
    {"mp_size", "+2%", "SIZE", "proj_size", 0.02, "PICKUP_SIZE_MINI"},
}};

inline constexpr int64_t LEVEL_MAX = 9'000'000'000'000'000'000;
inline constexpr double HOLD_DURATION = 20.0;
inline constexpr double FREEZE_DURATION = 5.0;

// Sums the run's tier bonuses and exploration bonuses; zeroed at a fresh run start and carried
// by the run checkpoint.
struct RunAccumulators {
    double _tier_attack_speed = 0, _tier_projectile_size = 0, _tier_aura_size = 0,
           _tier_projectile_speed = 0, _tier_projectile_count = 0, _tier_damage_percent = 0,
           _tier_crit_chance = 0, _tier_crit_damage = 0, _tier_resilience = 0, _tier_hp_percent = 0,
           _tier_xp_bonus = 0, _tier_overall_dmg = 0, _tier_overall_res = 0, _tier_overall_vie = 0;
    double _phase_bonus_xp = 0, _phase_bonus_res = 0, _phase_bonus_crit = 0, _phase_bonus_cdmg = 0,
           _phase_bonus_dmg = 0, _phase_bonus_proj = 0, _phase_bonus_aspd = 0,
           _phase_bonus_mspd = 0, _phase_bonus_size = 0, _phase_bonus_aura_size = 0;
    std::vector<std::string> collected_major_stats;
    double _total_life_percent = 0;
};

class RunCounters {
public:
    RunCounters(MetacoinShop& shop, MetaRunHooks& run, MetaEndergyHooks& endergy,
                MetaSignals& signals);

    int64_t rerolls_remaining = 0;
    int64_t bans_remaining = 0;
    std::vector<std::string> banned_bonuses;
    int64_t extra_initial_choices = 0;
    int64_t extra_phase_pickup = 0;

    bool hold_active = false;
    double hold_timer = 0.0;
    int64_t hold_uses = 0;
    int64_t hold_max_uses = 1;
    bool freeze_active = false;
    double freeze_timer = 0.0;
    int64_t freeze_uses = 0;
    int64_t freeze_max_uses = 1;

    RunAccumulators acc;

    // Sets the counters, accumulators and abilities for a fresh run (the run rules' reset).
    void start_new_run();

    void _apply_run_counter_purchase(std::string_view upgrade_id);
    int64_t get_total_endergy_rerolls() const;
    int64_t get_total_endergy_bans() const;
    int64_t get_total_extra_choices() const;
    bool is_radar_unlocked() const;
    bool is_radar_distance_unlocked() const;
    int64_t get_free_tier_bonus_count() const;
    bool is_hold_unlocked() const;
    bool is_freeze_unlocked() const;
    void activate_hold();
    void activate_freeze();

    bool is_phase_stat_maxed(std::string_view stat) const;
    void mark_major_collected(std::string_view stat);
    void apply_phase_bonus(std::string_view stat, double value, bool major = false);
    // The text a bonus shows on the field: its own line while unmultiplied, else the
    // multiplied value.
    std::string exploration_bonus_text(const ExplorationBonus& bonus) const;

private:
    MetacoinShop& shop_;
    MetaRunHooks& run_;
    MetaEndergyHooks& endergy_;
    MetaSignals& signals_;
};

}  // namespace velk
