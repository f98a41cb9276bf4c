#include "rules/meta_run_counters.h"

#include <algorithm>

#include "rules/meta_metacoins.h"

namespace velk {

RunCounters::RunCounters(MetacoinShop& shop, MetaRunHooks& run, MetaEndergyHooks& endergy,
                         MetaSignals& signals)
    : shop_(shop), run_(run), endergy_(endergy), signals_(signals) {}

void RunCounters::start_new_run() {
    acc = RunAccumulators{};
    banned_bonuses.clear();
    rerolls_remaining = get_total_endergy_rerolls();
    bans_remaining = get_total_endergy_bans();
    extra_initial_choices = get_total_extra_choices();
    hold_uses = freeze_uses = 0;
    hold_max_uses = endergy_.count_stat_purchases("hold");
    freeze_max_uses = endergy_.count_stat_purchases("freeze");
    hold_active = freeze_active = false;
    hold_timer = freeze_timer = 0.0;
}

void RunCounters::_apply_run_counter_purchase(std::string_view upgrade_id) {
    const std::string kind = endergy_.upgrade_stat(upgrade_id).value_or("");
    if (kind == "ban")
        ++bans_remaining;
    else if (kind == "reroll")
        ++rerolls_remaining;
    else if (kind == "extra_choice")
        extra_initial_choices = get_total_extra_choices();
    else if (kind == "hold")
        hold_max_uses = endergy_.count_stat_purchases("hold");
    else if (kind == "freeze")
        freeze_max_uses = endergy_.count_stat_purchases("freeze");
    else
        return;
    signals_.run_counters_changed.emit();
}

int64_t RunCounters::get_total_endergy_rerolls() const {
    return endergy_.count_stat_purchases("reroll");
}
int64_t RunCounters::get_total_endergy_bans() const {
    return endergy_.count_stat_purchases("ban");
}
int64_t RunCounters::get_total_extra_choices() const {
    return endergy_.count_stat_purchases("extra_choice");
}
bool RunCounters::is_radar_unlocked() const {
    return endergy_.purchase_count("end_radar") >= 1;
}
bool RunCounters::is_radar_distance_unlocked() const {
    return endergy_.purchase_count("end_radar_dist") >= 1;
}
int64_t RunCounters::get_free_tier_bonus_count() const {
    return endergy_.purchase_count("end_free_tier2") + endergy_.purchase_count("end_free_tier3");
}
// Only the first record unlocks the ability; the second one adds a use.
bool RunCounters::is_hold_unlocked() const {
    return endergy_.purchase_count("end_hold") >= 1;
}
bool RunCounters::is_freeze_unlocked() const {
    return endergy_.purchase_count("end_freeze") >= 1;
}

void RunCounters::activate_hold() {
    if (hold_uses >= hold_max_uses || hold_active || run_.boss_active()) return;
    hold_active = true;
    hold_timer = HOLD_DURATION;
    ++hold_uses;
    signals_.hold_activated.emit();
}

void RunCounters::activate_freeze() {
    if (freeze_uses >= freeze_max_uses || freeze_active || run_.in_glitch_phase()) return;
    freeze_active = true;
    freeze_timer = FREEZE_DURATION;
    ++freeze_uses;
    signals_.freeze_activated.emit();
}

bool RunCounters::is_phase_stat_maxed(std::string_view stat) const {
    if (stat == "projectile") return run_.projectile_count() >= 20;
    if (stat == "attack_speed") return run_.attack_speed_percent() >= 500.0;
    if (stat == "resilience") return run_.resilience_percent() >= 90.0;
    if (stat == "proj_size") return run_.projectile_size() >= 5.0;
    if (stat == "crit_chance") return run_.crit_chance() >= shop_.get_crit_cap();
    return false;
}

void RunCounters::mark_major_collected(std::string_view stat) {
    auto& list = acc.collected_major_stats;
    if (std::find(list.begin(), list.end(), stat) == list.end()) list.emplace_back(stat);
}

void RunCounters::apply_phase_bonus(std::string_view stat, double value, bool major) {
    if (stat != "projectile") value *= shop_.get_metacoin_explo_mult();
    if (stat == "xp_bonus")
        acc._phase_bonus_xp += value;
    else if (stat == "resilience")
        acc._phase_bonus_res += value;
    else if (stat == "crit_chance")
        acc._phase_bonus_crit += value;
    else if (stat == "crit_damage")
        acc._phase_bonus_cdmg += value;
    else if (stat == "damage")
        acc._phase_bonus_dmg += value;
    else if (stat == "projectile")
        acc._phase_bonus_proj += value;
    else if (stat == "attack_speed")
        acc._phase_bonus_aspd += value;
    else if (stat == "move_speed")
        acc._phase_bonus_mspd += value;
    else if (stat == "proj_size") {
        acc._phase_bonus_size += value;
        acc._phase_bonus_aura_size += value / 2.0;
    }
    if (major) mark_major_collected(stat);
    run_.update_derived_stats();
}

std::string RunCounters::exploration_bonus_text(const ExplorationBonus& bonus) const {
    const double mult = shop_.get_metacoin_explo_mult();
    if (mult == 1.0 || bonus.stat == "projectile") return std::string(bonus.line1);
    const double shown = bonus.value * mult * (bonus.stat == "proj_size" ? 100.0 : 1.0);
    return "+" + fmt_pct_short(shown) + "%";
}

}  // namespace velk
