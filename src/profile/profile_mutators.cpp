// Changes that keep several profile fields in step: the collection, equipping, the sound and
// control settings, the safe-area inset and the two banks of equipment sets.
#include <algorithm>

#include "engine/services.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

namespace {
bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}
// A linear search keeps the list free of duplicates and in the order ids were first added.
void add_once(std::vector<std::string>& list, const std::string& id) {
    if (!contains(list, id)) list.push_back(id);
}
}  // namespace

// The two lists are checked separately, so a matrix missing from only one of them is still added
// there. The save is requested even when both already hold it.
void SaveManager::add_matrix(const std::string& matrix_id) {
    add_once(collected_matrix_ids, matrix_id);
    add_once(ever_looted_ids, matrix_id);
    save_data();
}

void SaveManager::reserve_item_room(size_t items) {
    // Each list grows only if its spare room is short: with 10 ids, capacity 12 and `items` 5, it
    // reserves 15. The next five additions then leave its array in place.
    for (std::vector<std::string>* list :
         {&collected_equipment_ids, &collected_matrix_ids, &ever_looted_ids})
        if (list->capacity() < list->size() + items) list->reserve(list->size() + items);
}

void SaveManager::add_equipment(const std::string& item_id) {
    // An item already owned ends here, with no save and no look at `ever_looted_ids`.
    if (contains(collected_equipment_ids, item_id)) return;
    collected_equipment_ids.push_back(item_id);
    add_once(ever_looted_ids, item_id);
    save_data();
}

bool SaveManager::has_matrix(const std::string& matrix_id) const {
    return contains(collected_matrix_ids, matrix_id);
}

void SaveManager::set_equipped_matrix(const std::string& matrix_id) {
    // An `EquipmentSet` holds no matrix, so the active set needs no sync and switching sets leaves
    // the matrix as it is.
    equipped_matrix_id = matrix_id;
    save_data();
}

void SaveManager::set_equipped_noyau(const std::string& item_id) {
    equipped_noyau_id = item_id;
    // Must follow the assignment: the sync copies the equipped fields into the active set, and run
    // earlier it would store the previous noyau.
    _sync_active_set();
    save_data();
}

void SaveManager::set_equipped_coeur(const std::string& item_id) {
    equipped_coeur_id = item_id;
    _sync_active_set();
    save_data();
}

void SaveManager::set_equipped_elements(const std::vector<std::string>& ids) {
    equipped_element_ids = eight_slots(ids);
    _sync_active_set();
    save_data();
}

void SaveManager::set_element_slots(int64_t count) {
    element_slots_unlocked = count;
    save_data();
}

void SaveManager::set_attack_slots(int64_t count) {
    attack_slots_unlocked = count;
    save_data();
}

void SaveManager::set_control_mode(bool joystick) {
    use_joystick = joystick;
    save_data();
}

void SaveManager::set_sound(bool enabled) {
    sound_enabled = enabled;
    // Without an audio service the choice is still stored, and `apply_settings` passes it on when
    // called with one present.
    if (AudioOutput* audio = _audio()) audio->set_master_muted(!enabled);
    save_data();
}

void SaveManager::set_menu_sounds(bool enabled) {
    menu_sounds_enabled = enabled;
    save_data();
}

void SaveManager::set_selection_sounds(bool enabled) {
    selection_sounds_enabled = enabled;
    save_data();
}

void SaveManager::apply_settings() {
    if (AudioOutput* audio = _audio()) {
        audio->set_master_muted(!sound_enabled);
        audio->set_sfx_volume(sfx_volume);
        audio->set_music_volume(music_volume);
    }
    const OsInfo& os = services_.os();
    // The top of the usable screen is its first row here.
    double inset = os.safe_area.position.y;
    if (inset <= 0.0) inset = 40.0;  // never zero: keeps controls off an unreported notch
    double screen_h = os.screen_size.y;
    if (screen_h <= 0.0) {
        // With no screen height there is nothing to divide by, so a fixed offset is used.
        safe_area_offset = 30.0;
        return;
    }
    double design_h = os.viewport_height > 0 ? os.viewport_height : DEFAULT_VIEWPORT_HEIGHT;
    // Converts screen pixels to design units: an inset of 100 on a screen 2400 high with a
    // viewport height of 1200 gives 50.
    safe_area_offset = inset * design_h / screen_h;
}

bool SaveManager::dual_sets_unlocked() const {
    // Four simulations are needed in both cases; hell progress or a last stand played then
    // completes the condition.
    return simulations_completed >= 4 && (hell_max_unlocked >= 1 || last_stand_ever_played);
}

// ---- Equipment sets

EquipmentSet SaveManager::_equipped_as_set() const {
    return EquipmentSet{equipped_noyau_id, equipped_coeur_id, eight_slots(equipped_element_ids)};
}

void SaveManager::_equip_set(const EquipmentSet& set) {
    equipped_noyau_id = set.noyau;
    equipped_coeur_id = set.coeur;
    equipped_element_ids = eight_slots(set.elements);
}

// Leaves `active_set` a valid index, which the callers rely on. An empty bank with `max_sets` 3
// becomes the current equipment and two blank sets; a bank longer than `max_sets` is not cut.
void SaveManager::_init_sets() {
    if (equipment_sets.empty()) {
        equipment_sets.push_back(_equipped_as_set());
        equipment_sets.emplace_back();
    }
    while (static_cast<int64_t>(equipment_sets.size()) < max_sets) equipment_sets.emplace_back();
    // A stored index outside the bank (an old or edited save) falls back to the first set.
    if (active_set < 0 || active_set >= static_cast<int64_t>(equipment_sets.size())) active_set = 0;
}

void SaveManager::_sync_active_set() {
    _init_sets();
    equipment_sets[static_cast<size_t>(active_set)] = _equipped_as_set();
}

void SaveManager::switch_set(int64_t index) {
    _init_sets();
    if (index < 0 || index >= static_cast<int64_t>(equipment_sets.size())) return;
    // Stores the equipment under the old index before `active_set` moves; otherwise the outgoing
    // set would lose its latest state or overwrite the target.
    equipment_sets[static_cast<size_t>(active_set)] = _equipped_as_set();
    active_set = index;
    _equip_set(equipment_sets[static_cast<size_t>(index)]);
    save_data();
}

void SaveManager::switch_set_bank(bool to_stand) {
    if (!dual_sets_unlocked() || to_stand == stand_sets_active) return;
    // Has to run before the swap, while `equipment_sets` is still the bank being left.
    _sync_active_set();
    std::swap(equipment_sets, inactive_bank_sets);
    // Each bank keeps its own index, so returning to it finds the same set active.
    std::swap(active_set, inactive_bank_active_set);
    stand_sets_active = to_stand;
    // A bank used for the first time starts with what was just equipped in the other one.
    _init_sets();
    // Read only after `_init_sets`, which may just have filled the bank or reset the index.
    _equip_set(equipment_sets[static_cast<size_t>(active_set)]);
    save_data();
}

void SaveManager::save_set(int64_t index) {
    _init_sets();
    if (index < 0 || index >= static_cast<int64_t>(equipment_sets.size())) return;
    // Copies the current equipment into the chosen slot without making that slot active.
    equipment_sets[static_cast<size_t>(index)] = _equipped_as_set();
    save_data();
}

}  // namespace velk
