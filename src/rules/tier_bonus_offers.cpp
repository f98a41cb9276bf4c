// Building tier-bonus offers: available choices, fusions first, rarity roll, overall injection,
// rerolls, bans and the tier echo roll.
#include "rules/tier_bonus_offers.h"

#include <algorithm>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

const std::vector<TierBonusRecord>& all_tier_bonuses() {
    static const std::vector<TierBonusRecord> table = {
        {"attack_speed", "BONUS_ATK_SPEED", "BONUS_ATK_SPEED_DESC", true, {}},
        {"size", "BONUS_SIZE", "BONUS_SIZE_DESC", true, {}},
        {"multi_shot",
         "BONUS_MULTI_SHOT",
         "BONUS_MULTI_SHOT_DESC",
         true,
         {"projectile", "clone", "orbit", "tentacle", "rapidfire", "vif"}},
        {"damage", "BONUS_DAMAGE", "BONUS_DAMAGE_DESC", true, {}},
        {"crit_chance", "BONUS_CRIT", "BONUS_CRIT_DESC", true, {}},
        {"crit_damage", "BONUS_CRIT_DMG", "BONUS_CRIT_DMG_DESC", true, {}},
        {"resilience", "BONUS_RESILIENCE", "BONUS_RESILIENCE_DESC", true, {}},
        {"hp_percent", "BONUS_HP_PCT", "BONUS_HP_PCT_DESC", true, {}},
        {"xp_bonus", "BONUS_XP", "BONUS_XP_DESC", true, {}},
    };
    return table;
}

const std::vector<TierBonusRecord>& overall_bonus_choices() {
    static const std::vector<TierBonusRecord> table = {
        {"overall_dmg", "BONUS_OVERALL_DMG", "BONUS_OVERALL_DMG_DESC", true, {}},
        {"overall_res", "BONUS_OVERALL_RES", "BONUS_OVERALL_RES_DESC", true, {}},
        {"overall_vie", "BONUS_OVERALL_VIE", "BONUS_OVERALL_VIE_DESC", true, {}},
    };
    return table;
}

std::array<double, 5> rarity_weights(double r) {
    const double r2 = r * r;
    return {1000.0, 120.0 * r, 20.0 + 5.0 * r2, 4.0 * r2, 2.5 * r2};
}

double overall_injection_chance(double r, double reference) {
    if (r < 25.0 || reference < 20.0) return 0.0;
    if (r < 100.0) return 0.01 + (r - 25.0) / 75.0 * 0.015;
    if (r < 1000.0) return 0.025 + (r - 100.0) / 900.0 * 0.025;
    return 0.05 + std::min((r - 1000.0) / 9000.0, 1.0) * 0.02;
}

namespace {

bool is_attack_choice(const TierBonusOffer& c) {
    const std::string id = json_str(c, "id");
    return id.rfind("new_attack:", 0) == 0 || id.rfind("fusion:", 0) == 0;
}

TierBonusOffer attack_offer(const std::string& prefix, const std::string& attack_id) {
    TierBonusOffer o = Json::object();
    o["id"] = prefix + attack_id;
    if (const AttackRecord* a = find_attack(attack_id)) {
        o["name_key"] = a->name_key;
        o["desc_key"] = a->desc_key;
        o["dmg_pct"] = a->dmg_pct;
    }
    return o;
}

TierBonusOffer stat_offer(const TierBonusRecord& r) {
    TierBonusOffer o = Json::object();
    o["id"] = r.id;
    o["name_key"] = r.name_key;
    o["desc_key"] = r.desc_key;
    o["repeatable"] = r.repeatable;
    if (!r.requires_any_attack.empty()) {
        o["requires_any_attack"] = Json::array();
        for (std::string_view a : r.requires_any_attack) o["requires_any_attack"].push_back(a);
    }
    return o;
}

}  // namespace

std::vector<TierBonusOffer> GameManager::get_available_bonuses() const {
    auto banned = [this](const std::string& id) {
        return std::find(banned_bonuses.begin(), banned_bonuses.end(), id) != banned_bonuses.end();
    };
    std::vector<TierBonusOffer> out;
    if (static_cast<int64_t>(unlocked_attacks.size()) < get_max_attacks() ||
        can_fusion_slot_receive()) {
        for (const std::string& id : get_available_attack_choices(false))
            if (!banned("new_attack:" + id)) out.push_back(attack_offer("new_attack:", id));
    }
    for (const FusionRecipe& r : get_available_fusions()) {
        if (banned("fusion:" + r.result)) continue;
        TierBonusOffer o = attack_offer("fusion:", r.result);
        o["is_fusion"] = true;
        out.push_back(std::move(o));
    }
    for (const TierBonusRecord& r : all_tier_bonuses()) {
        if (banned(std::string(r.id))) continue;
        if (!r.requires_any_attack.empty() &&
            std::none_of(r.requires_any_attack.begin(), r.requires_any_attack.end(),
                         [this](std::string_view a) { return has_attack(std::string(a)); }))
            continue;
        out.push_back(stat_offer(r));
    }
    return out;
}

int64_t GameManager::get_available_bonus_count() const {
    return static_cast<int64_t>(get_available_bonuses().size());
}

