#pragma once
// The endergy economy over purchase dictionaries: the three infinite upgrades and their price
// ladder, and the endergy reward base that sizes every reward not earned by kills.
#include <array>
#include <cstdint>
#include <functional>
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

class Logger;
class SaveManager;

// What a purchase sets off in the run rules.
struct EndergyPurchaseHooks {
    // A page purchase made during a run changes its bans, rerolls, extra attack choices, hold
    // and freeze uses at once.
    std::function<void(const EndergyUpgrade&)> apply_run_counter_purchase;
    // Re-derives the run's stats, which emits `stats_changed`.
    std::function<void()> update_derived_stats;
};

// The endergy economy of the live profile: the page queries, the purchases, the infinite
// upgrades, ascension and the reward base, reading and writing `SaveManager`. The `_for` forms
// answer for any other purchase dictionary.
class EndergyEconomy {
public:
    EndergyEconomy(SaveManager& save, const EndergyPageTable& table, Logger& log,
                   EndergyPurchaseHooks hooks = {});
    void set_hooks(EndergyPurchaseHooks hooks) { hooks_ = std::move(hooks); }
    const EndergyPageTable& endergy_pages() const { return table_; }

    // ---- Pages
    int64_t get_endergy_purchase_count(const std::string& id) const;
    int64_t get_endergy_page_total_cost(int page) const;
    int64_t get_endergy_page_spent(int page) const;
    bool is_endergy_page_finished(int page) const;
    bool is_endergy_page_unlocked(int page) const;
    int get_endergy_pages_unlocked_count() const;
    int count_endergy_pages_for(const EndergyPurchases& purchases) const;
    bool are_all_endergy_pages_unlocked() const;
    // Every page unlocked and half of the last page's full price spent on it.
    bool is_last_endergy_page_half_filled() const;
    int64_t _count_stat_purchases(std::string_view stat) const;
    // Buys one level of a page record at `price`. Refused (false, a "[Endergy]" line) for an
    // id outside the table, a record at its max, a locked page or a price that is not the
    // record's cost; false without a line when the balance is short.
    bool buy_endergy_upgrade(std::string_view id, int64_t price);

    // ---- Infinite upgrades and ascension
    int64_t get_infinite_endergy_cost(std::string_view id) const;
    bool buy_infinite_endergy_upgrade(std::string_view id);
    // Buys as many levels as the balance pays, each at its own price on the ladder, in one
    // change of the balance; the number of levels bought.
    int64_t buy_infinite_endergy_all(std::string_view id);
    int64_t get_infinite_endergy_total_cost() const;
    bool are_infinite_costs_maxed() const;
    bool has_any_infinite_endergy_purchase() const;
    // Refused during a speedrun, when already owned or when the balance is short.
    bool buy_ascension_upgrade();

    // ---- Reward base
    int64_t endergy_max_page_cost(int64_t page_count) const;
    int64_t endergy_reward_base_cost(bool include_infinite = true) const;
    int64_t endergy_reward_base_cost_for(const EndergyPurchases& purchases,
                                         bool include_infinite = true) const;
    // The base that quests, passive income and the metacoin gain bonus use.
    int64_t _get_last_page_cost() const;
    int64_t speedrun_endergy_page_cost() const;
    int64_t speedrun_endergy_page_cost_for(const EndergyPurchases& purchases) const;

private:
    const EndergyPurchases& purchases() const;
    // Lowers the balance by `amount` (not below 0), the change logged under `hint`.
    void pay(int64_t amount, const char* hint);
    void add_levels(std::string_view id, int64_t n);
    void derive_stats();

    SaveManager& save_;
    const EndergyPageTable& table_;
    Logger& log_;
    EndergyPurchaseHooks hooks_;
};

}  // namespace velk
