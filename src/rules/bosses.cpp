// Bosses: names by tier and path, the boss fight's hit points, the once-only unlocks, what a
// boss's defeat leads to, and the simulation reset that restarts the world one reality higher.
#include "rules/bosses.h"

#include <algorithm>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {
namespace {

// Resolves the flag name of an unlock row to the bool itself inside the profile, so writing
// through the returned pointer changes the save record directly. The names form a closed list: an
// unlisted one gives null, and _check_boss_unlock then skips the row without any message. A new
// row in BOSS_UNLOCKS needs its flag added here as well.
bool* unlock_flag(SaveManager& s, std::string_view flag) {
    static constexpr std::pair<std::string_view, bool ProfileRecord::*> FLAGS[] = {
        {"dash_unlocked", &ProfileRecord::dash_unlocked},
        {"tentacle_unlocked", &ProfileRecord::tentacle_unlocked},
        {"rebond_unlocked", &ProfileRecord::rebond_unlocked},
        {"endergy_upgrades_unlocked", &ProfileRecord::endergy_upgrades_unlocked},
        {"vif_unlocked", &ProfileRecord::vif_unlocked},
        {"nef_unlocked", &ProfileRecord::nef_unlocked},
        {"pulse_unlocked", &ProfileRecord::pulse_unlocked},
        {"anneau_unlocked", &ProfileRecord::anneau_unlocked},
        {"quests_unlocked", &ProfileRecord::quests_unlocked},
        {"sets_unlocked", &ProfileRecord::sets_unlocked},
        {"ray_unlocked", &ProfileRecord::ray_unlocked},
        {"gravitation_unlocked", &ProfileRecord::gravitation_unlocked},
        {"cosmic_unlocked", &ProfileRecord::cosmic_unlocked},
        {"eclair_unlocked", &ProfileRecord::eclair_unlocked},
        {"stars_unlocked", &ProfileRecord::stars_unlocked},
        {"alcoves_unlocked", &ProfileRecord::alcoves_unlocked},
    };
    for (const auto& [name, member] : FLAGS)
        if (name == flag) return &(s.*member);
    return nullptr;
}

bool condition_holds(BossUnlockCondition c, const SaveManager& s) {
    switch (c) {
        case BossUnlockCondition::NONE:
            return true;
        case BossUnlockCondition::NO_SPEEDRUN:
            return !s.speedrun_active;
        // With 2 completed simulations the row stays locked; because its flag is left unset, a
        // later defeat can still grant it.
        case BossUnlockCondition::THREE_SIMULATIONS_OUTSIDE_SIM:
            return s.simulations_completed >= 3 && !s.simulation_mode;
        case BossUnlockCondition::IN_HELL:
            return s.hell_level >= 1;
    }
    // A value outside the enumerators counts as a condition not met.
    return false;
}

}  // namespace

// Tiers 11 and 14 are looked up in the table of the path, the others in the common one: tier 11 on
// path 1 gives "Corvette du Capitaine", on path 0 an empty name. The view points into constant
// tables, so it stays valid after the call.
std::string_view boss_name_for(int64_t tier, int64_t path) {
    auto find = [tier](const auto& table) -> std::string_view {
        for (const BossTierRow& row : table)
            if (row.tier == tier) return row.name;
        return {};
    };
    if (tier == 11 || tier == 14) {
        if (path == static_cast<int64_t>(Path::MER)) return find(BOSS_TIERS_MER);
        if (path == static_cast<int64_t>(Path::TERRE)) return find(BOSS_TIERS_TERRE);
        return {};
    }
    return find(BOSS_TIERS);
}

// Only the presence of a row counts, so tiers 11 and 14 are boss tiers even while no path is
// chosen and their name is empty.
bool GameManager::_is_boss_tier() const {
    return std::any_of(BOSS_TIERS.begin(), BOSS_TIERS.end(),
                       [this](const BossTierRow& row) { return row.tier == current_max_tier; });
}

std::string GameManager::get_boss_name(int64_t tier) const { return std::string(boss_name_view(tier)); }

std::string_view GameManager::boss_name_view(int64_t tier) const {
    return boss_name_for(tier, static_cast<int64_t>(chosen_path));
}

// Flags and both hit point fields are set before the signals, so a listener that reads them sees
// the started fight.
void GameManager::activate_boss(double hp) {
    boss_active = true;
    boss_spawned = true;
    boss_current_hp = boss_max_hp = hp;
    boss_hp_changed.emit();
    kills_changed.emit();
}

