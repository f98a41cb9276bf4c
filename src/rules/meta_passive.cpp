/*
 * Derives the passive hourly rate from unlocked pages, purchased multiplier levels and the last
 * page's cost, then turns the time since the last collection into a payable amount. Nothing
 * accumulates in memory: the profile holds only the time of the last collection, and every read
 * recomputes from it with the current rate. An upgrade bought before collecting therefore also
 * raises the hours already waiting.
 */
#include "rules/meta_passive.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/meta_endergy_credit.h"
#include "rules/meta_metacoins.h"

namespace velk {

namespace {

std::array<int64_t, 200> build_per_page() {
    std::array<int64_t, 200> t{};
    constexpr int64_t BANDS[] = {3, 4, 5, 6, 8, 10, 12, 15, 18, 22, 26, 32, 38, 45, 55, 65, 80};
    t[0] = 5;
    for (size_t i = 1; i < 30; ++i) t[i] = 2;
    // Seventeen bands of ten pages cover indices 30 to 199: page 30 gets 3, page 45 gets 4 and
    // page 199 gets 80.
    for (size_t i = 30; i < 200; ++i) t[i] = BANDS[(i - 30) / 10];
    return t;
}

}  // namespace

const std::array<int64_t, 200> PASSIVE_ENDERGY_PER_PAGE = build_per_page();

int64_t passive_rate_before_reactor(int64_t pages_unlocked, int64_t mult_levels,
                                    int64_t reward_base, bool infinite_costs_maxed) {
    const auto pages = static_cast<size_t>(std::clamp<int64_t>(pages_unlocked, 0, 200));
    int64_t table = 0;
    for (size_t i = 0; i < pages; ++i) table += PASSIVE_ENDERGY_PER_PAGE[i];
    double ratio = PASSIVE_BASE_RATIO;
    for (int64_t k = 0; k < mult_levels; ++k) {
        // Flooring at each level is part of the result: three pages give 5+2+2 = 9, then 13, then
        // 19 after two levels, where one floor at the end would give 20.
        table = static_cast<int64_t>(std::floor(static_cast<double>(table) * PASSIVE_TABLE_MULT));
        ratio *= PASSIVE_PRICE_MULT;
    }
    int64_t price = static_cast<int64_t>(std::floor(static_cast<double>(reward_base) * ratio));
    if (infinite_costs_maxed) price = std::max(price, PASSIVE_RATE_AT_INFINITE_CAP);
    return std::max(table, price);
}

PassiveEndergy::PassiveEndergy(SaveManager& save, Clock& clock, MetacoinShop& shop,
                               MetaEndergyHooks& endergy)
    : save_(save), clock_(clock), shop_(shop), endergy_(endergy) {}

int64_t PassiveEndergy::get_passive_endergy_rate() const {
    const int64_t base = passive_rate_before_reactor(
        endergy_.pages_unlocked_count(), endergy_.count_stat_purchases("passive_endergy_mult"),
        endergy_.last_page_cost(), endergy_.infinite_costs_maxed());
    return base * shop_.get_metacoin_endergy_reactor_mult();
}

double PassiveEndergy::get_passive_endergy_max() const {
    return static_cast<double>(get_passive_endergy_rate()) *
           static_cast<double>(save_.endergy_storage_hours);
}

double PassiveEndergy::get_pending_passive_endergy() const {
    // Without a recorded collection nothing is pending; the first collect call sets the time and
    // starts the count.
    if (save_.last_endergy_collection <= 0.0) return 0.0;
    double hours = (clock_.unix_time() - save_.last_endergy_collection) / 3600.0;
    hours = std::min(hours, static_cast<double>(save_.endergy_storage_hours));
    return std::floor(static_cast<double>(get_passive_endergy_rate()) * hours);
}

double PassiveEndergy::collect_passive_endergy() {
    // Returning before the time is reset keeps the waiting hours for after the speedrun.
    if (save_.speedrun_active) return 0.0;
    const double pending = get_pending_passive_endergy();
    double credited = 0.0;
    if (pending > 0.0) credited = credit_endergy(save_, pending, "collecte_passive");
    // The time restarts even when nothing was credited, and any fraction floored away is dropped
    // with it.
    save_.last_endergy_collection = clock_.unix_time();
    save_.save_data();
    return credited;
}

}  // namespace velk
