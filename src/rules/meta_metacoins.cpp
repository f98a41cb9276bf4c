/*
 * Reads, prices and sells metacoin upgrades, and turns their levels into the multipliers and
 * bonuses that other rules ask for. Levels come through get_metacoin_level, which picks the source
 * while a speedrun is active; named upgrades then clamp the level to their cost table. Purchases
 * end in pay_and_store, which takes the coins, stores the new level and saves. Effects are
 * computed from the current level on each call, so nothing has to be refreshed here after a
 * purchase.
 */
#include "rules/meta_metacoins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "profile/save_manager.h"
#include "rules/scaling.h"

namespace velk {

namespace {

bool contains(std::span<const std::string_view> ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Equal within a relative 1e-5 (at least 1e-5 absolute), so 1.0000001 prints as "1".
bool nearly_equal(double a, double b) {
    return std::fabs(a - b) < std::max(0.00001 * std::fabs(a), 0.00001);
}

// Level 1 reads the first entry, and levels beyond the table keep the last one: with {1.5, 2.0},
// level 5 gives 2.0. Level 0 or below returns `at_zero`, the neutral value of the effect.
template <size_t N, class T>
T by_level(const std::array<T, N>& values, int64_t level, T at_zero) {
    if (level <= 0) return at_zero;
    return values[static_cast<size_t>(std::min<int64_t>(level, N)) - 1];
}

}  // namespace

std::string fmt_pct_short(double v) {
    char buf[64];
    if (nearly_equal(v, std::floor(v)))
        std::snprintf(buf, sizeof buf, "%.0f", std::floor(v));
    else if (nearly_equal(10.0 * v, std::floor(10.0 * v)))
        std::snprintf(buf, sizeof buf, "%.1f", v);
    else
        std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

bool hells_include(std::span<const int64_t> hells, int64_t hell) {
    return std::find(hells.begin(), hells.end(), hell) != hells.end();
}

MetacoinShop::MetacoinShop(SaveManager& save, MetaRunHooks& run, MetaEndergyHooks& endergy,
                           MetaSpeedrunHooks& speedrun, const MetaSignals& signals)
    : save_(save), run_(run), endergy_(endergy), speedrun_(speedrun), signals_(signals) {}

// In a speedrun the three gain keys come from the wallet and the eight stats share one fixed level
// in an altered week, or 0 otherwise. Other ids fall through to the ordinary map, where a missing
// id counts as level 0.
int64_t MetacoinShop::get_metacoin_level(std::string_view bonus_id) const {
    const std::string key(bonus_id);
    if (save_.speedrun_active) {
        if (contains(SPEEDRUN_METACOIN_GAIN_KEYS, bonus_id)) {
            const Json* wallet = json_find(save_.speedrun_wallet, "metacoin_upgrades");
            return wallet ? json_int(*wallet, key, 0) : 0;
        }
        if (contains(METACOIN_UPGRADABLE, bonus_id))
            return speedrun_.altered() ? SPEEDRUN_ALTERED_TIER_LEVEL : 0;
    }
    auto it = save_.metacoin_upgrades.find(key);
    return it == save_.metacoin_upgrades.end() ? 0 : it->second;
}

double MetacoinShop::metacoin_increment(std::string_view bonus_id) const {
    return bonus_id == "xp_bonus" ? 0.4 : 0.1;
}

// Linear in the level: level 5 gives 1.5 for most stats and 3.0 for xp_bonus.
double MetacoinShop::metacoin_mult(std::string_view bonus_id) const {
    return 1.0 + metacoin_increment(bonus_id) * static_cast<double>(get_metacoin_level(bonus_id));
}

int64_t MetacoinShop::get_metacoin_upgrade_cost(std::string_view bonus_id) const {
    // A negative stored level (a hand-edited save) prices as level 0 instead of reading
    // before the table.
    const int64_t level = std::max<int64_t>(0, get_metacoin_level(bonus_id));
    // -1 marks a finished upgrade, and pay_and_store refuses a negative cost.
    if (level >= static_cast<int64_t>(METACOIN_UPGRADE_COSTS.size())) return -1;
    return METACOIN_UPGRADE_COSTS[static_cast<size_t>(level)];
}

bool MetacoinShop::buy_metacoin_upgrade(std::string_view bonus_id) {
    // Without this check an unknown id would be sold at the stat prices and stored in the upgrade
    // map.
    if (!contains(METACOIN_UPGRADABLE, bonus_id)) return false;
    return pay_and_raise(bonus_id, get_metacoin_upgrade_cost(bonus_id),
                         std::max<int64_t>(0, get_metacoin_level(bonus_id)));
}

// Sends no signal, so a caller can finish its own updates before listeners react. The stored value
// is built from the `level` passed in, so a clamped level also repairs an out-of-range one in the
// map.
bool MetacoinShop::pay_and_store(std::string_view id, int64_t cost, int64_t level) {
    if (cost < 0 || save_.metacoins < cost) return false;
    save_.metacoins -= cost;
    save_.metacoin_upgrades[std::string(id)] = level + 1;
    save_.save_data();
    return true;
}

bool MetacoinShop::pay_and_raise(std::string_view id, int64_t cost, int64_t level) {
    if (!pay_and_store(id, cost, level)) return false;
    signals_.metacoins_changed.emit();
    return true;
}

// In a speedrun the coins go to the ledger of owed grants and the balance stays as it is.
// Otherwise the balance is saved before listeners are told, and the run checkpoint comes last.
void MetacoinShop::grant_metacoins(int64_t amount) {
    if (save_.speedrun_active) {
        speedrun_.add_grant("metacoins", amount);
        run_.checkpoint_run_if_active();
        return;
    }
    if (amount <= 0) return;
    save_.metacoins += amount;
    save_.save_data();
    signals_.metacoins_changed.emit();
    run_.checkpoint_run_if_active();
}

bool MetacoinShop::metacoins_unlocked() const {
    return hells_include(save_.dev_hells_met, 6);
}

bool MetacoinShop::code_alterations_unlocked() const {
    return hells_include(save_.dev_hells_met, 15);
}

// The clamp keeps table lookups in range whatever the save holds: a stored 7 on a three-step
// upgrade reads as 3.
int64_t MetacoinShop::level_of(const Ladder& l) const {
    return std::clamp<int64_t>(get_metacoin_level(l.id), 0, static_cast<int64_t>(l.costs.size()));
}

int64_t MetacoinShop::cost_of(const Ladder& l) const {
    const int64_t level = level_of(l);
    if (level >= static_cast<int64_t>(l.costs.size())) return -1;
    return l.costs[static_cast<size_t>(level)];
}

// The full level also makes the cost -1, so this upgrade cannot be bought during a speedrun.
int64_t MetacoinShop::get_metacoin_balance_level() const {
    // The speedrun gives the full alteration, so its menu shows it maxed.
    if (save_.speedrun_active) return static_cast<int64_t>(BALANCE.costs.size());
    return level_of(BALANCE);
}

int64_t MetacoinShop::get_metacoin_balance_cost() const {
    const int64_t level = get_metacoin_balance_level();
    if (level >= static_cast<int64_t>(BALANCE.costs.size())) return -1;
    return BALANCE.costs[static_cast<size_t>(level)];
}

bool MetacoinShop::buy_metacoin_balance() {
    if (is_metacoin_balance_locked()) return false;
    // Uses pay_and_store rather than pay_and_raise so that the derived stats are already up to
    // date when metacoins_changed goes out.
    if (!pay_and_store(BALANCE.id, get_metacoin_balance_cost(), get_metacoin_balance_level()))
        return false;
    // Fusion damage changes at once, also inside a run.
    run_.update_derived_stats();
    signals_.metacoins_changed.emit();
    return true;
}

bool MetacoinShop::_buy_code_alteration(const Ladder& l) {
    if (!code_alterations_unlocked()) return false;
    return buy(l);
}

// Doubles per level: 1, 2, 4 and 8 for levels 0 to 3.
double MetacoinShop::get_metacoin_absolute_mult() const {
    return std::pow(2.0, static_cast<double>(get_metacoin_abs_gain_level()));
}

double MetacoinShop::get_metacoin_endergy_gain_pct() const {
    return by_level(METACOIN_ENDERGY_GAIN_PCTS, get_metacoin_endergy_gain_level(), 0.0);
}

double MetacoinShop::get_metacoin_endergy_gain_effective_pct() const {
    return 2.0 * get_metacoin_endergy_gain_pct();
}

double MetacoinShop::get_metacoin_endergy_gain_bonus() const {
    if (run_.in_last_stand() || save_.hell_level <= 0) return 0.0;
    // Only the top three unlocked hells count: with 10 unlocked, hells 8 to 10 pay and hell 7 does
    // not.
    if (save_.hell_level <= save_.hell_max_unlocked - METACOIN_ENDERGY_GAIN_LAST_HELLS) return 0.0;
    const double pct = get_metacoin_endergy_gain_effective_pct();
    if (pct <= 0.0) return 0.0;
    // Rounds down, so small bases can pay nothing: a base of 300 gives 3 at an effective 1 percent
    // but 0 at 0.2 percent.
    return std::floor(static_cast<double>(endergy_.last_page_cost()) * pct / 100.0);
}

// Applies only at the highest unlocked hell or above, outside last stand; elsewhere the drop stays
// unscaled.
double MetacoinShop::get_metacoin_hell_drop_mult() const {
    const int64_t level = get_metacoin_hell_drop_level();
    if (level <= 0 || run_.in_last_stand() || save_.hell_level <= 0 ||
        save_.hell_level < save_.hell_max_unlocked)
        return 1.0;
    return by_level(METACOIN_HELL_DROP_MULTS, level, 1.0);
}

double MetacoinShop::get_metacoin_overall_mult() const {
    return std::pow(2.0, static_cast<double>(get_metacoin_overall_level()));
}

double MetacoinShop::get_metacoin_explo_mult() const {
    return by_level(METACOIN_EXPLO_MULTS, get_metacoin_explo_level(), 1.0);
}

// The first level is free of this lock; the second one needs hell 12 to be met.
bool MetacoinShop::is_metacoin_balance_locked() const {
    return get_metacoin_balance_level() >= 1 && !hells_include(save_.dev_hells_met, 12);
}

bool MetacoinShop::is_weak_fusion(std::string_view fusion_id) {
    return contains(BALANCE_WEAK_FUSIONS, fusion_id);
}

// The id is resolved first, so an attack consumed by a fusion gets that fusion's multiplier. At
// level 2 a weak fusion gets 9 and another one 4; nova and plain attacks stay at 1.
double MetacoinShop::balance_alter_mult_for_id(const std::string& attack_id) const {
    const int64_t level = get_metacoin_balance_level();
    if (level <= 0) return 1.0;
    const std::string resolved = run_.resolve_fusion_id(attack_id);
    if (resolved == "nova" || !run_.is_fusion_attack(resolved)) return 1.0;
    return std::pow(is_weak_fusion(resolved) ? 3.0 : 2.0, static_cast<double>(level));
}

double MetacoinShop::get_metacoin_endergy_flux_mult() const {
    return by_level(METACOIN_ENDERGY_FLUX_MULTS, get_metacoin_endergy_flux_level(), 1.0);
}

double MetacoinShop::get_crit_cap() const {
    return get_metacoin_crit_cap_level() >= 1 ? CRIT_CAP_OVERCRIT : CRIT_CAP_BASE;
}

// The typed `int64_t{1}` is needed because by_level deduces one type from both the table and the
// neutral value.
int64_t MetacoinShop::get_metacoin_endergy_reactor_mult() const {
    return by_level(METACOIN_ENDERGY_REACTOR_MULTS, get_metacoin_endergy_reactor_level(),
                    int64_t{1});
}

double MetacoinShop::get_metacoin_dividend_mult() const {
    return by_level(METACOIN_DIVIDEND_MULTS, get_metacoin_dividend_level(), 1.0);
}

double MetacoinShop::get_metacoin_tier_echo_chance() const {
    return by_level(METACOIN_TIER_ECHO_CHANCES, get_metacoin_tier_echo_level(), 0.0);
}

}  // namespace velk
