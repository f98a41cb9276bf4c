// Carrying out the pick of a tier-bonus offer, then the tier echo or the close of the offer.
#include <algorithm>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "rules/game_manager.h"
#include "rules/tier_bonus_offers.h"

namespace velk {

namespace {

// One stat or overall bonus: the quest counter it advances, and the accumulators it raises by
// amount x (metacoin factor when `metacoin`) x (rarity multiplier when `rarity`).
struct BonusEffect {
    const char* id;
    const char* quest;  // nullptr: none
    double GameManager::*field;
    double amount;
    double GameManager::*second;  // nullptr: none (size also widens the zones, by half)
    double second_amount;
    bool metacoin;
    bool rarity;
};

constexpr BonusEffect BONUS_EFFECTS[] = {
    {"attack_speed", "choose_aspd", &GameManager::_tier_attack_speed, 10, nullptr, 0, true, true},
    {"size", "choose_size", &GameManager::_tier_projectile_size, 0.1, &GameManager::_tier_aura_size,
     0.05, true, true},
    {"multi_shot", "choose_proj", &GameManager::_tier_projectile_count, 1, nullptr, 0, false, true},
    {"damage", "choose_dmg", &GameManager::_tier_damage_percent, 10, nullptr, 0, true, true},
    {"crit_chance", "choose_crit", &GameManager::_tier_crit_chance, 5, nullptr, 0, true, true},
    {"crit_damage", "choose_crit", &GameManager::_tier_crit_damage, 20, nullptr, 0, true, true},
    {"resilience", "choose_res", &GameManager::_tier_resilience, 5, nullptr, 0, true, true},
    {"hp_percent", nullptr, &GameManager::_tier_hp_percent, 10, nullptr, 0, true, true},
    {"xp_bonus", nullptr, &GameManager::_tier_xp_bonus, 5, nullptr, 0, true, true},
    {"overall_dmg", nullptr, &GameManager::_tier_overall_dmg, 10, nullptr, 0, false, false},
    {"overall_res", nullptr, &GameManager::_tier_overall_res, 5, nullptr, 0, false, false},
    {"overall_vie", nullptr, &GameManager::_tier_overall_vie, 20, nullptr, 0, false, false},
};

}  // namespace

void GameManager::apply_tier_bonus(std::string_view bonus_id, int64_t rarity) {
    constexpr std::string_view FUSION = "fusion:", NEW_ATTACK = "new_attack:";
    if (bonus_id.starts_with(FUSION)) {
        if (const FusionRecipe* r = find_fusion(bonus_id.substr(FUSION.size()))) apply_fusion(*r);
    } else if (bonus_id.starts_with(NEW_ATTACK)) {
        const std::string_view id = bonus_id.substr(NEW_ATTACK.size());
        // With every slot full the attack waits in the fusion slot: it does not fire, it only
        // counts as a part for the recipes.
        if (static_cast<int64_t>(unlocked_attacks.size()) >= get_max_attacks()) {
            fusion_slot_attack = id;
            attack_chosen.emit();
        } else {
            unlock_attack(id);
        }
        update_derived_stats();
    } else {
        const double m =
            RARITIES[static_cast<size_t>(std::clamp<int64_t>(rarity, 0, 4))].multiplier;
        for (const BonusEffect& e : BONUS_EFFECTS) {
            if (bonus_id != e.id) continue;
            const double scale =
                (e.metacoin ? metacoin_mult(bonus_id) : 1.0) * (e.rarity ? m : 1.0);
            if (e.quest) advance_quest(e.quest, 1);
            this->*e.field += e.amount * scale;
            if (e.second) this->*e.second += e.second_amount * scale;
        }
        update_derived_stats();
    }

    if (_roll_tier_echo()) {
        _tier_echo_active = true;
        checkpoint_run_if_active();
        SceneTree* tree = services_.tree();
        if (!tree) {
            _trigger_tier_bonus(true);
            return;
        }
        std::weak_ptr<void> alive = lifetime_.weak();
        tree->call_deferred([this, alive] {
            if (!alive.expired()) _trigger_tier_bonus(true);
        });
        return;
    }
    _close_tier_bonus_offer(true);
}

// The order is the contract: listeners of `tier_bonus_chosen` (the free offers of a run start)
// go first, the checkpoint then holds the restarted tally and no pending offer, and what the
// pick held back (an elite, the boss, an event) comes last.
void GameManager::_close_tier_bonus_offer(bool write_checkpoint) {
    _tier_echo_active = false;
    waiting_for_tier_bonus = false;
    tier_bonus_chosen.emit();
    damage_tracked.clear();
    damage_tracked_base.clear();
    damage_tracked_op.clear();
    run_time = 0.0;
    if (write_checkpoint) checkpoint_run_if_active();
    if (run_rule_hooks.try_spawn_elite) run_rule_hooks.try_spawn_elite();
    if (waiting_for_boss_spawn) {
        waiting_for_boss_spawn = false;
        boss_spawn_needed.emit();
    } else if (run_rule_hooks.try_trigger_special_event) {
        run_rule_hooks.try_trigger_special_event();
    }
}

}  // namespace velk
