// Owned attacks, the attacks and fusions that may be offered, fusing, the fusion slot and the
// daily overpowered fusion.
#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

// The profile flag that gates an attack's offers; true for the attacks always available.
bool attack_unlocked(const SaveManager& s, const std::string& id) {
    // Pointers to members, so the flag is read from the given profile at each call and a new
    // unlock counts at once. An attack left out of this list is offered from the start.
    static const std::pair<const char*, bool ProfileRecord::*> FLAGS[] = {
        {"tentacle", &ProfileRecord::tentacle_unlocked},
        {"rebond", &ProfileRecord::rebond_unlocked},
        {"anneau", &ProfileRecord::anneau_unlocked},
        {"vif", &ProfileRecord::vif_unlocked},
        {"pulse", &ProfileRecord::pulse_unlocked},
        {"nef", &ProfileRecord::nef_unlocked},
        {"ray", &ProfileRecord::ray_unlocked},
        {"gravitation", &ProfileRecord::gravitation_unlocked},
        {"cosmic", &ProfileRecord::cosmic_unlocked},
        {"eclair", &ProfileRecord::eclair_unlocked},
        {"stars", &ProfileRecord::stars_unlocked},
        {"alcoves", &ProfileRecord::alcoves_unlocked},
    };
    for (const auto& [name, flag] : FLAGS)
        if (id == name) return s.*flag;
    return true;
}

bool contains(const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// The signal is emitted even when the attack was already owned, so listeners cannot take it as
// proof of a new one.
void GameManager::unlock_attack(std::string_view attack_id) {
    if (!has_attack(attack_id)) unlocked_attacks.emplace_back(attack_id);
    attack_chosen.emit();
}

// Looks only at unlocked_attacks; an attack in the fusion slot is kept apart in fusion_slot_attack
// and has to be checked separately.
bool GameManager::has_attack(std::string_view attack_id) const {
    return std::find(unlocked_attacks.begin(), unlocked_attacks.end(), attack_id) !=
           unlocked_attacks.end();
}

// Blocks the parts of owned fusions, extends that to the parts of blocked fusions, then passes the
// remaining base attacks to fn in catalogue order. Owning cardinal blocks croix and ray, then
// barre and wings through croix, then tail and cone through barre.
void GameManager::_for_each_attack_choice(bool exclude_starting,
                                          CallbackRef<const std::string&> fn) const {
    // Parts of owned fusions, and parts of those parts, are never offered again. The list keeps
    // its room: an offer a tier makes none.
    std::vector<std::string_view>& blocked = _blocked_parts;
    // A member shared between calls and still read while fn runs, so a nested call from fn would
    // refill it. The views point into the static recipe table and do not dangle.
    blocked.clear();
    auto is_blocked = [&](std::string_view id) {
        return std::find(blocked.begin(), blocked.end(), id) != blocked.end();
    };
    // Returns true only for a newly added id, which is what lets the loop below stop.
    auto block = [&](std::string_view id) {
        if (is_blocked(id)) return false;
        blocked.push_back(id);
        return true;
    };
    for (const FusionRecipe& r : attack_fusions())
        if (has_attack(r.result))
            for (const std::string& part : r.requires_) block(part);
    // One pass is not enough, because a recipe can stand before the one that blocks its result:
    // barre is listed ahead of croix, so with cardinal owned its parts are only blocked on the
    // second pass. The loop ends after a pass that adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (const FusionRecipe& r : attack_fusions()) {
            if (!is_blocked(r.result)) continue;
            // The |= form calls block for each part; a short-circuiting || would skip the parts
            // after the first new one.
            for (const std::string& part : r.requires_) grew |= block(part);
        }
    }
    for (const AttackEntry& e : all_attacks()) {
        // Fusions are left out here because they are offered through _for_each_available_fusion.
        if (has_attack(e.id) || e.id == fusion_slot_attack || e.is_fusion || is_blocked(e.id))
            continue;
        if (exclude_starting &&
            std::find(FIRST_CHOICE_EXCLUDED.begin(), FIRST_CHOICE_EXCLUDED.end(), e.id) !=
                FIRST_CHOICE_EXCLUDED.end())
            continue;
        if (!attack_unlocked(save_, e.id)) continue;
        fn(e.id);
    }
}

std::vector<std::string> GameManager::get_available_attack_choices(bool exclude_starting) const {
    std::vector<std::string> out;
    auto add = [&out](const std::string& id) { out.push_back(id); };
    _for_each_attack_choice(exclude_starting, add);
    return out;
}

