/*
 * Prices and sells endergy upgrades and derives the reward base from what has been bought. The
 * free functions work on whatever purchase dictionary they are given; the class applies them to
 * the live profile and passes page questions on to the page table. A purchase first checks price
 * and balance, then lowers the balance, raises the stored level and saves. Page and infinite
 * purchases re-derive the stats after that, so the derivation finds the new level already in the
 * profile.
 */
#include "rules/endergy_economy.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "engine/log.h"
#include "profile/save_manager.h"

namespace velk {

// purchases() returns a reference to this field. With a different but convertible type, that
// reference would bind to a temporary and dangle.
static_assert(std::is_same_v<decltype(SaveManager::endergy_purchases), EndergyPurchases>,
              "the live profile's purchases are a purchase dictionary");

namespace {
// The whole endergy a balance can spend; a damaged balance (negative, NaN) spends nothing.
int64_t spendable(double balance) {
    // The comparison is negated on purpose: NaN fails every ordering test, so `balance <= 0` would
    // let it through to the cast.
    if (!(balance > 0)) return 0;
    // Casting a double beyond the int64_t range is undefined, so large balances stop at 9.0e18,
    // just under the top of about 9.22e18.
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
    // The power is computed as a double and capped before the cast, so a huge count, even one that
    // yields infinity, still gives a valid integer. From a base of 10,000,000 the price is
    // 10,800,000 after one level and reaches the cap at 60, as 1.08^60 is about 101.
    const double raw =
        static_cast<double>(up.base_cost) *
        std::pow(INFINITE_ENDERGY_COST_MULT, static_cast<double>(std::max<int64_t>(0, count)));
    return static_cast<int64_t>(std::min(raw, INFINITE_ENDERGY_MAX_COST));
}

int64_t infinite_endergy_cost_for(const EndergyPurchases& purchases, std::string_view id) {
    const InfiniteEndergyUpgrade* up = find_infinite_endergy_upgrade(id);
    // An unknown id yields 0, which no real upgrade costs; buy_infinite_endergy_upgrade relies on
    // that to refuse it.
    return up ? infinite_endergy_cost(*up, endergy_purchase_count(purchases, std::string(id))) : 0;
}

// Ranges from 30,000,000 with nothing bought to 3,000,000,000 with all three at the cap, far from
// overflowing.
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

// Walks up the price ladder until the next level is too dear. With 21,000,000 and no levels
// bought, it takes 10,000,000 and 10,800,000, then stops with 200,000 left: 2 levels for
// 20,800,000.
InfiniteBatch infinite_endergy_batch(const InfiniteEndergyUpgrade& up, int64_t count,
                                     double balance) {
    const int64_t cap = static_cast<int64_t>(INFINITE_ENDERGY_MAX_COST);
    int64_t left = spendable(balance);
    InfiniteBatch b;
    // Below the cap every level has its own price; about sixty levels reach the cap.
    for (int64_t price = infinite_endergy_cost(up, count); price <= left;
         price = infinite_endergy_cost(up, saturating_add(count, b.levels))) {
        // From the cap on the price stays the same, so one division settles the rest; stepping
        // level by level could take billions of rounds on a huge balance. With 2,500,000,000 left,
        // it adds 2 levels for 2,000,000,000.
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
    // The emptiness test is needed because an empty table has a page count of 0, which a
    // `page_count` of 0 would already satisfy.
    if (!include_infinite || table.empty() || page_count < table.page_count()) return pages;
    return std::max(pages, infinite_endergy_total_cost_for(purchases));
}

int64_t endergy_reward_base_for(const EndergyPageTable& table, const EndergyPurchases& purchases,
                                bool include_infinite) {
    return endergy_reward_base(table, table.pages_unlocked_count(purchases), purchases,
                               include_infinite);
}

// ---- The live profile

EndergyEconomy::EndergyEconomy(SaveManager& save, const EndergyPageTable& table, Logger& log,
                               EndergyPurchaseHooks hooks)
    : save_(save), table_(table), log_(log), hooks_(std::move(hooks)) {}

const EndergyPurchases& EndergyEconomy::purchases() const {
    return save_.endergy_purchases;
}

void EndergyEconomy::pay(int64_t amount, const char* hint) {
    // The hint has to be in place before the balance changes, since the change is logged under it.
    save_.endergy_log_hint = hint;
    save_.endergy = std::max(0.0, save_.endergy.value() - static_cast<double>(amount));
}

void EndergyEconomy::add_levels(std::string_view id, int64_t n) {
    // A first purchase creates the entry here with a count of 0.
    int64_t& count = save_.endergy_purchases[std::string(id)];
    // A negative stored count is raised to 0 first, matching how endergy_purchase_count reads it;
    // otherwise a paid level could remain invisible.
    count = saturating_add(std::max<int64_t>(0, count), n);
}

void EndergyEconomy::derive_stats() {
    // The hook may be unset, and calling an empty std::function throws.
    if (hooks_.update_derived_stats) hooks_.update_derived_stats();
}

int64_t EndergyEconomy::get_endergy_purchase_count(const std::string& id) const {
    return endergy_purchase_count(purchases(), id);
}

int64_t EndergyEconomy::get_endergy_page_total_cost(int page) const {
    return table_.page_total_cost(page);
}

int64_t EndergyEconomy::get_endergy_page_spent(int page) const {
    return table_.page_spent(page, purchases());
}

bool EndergyEconomy::is_endergy_page_finished(int page) const {
    return table_.page_finished(page, purchases());
}

bool EndergyEconomy::is_endergy_page_unlocked(int page) const {
    return table_.page_unlocked(page, purchases());
}

int EndergyEconomy::get_endergy_pages_unlocked_count() const {
    return table_.pages_unlocked_count(purchases());
}

int EndergyEconomy::count_endergy_pages_for(const EndergyPurchases& p) const {
    return table_.pages_unlocked_count(p);
}

bool EndergyEconomy::are_all_endergy_pages_unlocked() const {
    // Without the emptiness test an empty table would count as fully unlocked, since 0 >= 0.
    return !table_.empty() && get_endergy_pages_unlocked_count() >= table_.page_count();
}

bool EndergyEconomy::is_last_endergy_page_half_filled() const {
    const int last = table_.page_count() - 1;
    // Testing the unlocked pages first also covers an empty table, where `last` is -1. The half is
    // an integer division, so a price of 1,101 asks for 550, the same rounding page_unlocked uses.
    return are_all_endergy_pages_unlocked() &&
           get_endergy_page_spent(last) >= get_endergy_page_total_cost(last) / 2;
}

int64_t EndergyEconomy::_count_stat_purchases(std::string_view stat) const {
    return table_.count_stat_purchases(stat, purchases());
}

bool EndergyEconomy::buy_endergy_upgrade(std::string_view id, int64_t price) {
    // The screen offers only rows it may sell; the same rules here keep a faulty caller from
    // writing levels the table does not allow.
    int page = -1;
    // The lookup also fills in the page index, which the lock test below needs.
    const EndergyUpgrade* rec = table_.find(id, &page);
    auto refuse = [&](const std::string& why) {
        log_.warn("Endergy", "purchase refused: " + std::string(id) + " " + why);
        return false;
    };
    if (!rec) return refuse("is not an upgrade of the pages");
    if (get_endergy_purchase_count(rec->id) >= rec->max) return refuse("is at its max");
    if (!is_endergy_page_unlocked(page)) return refuse("is on a locked page");
    if (price != rec->cost)
        return refuse("at " + std::to_string(price) + " instead of " + std::to_string(rec->cost));
    if (save_.endergy.value() < static_cast<double>(price)) return false;
    pay(price, "achat_upgrade");
    add_levels(id, 1);
    // Saving comes before the hooks, and the run counters change before the stats are derived.
    save_.save_data();
    if (hooks_.apply_run_counter_purchase) hooks_.apply_run_counter_purchase(*rec);
    derive_stats();
    return true;
}

int64_t EndergyEconomy::get_infinite_endergy_cost(std::string_view id) const {
    return infinite_endergy_cost_for(purchases(), id);
}

bool EndergyEconomy::buy_infinite_endergy_upgrade(std::string_view id) {
    const int64_t price = get_infinite_endergy_cost(id);
    // A price of 0 means the id is unknown. Both refusals leave the profile untouched.
    if (price == 0 || static_cast<double>(price) > save_.endergy.value()) return false;
    pay(price, "achat_infini");
    add_levels(id, 1);
    save_.save_data();
    derive_stats();
    return true;
}

int64_t EndergyEconomy::buy_infinite_endergy_all(std::string_view id) {
    const InfiniteEndergyUpgrade* up = find_infinite_endergy_upgrade(id);
    if (!up) return 0;
    // The whole batch is worked out before anything is written, so many levels cost one balance
    // change, one save and one derivation. An empty batch, from a short or damaged balance, writes
    // nothing.
    const InfiniteBatch batch = infinite_endergy_batch(
        *up, get_endergy_purchase_count(std::string(id)), save_.endergy.value());
    if (batch.levels == 0) return 0;
    pay(batch.cost, "achat_infini");
    add_levels(id, batch.levels);
    save_.save_data();
    derive_stats();
    return batch.levels;
}

int64_t EndergyEconomy::get_infinite_endergy_total_cost() const {
    return infinite_endergy_total_cost_for(purchases());
}

bool EndergyEconomy::are_infinite_costs_maxed() const {
    return infinite_costs_maxed_for(purchases());
}

bool EndergyEconomy::has_any_infinite_endergy_purchase() const {
    return std::any_of(INFINITE_ENDERGY_UPGRADES.begin(), INFINITE_ENDERGY_UPGRADES.end(),
                       [&](const InfiniteEndergyUpgrade& up) {
                           return get_endergy_purchase_count(std::string(up.id)) > 0;
                       });
}

bool EndergyEconomy::buy_ascension_upgrade() {
    if (save_.speedrun_active || save_.ascension_unlocked) return false;
    if (save_.endergy.value() < static_cast<double>(ASCENSION_ENDERGY_COST)) return false;
    pay(ASCENSION_ENDERGY_COST, "achat_ascension");
    // Ownership is recorded twice, as the flag that the refusal above tests and as a marker among
    // the purchases. The marker is set to 1 rather than incremented, and no stats are derived
    // here.
    save_.ascension_unlocked = true;
    save_.endergy_purchases[std::string(ASCENSION_PURCHASE_ID)] = 1;
    save_.save_data();
    return true;
}

int64_t EndergyEconomy::endergy_max_page_cost(int64_t page_count) const {
    return table_.max_page_cost(page_count);
}

int64_t EndergyEconomy::endergy_reward_base_cost(bool include_infinite) const {
    return endergy_reward_base(table_, get_endergy_pages_unlocked_count(), purchases(),
                               include_infinite);
}

int64_t EndergyEconomy::endergy_reward_base_cost_for(const EndergyPurchases& p,
                                                     bool include_infinite) const {
    return endergy_reward_base_for(table_, p, include_infinite);
}

int64_t EndergyEconomy::_get_last_page_cost() const {
    return endergy_reward_base_cost(true);
}

int64_t EndergyEconomy::speedrun_endergy_page_cost() const {
    return endergy_reward_base_cost(SPEEDRUN_ENDERGY_BASE_INFINITE);
}

int64_t EndergyEconomy::speedrun_endergy_page_cost_for(const EndergyPurchases& p) const {
    return endergy_reward_base_cost_for(p, SPEEDRUN_ENDERGY_BASE_INFINITE);
}

}  // namespace velk