// Stores the value as given: there is no clamp and no defeat check, and reaching zero ends nothing
// until on_boss_defeated is called.
void GameManager::update_boss_hp(double hp) {
    boss_current_hp = hp;
    boss_hp_changed.emit();
    kills_changed.emit();
}

// Rows are matched by boss name. A tier without a boss gives an empty name, which matches no row.
void GameManager::_check_boss_unlock(int64_t boss_tier) {
    const std::string_view name = boss_name_view(boss_tier);
    // Returns true only when this call has just set a flag, which is what stops the exclusive
    // loop.
    auto apply = [&](const BossUnlockRow& row) {
        if (row.boss != name) return false;
        bool* flag = unlock_flag(save_, row.flag);
        // A flag already set ends the row here, so beating the same boss again neither saves nor
        // announces anything.
        if (!flag || *flag || !condition_holds(row.condition, save_)) return false;
        *flag = true;
        save_.save_data();
        const std::string title =
            row.title_is_plain ? std::string(row.title) : t(std::string(row.title));
        boss_ability_unlocked.emit(title, t(std::string(row.text_key)));
        return true;
    };
    for (size_t i = 0; i < BOSS_UNLOCK_EXCLUSIVE_ROWS; ++i)
        if (apply(BOSS_UNLOCKS[i])) break;
    for (size_t i = BOSS_UNLOCK_EXCLUSIVE_ROWS; i < BOSS_UNLOCKS.size(); ++i)
        apply(BOSS_UNLOCKS[i]);
    // Independent of the unlock rows: the request comes back at each call for this boss until
    // hide_rate_popup is set.
    if (name == "Luna" && !save_.hide_rate_popup) rate_popup_requested.emit();
}

// The name is taken before the outcome is resolved, because resolving clears
// storyteller_boss_active and may move current_max_tier to the next tier.
void GameManager::on_boss_defeated() {
    const std::string name = storyteller_boss_active ? std::string(STORYTELLER_BOSS_NAME)
                                                     : get_boss_name(current_max_tier);
    if (AchievementEvents* a = achievement_events()) a->on_boss_defeated(name);
    advance_quest("kill_bosses");
    _resolve_boss_outcome();
}

void GameManager::on_boss_unavailable() {
    services_.log().warn("Boss", "no definition for \"" + get_boss_name(current_max_tier) +
                                     "\" at tier " + std::to_string(current_max_tier) +
                                     ": the run goes on without it");
    // The same outcome as a victory, so the run does not stall at this tier, but without the
    // achievement and quest calls of on_boss_defeated.
    _resolve_boss_outcome();
}

