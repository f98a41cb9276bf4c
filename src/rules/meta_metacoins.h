/*
 * Holds the price and effect tables of the metacoin upgrades and the shop class that reads and
 * sells them. A cost table sets both the prices and the highest level of its upgrade, while a
 * separate effect table, where there is one, is indexed by the same level. The named upgrades are
 * thin wrappers over a small id-and-costs record, so level, cost and purchase share one
 * implementation. The stat upgrades take their id as an argument and share a single price table.
 */
#pragma once
// Metacoin upgrades: the eight stat upgrades, the named upgrades and the code alterations. Every
// upgrade is a level under its id in `metacoin_upgrades`, priced by its own table and bought by
// one shared rule; the weekly speedrun reads some levels from the normal profile instead.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;

// Doubles as the list of ids that buy_metacoin_upgrade accepts and as the set that speedruns give
// a fixed level. An id added here gets both behaviours.
inline constexpr std::array<std::string_view, 8> METACOIN_UPGRADABLE = {
    "attack_speed", "size",       "damage",     "crit_chance",
    "crit_damage",  "resilience", "hp_percent", "xp_bonus"};
// Indexed by the current level: level 0 pays 1 and level 20 pays 5000, after which the upgrade is
// finished at level 21.
inline constexpr std::array<int64_t, 21> METACOIN_UPGRADE_COSTS = {
    1, 2, 4, 6, 8, 10, 14, 18, 22, 28, 35, 50, 100, 200, 400, 800, 1500, 2000, 3000, 4000, 5000};
// These ids must match the `id` of their ladders below, because the speedrun reading rule compares
// the strings.
inline constexpr std::array<std::string_view, 3> SPEEDRUN_METACOIN_GAIN_KEYS = {
    "loot_link", "flat_drop", "metacoin_dividend"};

inline constexpr std::array<int64_t, 2> METACOIN_LOOT_LINK_COSTS = {20, 200};
inline constexpr std::array<int64_t, 3> METACOIN_ABS_GAIN_COSTS = {100, 500, 2000};
inline constexpr std::array<int64_t, 3> METACOIN_ENDERGY_GAIN_COSTS = {100, 1000, 5000};
// Values are percentages, not fractions, and the bonus uses twice the listed number: 0.5 here
// works as 1 percent of the reward base.
inline constexpr std::array<double, 3> METACOIN_ENDERGY_GAIN_PCTS = {0.1, 0.3, 0.5};
// Width of the window of top unlocked hells in which the endergy bonus is paid, the highest one
// included.
inline constexpr int64_t METACOIN_ENDERGY_GAIN_LAST_HELLS = 3;
inline constexpr std::array<int64_t, 2> METACOIN_HELL_DROP_COSTS = {50, 500};
// Entry 0 belongs to level 1, as in the other effect tables. A cost table made longer than its
// effect table would sell levels that repeat the last effect.
inline constexpr std::array<double, 2> METACOIN_HELL_DROP_MULTS = {1.5, 2.0};
inline constexpr std::array<int64_t, 2> METACOIN_OVERALL_COSTS = {500, 5000};
inline constexpr std::array<int64_t, 3> METACOIN_FLAT_DROP_COSTS = {50, 500, 5000};
inline constexpr std::array<int64_t, 4> METACOIN_EXPLO_COSTS = {50, 500, 2500, 5000};
inline constexpr std::array<double, 4> METACOIN_EXPLO_MULTS = {1.5, 2.0, 2.5, 3.0};
inline constexpr std::array<int64_t, 2> METACOIN_BALANCE_COSTS = {100, 1000};
// Fusions listed here grow by a factor of 3 per balance level instead of 2.
inline constexpr std::array<std::string_view, 5> BALANCE_WEAK_FUSIONS = {
    "nef_arme", "astral", "vortex", "knock", "maelstrom"};

inline constexpr std::array<int64_t, 3> METACOIN_ENDERGY_FLUX_COSTS = {1000, 2500, 5000};
inline constexpr std::array<double, 3> METACOIN_ENDERGY_FLUX_MULTS = {2.0, 4.0, 8.0};
inline constexpr std::array<int64_t, 1> METACOIN_CRIT_CAP_COSTS = {1000};
// The crit cap upgrade has a single level, which switches from this cap to the one below.
inline constexpr double CRIT_CAP_BASE = 150.0;
inline constexpr double CRIT_CAP_OVERCRIT = 199.0;
inline constexpr std::array<int64_t, 3> METACOIN_ENDERGY_REACTOR_COSTS = {500, 1000, 2500};
inline constexpr std::array<int64_t, 3> METACOIN_ENDERGY_REACTOR_MULTS = {3, 6, 12};
inline constexpr std::array<int64_t, 3> METACOIN_DIVIDEND_COSTS = {1000, 2500, 5000};
inline constexpr std::array<double, 3> METACOIN_DIVIDEND_MULTS = {1.5, 2.0, 3.0};
inline constexpr std::array<int64_t, 3> METACOIN_TIER_ECHO_COSTS = {1000, 2500, 5000};
inline constexpr std::array<double, 3> METACOIN_TIER_ECHO_CHANCES = {0.1, 0.2, 0.3};

