// Damage dealt by the player's attacks, the damage tally, and damage taken by the player.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

// ---- Meta values

namespace {

// One meta value, or the neutral `fallback` while the permanent-progress half is not registered.
template <class... Params, class... Args>
double meta_or(const CombatMetaValues* meta, double fallback,
               double (CombatMetaValues::*get)(Params...) const, Args&&... args) {
    // Params is deduced from the method and Args from the call. As separate packs they may differ,
    // so an argument only has to convert to the parameter's type.
    return meta ? (meta->*get)(std::forward<Args>(args)...) : fallback;
}

}  // namespace

// Looked up at each call and not cached, so a provider registered later takes effect at the next
// read.
CombatMetaValues* GameManager::combat_meta() const {
    return services_.find<CombatMetaValues>();
}
double GameManager::get_crit_cap() const {
    return meta_or(combat_meta(), 150.0, &CombatMetaValues::get_crit_cap);
}
double GameManager::metacoin_mult(std::string_view bonus_id) const {
    return meta_or(combat_meta(), 1.0, &CombatMetaValues::metacoin_mult, bonus_id);
}
double GameManager::get_metacoin_overall_mult() const {
    return meta_or(combat_meta(), 1.0, &CombatMetaValues::get_metacoin_overall_mult);
}
double GameManager::get_metacoin_tier_echo_chance() const {
    return meta_or(combat_meta(), 0.0, &CombatMetaValues::get_metacoin_tier_echo_chance);
}
double GameManager::get_metacoin_endergy_flux_mult() const {
    return meta_or(combat_meta(), 1.0, &CombatMetaValues::get_metacoin_endergy_flux_mult);
}
double GameManager::get_metacoin_endergy_gain_bonus() const {
    return meta_or(combat_meta(), 0.0, &CombatMetaValues::get_metacoin_endergy_gain_bonus);
}
double GameManager::balance_alter_mult_for_id(const std::string& attack_id) const {
    return meta_or(combat_meta(), 1.0, &CombatMetaValues::balance_alter_mult_for_id, attack_id);
}
double GameManager::abs_attack_bonus(int64_t slot_index) const {
    return meta_or(combat_meta(), 0.0, &CombatMetaValues::abs_attack_bonus, slot_index);
}
void GameManager::advance_quest(std::string_view quest_id, int64_t amount) {
    // Without a provider the progress is dropped, not kept for later.
    if (auto* m = combat_meta()) m->advance_quest(quest_id, amount);
}

// ---- Damage dealt

double GameManager::get_attack_damage(const std::string& attack_id) const {
    // An empty id means the current attack. That one may be empty too, and the per-attack
    // multipliers are then skipped.
    const std::string& id = attack_id.empty() ? _current_attack_id : attack_id;
    // The overall bonuses add up as percent points before they multiply: atk 100 at damage_percent
    // 150 with 20 overall gives 100 * 1.5 * 1.2 = 180.
    const double overall =
        abs_overall_bonus("dmg") + _tier_overall_dmg + equip_overall_dmg + speedrun_artifact_dmg();
    double base = atk * damage_percent / 100.0 * (1.0 + overall / 100.0);
    if (!id.empty())
        base *= abs_attack_mult_for_id(id) * overpowered_mult_for_id(id) *
                balance_alter_mult_for_id(id);
    return base;
}

// Rolls one hit and records in _last_crit_was_super whether it was a super crit. Call it before
// get_crit_multiplier for the same hit, which reads that flag.
bool GameManager::is_crit() {
    _last_crit_was_super = false;
    const double effective = std::min(crit_chance, get_crit_cap());
    Random& rng = services_.random();
    if (effective >= 100.0) {
        // What exceeds 100 becomes the super chance: 130 is a certain crit with 30 percent super.
        // The cap of 150 limits that to 50 percent.
        _last_crit_was_super = rng.randf() * 100.0 < effective - 100.0;
        return true;
    }
    return rng.randf() * 100.0 < effective;
}

// Crit damage 200 gives a factor of 2, or 8 after a super crit. It does not check that the hit was
// a crit at all.
double GameManager::get_crit_multiplier() const {
    return crit_damage / 100.0 * (_last_crit_was_super ? 4.0 : 1.0);
}

// The bonus belongs to the slot, not to the attack, so the order of unlocked_attacks matters.
// Attacks beyond the unlocked slots get a factor of 1.
double GameManager::abs_attack_mult_for_id(const std::string& attack_id) const {
    const auto owned = static_cast<int64_t>(unlocked_attacks.size());
    const int64_t limit = std::min(owned, save_.attack_slots_unlocked);
    for (int64_t i = 0; i < limit; ++i) {
        if (unlocked_attacks[static_cast<size_t>(i)] != attack_id) continue;
        const double bonus = abs_attack_bonus(i);
        if (bonus > 0) return 1.0 + bonus / 100.0;
    }
    return 1.0;
}

// Credits an ingredient's damage to the owned fusion that contains it. An attack the player still
// owns keeps its own id, and so does one with no matching fusion.
std::string GameManager::_resolve_fusion_id(const std::string& atk_id) const {
    if (has_attack(atk_id)) return atk_id;
    for (const FusionRecipe& r : attack_fusions()) {
        if (std::find(r.requires_.begin(), r.requires_.end(), atk_id) != r.requires_.end() &&
            has_attack(r.result))
            return r.result;
    }
    return atk_id;
}

