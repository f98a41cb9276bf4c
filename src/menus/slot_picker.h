#pragma once
// The equipment slot picker: the layer that the character screen opens over itself for one slot.
// It lists what the player owns for that slot, marks what is equipped, and its Equip and Swap
// buttons hand the pick back to the character screen, which equips through GameManager.
//
// The list is worked out first into plain entries (`picker_entries`), so its order and states
// are tested without drawing.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"

namespace velk {

class Services;
class GameManager;

namespace picker {

enum class State {
    MatrixEquipped,     // the equipped matrix
    EquippedHere,       // an element in the opened position
    EquippedElsewhere,  // an element in another usable position: Swap
    KindEquipped,       // the equipped core or heart
    Owned,              // anything else: Equip
};

struct Entry {
    EquipmentRef item;
    MatrixRef matrix;
    State state = State::Owned;
};

// The title key of a slot category ("matrix", "noyau", "coeur", "element").
std::string title_key(const std::string& category);
// What the picker lists for a category and an element position (-1 for the other three), in
// the order it shows.
std::vector<Entry> picker_entries(const GameManager& gm, const std::string& category,
                                  int position);

}  // namespace picker

class SlotPicker : public Control {
public:
    using PickMatrix = std::function<void(const MatrixRef&)>;
    using PickItem = std::function<void(const EquipmentRef&)>;
    // Built at once, and never refreshed while open.
    SlotPicker(Services& services, const std::string& category, int position, PickMatrix on_matrix,
               PickItem on_item, std::function<void()> on_return);

    const std::string category;
    const int position;
    std::vector<picker::Entry> entries;
    // One per entry: its Equip or Swap button, none for an equipped one.
    std::vector<NodeRef<Button>> buttons;
    NodeRef<Button> return_button;

private:
    void build(const PickMatrix& on_matrix, const PickItem& on_item,
               const std::function<void()>& on_return);
    Services& services_;
    Lifetime life_;
};

}  // namespace velk
