#pragma once
// Reality, hell, sin and speedrun scaling: pure functions that turn the profile's levels into
// the multipliers of creatures, gains, scores and drop chances, plus the hell-scaled item lists
// and the weekly speedrun's constants. GameManager fills ScalingInputs from the live profile.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json.h"

namespace velk {

inline constexpr std::array<double, 5> REALITY_MOB_HP_MULTS = {1, 2, 6, 18, 64};
inline constexpr std::array<double, 5> REALITY_MOB_DMG_MULTS = {1, 2, 5, 9, 14};
inline constexpr std::array<double, 12> HELL_HP_MULTS = {
    512, 4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288, 1048576, 3145728, 9437184};
inline constexpr std::array<double, 12> HELL_DMG_MULTS = {28,  50,   90,   160,  285,  510,
                                                          910, 1620, 2890, 5150, 9200, 16400};
inline constexpr int64_t MAX_HELL_LEVEL = 100;
inline constexpr double HELL_HP_MULT_PER_LEVEL = 3.0;
inline constexpr double HELL_DMG_MULT_PER_LEVEL = 2.0;

inline constexpr std::array<const char*, 7> SIN_ITEM_IDS = {
    "elem_eternel_paresse", "coeur_eternel_gourmandise", "elem_eternel_luxure",
    "elem_eternel_colere",  "elem_eternel_envie",        "elem_eternel_avarice",
    "noyau_eternel_orgueil"};
inline constexpr std::array<const char*, 2> SIN_MATRIX_IDS = {"matrix_eternel_demon",
                                                              "matrix_eternel_paix"};
inline constexpr std::array<const char*, 1> ELITE_MATRIX_IDS = {"matrix_eternel_cycle"};
inline constexpr std::array<const char*, 11> ELITE_ITEM_IDS = {"elem_elite_joe_crusher",
                                                               "elem_elite_endergized_hero",
                                                               "elem_elite_concordia",
                                                               "noyau_elite_chaotic_univers",
                                                               "coeur_elite_devouring_multiverse",
                                                               "elem_elite_guepard",
                                                               "elem_elite_baleine",
                                                               "elem_elite_heliporteur",
                                                               "elem_elite_or",
                                                               "elem_elite_dragon_constellation",
                                                               "elem_elite_gargantua_galaxy"};

// Speedrun constants; variants are "sim", "world" and "hell".
int64_t speedrun_ramp_full_tier(std::string_view variant);  // 15, 18, 20; 18 for another
double speedrun_event_bonus(std::string_view variant);      // 0.0, 0.03, 0.05; 0 for another
inline constexpr double SPEEDRUN_ITEM_EVENT_MULT = 2.0;
inline constexpr double SPEEDRUN_ENDERGY_BONUS_PCT = 300.0;
inline constexpr double SPEEDRUN_LOOT_BONUS_PCT = 10.0;
inline constexpr int64_t SPEEDRUN_ALTERED_TIER_LEVEL = 10;
inline constexpr bool SPEEDRUN_SHARDS_ENABLED = true;
inline constexpr int64_t SPEEDRUN_SHARDS_PER_ARTIFACT = 10;
inline constexpr double SPEEDRUN_ARTIFACT_DMG_PCT = 10.0;
inline constexpr int64_t SPEEDRUN_ARTIFACT_CAP = 5;

// What the scaling reads of the profile and of the run.
struct ScalingInputs {
    int64_t simulations_completed = 0;
    bool simulation_mode = false;
    int64_t hell_level = 0;  // 0 outside hell
    bool speedrun_active = false;
    std::string speedrun_variant;
    int64_t current_max_tier = 1;
    bool in_last_stand = false;
    int64_t stand_tier = 1;
};

int64_t get_effective_reality(const ScalingInputs& in);
double get_simulation_matter_mult(const ScalingInputs& in);
double get_simulation_endergy_mult(const ScalingInputs& in);
double get_hell_resource_mult(const ScalingInputs& in);
double get_simulation_mob_hp_mult(const ScalingInputs& in);
double get_simulation_mob_dmg_mult(const ScalingInputs& in);
double get_simulation_xp_mult(const ScalingInputs& in);
int64_t get_hell_score_mult(const ScalingInputs& in);
// In a real number: a level near 9 x 10^18 times 4096 is far beyond any whole number.
double get_pvp_score(int64_t player_level, const ScalingInputs& in);
double get_loot_base_chance(const ScalingInputs& in);

// The stand's creature multipliers (stand tiers 1, 2, 3; any other takes tier 1's).
double get_last_stand_hp_mult(int64_t stand_tier);
double get_last_stand_dmg_mult();

std::string get_hell_level_suffix(int64_t level);
std::string get_hell_name(int64_t level);

bool is_sin_item(std::string_view item_id);
bool is_elite_item(std::string_view item_id);
bool is_hell_scaled_item(std::string_view item_id);
bool is_sin_matrix(std::string_view matrix_id);
bool is_hell_scaled_matrix(std::string_view matrix_id);

// The shards of the speedrun ledger ("shards" when it is a number, never below 0).
int64_t speedrun_shards(const Json& speedrun_ledger);
int64_t speedrun_artifacts_for(int64_t shards);
double speedrun_artifact_dmg(bool speedrun_active, int64_t shards);

}  // namespace velk
