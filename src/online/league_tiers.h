#pragma once
// The league's tier scale and reward bands: pure rules shared by the backend client, the league
// screens and the local backend (which checks a resolved pool's ranking against them).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk::league {

constexpr int64_t PVP_MAX_TIER = 47;
constexpr int64_t POOL_DIVISION_BASE = 100;
constexpr std::array<std::string_view, 9> PVP_TIER_GROUP_KEYS = {
    "LEAGUE_ATOMIC",    "LEAGUE_MOLECULAR", "LEAGUE_CELLULAR", "LEAGUE_ORGANIC", "LEAGUE_HUMAN",
    "LEAGUE_PLANETARY", "LEAGUE_SOLAR",     "LEAGUE_GALACTIC", "LEAGUE_COSMIC"};
constexpr std::string_view LEAGUE_SUBATOMIC = "LEAGUE_SUBATOMIC";
constexpr std::string_view LEAGUE_INFINITE = "LEAGUE_INFINITE";

// The league index, 0 (Sub-atomic) to 10 (Infinite).
constexpr int64_t get_tier_group(int64_t tier) {
    if (tier <= 1) return 0;
    if (tier >= PVP_MAX_TIER) return 10;
    return 1 + (tier - 2) / 5;
}

// The `tier_group` of a pool: each division of the middle leagues has pools of its own.
constexpr int64_t get_pool_group(int64_t tier) {
    int64_t group = get_tier_group(tier);
    return group == 0 || group == 10 ? group : POOL_DIVISION_BASE + tier;
}

// The division digit (5 lowest, 1 highest) of tiers 2 to 46; 0 for the two undivided leagues.
constexpr int64_t tier_division(int64_t tier) {
    if (tier <= 1 || tier >= PVP_MAX_TIER) return 0;
    return 5 - (tier - 2) % 5;
}

// The translation key of the tier's league.
constexpr std::string_view tier_league_key(int64_t tier) {
    if (tier <= 1) return LEAGUE_SUBATOMIC;
    if (tier >= PVP_MAX_TIER) return LEAGUE_INFINITE;
    return PVP_TIER_GROUP_KEYS[static_cast<size_t>((tier - 2) / 5)];
}

constexpr int64_t ceil_div(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// How many ranks of a pool of n scores are promoted.
constexpr int64_t promotion_count(int64_t n) {
    if (n < 5) return std::min<int64_t>(n, 1);
    return std::min(n, std::max<int64_t>(2, ceil_div(n, 10)));
}

// The reward band (1 promoted ... 4) of a rank in a pool of n scores.
constexpr int64_t rank_tier(int64_t rank, int64_t n) {
    if (rank <= 0 || n <= 0) return 4;
    const int64_t p = promotion_count(n);
    if (rank <= p) return 1;
    const int64_t b2 = std::min(n, std::max(p + 1, ceil_div(n, 4)));
    if (rank <= b2) return 2;
    const int64_t b3 = std::min(n, std::max(b2 + 1, ceil_div(n, 2)));
    if (rank <= b3) return 3;
    return 4;
}

constexpr int64_t tier_reward_pct(int64_t band) {
    constexpr std::array<int64_t, 4> pct = {25, 20, 10, 5};
    return pct[static_cast<size_t>(std::clamp<int64_t>(band, 1, 4) - 1)];
}

constexpr std::string_view tier_section(int64_t band) {
    constexpr std::array<std::string_view, 4> keys = {"TOP5", "TOP25", "TOP50", "REST"};
    return keys[static_cast<size_t>(std::clamp<int64_t>(band, 1, 4) - 1)];
}

// The league eternal rewards, granted once the tier is reached; equipment rows first.
struct EternalReward {
    int64_t tier;
    std::string_view id;
    bool matrix;
};
constexpr std::array<EternalReward, 10> PVP_ETERNAL_REWARDS = {{
    {2, "elem_eternel_xp", false},
    {7, "coeur_eternel_pvp_moleculaire", false},
    {12, "noyau_eternel_pvp_cellulaire", false},
    {17, "elem_eternel_pvp_organique", false},
    {22, "elem_eternel_pvp_humain", false},
    {32, "elem_eternel_pvp_solaire", false},
    {37, "elem_eternel_pvp_galactique", false},
    {42, "elem_eternel_pvp_cosmique", false},
    {27, "matrix_pvp_planetaire", true},
    {47, "matrix_pvp_infini", true},
}};

}  // namespace velk::league
