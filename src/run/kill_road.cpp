/*
 * A dead creature goes to the run driver with a callback that rolls its matrix first and its
 * equipment second. Both rolls share one shape: early exits for missing loot and for simulation, a
 * chance built from the creature and the run, one random draw, then levels stored in the save and
 * the item handed to the game manager. The two kinds keep their reality and hell levels in the
 * same maps, keyed by item id. An owned item can only have its level raised or, for equipment,
 * turn into resources.
 */
#include "run/kill_road.h"

#include <algorithm>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/run_driver.h"
#include "run/enemy.h"
#include "run/run_rules.h"

namespace velk {

KillRoad::KillRoad(Services& services, RunDriver& driver)
    : services_(services),
      driver_(driver),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()),
      rng_(services.random()) {}

bool KillRoad::simulation() const { return save_.simulation_mode; }

namespace {
const MobData NO_DEFINITION{};  // a last-stand entity has none
}  // namespace

void KillRoad::creature_killed(Enemy& e) {
    driver_.creature_killed(e.has_mob_data ? e.mob_data : NO_DEFINITION, e.tier, e.xp_value,
                            e.gold_value, [this, &e] {
                                // Without a definition there is no loot to read, so the kill still
                                // pays its experience and gold but rolls nothing.
                                if (!e.has_mob_data) return;
                                roll_matrix(e);
                                roll_equipment(e);
                            });
}

void KillRoad::boss_killed(Enemy& e) {
    // This kind returns before the callback is built, so it never reaches the drop rolls, and its
    // gold value is not passed on.
    if (e.kind == EnemyKind::LastStandBoss) {
        driver_.last_stand_boss_killed(e.tier, e.xp_value);
        return;
    }
    driver_.boss_killed(e.has_mob_data ? e.mob_data : NO_DEFINITION, e.xp_value, e.gold_value,
                        [this, &e] {
                            if (!e.has_mob_data) return;
                            roll_matrix(e);
                            roll_equipment(e);
                        });
}

void KillRoad::boss_death_finished() { driver_.boss_death_finished(); }

