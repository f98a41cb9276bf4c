#pragma once
// The character screen: the player's stats and equipment. It shows the stats section, the row
// of equipment sets with the bank toggle, one card each for the equipped matrix, core and heart,
// and the grid of the eight element positions; a press on a card opens the slot picker
// (menus/slot_picker.h) for that slot, a press on a set button switches the set.
//
// Every change rebuilds the whole screen from GameManager and SaveManager; only the pending
// gamepad focus key is kept between builds.
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "menus/slot_picker.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class BestiaryPanel;

class CharacterScreen : public OverlayMenu {
public:
    explicit CharacterScreen(Services& services);

    // Set by the hub: the switch between the normal and the stand set banks may show.
    bool show_bank_toggle = false;

    void open() override;
    // Closes an open picker and builds the screen again, keeping the gamepad focus.
    void rebuild() override;
    // The gamepad's back: an information panel, then the picker; false when nothing was open.
    bool pad_back() override;

    void _open_slot_picker(const std::string& slot_category, int slot_index);
    void _close_slot_picker();
    void _on_pick_matrix(const MatrixRef& matrix);
    void _on_pick_equipment(const EquipmentRef& item, const std::string& slot_category,
                            int slot_index);
    void _on_set_pressed(int index);
    void _on_bank_toggle();
    void open_information();

    NodeRef<SlotPicker> _slot_picker;
    std::string _pad_key;
    bool _built_wide = false;
    bool _built = false;

    NodeRef<Label> elements_label;
    NodeRef<Button> bank_toggle, return_button, quit_button, info_button;
    NodeRef<BestiaryPanel> information;

protected:
    void _process(double dt) override;

private:
    void build();
    void build_set_row(Control* parent);
    void build_cards(Control* parent);
    void build_element_grid(Control* parent);
    void build_element_card(Control* grid, int position);
    void build_locked_card(Control* grid);
    // Focuses the pending key one frame from now.
    void restore_focus_later();
    std::string t(const std::string& key) const;

    Services& services_;
    bool restore_pending_ = false;
    uint64_t restore_after_frame_ = 0;
    Lifetime life_;
};

}  // namespace velk
