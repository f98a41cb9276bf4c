#pragma once
// Rare elite creatures of hell runs and the storyteller that shares their queue.
#include <array>
#include <cstdint>
#include <string_view>

namespace velk {

struct EliteSpawnRecord {
    int64_t tier;
    std::string_view path;  // "TERRE", "MER", or "NONE" for both
    int64_t min_reality;
    int64_t min_hell;
    double base_chance;
    std::string_view resource;
};

inline constexpr std::array<EliteSpawnRecord, 14> ELITE_MOBS = {{
    {11, "TERRE", 4, 1, 0.03, "resources/mobs/t11t_elite_joe_crusher"},
    {11, "MER", 4, 1, 0.03, "resources/mobs/t11m_elite_joe_crusher"},
    {11, "TERRE", 4, 11, 0.03, "resources/mobs/t11t_elite_endergized_hero"},
    {11, "MER", 4, 11, 0.03, "resources/mobs/t11m_elite_endergized_hero"},
    {16, "NONE", 4, 2, 0.03, "resources/mobs/t16_elite_concordia"},
    {10, "TERRE", 4, 3, 0.06, "resources/mobs/t10t_elite_guepard"},
    {10, "MER", 4, 4, 0.06, "resources/mobs/t10m_elite_baleine"},
    {13, "NONE", 4, 5, 0.03, "resources/mobs/t13_elite_heliporteur"},
    {3, "NONE", 4, 6, 0.03, "resources/mobs/t3_elite_or"},
    {23, "NONE", 4, 7, 0.03, "resources/mobs/t23_elite_dragon_constellation"},
    {26, "NONE", 4, 8, 0.06, "resources/mobs/t26_elite_gargantua_galaxy"},
    {29, "NONE", 4, 9, 0.08, "resources/mobs/t29_elite_chaotic_univers"},
    {34, "NONE", 4, 10, 0.08, "resources/mobs/t34_elite_devouring_multiverse"},
    {1, "NONE", 4, 12, 0.03, "resources/mobs/t1_elite_cycle_absolu"},
}};

// An elite's size by its age in tiers, at the start and the end of a tier.
inline constexpr std::array<double, 5> ELITE_SHRINK_STEPS = {1.0, 0.85, 0.65, 0.45, 0.25};
inline constexpr int64_t ELITE_TIER_REACH = 4;  // an elite stays eligible this many tiers

inline constexpr std::string_view STORYTELLER_RESOURCE = "resources/mobs/t11_elite_storyteller";
inline constexpr int64_t STORYTELLER_FIRST_TIER = 11;
inline constexpr int64_t STORYTELLER_LAST_TIER = 14;

// The size factor of an elite `age` tiers old at scale progress `p` (0 at age 4 or more).
double elite_scale(int64_t age, double p);

}  // namespace velk