// A number with no, one or two decimals as needed ("3", "1.5", "0.25"); no percent sign.
std::string fmt_pct_short(double v);

// True when `hells` holds `hell`.
bool hells_include(std::span<const int64_t> hells, int64_t hell);

// Keeps no levels of its own: they live in the save, so a change there shows at the next read. The
// class stores references to its collaborators, which must outlive it.
class MetacoinShop {
public:
    MetacoinShop(SaveManager& save, MetaRunHooks& run, MetaEndergyHooks& endergy,
                 MetaSpeedrunHooks& speedrun, const MetaSignals& signals);

    // Reading rule of every upgrade level, speedrun exceptions included; stat levels unclamped.
    int64_t get_metacoin_level(std::string_view bonus_id) const;
    // Share added per level, as a fraction of the base: 0.1 means 10 percent.
    double metacoin_increment(std::string_view bonus_id) const;
    double metacoin_mult(std::string_view bonus_id) const;
    // Returns the price of the next level, or -1 when there is none; callers must not treat -1 as
    // a price.
    int64_t get_metacoin_upgrade_cost(std::string_view bonus_id) const;
    bool buy_metacoin_upgrade(std::string_view bonus_id);

    // Expects the final amount, since no multiplier is applied here; boss drops are scaled before
    // they arrive.
    void grant_metacoins(int64_t amount);
    bool metacoins_unlocked() const;
    bool code_alterations_unlocked() const;

    // Named upgrades.
    int64_t get_metacoin_loot_link_level() const { return level_of(LOOT_LINK); }
    // Like the other ladder costs, this is -1 at the top level, which makes the matching purchase
    // fail.
    int64_t get_metacoin_loot_link_cost() const { return cost_of(LOOT_LINK); }
    bool buy_metacoin_loot_link() { return buy(LOOT_LINK); }
    int64_t get_metacoin_abs_gain_level() const { return level_of(ABS_GAIN); }
    int64_t get_metacoin_abs_gain_cost() const { return cost_of(ABS_GAIN); }
    bool buy_metacoin_abs_gain() { return buy(ABS_GAIN); }
    int64_t get_metacoin_endergy_gain_level() const { return level_of(ENDERGY_GAIN); }
    int64_t get_metacoin_endergy_gain_cost() const { return cost_of(ENDERGY_GAIN); }
    bool buy_metacoin_endergy_gain() { return buy(ENDERGY_GAIN); }
    int64_t get_metacoin_hell_drop_level() const { return level_of(HELL_DROP); }
    int64_t get_metacoin_hell_drop_cost() const { return cost_of(HELL_DROP); }
    bool buy_metacoin_hell_drop() { return buy(HELL_DROP); }
    int64_t get_metacoin_overall_level() const { return level_of(OVERALL); }
    int64_t get_metacoin_overall_cost() const { return cost_of(OVERALL); }
    bool buy_metacoin_overall() { return buy(OVERALL); }
    int64_t get_metacoin_flat_drop_level() const { return level_of(FLAT_DROP); }
    int64_t get_metacoin_flat_drop_cost() const { return cost_of(FLAT_DROP); }
    bool buy_metacoin_flat_drop() { return buy(FLAT_DROP); }
    int64_t get_metacoin_explo_level() const { return level_of(EXPLO); }
    int64_t get_metacoin_explo_cost() const { return cost_of(EXPLO); }
    bool buy_metacoin_explo() { return buy(EXPLO); }
    // Balance does not use the plain wrappers, because a speedrun overrides its level and its
    // purchase has an extra lock and a stat update.
    int64_t get_metacoin_balance_level() const;
    int64_t get_metacoin_balance_cost() const;
    bool buy_metacoin_balance();

    double get_metacoin_absolute_mult() const;
    double get_metacoin_endergy_gain_pct() const;
    double get_metacoin_endergy_gain_effective_pct() const;
    // An endergy amount rather than a percentage; 0 in last stand, at hell 0 and outside the top
    // unlocked hells.
    double get_metacoin_endergy_gain_bonus() const;
    double get_metacoin_hell_drop_mult() const;
    double get_metacoin_overall_mult() const;
    double get_metacoin_explo_mult() const;
    bool is_metacoin_balance_locked() const;
    static bool is_weak_fusion(std::string_view fusion_id);
    // Takes an attack id or a fusion id and returns a damage factor, 1 when the alteration does
    // not apply.
    double balance_alter_mult_for_id(const std::string& attack_id) const;