void GameManager::_for_each_available_fusion(CallbackRef<const FusionRecipe&> fn) const {
    for (const FusionRecipe& r : attack_fusions()) {
        if (has_attack(r.result)) continue;
        // A part in the fusion slot counts as owned, so a fusion can combine it with attacks from
        // the main list.
        const bool parts = std::all_of(r.requires_.begin(), r.requires_.end(), [&](auto& p) {
            return has_attack(p) || (!fusion_slot_attack.empty() && p == fusion_slot_attack);
        });
        // True for an empty list, so recipes without major stats depend on their parts alone.
        const bool stats = std::all_of(r.major_stats.begin(), r.major_stats.end(),
                                       [&](auto& s) { return contains(collected_major_stats, s); });
        if (parts && stats) fn(r);
    }
}

std::vector<FusionRecipe> GameManager::get_available_fusions() const {
    std::vector<FusionRecipe> out;
    auto add = [&out](const FusionRecipe& r) { out.push_back(r); };
    _for_each_available_fusion(add);
    return out;
}

// Replaces the parts with the result at the place of the earliest part: fusing bastion in ray,
// cone, wings, tail gives ray, bastion. It does not check that the parts are owned; callers pass a
// recipe that is available.
void GameManager::apply_fusion(const FusionRecipe& recipe) {
    // Starts at the end of the list, which is where the result goes when no part is found in it.
    // The index is taken before the parts are erased and stays right, since nothing in front of
    // the earliest part is removed.
    size_t at = unlocked_attacks.size();
    for (const std::string& part : recipe.requires_) {
        auto it = std::find(unlocked_attacks.begin(), unlocked_attacks.end(), part);
        if (it != unlocked_attacks.end())
            at = std::min(at, static_cast<size_t>(it - unlocked_attacks.begin()));
    }
    for (const std::string& part : recipe.requires_) {
        // Emptying the slot makes room for another attack; the damage tallies of the parts are
        // dropped along with them.
        if (part == fusion_slot_attack) fusion_slot_attack.clear();
        std::erase(unlocked_attacks, part);
        damage_tracked.erase(part);
        damage_tracked_base.erase(part);
        damage_tracked_op.erase(part);
    }
    if (!has_attack(recipe.result))
        unlocked_attacks.insert(unlocked_attacks.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               at, unlocked_attacks.size())),
                                recipe.result);
    // Only the first fusion of a kind is recorded and saved here; repeating it writes nothing.
    if (!contains(save_.ever_fused_ids, recipe.result)) {
        save_.ever_fused_ids.push_back(recipe.result);
        save_.save_data();
    }
    advance_quest("fuse_attack", 1);
    // Once the list is full and holds nothing but fusions, the slot is switched off; a single base
    // attack or a free place leaves it as it was.
    if (has_fusion_slot && static_cast<int64_t>(unlocked_attacks.size()) >= get_max_attacks() &&
        std::all_of(unlocked_attacks.begin(), unlocked_attacks.end(),
                    [](const std::string& id) { return is_fusion_attack(id); }))
        fusion_slot_active = false;
    attack_chosen.emit();
    update_derived_stats();
}

bool GameManager::can_fusion_slot_receive() const {
    return has_fusion_slot && fusion_slot_active && fusion_slot_attack.empty();
}

void GameManager::toggle_fusion_slot() {
    // Switching the slot off does not remove the attack in it; it only stops the slot from
    // receiving one.
    if (has_fusion_slot) fusion_slot_active = !fusion_slot_active;
}

std::string GameManager::get_daily_overpowered_fusion() const {
    // The floor matters before 1970: one second before the epoch is day -1, while the cast alone
    // would truncate to day 0.
    const auto day = static_cast<int64_t>(std::floor(services_.clock().unix_time() / 86400.0));
    // Building and shuffling the rotation happens once per day number; the cache renews itself
    // when the clock passes midnight UTC.
    if (day != _op_cache_day_) {
        _op_cache_day_ = day;
        _op_cache_fusion_ = overpowered_fusion_for_day(day);
    }
    return _op_cache_fusion_;
}

// The multiplier is neutral at 1.0 unless the feature is on and the id resolves to today's fusion;
// with vortex as that fusion it is 500 / 100 = 5.0.
double GameManager::overpowered_mult_for_id(const std::string& attack_id) const {
    if (!has_overpowered_attack) return 1.0;
    const std::string today = get_daily_overpowered_fusion();
    if (_resolve_fusion_id(attack_id) != today) return 1.0;
    return overpowered_bonus_pct(today) / 100.0;
}

}  // namespace velk
