/*
 * Turns endergy purchases and picked-up bonuses into changes of the run's fields. A page purchase
 * raises or recounts one counter and then announces it; activating hold or freeze spends a use,
 * sets its timer and announces that. A field bonus is scaled by the metacoin exploration
 * multiplier, added to the accumulator of its stat and followed by a recomputation of the derived
 * stats. The cap checks read the run's stats, not those accumulators.
 */
#pragma once
// The counters a run spends (rerolls, bans, extra choices, hold and freeze uses), the run
// features that single endergy purchases switch on, and the exploration bonuses with their
// pools, caps and run accumulators. The counters and sums are fields of the run (GameManager);
// these rules read and write them there, so `Run` is any type with those fields (and the
// HOLD_DURATION and FREEZE_DURATION of the run rules).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/meta_hooks.h"
#include "rules/meta_metacoins.h"

namespace velk {

struct ExplorationBonus {
    std::string_view id, line1, line2, stat;
    // Percentage points for most stats, but a count for projectile and a fraction for proj_size,
    // where 0.1 means 10%.
    double value;
    std::string_view pickup_key;
};

// line1 must agree with value: the text shows line1 at multiplier 1 and is computed from value at
// any other, except for projectile, which keeps line1.
inline constexpr std::array<ExplorationBonus, 9> PHASE_BONUS_POOL = {{
    {"pb_xp", "+5%", "XP", "xp_bonus", 5.0, "PICKUP_XP"},
    {"pb_res", "+5%", "RES", "resilience", 5.0, "PICKUP_RES"},
    {"pb_crit", "+5%", "CRIT", "crit_chance", 5.0, "PICKUP_CRIT"},
    {"pb_cdmg", "+20%", "CDMG", "crit_damage", 20.0, "PICKUP_CDMG"},
    {"pb_dmg", "+10%", "DMG", "damage", 10.0, "PICKUP_DMG"},
    {"pb_proj", "+1", "PROJ", "projectile", 1.0, "PICKUP_PROJ"},
    {"pb_aspd", "+10%", "ASPD", "attack_speed", 10.0, "PICKUP_ASPD"},
    {"pb_mspd", "+5%", "SPD", "move_speed", 5.0, "PICKUP_MSPD"},
    {"pb_size", "+10%", "SIZE", "proj_size", 0.1, "PICKUP_SIZE"},
}};
inline constexpr bool MINI_PICKUPS_ENABLED = true;
// Each value is a fifth of the one for the same stat in PHASE_BONUS_POOL (crit_damage 4 against
// 20). Projectile has no entry, as a fifth of one projectile is not a whole count.
inline constexpr std::array<ExplorationBonus, 8> MINI_PICKUP_POOL = {{
    {"mp_xp", "+1%", "XP", "xp_bonus", 1.0, "PICKUP_XP_MINI"},
    {"mp_res", "+1%", "RES", "resilience", 1.0, "PICKUP_RES_MINI"},
    {"mp_crit", "+1%", "CRIT", "crit_chance", 1.0, "PICKUP_CRIT_MINI"},
    {"mp_cdmg", "+4%", "CDMG", "crit_damage", 4.0, "PICKUP_CDMG_MINI"},
    {"mp_dmg", "+2%", "DMG", "damage", 2.0, "PICKUP_DMG_MINI"},
    {"mp_aspd", "+2%", "ASPD", "attack_speed", 2.0, "PICKUP_ASPD_MINI"},
    {"mp_mspd", "+1%", "SPD", "move_speed", 1.0, "PICKUP_MSPD_MINI"},
    {"mp_size", "+2%", "SIZE", "proj_size", 0.02, "PICKUP_SIZE_MINI"},
}};

// Leaves about 2.2 x 10^17 of headroom below the int64_t maximum, so small additions at the cap do
// not overflow.
inline constexpr int64_t LEVEL_MAX = 9'000'000'000'000'000'000;
inline constexpr int64_t PROJECTILE_CAP = 20;
inline constexpr double ATTACK_SPEED_CAP = 500.0;
inline constexpr double RESILIENCE_CAP = 90.0;
inline constexpr double PROJECTILE_SIZE_CAP = 5.0;

// The text a bonus shows on the field: its own line while unmultiplied (or a projectile), else
// the multiplied value.
std::string exploration_bonus_text(const ExplorationBonus& bonus, double explo_mult);

template <class Run>
class RunCounters {
public:
    // The run, shop and hooks are held by reference and must outlive this object; the signals
    // struct is copied.
    RunCounters(Run& run, MetacoinShop& shop, MetaEndergyHooks& endergy, const MetaSignals& signals)
        : run_(run), shop_(shop), endergy_(endergy), signals_(signals) {}

    // Updates the live counters after a page purchase, during a run or at the hub.
    void _apply_run_counter_purchase(std::string_view upgrade_id) {
        // The purchase must already be recorded when this runs, because extra choices, hold and
        // freeze are recounted from the records. Bans and rerolls are raised by one instead, since
        // the run spends them: with 3 bought and 2 spent, a fourth leaves 2, where a recount would
        // hand back the spent ones. Other stats, or none, change nothing and emit nothing.
        const std::string kind = endergy_.upgrade_stat(upgrade_id).value_or("");
        if (kind == "ban")
            ++run_.bans_remaining;
        else if (kind == "reroll")
            ++run_.rerolls_remaining;
        else if (kind == "extra_choice")
            run_.extra_initial_choices = get_total_extra_choices();
        else if (kind == "hold")
            run_.hold_max_uses = endergy_.count_stat_purchases("hold");
        else if (kind == "freeze")
            run_.freeze_max_uses = endergy_.count_stat_purchases("freeze");
        else
            return;
        signals_.run_counters_changed.emit();
    }

