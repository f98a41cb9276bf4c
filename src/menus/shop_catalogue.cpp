/*
 * Filters the equipment and matrix maps down to unowned shop goods, orders them by what the gold
 * can pay, and picks the next price on two slot ladders. The list queries share the `offered`
 * filters with the affordability check, so a category is marked by the same rules that fill it.
 * Nothing here is cached or changed: a caller asks again after a purchase.
 */
#include "menus/shop_catalogue.h"

#include <algorithm>

#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk::shop {

namespace {

bool offered(const EquipmentItem& it, const GameManager& gm, const SaveManager& save,
             int slot_type) {
    if (!it.shop_item || static_cast<int>(it.slot_type) != slot_type) return false;
    if (it.reality_only && save.simulations_completed < 1) return false;
    return !gm.has_equipment(it.item_id);
}

bool offered(const PowerMatrix& m, const GameManager& gm) {
    return m.shop_item && !gm.has_matrix(m.matrix_id);
}

// What the live balance pays first, dearest first; then the rest, cheapest first.
void order_by_reach(std::vector<ShopEntry>& list, double gold) {
    auto affordable = [gold](const ShopEntry& e) { return double(e.price) <= gold; };
    // `mid` is the first entry out of reach, so the two sorts work on separate ranges. With 100
    // gold, prices 50, 200, 80, 150 become 80, 50, 150, 200; equal prices keep their map order.
    auto mid = std::stable_partition(list.begin(), list.end(), affordable);
    std::stable_sort(list.begin(), mid,
                     [](const ShopEntry& a, const ShopEntry& b) { return a.price > b.price; });
    std::stable_sort(mid, list.end(),
                     [](const ShopEntry& a, const ShopEntry& b) { return a.price < b.price; });
}

template <size_t N>
std::optional<SlotOffer> rung(const std::array<int64_t, N>& prices, int64_t step, int64_t max,
                              int64_t owned, int64_t count_after) {
    // `owned` alone ends the ladder; `step` merely picks the price, clamped so that a low or high
    // count cannot index outside the array.
    if (owned >= max) return std::nullopt;
    const auto at = static_cast<size_t>(std::clamp<int64_t>(step, 0, int64_t(N) - 1));
    return SlotOffer{prices[at], count_after};
}

}  // namespace

std::vector<ShopEntry> get_shop_items_by_type(const GameManager& gm, const SaveManager& save,
                                              int slot_type) {
    std::vector<ShopEntry> out;
    for (const auto& [id, item] : gm._all_equipment)
        if (item && offered(*item, gm, save, slot_type))
            out.push_back({item, nullptr, item->shop_price});
    order_by_reach(out, gm.gold);
    return out;
}

std::vector<ShopEntry> get_shop_matrices(const GameManager& gm) {
    std::vector<ShopEntry> out;
    for (const auto& [id, m] : gm._all_matrices)
        if (m && offered(*m, gm)) out.push_back({nullptr, m, m->shop_price});
    order_by_reach(out, gm.gold);
    return out;
}

bool category_has_affordable(const GameManager& gm, const SaveManager& save, int slot_type) {
    const double gold = save.gold;
    if (slot_type == CATEGORY_MATRIX)
        return std::any_of(gm._all_matrices.begin(), gm._all_matrices.end(), [&](const auto& e) {
            return e.second && offered(*e.second, gm) && double(e.second->shop_price) <= gold;
        });
    return std::any_of(gm._all_equipment.begin(), gm._all_equipment.end(), [&](const auto& e) {
        return e.second && offered(*e.second, gm, save, slot_type) &&
               double(e.second->shop_price) <= gold;
    });
}

std::optional<SlotOffer> element_slot_offer(const GameManager& gm) {
    // One unlocked slot gives step 0 and 25'000, six give step 5 and 10'000'000, seven give no
    // offer. The count shown comes from `get_element_slots()`, not from the ladder's counter.
    return rung(ELEMENT_SLOT_PRICES, gm.element_slots_unlocked - 1, ELEMENT_SLOTS_MAX,
                gm.element_slots_unlocked, gm.get_element_slots() + 1);
}

std::optional<SlotOffer> attack_slot_offer(const GameManager& gm) {
    // The ladder starts at two attacks: 2 costs 75'000, 4 costs 100'000'000, 5 ends it.
    return rung(ATTACK_SLOT_PRICES, gm.max_attacks - 2, ATTACK_SLOTS_MAX, gm.max_attacks,
                gm.get_max_attacks() + 1);
}

}  // namespace velk::shop
