// Collecting and equipping matrices and equipment, set and bank switches, the end-deus upgrade
// chain and the bought element and attack slots.
#include <algorithm>
#include <array>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

// The order is the rank: try_upgrade_end_deus lets a later entry supersede the earlier ones, so a
// new stage belongs at the end.
constexpr std::array<std::string_view, 3> END_DEUS_CHAIN = {"noyau_end_deus", "noyau_end_deus_hell",
                                                            "noyau_end_deus_hell_x"};

template <class Ref>
bool holds(const std::vector<Ref>& v, const Ref& x) {
    // A null reference never counts as held, so callers may dereference `x` once this returns
    // true.
    return x && std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// False for a null matrix or an id already owned, and then no list, profile or signal is touched.
bool GameManager::collect_matrix(const MatrixRef& matrix) {
    if (!matrix || has_matrix(matrix->matrix_id)) return false;
    collected_matrices.push_back(matrix);
    run_items_gained.emplace_back(matrix);
    save_.add_matrix(matrix->matrix_id);
    // Emitted last because handlers run synchronously: they find the matrix already in the owned
    // and gained lists and handed to the profile.
    matrix_looted.emit(matrix);
    return true;
}

void GameManager::equip_matrix(const MatrixRef& matrix) {
    if (!holds(collected_matrices, matrix)) return;
    equipped_matrix = matrix;
    save_.set_equipped_matrix(matrix->matrix_id);
    update_derived_stats();
}

bool GameManager::collect_equipment(const EquipmentRef& item) {
    if (!item || has_equipment(item->item_id)) return false;
    collected_equipment.push_back(item);
    run_items_gained.emplace_back(item);
    save_.add_equipment(item->item_id);
    equipment_looted.emit(item);
    return true;
}

// The gained list takes both kinds of item, so its room is the sum of the two registries.
void GameManager::reserve_item_room() {
    const size_t items = _all_equipment.size() + _all_matrices.size();
    collected_equipment.reserve(_all_equipment.size());
    run_items_gained.reserve(items);
    save_.reserve_item_room(items);
}

void GameManager::equip_noyau(const EquipmentRef& item) {
    if (!holds(collected_equipment, item) || item->slot_type != SlotType::NOYAU) return;
    equipped_noyau = item;
    save_.set_equipped_noyau(item->item_id);
    update_derived_stats();
}

void GameManager::equip_coeur(const EquipmentRef& item) {
    if (!holds(collected_equipment, item) || item->slot_type != SlotType::COEUR) return;
    equipped_coeur = item;
    save_.set_equipped_coeur(item->item_id);
    update_derived_stats();
}

// An empty slot is stored as an empty text instead of being skipped, because _load_saved_equipment
// reads position i of the list as slot i.
void GameManager::_store_element_ids() {
    std::vector<std::string> ids;
    for (const EquipmentRef& e : equipped_elements) ids.push_back(e ? e->item_id : "");
    save_.set_equipped_elements(ids);
}

void GameManager::equip_element(const EquipmentRef& item, int64_t slot) {
    if (!holds(collected_equipment, item) || item->slot_type != SlotType::ELEMENT) return;
    // One unlocked slot gives get_element_slots() = 2, so slots 0 and 1 are accepted; the minimum
    // with the array size keeps a larger saved count from indexing past the end.
    if (slot < 0 || slot >= std::min<int64_t>(get_element_slots(), ELEMENT_SLOT_COUNT)) return;
    const auto target = static_cast<size_t>(slot);
    // An element already worn elsewhere trades places instead of being worn twice. With A in slot
    // 0 and B in slot 1, equipping A in slot 1 first puts B in slot 0, then A in slot 1; if slot 1
    // was empty, slot 0 becomes empty.
    for (size_t i = 0; i < equipped_elements.size(); ++i)
        if (i != target && equipped_elements[i] == item)
            equipped_elements[i] = equipped_elements[target];
    equipped_elements[target] = item;
    _store_element_ids();
    update_derived_stats();
}

void GameManager::unequip_element(int64_t slot) {
    // Checked against the array size and not the unlocked count, so a slot that is still locked
    // can be emptied.
    if (slot < 0 || slot >= ELEMENT_SLOT_COUNT) return;
    equipped_elements[static_cast<size_t>(slot)] = nullptr;
    _store_element_ids();
    update_derived_stats();
}

void GameManager::_rebuild_equipment() {
    _load_saved_equipment();
    _load_saved_matrices();
    update_derived_stats();
}

void GameManager::switch_equipment_set(int64_t index) {
    // The profile must switch first, since the rebuild reads the owned and equipped ids from it.
    save_.switch_set(index);
    _rebuild_equipment();
}

void GameManager::switch_set_bank(bool to_stand) {
    save_.switch_set_bank(to_stand);
    _rebuild_equipment();
}

std::vector<EquipmentRef> GameManager::get_collected_by_slot(SlotType kind) const {
    std::vector<EquipmentRef> out;
    for (const EquipmentRef& e : collected_equipment)
        if (e && e->slot_type == kind) out.push_back(e);
    return out;
}

// Returns "blocked" when a higher stage is owned, the id of the lower stage that was replaced, or
// an empty text when there was nothing to replace. With "noyau_end_deus" owned, passing the
// "noyau_end_deus_hell" item removes the former and returns its id. The new item is not added to
// the owned list here.
std::string GameManager::try_upgrade_end_deus(const EquipmentRef& item) {
    if (!item) return "";
    auto pos = std::find(END_DEUS_CHAIN.begin(), END_DEUS_CHAIN.end(), item->item_id);
    if (pos == END_DEUS_CHAIN.end()) return "";
    for (auto above = pos + 1; above != END_DEUS_CHAIN.end(); ++above)
        if (has_equipment(std::string(*above))) return "blocked";
    for (auto below = END_DEUS_CHAIN.begin(); below != pos; ++below) {
        const std::string old_id(*below);
        if (!has_equipment(old_id)) continue;
        _replace_equipment(old_id, item);
        return old_id;
    }
    return "";
}

void GameManager::_replace_equipment(const std::string& old_id, const EquipmentRef& item) {
    std::erase_if(collected_equipment,
                  [&](const EquipmentRef& e) { return e && e->item_id == old_id; });
    std::erase(save_.collected_equipment_ids, old_id);
    // The profile's slot is redirected to the new id while the live slot is emptied;
    // _load_saved_equipment fills it from that id once the item is owned.
    if (save_.equipped_noyau_id == old_id) {
        save_.equipped_noyau_id = item->item_id;
        equipped_noyau = nullptr;
    }
    auto level = save_.equipment_reality_levels.find(old_id);
    if (level != save_.equipment_reality_levels.end()) {
        // A reality level of 3 on the old item becomes 3 on the new one. A level of 0 is not
        // copied, so it cannot overwrite a level the new item already has.
        if (level->second > 0) save_.equipment_reality_levels[item->item_id] = level->second;
        save_.equipment_reality_levels.erase(old_id);
    }
    // The profile's fields were edited directly above, so one save at the end writes them
    // together.
    save_.save_data();
}

void GameManager::unlock_element_slot() {
    // The stop at 7 matches get_element_slots(), which adds one: 7 + 1 = 8 = ELEMENT_SLOT_COUNT.
    if (element_slots_unlocked >= 7) return;
    ++element_slots_unlocked;
    save_.set_element_slots(element_slots_unlocked);
}

void GameManager::unlock_attack_slot() {
    // get_max_attacks() also adds one, so the stop at 5 means at most 6 attacks.
    if (max_attacks >= 5) return;
    ++max_attacks;
    save_.set_attack_slots(max_attacks);
}

}  // namespace velk
