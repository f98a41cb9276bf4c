#pragma once
// The numbers of the three last-stand tiers and the wave formulas.
#include <array>
#include <cstdint>
#include <string_view>

namespace velk {

// The entities' hit-point multipliers of the tiers are those of the scaling rules.
struct StandTierNumbers {
    double dmg_base;
    double hp_rate;   // per wave
    double dmg_rate;  // per wave
    double abs_mult;
    double abs_flat;
    std::string_view name_key;
    std::string_view wave_key;
};

inline constexpr std::array<StandTierNumbers, 3> STAND_TIERS = {{
    {3000000000.0, 1.05, 1.1, 1, 0, "LAST_STAND", "LAST_STAND_WAVE"},
    {50000000000.0, 1.1, 1.15, 5, 50, "FINAL_STAND", "FINAL_STAND_WAVE"},
    {250000000000.0, 1.2, 1.2, 25, 250, "ULTIMATE_STAND", "ULTIMATE_STAND_WAVE"},
}};

inline constexpr int64_t LAST_STAND_PROJ_BASE = 3;
inline constexpr int64_t LAST_STAND_PROJ_INTERVAL = 50;
inline constexpr int64_t STAND_SOFT_CAP_WAVE = 30;
inline constexpr double STAND_SOFT_CAP_FACTOR = 0.5;
inline constexpr double SINGULARITY_BASE_CHANCE = 0.08;
inline constexpr std::string_view STARRED_NAME_PREFIX = "★";

inline constexpr std::array<std::string_view, 8> STAND_BASE_ATTACKS = {
    "projectile", "aura", "clone", "orbit", "cone", "tail", "wings", "rapidfire"};
// The numbers of a stand tier; any value but 2 and 3 takes tier 1's.
const StandTierNumbers& stand_tier_numbers(int64_t stand_tier);

// R^min(w-1, 29) x (1 + (R-1) x 0.5)^max(w-30, 0): every wave multiplies by R up to the soft
// cap, by the halved step after it.
double stand_wave_mult(double rate, int64_t wave);

}  // namespace velk