    int64_t get_total_endergy_rerolls() const { return endergy_.count_stat_purchases("reroll"); }
    int64_t get_total_endergy_bans() const { return endergy_.count_stat_purchases("ban"); }
    int64_t get_total_extra_choices() const {
        return endergy_.count_stat_purchases("extra_choice");
    }
    int64_t get_total_hold_uses() const { return endergy_.count_stat_purchases("hold"); }
    int64_t get_total_freeze_uses() const { return endergy_.count_stat_purchases("freeze"); }
    bool is_radar_unlocked() const { return endergy_.purchase_count("end_radar") >= 1; }
    bool is_radar_distance_unlocked() const {
        return endergy_.purchase_count("end_radar_dist") >= 1;
    }
    int64_t get_free_tier_bonus_count() const {
        return endergy_.purchase_count("end_free_tier2") +
               endergy_.purchase_count("end_free_tier3");
    }
    // Only the first record unlocks the ability; the second one adds a use.
    bool is_hold_unlocked() const { return endergy_.purchase_count("end_hold") >= 1; }
    // Asks for one particular record, while freeze_max_uses counts purchases by stat.
    bool is_freeze_unlocked() const { return endergy_.purchase_count("end_freeze") >= 1; }

    void activate_hold() {
        // With nothing bought hold_max_uses is 0, so 0 >= 0 already refuses and no separate unlock
        // check is needed.
        if (run_.hold_uses >= run_.hold_max_uses || run_.hold_active || run_.boss_active) return;
        run_.hold_active = true;
        run_.hold_timer = Run::HOLD_DURATION;
        ++run_.hold_uses;
        // Emitted last, so listeners see the timer and the spent use already in place.
        signals_.hold_activated.emit();
    }

    void activate_freeze() {
        // Blocked by the glitch phase rather than by a boss; an active hold does not prevent a
        // freeze.
        if (run_.freeze_uses >= run_.freeze_max_uses || run_.freeze_active || run_.in_glitch_phase)
            return;
        run_.freeze_active = true;
        run_.freeze_timer = Run::FREEZE_DURATION;
        ++run_.freeze_uses;
        signals_.freeze_activated.emit();
    }

    bool is_phase_stat_maxed(std::string_view stat) const {
        if (stat == "projectile") return run_.projectile_count >= PROJECTILE_CAP;
        if (stat == "attack_speed") return run_.attack_speed_percent >= ATTACK_SPEED_CAP;
        if (stat == "resilience") return run_.resilience_percent >= RESILIENCE_CAP;
        if (stat == "proj_size") return run_.projectile_size >= PROJECTILE_SIZE_CAP;
        // The one limit that is not a constant here: it is asked of the shop on every call.
        if (stat == "crit_chance") return run_.crit_chance >= shop_.get_crit_cap();
        // Stats without a cap, such as damage or move_speed, are never maxed.
        return false;
    }

    // Keeps one entry per stat, in the order of first collection; a repeat leaves the list alone.
    void mark_major_collected(std::string_view stat) {
        auto& list = run_.collected_major_stats;
        if (std::find(list.begin(), list.end(), stat) == list.end()) list.emplace_back(stat);
    }

    // The derived stats are recomputed last because they must see the new sums. An unknown stat
    // adds to no sum, but is still marked when major.
    void apply_phase_bonus(std::string_view stat, double value, bool major = false) {
        // Projectiles are a whole count and stay unmultiplied, in line with the text shown for
        // them.
        if (stat != "projectile") value *= shop_.get_metacoin_explo_mult();
        if (double* sum = phase_sum(stat)) *sum += value;
        // Aura size grows by half of the multiplied value: 0.1 at multiplier 1.5 adds 0.15 to
        // projectile size and 0.075 here.
        if (stat == "proj_size") run_._phase_bonus_aura_size += value / 2.0;
        if (major) mark_major_collected(stat);
        run_.update_derived_stats();
    }

    std::string exploration_bonus_text(const ExplorationBonus& bonus) const {
        return velk::exploration_bonus_text(bonus, shop_.get_metacoin_explo_mult());
    }

private:
    // Points straight into the run, so writing through the result changes the run; null for a stat
    // without an accumulator, which the caller has to check.
    double* phase_sum(std::string_view stat) {
        if (stat == "xp_bonus") return &run_._phase_bonus_xp;
        if (stat == "resilience") return &run_._phase_bonus_res;
        if (stat == "crit_chance") return &run_._phase_bonus_crit;
        if (stat == "crit_damage") return &run_._phase_bonus_cdmg;
        if (stat == "damage") return &run_._phase_bonus_dmg;
        if (stat == "projectile") return &run_._phase_bonus_proj;
        if (stat == "attack_speed") return &run_._phase_bonus_aspd;
        if (stat == "move_speed") return &run_._phase_bonus_mspd;
        if (stat == "proj_size") return &run_._phase_bonus_size;
        return nullptr;
    }

    Run& run_;
    MetacoinShop& shop_;
    MetaEndergyHooks& endergy_;
    MetaSignals signals_;
};

}  // namespace velk
