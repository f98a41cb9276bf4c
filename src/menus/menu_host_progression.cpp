// The progression menus' rules of the host between runs: what each menu is set with and which
// of its signals the host follows, the exchange popup above a menu, the equip prompt that a
// purchase in the shop brings, and the currency counters of the navigation row.
#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "menus/character_screen.h"
#include "menus/menu_host.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// The equip prompt's layer: its Back is the prompt's NO.
class EquipPromptLayer : public Screen {
public:
    // Takes the callback that Back runs, and moves it in so the layer owns its own copy.
    explicit EquipPromptLayer(std::function<void()> no) : Screen("EquipPromptLayer"), no_(std::move(no)) {}
    // Answers true for every kind of Back, even with no callback set, so a Back that reaches this
    // layer counts as handled here. The callback only queues the layer for freeing, so the layer
    // still exists when the call returns.
    bool back(BackKind) override {
        if (no_) no_();
        return true;
    }

private:
    std::function<void()> no_;
};
}  // namespace

// Keeps only the address of the services, which must therefore outlive the host. Until this has
// run, the counters stay untouched, no equip prompt opens and there is no exchange factory to
// call.
void MenuHost::host_purchase_popups(Services& services, OverlayMenuFactory exchange) {
    services_ = &services;
    exchange_factory_ = std::move(exchange);
}

// Each `prepare` below runs on every new menu, so a menu that opens fresh gets its own
// connections. The lambdas hold the save manager by reference and the host by `this`; the
// connections are tied to `life_`.
void MenuHost::host_progression_menus(Services& services, ProgressionMenus menus) {
    host_purchase_popups(services, std::move(menus.exchange));
    SaveManager& save = services.get<SaveManager>();
    const auto labels = [this] { update_currency_labels(); };

    MenuKind absolute;
    absolute.make = std::move(menus.absolute);
    absolute.refused = [&save] { return save.speedrun_active; };
    absolute.prepare = [this, labels](OverlayMenu& m) { m.purchase_made.connect(life_, labels); };

    MenuKind endergy;
    endergy.make = std::move(menus.endergy);
    endergy.prepare = [this, labels](OverlayMenu& m) {
        m.purchase_made.connect(life_, labels);
        m.endergy_purchase_requested.connect(life_, [this] { open_exchange_popup(); });
    };

    MenuKind shop;
    shop.make = std::move(menus.shop);
    shop.keep_open = true;
    shop.prepare = [this, labels](OverlayMenu& m) {
        // No separate connection to the counters is needed here: `offer_equip` refreshes them
        // itself, before it decides whether to ask.
        m.item_purchased.connect(life_, [this](const EquipmentRef& item, int64_t) {
            offer_equip(item);
        });
        // A matrix goes straight to the prompt without the check for a free position that elements
        // get, so the counters have to be refreshed here.
        m.matrix_purchased.connect(life_, [this](const MatrixRef& matrix, int64_t) {
            update_currency_labels();
            show_equip_prompt(matrix);
        });
        m.slot_purchased.connect(life_, labels);
        m.attack_slot_purchased.connect(life_, labels);
        m.endergy_purchase_requested.connect(life_, [this] { open_exchange_popup(); });
    };

    MenuKind character;
    character.make = std::move(menus.character);
    character.prepare = [](OverlayMenu& m) {
        if (auto* c = dynamic_cast<CharacterScreen*>(&m)) c->show_bank_toggle = true;
    };

    // `active` tests the menus in the order they are set.
    set_menu(ABSOLUTE_MENU, std::move(absolute));
    set_menu(ENDERGY_MENU, std::move(endergy));
    set_menu(SHOP_MENU, std::move(shop));
    set_menu(CHARACTER_MENU, std::move(character));
    // The navigation row's order, left to right.
    order_rule = [&save] {
        // Built from the save at each call, so an unlock shows in the next order asked for. With
        // the endergy upgrades unlocked and neither absolute condition met, the result is 0, 1, 2;
        // with everything met it is 3, 0, 1, 2. The shop and the character screen are in it in
        // every case.
        std::vector<int> order;
        if (save.last_stand_ever_played || save.ascension_active) order.push_back(ABSOLUTE_MENU);
        if (save.endergy_upgrades_unlocked) order.push_back(ENDERGY_MENU);
        order.push_back(SHOP_MENU);
        order.push_back(CHARACTER_MENU);
        return order;
    };
    // Runs for every closed index. The prompt belongs to a shop purchase and must not outlive the
    // shop; closing the character screen is the one case that leaves the counters as they are.
    menu_closed.connect(life_, [this](int index) {
        if (index == SHOP_MENU) clear_equip_prompt();
        if (index != CHARACTER_MENU) update_currency_labels();
    });
}

