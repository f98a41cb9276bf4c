/*
 * Sets up the live run's manager and turns the profile's saved ids into item references.
 * Construction fills the registries from the game's resources, derives the stats, then subscribes
 * to the frame loop, the loot signals and the cloud-load event. The loaders resolve ids against
 * those registries, so they depend on that first step, and they replace the live lists instead of
 * adding to them. Bonuses from the absolute tree read as 0 while no tree is registered. The
 * reality and hell multipliers are computed by free functions from a snapshot of profile and run
 * fields.
 */
#include "rules/game_manager.h"

#include <algorithm>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"

namespace velk {

GameManager::GameManager(Services& services)
    : services_(services), save_(services.get<SaveManager>()) {
    _register_equipment();
    _keep_run_room();
    abs_migrate_caps();
    update_derived_stats();
    // The cloud-save sync is created after this object: connect once every service exists.
    if (SceneTree* tree = services_.tree()) {
        // The deferred call may run after this object is gone, and a captured `this` cannot tell;
        // the weak token expires with `lifetime_` and is checked before the pointer is used.
        std::weak_ptr<void> alive = lifetime_.weak();
        tree->call_deferred([this, alive] {
            if (!alive.expired()) _connect_cloud_hook();
        });
    } else {
        // With no tree there is nothing to defer to, so only a cloud service that is already
        // registered gets connected.
        _connect_cloud_hook();
    }
    if (SceneTree* tree = services_.tree()) {
        // After the nodes' steps, where kills and their level-ups happen.
        _derive_at_frame_end = true;
        tree->process_frame.connect(lifetime_, [this] {
            // Several level-ups in one frame set the same flag and so cost one derivation; a frame
            // without any only tests it.
            if (_derivation_pending) update_derived_stats();
        });
    }
    // The checkpoint connects first, so the run is saved before any loot popup shows.
    matrix_looted.connect(lifetime_, [this](const MatrixRef&) { checkpoint_run_if_active(); });
    equipment_looted.connect(lifetime_,
                             [this](const EquipmentRef&) { checkpoint_run_if_active(); });
    equipment_duplicate_matter.connect(
        lifetime_,
        [this](const EquipmentRef&, const std::array<double, 2>&) { checkpoint_run_if_active(); });
    _install_run_arc_hooks();
}

// Null when no table is registered, so callers must check. The lookup is repeated at each call,
// which also finds a table registered after this object.
const EndergyUpgradeTable* GameManager::endergy_table() const {
    return services_.find<EndergyUpgradeTable>();
}

AbsoluteTreeBonuses* GameManager::absolute_tree() const {
    return services_.find<AbsoluteTreeBonuses>();
}

double GameManager::abs_equip_bonus(const std::string& slot) const {
    auto* tree = absolute_tree();
    return tree ? tree->abs_equip_bonus(slot) : 0.0;
}

double GameManager::abs_overall_bonus(const std::string& stat) const {
    auto* tree = absolute_tree();
    return tree ? tree->abs_overall_bonus(stat) : 0.0;
}

void GameManager::abs_migrate_caps() {
    if (auto* tree = absolute_tree()) tree->abs_migrate_caps();
}

void GameManager::_connect_cloud_hook() {
    auto* cloud = services_.find<CloudLoadEvents>();
    if (!cloud) return;
    // The constructor migrated the caps of the profile it found; a load that was applied runs the
    // migration again, and one reported as not applied changes nothing here.
    cloud_hook_ = cloud->cloud_load_completed().connect(lifetime_, [this](bool applied) {
        if (applied) abs_migrate_caps();
    });
}

// ---- Item catalogue and owned items

void GameManager::_register_equipment() {
    // The catalogue is only a carrier: its registries are moved into the members, which the
    // loaders, load_mob_data and get_equipment_by_id then search.
    ItemCatalogue catalogue;
    catalogue.load(services_.resources(), services_.log());
    _all_matrices = std::move(catalogue.matrices);
    _all_equipment = std::move(catalogue.equipment);
    _base_matrix = catalogue.base_matrix;
}

std::optional<MobData> GameManager::load_mob_data(std::string_view path) const {
    return load_mob_definition(services_.resources(), services_.log(), path, _all_matrices,
                               _all_equipment);
}

void GameManager::_load_saved_matrices() {
    // The base matrix is owned and equipped whatever the profile says, which leaves a valid
    // fallback. Saved ids "matrix_base", a known one and an unknown one give a list of two: the
    // base and the known one.
    collected_matrices = {_base_matrix};
    equipped_matrix = _base_matrix;
    for (const std::string& id : save_.collected_matrix_ids) {
        if (id == "matrix_base") continue;  // the base matrix stays first, once
        if (MatrixRef m = _all_matrices.get(id)) collected_matrices.push_back(m);
    }
    if (MatrixRef m = _all_matrices.get(save_.equipped_matrix_id)) {
        // An equipped id that exists in the catalogue but is not owned is ignored, and the base
        // matrix stays equipped.
        if (std::find(collected_matrices.begin(), collected_matrices.end(), m) !=
            collected_matrices.end())
            equipped_matrix = m;
    }
}

void GameManager::_load_saved_equipment() {
    collected_equipment.clear();
    element_slots_unlocked = save_.element_slots_unlocked;
    // The owned list must be complete before any slot is resolved, because owned_of_kind searches
    // it. Ids the catalogue does not know are skipped.
    for (const std::string& id : save_.collected_equipment_ids)
        if (EquipmentRef it = _all_equipment.get(id)) collected_equipment.push_back(it);
    // An id that is unknown, not owned or of another slot kind leaves the slot empty; the
    // profile keeps it.
    auto owned_of_kind = [this](const std::string& id, SlotType kind) -> EquipmentRef {
        if (id.empty()) return nullptr;
        EquipmentRef it = _all_equipment.get(id);
        if (!it || it->slot_type != kind) return nullptr;
        if (std::find(collected_equipment.begin(), collected_equipment.end(), it) ==
            collected_equipment.end())
            return nullptr;
        return it;
    };
    equipped_noyau = owned_of_kind(save_.equipped_noyau_id, SlotType::NOYAU);
    equipped_coeur = owned_of_kind(save_.equipped_coeur_id, SlotType::COEUR);
    // Cleared first so that slots past the end of the saved list do not keep elements of the
    // previous set. Three saved ids fill slots 0 to 2 and leave 3 to 7 empty; a ninth id would be
    // ignored.
    equipped_elements.fill(nullptr);
    const auto& ids = save_.equipped_element_ids;
    for (size_t i = 0; i < ids.size() && i < equipped_elements.size(); ++i)
        equipped_elements[i] = owned_of_kind(ids[i], SlotType::ELEMENT);
}

EquipmentRef GameManager::get_equipment_by_id(const std::string& item_id) const {
    return _all_equipment.get(item_id);
}

// ---- ItemContext over the live profile

std::string GameManager::t(const std::string& key) const {
    auto* text = services_.find<TextLookup>();
    // Without a text service the key itself is returned, so a label is still shown.
    return text ? text->t(key) : key;
}

int64_t GameManager::reality_level(const std::string& id) const {
    auto it = save_.equipment_reality_levels.find(id);
    // An item with no entry is at level 0.
    return it == save_.equipment_reality_levels.end() ? 0 : it->second;
}

int64_t GameManager::sin_hell_level(const std::string& id) const {
    auto it = save_.sin_item_hell_levels.find(id);
    // Unlike the reality level, a missing entry reads as 1 and not 0.
    return it == save_.sin_item_hell_levels.end() ? 1 : it->second;
}

bool GameManager::has_equipment(const std::string& item_id) const {
    return owns_equipment(item_id);
}

bool GameManager::owns_equipment(std::string_view item_id) const {
    // Searches the live list and not the profile's ids, so a saved id that the catalogue does not
    // know counts as not owned. The cost grows with the number of owned items.
    return std::any_of(collected_equipment.begin(), collected_equipment.end(),
                       [&](const EquipmentRef& it) { return it && it->item_id == item_id; });
}

bool GameManager::has_matrix(const std::string& matrix_id) const {
    return std::any_of(collected_matrices.begin(), collected_matrices.end(),
                       [&](const MatrixRef& m) { return m && m->matrix_id == matrix_id; });
}

// ---- Scaling

ScalingInputs GameManager::scaling_inputs() const {
    // Built anew at each call, so a getter sees a changed hell level or tier at once, with no
    // cache to refresh. The first five values come from the profile, the last three from the live
    // run.
    ScalingInputs in;
    in.simulations_completed = save_.simulations_completed;
    in.simulation_mode = save_.simulation_mode;
    in.hell_level = save_.hell_level;
    in.speedrun_active = save_.speedrun_active;
    in.speedrun_variant = save_.speedrun_variant;
    in.current_max_tier = current_max_tier;
    in.in_last_stand = in_last_stand;
    in.stand_tier = stand_tier;
    return in;
}

int64_t GameManager::get_effective_reality() const {
    // The `velk::` prefix is required here and in the getters below: inside the class the bare
    // name finds the member, which takes no arguments and hides the free function.
    return velk::get_effective_reality(scaling_inputs());
}
double GameManager::get_simulation_matter_mult() const {
    return velk::get_simulation_matter_mult(scaling_inputs());
}
double GameManager::get_simulation_endergy_mult() const {
    return velk::get_simulation_endergy_mult(scaling_inputs());
}
double GameManager::get_hell_resource_mult() const {
    return velk::get_hell_resource_mult(scaling_inputs());
}
double GameManager::get_simulation_mob_hp_mult() const {
    return velk::get_simulation_mob_hp_mult(scaling_inputs());
}
double GameManager::get_simulation_mob_dmg_mult() const {
    return velk::get_simulation_mob_dmg_mult(scaling_inputs());
}
double GameManager::get_simulation_xp_mult() const {
    return velk::get_simulation_xp_mult(scaling_inputs());
}
int64_t GameManager::get_hell_score_mult() const {
    return velk::get_hell_score_mult(scaling_inputs());
}
double GameManager::get_pvp_score() const {
    // The player's level is passed on its own because the snapshot does not carry it.
    return velk::get_pvp_score(player_level, scaling_inputs());
}
double GameManager::get_loot_base_chance() const {
    return velk::get_loot_base_chance(scaling_inputs());
}
int64_t GameManager::speedrun_shards() const {
    // Counted from the profile's ledger at each call, independent of the scaling snapshot and of
    // whether a speedrun is active.
    return velk::speedrun_shards(save_.speedrun_ledger);
}
double GameManager::speedrun_artifact_dmg() const {
    return velk::speedrun_artifact_dmg(save_.speedrun_active, speedrun_shards());
}

}  // namespace velk
