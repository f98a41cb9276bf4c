#pragma once
// The endergy economy over purchase dictionaries: the three infinite upgrades and their price
// ladder, and the endergy reward base that sizes every reward not earned by kills.
#include <array>
#include <cstdint>
#include <string_view>

#include "rules/endergy_pages.h"

namespace velk {

struct InfiniteEndergyUpgrade {
    std::string_view id;
    std::string_view name_key;
    std::string_view stat;  // the page kind whose run total it adds to
    double value;           // per level
    int64_t base_cost;
};

inline constexpr std::array<InfiniteEndergyUpgrade, 3> INFINITE_ENDERGY_UPGRADES = {{
    {"end_inf_dmg", "END_INF_DMG", "pct_damage", 5.0, 10'000'000},
    {"end_inf_cdmg", "END_INF_CDMG", "pct_crit_damage", 10.0, 10'000'000},
    {"end_inf_vie", "END_INF_VIE", "pct_final_hp", 10.0, 10'000'000},
}};

inline constexpr double INFINITE_ENDERGY_COST_MULT = 1.08;
inline constexpr double INFINITE_ENDERGY_MAX_COST = 1'000'000'000.0;
inline constexpr int64_t ASCENSION_ENDERGY_COST = 1'000'000;
inline constexpr int64_t PASSIVE_RATE_AT_INFINITE_CAP = 100'000'000;
// The marker the ascension purchase writes into the live profile's purchases.
inline constexpr std::string_view ASCENSION_PURCHASE_ID = "end_ascension";

// The base is the largest full price reached, not that of the last unlocked page.
inline constexpr bool ENDERGY_BASE_USES_MAX_PAGE = true;
// League rewards use the base without the infinite floor; speedrun payouts with it.
inline constexpr bool ENDERGY_PVP_BASE_INFINITE = false;
inline constexpr bool SPEEDRUN_ENDERGY_BASE_INFINITE = true;

// The infinite upgrade with this id, or null.
const InfiniteEndergyUpgrade* find_infinite_endergy_upgrade(std::string_view id);

// Price of the next level after `count` levels: base x 1.08^count, capped at 10^9, cut to an
// integer.
int64_t infinite_endergy_cost(const InfiniteEndergyUpgrade& up, int64_t count);
// The current price of `id` in these purchases; 0 for an id that is not an infinite upgrade.
int64_t infinite_endergy_cost_for(const EndergyPurchases& purchases, std::string_view id);
// Sum of the three current prices.
int64_t infinite_endergy_total_cost_for(const EndergyPurchases& purchases);
// Each of the three prices has reached the cap.
bool infinite_costs_maxed_for(const EndergyPurchases& purchases);

// How many levels of `up`, from `count` levels bought, a balance pays when each level costs its
// own price on the ladder, and what they cost together.
struct InfiniteBatch {
    int64_t levels = 0;
    int64_t cost = 0;
};
InfiniteBatch infinite_endergy_batch(const InfiniteEndergyUpgrade& up, int64_t count,
                                     double balance);

// The reward base of `page_count` unlocked pages: the prefix maximum of the full prices, and,
// with the infinite floor when every page is unlocked, at least the infinite total of these
// purchases.
int64_t endergy_reward_base(const EndergyPageTable& table, int64_t page_count,
                            const EndergyPurchases& purchases, bool include_infinite);
// The same with the page count that the purchases themselves unlock.
int64_t endergy_reward_base_for(const EndergyPageTable& table, const EndergyPurchases& purchases,
                                bool include_infinite = true);

}  // namespace velk