// ---------------------------------------------------------------------------------------------
// The exchange popup

OverlayMenu* MenuHost::exchange_popup() const {
    // A popup under a node that is queued for freeing still exists for a while but counts as gone,
    // so callers don't reopen, pop or refresh something that is about to disappear.
    OverlayMenu* p = exchange_.get();
    return p && !p->has_queued_ancestor() ? p : nullptr;
}

OverlayMenu* MenuHost::open_exchange_popup() {
    // Without services the speedrun test is skipped, and the factory alone decides whether a popup
    // opens.
    if (services_ && services_->get<SaveManager>().speedrun_active) return nullptr;
    // A second opening replaces the first popup. The old one leaves the stack before it is queued,
    // so the stack doesn't keep a node that is being freed.
    if (OverlayMenu* old = exchange_popup()) {
        stack_.pop(old, false);
        old->queue_free();
    }
    exchange_.reset();
    if (!exchange_factory_) return nullptr;
    std::unique_ptr<OverlayMenu> made = exchange_factory_();
    if (!made) return nullptr;
    made->set_z_index(EXCHANGE_Z);
    // The popup's own closing takes the same path as a close by the host, so it is popped, freed
    // and followed by the refreshes whichever way it ends.
    made->closed.connect(life_, [this] { close_exchange_popup(); });
    auto* p = static_cast<OverlayMenu*>(parent_.add_child(std::move(made)));
    // The reference is set before the owner's hook, the push and `open`, so a close during any of
    // them already finds the popup.
    exchange_ = p;
    if (prepare_popup) prepare_popup(*p);
    stack_.push(p);
    p->open();
    return p;
}

// The refreshes run even when no popup is open, so a repeated call does no harm beyond redrawing
// the counters and the menus under it.
void MenuHost::close_exchange_popup() {
    if (OverlayMenu* p = exchange_popup()) {
        stack_.pop(p);
        p->queue_free();
    }
    exchange_.reset();
    update_currency_labels();
    // Their prices and marks follow the new balances.
    if (OverlayMenu* m = menu(ENDERGY_MENU)) m->rebuild();
    if (OverlayMenu* m = menu(SHOP_MENU)) m->rebuild();
}

// ---------------------------------------------------------------------------------------------
// The equip prompt

Control* MenuHost::equip_prompt() const {
    Control* p = equip_prompt_.get();
    return p && !p->has_queued_ancestor() ? p : nullptr;
}

// Returns the lowest free position, or -1 when there is none. The bound is the smaller of the
// unlocked count and the array's fixed count, which keeps the index in range. With 3 usable
// positions and only position 0 filled it gives 1; with 0 usable it gives -1. Needs `services_` to
// be set.
int64_t MenuHost::first_empty_element_slot() const {
    const GameManager& gm = services_->get<GameManager>();
    const int64_t usable = std::min<int64_t>(gm.get_element_slots(), GameManager::ELEMENT_SLOT_COUNT);
    for (int64_t i = 0; i < usable; ++i)
        if (!gm.equipped_elements[size_t(i)]) return i;
    return -1;
}

void MenuHost::offer_equip(const EquipmentRef& item) {
    // Comes before both early returns, because the money is spent whether or not a prompt follows.
    update_currency_labels();
    if (!item) return;
    // An element bought with every usable position filled goes to the collection only.
    if (item->slot_type == SlotType::ELEMENT && first_empty_element_slot() < 0) return;
    show_equip_prompt(item);
}

