// What the HUD does around the in-run menus' purchases: the equip prompt after a matter
// purchase in the shop, the matter-to-endergy exchange popup, and the menus' signals that it
// follows (purchases, exchange requests, a set chosen on the equipment screen).
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "hud/hud_popups.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

// Every menu made for the HUD is wired to it here, before the routing adds and opens it.
OverlayMenuFactory Hud::wrap_menu_factory(int index, OverlayMenuFactory fn) {
    if (!fn) return fn;
    return [this, index, fn = std::move(fn)]() -> std::unique_ptr<OverlayMenu> {
        std::unique_ptr<OverlayMenu> m = fn();
        if (!m) return m;
        if (index == MENU_SHOP) {
            // Before the routing's own handler frees the shop: the prompt goes with it.
            m->closed.connect(life_, [this] { _clear_equip_prompt(); });
            m->item_purchased.connect(life_, [this](const EquipmentRef& item, int64_t price) {
                _on_shop_item_purchased(item, price);
            });
            m->matrix_purchased.connect(life_, [this](const MatrixRef& matrix, int64_t price) {
                _on_shop_matrix_purchased(matrix, price);
            });
        }
        if (index == MENU_SHOP)
            m->slot_purchased.connect(life_, [this] { _update_currency_labels(); });
        if (index == MENU_SHOP || index == MENU_ENDERGY)
            m->endergy_purchase_requested.connect(life_,
                                                  [this] { _open_endergy_purchase_popup(); });
        if (index == MENU_ENTITY)
            m->set_changed.connect(life_, [this](int64_t) { _build_ingame_set_buttons(); });
        return m;
    };
}

// The prompt lives on a layer of its own right on the HUD, above the menu bar and the exchange
// popup; `_equip_prompt` holds that layer.
Control* Hud::prompt_layer() {
    KeptPopup* layer =
        open_kept_popup("EquipPromptLayer", EQUIP_PROMPT_Z, [this] { _clear_equip_prompt(); });
    layer->mouse_filter = MouseFilter::Ignore;
    _equip_prompt = layer;
    return layer;
}

void Hud::hold_equip_prompt(Control* prompt) {
    // No prompt was built on the layer: it goes at once.
    if (!prompt) _clear_equip_prompt();
}

int64_t Hud::_first_empty_element_slot() const {
    const int64_t usable =
        std::min<int64_t>(gm_.get_element_slots(), GameManager::ELEMENT_SLOT_COUNT);
    for (int64_t i = 0; i < usable; ++i)
        if (!gm_.equipped_elements[size_t(i)]) return i;
    return -1;
}

void Hud::_on_shop_item_purchased(const EquipmentRef& item, int64_t /*price*/) {
    _update_currency_labels();
    if (!item) return;
    if (item->slot_type == SlotType::ELEMENT && _first_empty_element_slot() < 0) return;
    _show_equip_prompt_equipment(item);
}

void Hud::_on_shop_matrix_purchased(const MatrixRef& matrix, int64_t /*price*/) {
    _update_currency_labels();
    if (matrix) _show_equip_prompt_matrix(matrix);
}

void Hud::_show_equip_prompt_equipment(const EquipmentRef& item) {
    _clear_equip_prompt();
    if (!ui_ || !item) return;
    const std::string text = fill(t("EQUIP_CONFIRM_FMT"), {item->get_display_name(gm_)});
    Control* prompt = ui_->build_equip_popup(
        prompt_layer(), text,
        [this, item] {
            switch (item->slot_type) {
                case SlotType::NOYAU:
                    gm_.equip_noyau(item);
                    break;
                case SlotType::COEUR:
                    gm_.equip_coeur(item);
                    break;
                case SlotType::ELEMENT:
                    // The slot empty at the moment of the press; none by then, nothing equipped.
                    if (const int64_t slot = _first_empty_element_slot(); slot >= 0)
                        gm_.equip_element(item, slot);
                    break;
            }
            _clear_equip_prompt();
        },
        [this] { _clear_equip_prompt(); }, 0, services_.find<PadInput>());
    hold_equip_prompt(prompt);
}

void Hud::_show_equip_prompt_matrix(const MatrixRef& matrix) {
    _clear_equip_prompt();
    if (!ui_ || !matrix) return;
    const std::string text = fill(t("EQUIP_CONFIRM_FMT"), {matrix->get_display_name(gm_)});
    Control* prompt = ui_->build_equip_popup(
        prompt_layer(), text,
        [this, matrix] {
            gm_.equip_matrix(matrix);
            _clear_equip_prompt();
        },
        [this] { _clear_equip_prompt(); }, 0, services_.find<PadInput>());
    hold_equip_prompt(prompt);
}

void Hud::_clear_equip_prompt() {
    Control* p = _equip_prompt.get();
    _equip_prompt.reset();
    if (!p) return;
    drop_popup(dynamic_cast<Screen*>(p), false);
    release_popup_pause();
}

void Hud::_open_endergy_purchase_popup() {
    if (save_.speedrun_active) return;
    drop_popup(_endergy_purchase_popup.get(), false);
    _endergy_purchase_popup.reset();
    if (!endergy_purchase_factory) return;
    std::unique_ptr<OverlayMenu> made = endergy_purchase_factory();
    if (!made) return;
    made->set_z_index(ENDERGY_PURCHASE_Z);
    made->closed.connect(life_, [this] { _close_endergy_purchase_popup(); });
    auto* popup = static_cast<OverlayMenu*>(add_child(std::move(made)));
    _endergy_purchase_popup = popup;
    popup->input_rule = [this](const InputEvent& ev) { return popup_input(ev, true); };
    screens_.push(popup);
    popup->open();
}

void Hud::_close_endergy_purchase_popup() {
    OverlayMenu* p = _endergy_purchase_popup.get();
    _endergy_purchase_popup.reset();
    drop_popup(p, false);
    _update_currency_labels();
    if (OverlayMenu* m = _endergy_overlay().get()) m->rebuild();
    if (OverlayMenu* m = shop_overlay().get()) m->rebuild();
    release_popup_pause();
}

}  // namespace velk