// Splits the amount by dividing the multipliers out again: 300 with an overpowered factor of 2 and
// a slot factor of 1.5 records 300 in total, 150 as overpowered and 100 as base. Factors of 1 or
// less are not divided out.
void GameManager::track_damage(const std::string& attack_id, double amount) {
    if (!has_dps_meter || attack_id.empty()) return;
    const std::string id = _resolve_fusion_id(attack_id);
    damage_tracked[id] += amount;
    const double op = overpowered_mult_for_id(id);
    const double after_op = op > 1.0 ? amount / op : amount;
    if (after_op < amount) damage_tracked_op[id] += amount - after_op;
    const double ab = abs_attack_mult_for_id(id);
    damage_tracked_base[id] += ab > 1.0 ? after_op / ab : after_op;
}

// ---- Damage taken

void GameManager::take_damage(double raw_damage) {
    if (player_invincible || _rescue_invincible || is_dead) return;
    const double raw = raw_damage * enrage_dmg_mult;
    // Capped from above only: a negative sum raises the damage.
    const double resist =
        std::min(abs_overall_bonus("res") + _tier_overall_res + equip_overall_res, 90.0);
    double d = raw * (1.0 - resist / 100.0);
    d *= 1.0 - resilience_percent / 100.0;
    // Defence applies last and removes at most three quarters of what is left. Raw 100 with 50
    // resistance and 20 resilience leaves 40; defence 100 then takes 30, and 10 gets through.
    d -= std::min(def_stat, 0.75 * d);
    const double floor = player_max_hp * LAST_STAND_MIN_DMG_PCT;
    // Compared before the next line raises d, after which the two could no longer be told apart.
    _last_hit_was_floor = d < floor;
    d = std::max(d, floor);
    player_current_hp -= d;
    stats_changed.emit();
    if (player_current_hp > 0) return;

    Logger& log = services_.log();
    log.info("SecondChance",
             "lethal hit: second_chance=" + std::string(has_second_chance ? "1" : "0") +
                 " hp=" + std::to_string(player_current_hp) + " damage=" + std::to_string(d));
    if (!has_second_chance) {
        player_current_hp = 0;
        is_dead = true;
        player_died.emit();
        return;
    }
    // Spent before the heal and the signals, so one charge rescues once.
    has_second_chance = false;
    player_current_hp = SECOND_CHANCE_HEAL * player_max_hp;
    // Counts on while the game is paused, so a pause cannot stretch the rescue. Without a
    // scene tree no time passes, and a window that could never close is left out.
    if (SceneTree* tree = services_.tree()) {
        // Kept apart from player_invincible, so the end of this window does not cancel an
        // invincibility set elsewhere.
        _rescue_invincible = true;
        tree->create_timer(SECOND_CHANCE_INVINCIBILITY, true)->timeout.connect(lifetime_, [this] {
            _rescue_invincible = false;
        });
    }
    stats_changed.emit();
    second_chance_triggered.emit();
    second_chance_knockback.emit();
    log.info("SecondChance", "rescued at " + std::to_string(player_current_hp) + " hp");
}

// ---- Alcove block and shot display

bool GameManager::is_blocked_by_alcoves(Vec2 proj_pos, const PlayerPose* player) const {
    if (!has_attack("alcoves")) return false;
    // Whole division: 9 projectiles give no hex, 10 give one, 20 or more give two.
    const int64_t hexes = std::min<int64_t>(projectile_count / 10, 2);
    if (hexes <= 0 || !player) return false;
    const double back = player->move_direction.angle() + std::numbers::pi;
    const double size = projectile_size;
    const double radius = 13.0 * size + 15.0;
    const Vec2 behind = Vec2::from_angle(back) * (20.0 * size);
    // Unit vector at a right angle to the backward direction, along which the hexes are spread.
    const Vec2 across{-std::sin(back), std::cos(back)};
    for (int64_t i = 0; i < hexes; ++i) {
        // Centres the row behind the player: one hex has offset 0, two at size 1 have -11.5 and
        // 11.5.
        const double offset =
            (static_cast<double>(i) - static_cast<double>(hexes - 1) / 2.0) * 23.0 * size;
        const Vec2 centre = player->position + behind + across * offset;
        if (proj_pos.distance_to(centre) < radius) return true;
    }
    return false;
}

void GameManager::apply_projectile_display(DrawLook& look) {
    const int64_t pct = save_.projectiles_display_pct;
    if (pct < 100) {
        ++_proj_display_counter;
        // Hides a share of every four projectiles: at 50 percent, remainders 0 and 1 stay visible
        // while 2 and 3 are hidden. The division drops fractions, so 60 behaves like 50.
        if (_proj_display_counter % 4 >= pct / 25) look.visible = false;
    }
    // Multiplied rather than assigned, so an opacity already lowered stays lowered.
    if (look.visible && save_.projectiles_transparent) look.opacity *= PROJ_TRANSPARENT_ALPHA;
}

}  // namespace velk
