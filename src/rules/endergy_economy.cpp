#include "rules/endergy_economy.h"

#include <algorithm>
#include <cmath>

namespace velk {

namespace {
// The whole endergy a balance can spend; a damaged balance (negative, NaN) spends nothing.
int64_t spendable(double balance) {
    if (!(balance > 0)) return 0;
    return balance >= 9.0e18 ? INT64_C(9'000'000'000'000'000'000)
                             : static_cast<int64_t>(std::floor(balance));
}
}  // namespace

const InfiniteEndergyUpgrade* find_infinite_endergy_upgrade(std::string_view id) {
    for (const auto& up : INFINITE_ENDERGY_UPGRADES)
        if (up.id == id) return &up;
    return nullptr;
}

int64_t infinite_endergy_cost(const InfiniteEndergyUpgrade& up, int64_t count) {
    const double raw =
        static_cast<double>(up.base_cost) *
        std::pow(INFINITE_ENDERGY_COST_MULT, static_cast<double>(std::max<int64_t>(0, count)));
    return static_cast<int64_t>(std::min(raw, INFINITE_ENDERGY_MAX_COST));
}

int64_t infinite_endergy_cost_for(const EndergyPurchases& purchases, std::string_view id) {
    const InfiniteEndergyUpgrade* up = find_infinite_endergy_upgrade(id);
    return up ? infinite_endergy_cost(*up, endergy_purchase_count(purchases, id)) : 0;
}

int64_t infinite_endergy_total_cost_for(const EndergyPurchases& purchases) {
    int64_t total = 0;
    for (const auto& up : INFINITE_ENDERGY_UPGRADES)
        total += infinite_endergy_cost_for(purchases, up.id);
    return total;
}

bool infinite_costs_maxed_for(const EndergyPurchases& purchases) {
    return std::all_of(INFINITE_ENDERGY_UPGRADES.begin(), INFINITE_ENDERGY_UPGRADES.end(),
                       [&](const InfiniteEndergyUpgrade& up) {
                           return infinite_endergy_cost_for(purchases, up.id) >=
                                  static_cast<int64_t>(INFINITE_ENDERGY_MAX_COST);
                       });
}

InfiniteBatch infinite_endergy_batch(const InfiniteEndergyUpgrade& up, int64_t count,
                                     double balance) {
    const int64_t cap = static_cast<int64_t>(INFINITE_ENDERGY_MAX_COST);
    int64_t left = spendable(balance);
    InfiniteBatch b;
    // Below the cap every level has its own price; about sixty levels reach the cap.
    for (int64_t price = infinite_endergy_cost(up, count); price <= left;
         price = infinite_endergy_cost(up, saturating_add(count, b.levels))) {
        if (price >= cap) {
            const int64_t n = left / cap;
            b.levels += n;
            b.cost += n * cap;
            break;
        }
        left -= price;
        b.cost += price;
        ++b.levels;
    }
    return b;
}

int64_t endergy_reward_base(const EndergyPageTable& table, int64_t page_count,
                            const EndergyPurchases& purchases, bool include_infinite) {
    const int64_t pages = table.max_page_cost(page_count);
    if (!include_infinite || table.empty() || page_count < table.page_count()) return pages;
    return std::max(pages, infinite_endergy_total_cost_for(purchases));
}

int64_t endergy_reward_base_for(const EndergyPageTable& table, const EndergyPurchases& purchases,
                                bool include_infinite) {
    return endergy_reward_base(table, table.pages_unlocked_count(purchases), purchases,
                               include_infinite);
}

}  // namespace velk
