#pragma once
// What the shop offers, worked out from the catalogue and the profile into plain entries: the
// four categories, the equipment and matrix lists in their groups and order, the affordable mark
// of a category, and the element and attack slot ladders. The shop screen only draws these.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "profile/equipment_item.h"
#include "profile/power_matrix.h"

namespace velk {

class GameManager;
class SaveManager;

namespace shop {

// A category id is the `SlotType` value of its equipment; matrices have their own.
inline constexpr int CATEGORY_MATRIX = -2;

struct Category {
    int id;
    const char* title_key;
    const char* shape_key;
};
inline constexpr std::array<Category, 4> CATEGORIES = {{{CATEGORY_MATRIX, "SHOP_MATRICE", "matrix"},
                                                        {0, "SHOP_NOYAU", "noyau"},
                                                        {1, "SHOP_COEUR", "coeur"},
                                                        {2, "SHOP_ELEMENT", "element"}}};

// One offer: `item` for the equipment lists, `matrix` for the matrix list.
struct ShopEntry {
    EquipmentRef item;
    MatrixRef matrix;
    int64_t price = 0;
};

// The shop items of one equipment kind not owned yet (reality-only ones from the first completed
// simulation on): those the live balance pays, dearest first, then the others, cheapest first.
std::vector<ShopEntry> get_shop_items_by_type(const GameManager& gm, const SaveManager& save,
                                              int slot_type);
// The same for the shop matrices, which have no reality-only rule.
std::vector<ShopEntry> get_shop_matrices(const GameManager& gm);
// Whether the category's list holds an offer the profile's balance pays now; builds no list.
bool category_has_affordable(const GameManager& gm, const SaveManager& save, int slot_type);

// The next rung of a slot ladder: its price and the slot count after the purchase.
struct SlotOffer {
    int64_t price;
    int64_t count_after;
};
inline constexpr std::array<int64_t, 6> ELEMENT_SLOT_PRICES = {25'000,    100'000,   500'000,
                                                               1'000'000, 5'000'000, 10'000'000};
inline constexpr std::array<int64_t, 3> ATTACK_SLOT_PRICES = {75'000, 1'000'000, 100'000'000};
inline constexpr int64_t ELEMENT_SLOTS_MAX = 7;  // bought ones (`element_slots_unlocked`)
inline constexpr int64_t ATTACK_SLOTS_MAX = 5;   // `max_attacks`
// None once the ladder is climbed.
std::optional<SlotOffer> element_slot_offer(const GameManager& gm);
std::optional<SlotOffer> attack_slot_offer(const GameManager& gm);

}  // namespace shop
}  // namespace velk
