// What the HUD does around the in-run menus' purchases: the menus' signals that it follows
// (purchases, exchange requests, a set chosen on the equipment screen); the equip prompt and the
// matter-to-endergy exchange popup are the menu host's.
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "menus/menu_host.h"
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
            m->closed.connect(life_, [this] { menus_->clear_equip_prompt(); });
            m->item_purchased.connect(life_, [this](const EquipmentRef& item, int64_t) {
                _update_currency_labels();
                menus_->offer_equip(item);
            });
            m->matrix_purchased.connect(life_, [this](const MatrixRef& matrix, int64_t) {
                _update_currency_labels();
                menus_->show_equip_prompt(matrix);
            });
        }
        if (index == MENU_SHOP)
            m->slot_purchased.connect(life_, [this] { _update_currency_labels(); });
        if (index == MENU_SHOP || index == MENU_ENDERGY)
            m->endergy_purchase_requested.connect(life_, [this] { menus_->open_exchange_popup(); });
        if (index == MENU_ENTITY)
            m->set_changed.connect(life_, [this](int64_t) { _build_ingame_set_buttons(); });
        return m;
    };
}

// The host's exchange popup and equip prompt stand on the HUD's stack as popups: Back closes the
// newest, the pad's other buttons and the keys stay off the run under them.
void Hud::connect_purchase_popups() {
    menus_->host_purchase_popups(services_, [this]() -> std::unique_ptr<OverlayMenu> {
        return endergy_purchase_factory ? endergy_purchase_factory() : nullptr;
    });
    menus_->prepare_popup = [this](Screen& popup) {
        const bool exchange = dynamic_cast<OverlayMenu*>(&popup) != nullptr;
        popup.input_rule = [this, exchange](const InputEvent& ev) {
            return popup_input(ev, exchange);
        };
        if (auto* m = dynamic_cast<OverlayMenu*>(&popup))
            m->closed.connect(life_, [this] { _update_currency_labels(); });
    };
}

}  // namespace velk