namespace {
// Reads with find, not operator[], so that asking about an unknown item does not add an entry to
// the saved map.
int64_t stored(const std::map<std::string, int64_t>& m, const std::string& id, int64_t fallback) {
    auto it = m.find(id);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

void KillRoad::roll_matrix(Enemy& e) {
    const MatrixRef& matrix = e.mob_data.loot_matrix;
    if (!matrix) return;
    const bool glitch = gm_.is_glitch_context();
    // In simulation the roll goes on only for a creature of the phase tier in a glitch context.
    if (simulation() && !(e.tier == PHASE_CREATURE_TIER && glitch)) return;
    const std::string& id = matrix->matrix_id;
    const bool owned = gm_.has_matrix(id);
    if (owned) {
        // A higher hell level raises an owned matrix without any draw: stored 3 at hell level 5
        // becomes 5. An equal level falls through to the glitch test below.
        if (gm_.is_hell_scaled_matrix(id) && save_.hell_level > gm_.get_sin_hell_level(id)) {
            save_.sin_item_hell_levels[id] = save_.hell_level;
            save_.save_data();
            gm_.run_items_gained.emplace_back(matrix);
            gm_.matrix_looted.emit(matrix);
            gm_.update_derived_stats();
            return;
        }
        if (!glitch) return;
        // An owned matrix is rolled again only if the current reality beats the stored one; a
        // missing entry counts as 0.
        if (gm_.get_effective_reality() <= stored(save_.equipment_reality_levels, id, 0)) return;
    }
    const bool rare = gm_.is_faille_mode && e.mob_data.mob_name == gm_.special_event_rare_name;
    // Boss comes before elite, and elite before rare. With a bonus of 5, a boss gets 0.33 + 0.05 =
    // 0.38. A plain rare creature starts from 0 and, above hell level 0, gets 5 / 200 = 0.025.
    double base = e.is_boss ? BOSS_LOOT_CHANCE
                  : e.is_elite() ? ELITE_LOOT_CHANCE
                  : rare ? 0.0
                         : gm_.get_loot_base_chance();
    const double divisor = save_.hell_level > 0 && rare ? 2.0 : 1.0;
    const double chance = base + gm_.loot_chance_bonus / (100.0 * divisor);
    if (rng_.randf() > chance) return;
    if (int64_t r = gm_.get_effective_reality(); r > 0) {
        save_.equipment_reality_levels[id] = r;
        save_.save_data();
    }
    // An owned matrix that gets this far has had its reality level raised above and must not be
    // collected twice.
    if (!owned) {
        if (gm_.is_hell_scaled_matrix(id)) {
            // The stored level is at least 1, so a matrix found at hell level 0 is recorded as 1
            // and one found at 4 as 4.
            save_.sin_item_hell_levels[id] = std::max<int64_t>(save_.hell_level, 1);
            save_.save_data();
        }
        gm_.collect_matrix(matrix);
    }
}

void KillRoad::roll_equipment(Enemy& e) {
    EquipmentRef item = e.mob_data.loot_equipment;
    if (!item) return;
    const bool glitch = gm_.is_glitch_context();
    if (simulation() && !(e.tier == PHASE_CREATURE_TIER && glitch)) return;
    std::optional<double> forced;
    if (item->item_id == "noyau_end_deus" && save_.hell_level > 0) {
        const bool x = save_.hell_level >= 10;
        // Hell levels 1 to 9 swap in one item at a fixed chance of 0.01, and 10 or more another at
        // 1.0. If the lookup finds nothing, the ordinary item stays and `forced` stays empty, so
        // the usual chance applies.
        if (EquipmentRef hell = gm_.get_equipment_by_id(x ? "noyau_end_deus_hell_x" : "noyau_end_deus_hell")) {
            item = hell;
            forced = x ? 1.0 : 0.01;
        }
    }
    const bool rare = gm_.is_faille_mode && e.mob_data.mob_name == gm_.special_event_rare_name;
    const double base = e.is_elite() ? ELITE_LOOT_CHANCE : rare ? 0.0 : gm_.get_loot_base_chance();
    const double divisor = save_.hell_level > 0 && rare ? 2.0 : 1.0;
    // A forced chance replaces the base and the bonus together.
    const double chance = forced.value_or(base + gm_.loot_chance_bonus / (100.0 * divisor));
    if (rng_.randf() > chance) return;
    const std::string& id = item->item_id;  // `item` holds it to the end
    if (gm_.has_equipment(id)) {
        // Unlike for a matrix, this raise comes after the draw, so it needs a successful roll.
        if (gm_.is_hell_scaled_item(id) && save_.hell_level > gm_.get_sin_hell_level(id)) {
            save_.sin_item_hell_levels[id] = save_.hell_level;
            save_.save_data();
            gm_.run_items_gained.emplace_back(item);
            gm_.equipment_looted.emit(item);
            gm_.update_derived_stats();
            return;
        }
        const int64_t r = gm_.get_effective_reality();
        // A duplicate that raises the reality level ends here and pays no resources.
        if (glitch && r > stored(save_.equipment_reality_levels, id, 0)) {
            save_.equipment_reality_levels[id] = r;
            save_.save_data();
            return;
        }
        // A duplicate turns into endergy and, outside the phases and simulation, matter.
        const double endergy =
            double(gm_.current_max_tier) * (1 + gm_.endergy_bonus / 100.0) *
                gm_.get_simulation_endergy_mult() * gm_.get_hell_resource_mult() *
                gm_.get_metacoin_endergy_flux_mult() +
            gm_.get_metacoin_endergy_gain_bonus();
        double matter = e.gold_value * 10.0 * gm_.get_hell_resource_mult();
        save_.endergy_log_hint = "drop_ennemi";
        // The cap bounds the saved total only; the run's counter below takes the whole gain.
        save_.endergy = std::min(save_.endergy.value() + endergy, SaveManager::ENDERGY_MAX);
        save_.endergy_ever_collected = true;
        save_.save_data();
        gm_.run_endergy_gained += endergy;
        gm_.endergy_changed.emit();
        if (!gm_.in_within_phase && !gm_.in_glitch_phase && !simulation()) {
            gm_.gold += matter;
            gm_.run_matter_gained += matter;
            // The matter is kept in the profile at once, as every other gain of matter is.
            gm_._save_gold();
            gm_.gold_changed.emit();
        } else {
            // The signal below then reports 0, since no matter was credited.
            matter = 0;
        }
        gm_.equipment_duplicate_matter.emit(item, {endergy, matter});
        return;
    }
    // The answer is kept until the end: "blocked" drops the item before anything is stored, and
    // another non-empty answer allows the equip step after collection.
    const std::string u = gm_.try_upgrade_end_deus(item);
    if (u == "blocked") return;
    if (gm_.is_hell_scaled_item(id)) {
        save_.sin_item_hell_levels[id] = std::max<int64_t>(save_.hell_level, 1);
        save_.save_data();
    }
    if (int64_t r = gm_.get_effective_reality(); r > 0) {
        save_.equipment_reality_levels[id] = r;
        save_.save_data();
    }
    gm_.collect_equipment(item);
    if (!u.empty() && save_.equipped_noyau_id == id) gm_.equip_noyau(item);
}

}  // namespace velk