// Clears the fight, then takes the first branch that fits: the storyteller fight, the end of a
// reality, the last tier, or the plain step to the next tier. The first three return, so their
// order decides.
void GameManager::_resolve_boss_outcome() {
    boss_active = false;
    boss_spawned = false;
    waiting_for_boss_spawn = false;
    tier_kill_progress = 0;

    if (storyteller_boss_active) {
        storyteller_boss_active = false;
        boss_defeated.emit();
        // Built only while empty, so later victories keep the snapshot of the first one.
        if (save_.dev_finish_snapshot.empty()) {
            save_.dev_finish_snapshot = build_finish_snapshot();
            save_.save_data();
        }
        if (!save_.dev_final_dialogue_seen) {
            _deus_cinematic_after_final = true;
            request_storyteller_final();
        } else {
            deus_cinematic_started.emit();
        }
        return;
    }

    const int64_t sims = save_.simulations_completed;
    const bool sim_run = save_.simulation_mode;
    const int64_t tier = current_max_tier;
    // The tier that ends a reality depends on the simulations completed: 20 with none, 24 with
    // one, 28 with two. Tier 20 beaten with one completed simulation is thus an ordinary tier.
    // Tier 33 asks the effective reality instead of the count.
    const bool reality_end = (tier == 20 && sims == 0) || (tier == 24 && sims == 1) ||
                             (tier == 28 && sims == 2) ||
                             (tier == 33 && get_effective_reality() == 3);
    if (reality_end) {
        if (tier == 20) save_.soleil_ever_killed = true;
        in_glitch_phase = true;
        glitch_wave = 1;
        glitch_kill_progress = 0;
        // Only tier 33 inside a simulation run leaves the flag as it was.
        if (tier != 33 || !sim_run) save_.sim_exit_available = true;
        save_.save_data();
        boss_defeated.emit();
        glitch_phase_started.emit();
        glitch_wave_advanced.emit(1);
        _trigger_tier_bonus();
        return;
    }

    // With fewer than 4 completed simulations, or inside a simulation run, tier 34 goes on to the
    // plain step at the end.
    if (tier == LAST_TIER && sims >= 4 && !sim_run) {
        const int64_t hell = save_.hell_level;
        if (hell >= 1) {
            const int64_t next = hell + 1;
            // Only a win at the highest open level opens another: with 3 unlocked, beating level 3
            // opens 4, while beating level 2 again opens nothing.
            if (next > save_.hell_max_unlocked && next <= MAX_HELL_LEVEL) {
                save_.hell_max_unlocked = next;
                save_.save_data();
                if (AchievementEvents* a = achievement_events()) a->on_hell_unlocked(next);
            }
            if (!save_.speedrun_unlocked && !save_.speedrun_active) {
                save_.speedrun_unlocked = true;
                save_.save_data();
                boss_ability_unlocked.emit(t("SPEEDRUN_BTN"), t("UNLOCK_SPEEDRUN"));
            }
        } else if (save_.hell_max_unlocked < 1) {
            save_.hell_max_unlocked = 1;
            save_.save_data();
        }
        save_.clear_run_save();
        run_resume_disabled = true;
        boss_defeated.emit();
        const bool met_20 = std::find(save_.dev_hells_met.begin(), save_.dev_hells_met.end(), 20) !=
                            save_.dev_hells_met.end();
        if (hell >= 20 && met_20) {
            storyteller_boss_active = true;
            // boss_max_hp still holds the value of the fight just won, since only the flags were
            // cleared above: 2000 gives 3000.
            _storyteller_boss_hp = 1.5 * boss_max_hp;
            storyteller_boss_requested.emit();
        } else {
            deus_cinematic_started.emit();
        }
        return;
    }

    // Must come before the signals, as tier_advanced carries the new tier.
    _enter_next_tier("boss");
    boss_defeated.emit();
    tier_advanced.emit(current_max_tier);
    _trigger_tier_bonus();
}

// Does nothing during a speedrun. The collected lists are pruned first, because the equipped slots
// and the stored levels are then checked against what remains.
void GameManager::perform_simulation_reset() {
    if (save_.speedrun_active) return;
    SaveManager& s = save_;
    s.simulations_completed += 1;
    s.sim_exit_available = false;

    // An id that no longer resolves counts as not eternal and is dropped with the rest.
    auto eternal_item = [this](const std::string& id) {
        EquipmentRef it = _all_equipment.get(id);
        return it && it->is_eternal;
    };
    auto eternal_matrix = [this](const std::string& id) {
        MatrixRef m = _all_matrices.get(id);
        return m && m->is_eternal;
    };
    std::erase_if(s.collected_equipment_ids,
                  [&](const std::string& id) { return !eternal_item(id); });
    auto kept = [&](const std::string& id) {
        return std::find(s.collected_equipment_ids.begin(), s.collected_equipment_ids.end(), id) !=
               s.collected_equipment_ids.end();
    };
    if (!kept(s.equipped_noyau_id)) s.equipped_noyau_id.clear();
    if (!kept(s.equipped_coeur_id)) s.equipped_coeur_id.clear();
    for (std::string& id : s.equipped_element_ids)
        if (!kept(id)) id.clear();

    std::erase_if(s.collected_matrix_ids,
                  [&](const std::string& id) { return !eternal_matrix(id); });
    // Set whatever was equipped before, even an eternal matrix that stays in the collection.
    s.equipped_matrix_id = "matrix_base";

    // Equipment and matrices share this one map, so an entry goes only when its id is in neither
    // pruned list.
    std::erase_if(s.equipment_reality_levels, [&](const auto& entry) {
        const std::string& id = entry.first;
        return !kept(id) && std::find(s.collected_matrix_ids.begin(), s.collected_matrix_ids.end(),
                                      id) == s.collected_matrix_ids.end();
    });

    s.element_slots_unlocked = 1;
    s.attack_slots_unlocked = 2;
    s.gold = 0;
    // Gold exists both in the profile and here; both copies are zeroed together so they agree.
    gold = 0;
    s.save_data();

    // The run state is reset even without a scene tree; only the scene change needs one.
    in_glitch_phase = false;
    glitch_wave = 0;
    glitch_kill_progress = 0;
    current_max_tier = 1;
    if (SceneTree* tree = services_.tree()) {
        // The switch clears the pause: the new run starts unpaused.
        tree->change_scene(RUN_SCENE_PATH);
    }
}

}  // namespace velk