int64_t GameManager::get_available_stat_bonus_count() const {
    const auto all = get_available_bonuses();
    return std::count_if(all.begin(), all.end(),
                         [](const TierBonusOffer& c) { return !is_attack_choice(c); });
}

bool GameManager::is_stat_bonus_available(const std::string& id) const {
    const auto all = get_available_bonuses();
    return std::any_of(all.begin(), all.end(), [&](const TierBonusOffer& c) {
        return !is_attack_choice(c) && json_str(c, "id") == id;
    });
}

int64_t GameManager::get_tier_choice_count() const {
    return 3 + get_endergy_purchase_count("end_4th_choice") +
           get_endergy_purchase_count("end_5th_choice");
}

int64_t GameManager::_roll_rarity() {
    const double r = luck / static_cast<double>(std::max<int64_t>(player_level, 1));
    const auto w = rarity_weights(r);
    double total = 0;
    for (double x : w) total += x;
    const double u = services_.random().randf() * total;
    double sum = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        sum += w[i];
        if (u < sum) return static_cast<int64_t>(i);
    }
    return 0;
}

void GameManager::_inject_overall_bonus(std::vector<TierBonusOffer>& offer) {
    const double r = luck / static_cast<double>(std::max<int64_t>(player_level, 1));
    const double reference =
        static_cast<double>(in_last_stand ? last_stand_wave : current_max_tier);
    const double chance =
        std::min(overall_injection_chance(r, reference) * get_metacoin_overall_mult(), 1.0);
    if (chance <= 0.0) return;
    Random& rng = services_.random();
    if (rng.randf() > chance) return;
    std::vector<const TierBonusRecord*> open;
    for (const TierBonusRecord& o : overall_bonus_choices())
        if (std::find(banned_bonuses.begin(), banned_bonuses.end(), o.id) == banned_bonuses.end())
            open.push_back(&o);
    if (open.empty()) return;
    const auto pick = rng.randi_range(0, static_cast<int64_t>(open.size()) - 1);
    TierBonusOffer o = stat_offer(*open[static_cast<size_t>(pick)]);
    o["is_overall"] = true;
    auto slot = std::find_if(offer.begin(), offer.end(),
                             [](const TierBonusOffer& c) { return !is_attack_choice(c); });
    if (slot != offer.end())
        *slot = std::move(o);
    else
        offer.push_back(std::move(o));
}

void GameManager::_trigger_tier_bonus(bool force) {
    if (is_dead) return;
    if (!force && waiting_for_tier_bonus) return;
    if (!_saved_tier_choices.empty()) {
        waiting_for_tier_bonus = true;
        const std::vector<TierBonusOffer> pending = std::move(_saved_tier_choices);
        _saved_tier_choices.clear();
        tier_bonus_choices.emit(pending);
        return;
    }
    std::vector<TierBonusOffer> available = get_available_bonuses();
    if (available.empty()) {
        // Nothing left to offer (every bonus banned): let the run go on instead of waiting
        // for a pick that cannot come.
        services_.log().info("TierBonus", "nothing to offer");
        if (waiting_for_tier_bonus) {
            _close_tier_bonus_offer(true);
        } else if (waiting_for_boss_spawn) {
            waiting_for_boss_spawn = false;
            boss_spawn_needed.emit();
        }
        return;
    }
    waiting_for_tier_bonus = true;
    const int64_t target = get_tier_choice_count();
    std::vector<TierBonusOffer> offer, others;
    for (TierBonusOffer& c : available) {
        if (json_bool(c, "is_fusion", false))
            offer.push_back(std::move(c));
        else
            others.push_back(std::move(c));
    }
    services_.random().shuffle(others);
    const int64_t room = std::max<int64_t>(target - static_cast<int64_t>(offer.size()), 0);
    for (int64_t i = 0; i < room && i < static_cast<int64_t>(others.size()); ++i) {
        TierBonusOffer& c = others[static_cast<size_t>(i)];
        if (!is_attack_choice(c)) c["rarity"] = _roll_rarity();
        offer.push_back(std::move(c));
    }
    _inject_overall_bonus(offer);
    _saved_tier_choices = offer;
    if (!run_resume_disabled && run_rule_hooks.save_run_state) run_rule_hooks.save_run_state();
    _saved_tier_choices.clear();
    tier_bonus_choices.emit(offer);
}

void GameManager::reroll_tier_bonus() {
    if (rerolls_remaining <= 0) return;
    --rerolls_remaining;
    _trigger_tier_bonus(true);
}

void GameManager::ban_tier_bonus(const std::string& id) {
    if (bans_remaining <= 0) return;
    // The last stat bonus stays, as on the choice screen: an offer must keep something to pick.
    if (is_stat_bonus_available(id) && get_available_stat_bonus_count() <= 1) {
        services_.log().info("TierBonus", "refused to ban the last stat bonus " + id);
        return;
    }
    --bans_remaining;
    banned_bonuses.push_back(id);
    _close_tier_bonus_offer(false);
}

bool GameManager::_roll_tier_echo() {
    if (_tier_echo_active) return false;
    const double chance = get_metacoin_tier_echo_chance();
    if (chance <= 0.0 || services_.random().randf() >= chance) return false;
    return get_available_bonus_count() > 0;
}

}  // namespace velk
