#pragma once
// The endergy side of the stat derivation: what the bought endergy upgrades add to each stat.
// GameManager::update_derived_stats (derived_stats.cpp) combines it with the items, the run's
// accumulators, the absolute tree and the speedrun bonuses.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "rules/run_seams.h"

namespace velk {

struct EndergyBonuses {
    double pct_atk = 0, pct_hp = 0, pct_def = 0, pct_luck = 0;
    double attack_speed = 0;
    double damage = 0;
    double extra_proj = 0;
    double crit = 0, crit_damage = 0;
    double matter = 0, endergy = 0, xp = 0;
    double lifesteal = 0, resilience = 0, move_speed = 0;
    double size = 0;   // added to both projectile and aura size
    double event = 0;  // a fraction
    double loot = 0;
    double final_hp = 0;
    double extra_phase_pickup = 0;
    // The count of a bought `extra_set` upgrade: the profile then keeps 2 + n sets.
    std::optional<int64_t> extra_sets;
};

// Sums the upgrades of `table` by stat kind, each record times its purchase count; records
// never bought, and kinds the derivation does not read, add nothing.
EndergyBonuses sum_endergy_bonuses(const EndergyUpgradeTable& table,
                                   const std::function<int64_t(const std::string&)>& count);

// Rounds to the nearest multiple of 0.1, a half upward.
double round_to_tenth(double v);

}  // namespace velk