void MenuHost::show_equip_prompt(const EquipmentRef& item) {
    if (!services_ || !item) return;
    GameManager& gm = services_->get<GameManager>();
    open_equip_prompt(item->get_display_name(gm), [this, item, &gm] {
        switch (item->slot_type) {
            case SlotType::NOYAU: gm.equip_noyau(item); break;
            case SlotType::COEUR: gm.equip_coeur(item); break;
            case SlotType::ELEMENT:
                // When the last free position was filled while the prompt stood open, nothing is
                // equipped and the prompt still closes.
                if (const int64_t slot = first_empty_element_slot(); slot >= 0)
                    gm.equip_element(item, slot);
                break;
        }
    });
}

void MenuHost::show_equip_prompt(const MatrixRef& matrix) {
    if (!services_ || !matrix) return;
    GameManager& gm = services_->get<GameManager>();
    open_equip_prompt(matrix->get_display_name(gm), [matrix, &gm] { gm.equip_matrix(matrix); });
}

void MenuHost::open_equip_prompt(const std::string& name, std::function<void()> on_yes) {
    // Keeps at most one prompt: a second purchase replaces the first question, whose item stays
    // unequipped. This happens even when no kit is found below and no new prompt appears.
    clear_equip_prompt();
    const UIUtils* ui = services_->find<UIUtils>();
    if (!ui) return;
    const Tr* tr = services_->find<Tr>();
    auto* layer = parent_.add<EquipPromptLayer>([this] { clear_equip_prompt(); });
    layer->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The layer covers the whole screen only to place the popup, so it must not take the touches
    // itself.
    layer->mouse_filter = MouseFilter::Ignore;
    layer->set_z_index(EQUIP_PROMPT_Z);
    equip_prompt_ = layer;
    if (prepare_popup) prepare_popup(*layer);
    stack_.push(layer);
    // The language's own word order ("%sを装備しますか？"), not "Equip" glued to the name.
    ui->build_equip_popup(
        layer, fill(tr ? tr->t("EQUIP_CONFIRM_FMT") : "Equip %s?", {name}),
        [this, on_yes = std::move(on_yes)] {
            // Equips first, then removes the prompt that owns this callback.
            on_yes();
            clear_equip_prompt();
        },
        [this] { clear_equip_prompt(); }, 0, services_->find<PadInput>());
}

void MenuHost::clear_equip_prompt() {
    // The member is emptied before the pop, so a call that comes back here meanwhile finds no
    // prompt and does nothing. A layer already queued is not popped or queued twice.
    Control* p = equip_prompt_.get();
    equip_prompt_.reset();
    if (!p || p->is_queued_for_deletion()) return;
    if (auto* s = dynamic_cast<Screen*>(p)) stack_.pop(s);
    p->queue_free();
}

// ---------------------------------------------------------------------------------------------
// The counters

void MenuHost::set_currency_labels(Label* matter, Label* endergy, Label* absolute) {
    matter_label_ = matter;
    endergy_label_ = endergy;
    absolute_label_ = absolute;
    // Fills the new labels at once, provided the services are already known.
    update_currency_labels();
}

void MenuHost::update_currency_labels() {
    if (!services_) return;
    const SaveManager& save = services_->get<SaveManager>();
    const Tr* tr = services_->find<Tr>();
    // Without a translator the key itself serves as the text.
    auto t = [tr](const char* k) { return tr ? tr->t(k) : std::string(k); };
    if (Label* l = matter_label_.get())
        l->text = fill(t("CURRENCY_MATTER_FMT"), {GameManager::fmt(save.gold)});
    if (Label* l = endergy_label_.get()) {
        // Read once, so the number shown and the test for the full mark use the same value.
        const double e = save.endergy.value();
        l->text = fill(t("CURRENCY_ENDERGY_FMT"), {GameManager::fmt(e)}) +
                  (e >= SaveManager::ENDERGY_MAX ? " (max)" : "");
    }
    if (Label* l = absolute_label_.get())
        l->text = fill(t("CURRENCY_ABSOLUTE_FMT"), {GameManager::fmt(std::floor(save.absolute))});
}

}  // namespace velk