    // Code alterations.
    int64_t get_metacoin_endergy_flux_level() const { return level_of(ENDERGY_FLUX); }
    int64_t get_metacoin_endergy_flux_cost() const { return cost_of(ENDERGY_FLUX); }
    // The code alterations buy through a gate that needs hell 15 to be met. Their level and cost
    // can be read before that.
    bool buy_metacoin_endergy_flux() { return _buy_code_alteration(ENDERGY_FLUX); }
    int64_t get_metacoin_crit_cap_level() const { return level_of(CRIT_CAP); }
    int64_t get_metacoin_crit_cap_cost() const { return cost_of(CRIT_CAP); }
    bool buy_metacoin_crit_cap() { return _buy_code_alteration(CRIT_CAP); }
    int64_t get_metacoin_endergy_reactor_level() const { return level_of(ENDERGY_REACTOR); }
    int64_t get_metacoin_endergy_reactor_cost() const { return cost_of(ENDERGY_REACTOR); }
    bool buy_metacoin_endergy_reactor() { return _buy_code_alteration(ENDERGY_REACTOR); }
    int64_t get_metacoin_dividend_level() const { return level_of(DIVIDEND); }
    int64_t get_metacoin_dividend_cost() const { return cost_of(DIVIDEND); }
    bool buy_metacoin_dividend() { return _buy_code_alteration(DIVIDEND); }
    int64_t get_metacoin_tier_echo_level() const { return level_of(TIER_ECHO); }
    int64_t get_metacoin_tier_echo_cost() const { return cost_of(TIER_ECHO); }
    bool buy_metacoin_tier_echo() { return _buy_code_alteration(TIER_ECHO); }

    double get_metacoin_endergy_flux_mult() const;
    double get_crit_cap() const;
    int64_t get_metacoin_endergy_reactor_mult() const;
    double get_metacoin_dividend_mult() const;
    double get_metacoin_tier_echo_chance() const;

private:
    // Both members are views, so the id and the cost table need static storage, as the constants
    // in this header have. The length of `costs` is the highest level of the upgrade.
    struct Ladder {
        std::string_view id;
        std::span<const int64_t> costs;
    };
    // The id strings are keys in the saved upgrade map. Renaming one would make levels already
    // stored under the old key read as 0.
    static constexpr Ladder LOOT_LINK{"loot_link", METACOIN_LOOT_LINK_COSTS};
    static constexpr Ladder ABS_GAIN{"abs_gain", METACOIN_ABS_GAIN_COSTS};
    static constexpr Ladder ENDERGY_GAIN{"endergy_gain", METACOIN_ENDERGY_GAIN_COSTS};
    static constexpr Ladder HELL_DROP{"hell_drop", METACOIN_HELL_DROP_COSTS};
    // The saved key differs from the constant's name here, as it does for EXPLO and BALANCE, so
    // look levels up by the id.
    static constexpr Ladder OVERALL{"overall_chance", METACOIN_OVERALL_COSTS};
    static constexpr Ladder FLAT_DROP{"flat_drop", METACOIN_FLAT_DROP_COSTS};
    static constexpr Ladder EXPLO{"explo_pickup", METACOIN_EXPLO_COSTS};
    static constexpr Ladder BALANCE{"balance_alter", METACOIN_BALANCE_COSTS};
    static constexpr Ladder ENDERGY_FLUX{"endergy_flux", METACOIN_ENDERGY_FLUX_COSTS};
    static constexpr Ladder CRIT_CAP{"crit_cap", METACOIN_CRIT_CAP_COSTS};
    static constexpr Ladder ENDERGY_REACTOR{"endergy_reactor", METACOIN_ENDERGY_REACTOR_COSTS};
    // This key is also listed in SPEEDRUN_METACOIN_GAIN_KEYS, as are those of LOOT_LINK and
    // FLAT_DROP; change both places together.
    static constexpr Ladder DIVIDEND{"metacoin_dividend", METACOIN_DIVIDEND_COSTS};
    static constexpr Ladder TIER_ECHO{"tier_echo", METACOIN_TIER_ECHO_COSTS};

    int64_t level_of(const Ladder& l) const;
    int64_t cost_of(const Ladder& l) const;
    // Needs no check for the top level: cost_of gives -1 there and the payment step rejects it.
    bool buy(const Ladder& l) { return pay_and_raise(l.id, cost_of(l), level_of(l)); }
    bool _buy_code_alteration(const Ladder& l);
    // The shared purchase step: pays `cost`, stores `level` + 1, saves and announces it.
    bool pay_and_raise(std::string_view id, int64_t cost, int64_t level);
    // The payment without the signal; a caller must emit metacoins_changed itself after success.
    bool pay_and_store(std::string_view id, int64_t cost, int64_t level);

    SaveManager& save_;
    MetaRunHooks& run_;
    MetaEndergyHooks& endergy_;
    MetaSpeedrunHooks& speedrun_;
    // A struct of references, so this copy still sends through the same signal objects, which have
    // to outlive the shop.
    MetaSignals signals_;
};

}  // namespace velk
