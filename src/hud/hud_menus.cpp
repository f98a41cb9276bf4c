// The in-run menus: one open at a time, switched by the menu bar, swipes or tabs, under the run's
// pause rule; the menu bar with its corner buttons and currency box.
#include <algorithm>
#include <cmath>

#include "engine/strings.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// A button of the bar that also answers the press of any finger but the first, so that it can
// be tapped while another finger steers.
class NavButton : public Button {
public:
    NavButton(std::string text, bool second_finger) : Button(std::move(text), "NavButton") {
        if (second_finger)
            gui_input.connect(life_, [this](const InputEvent& ev) {
                if (ev.type == InputEvent::Type::Touch && ev.pressed && ev.finger > 0) {
                    ev.set_handled();
                    pressed.emit();
                }
            });
    }

private:
    Lifetime life_;
};

StyleBoxFlat nav_look(Color bg, double border) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(4);
    s.set_border_width_all(border);
    s.border_color = UIUtils::YELLOW;
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pause rule

bool Hud::_should_stay_paused() const {
    if (game_over_overlay.valid() || tier_bonus_overlay.valid() || attack_choice_overlay.valid() ||
        _quest_overlay.valid() || _fusion_overlay.valid() || _story_overlay.valid())
        return true;
    for (const auto& p : _unlock_popups)
        if (const Control* c = p.node.get(); c && !c->has_queued_ancestor()) return true;
    return false;
}

bool Hud::_close_top_popup() {
    while (!_unlock_popups.empty()) {
        KeptPopup top = std::move(_unlock_popups.back());
        _unlock_popups.pop_back();
        Control* c = top.node.get();
        if (!c || c->has_queued_ancestor()) continue;
        if (top.close) {
            top.close();
        } else {
            c->queue_free();
            _unpause_by_rule(Closing::Keeper);
        }
        return true;
    }
    return false;
}

void Hud::_unpause_by_rule(Closing kind) {
    if (_should_stay_paused()) return;
    if (kind == Closing::SidePanel && _get_active_menu() >= 0) return;
    if (SceneTree* t = tree()) t->set_paused(false);
}

namespace {
void pause(Node* n) {
    if (SceneTree* t = n->tree()) t->set_paused(true);
}
void free_menu(NodeRef<OverlayMenu>& m) {
    if (OverlayMenu* o = m.get()) o->queue_free();
    m.reset();
}
}  // namespace

int Hud::_get_active_menu() const {
    if (_endergy_overlay.valid()) return MENU_ENDERGY;
    if (shop_overlay.valid()) return MENU_SHOP;
    if (character_screen.valid()) return MENU_ENTITY;
    if (_absolute_overlay.valid()) return MENU_ABSOLUTE;
    return MENU_NONE;
}

std::vector<int> Hud::_get_menu_order() const {
    std::vector<int> order;
    if (save_.last_stand_ever_played || save_.ascension_active) order.push_back(MENU_ABSOLUTE);
    if (save_.endergy_upgrades_unlocked) order.push_back(MENU_ENDERGY);
    order.push_back(MENU_SHOP);
    order.push_back(MENU_ENTITY);
    return order;
}

void Hud::_close_menus_silent() {
    free_menu(shop_overlay);
    free_menu(character_screen);
    free_menu(_endergy_overlay);
    free_menu(_absolute_overlay);
    free_menu(_dps_overlay);
    _hide_currency_labels();
    _set_dps_btn_visible(true);
    _show_end_screen_again();
}

// Makes the menu of `index` from its factory and wires its `closed` signal to `on_closed`; none
// while that menu is not built yet.
OverlayMenu* Hud::make_menu(int index, std::function<void()> on_closed) {
    auto f = menu_factories_.find(index);
    if (f == menu_factories_.end() || !f->second) return nullptr;
    std::unique_ptr<OverlayMenu> m = f->second();
    if (!m) return nullptr;
    m->in_game = true;
    m->closed.connect(life_, std::move(on_closed));
    m->quit_run_requested.connect(life_, [this] { _quit_run(); });
    m->purchase_made.connect(life_, [this] { _update_currency_labels(); });
    return static_cast<OverlayMenu*>(add_child(std::move(m)));
}

bool Hud::has_menu(int index) const {
    auto f = menu_factories_.find(index);
    return f != menu_factories_.end() && f->second;
}

void Hud::_nav_toggle_endergy() {
    if (!_endergy_overlay.valid() && !has_menu(MENU_ENDERGY)) return;  // not built yet: opens nothing
    if (_endergy_overlay.valid()) {
        _close_endergy_menu();
        return;
    }
    _close_menus_silent();
    pause(this);
    _open_endergy_menu();
    _update_nav_highlight();
}

void Hud::_open_endergy_menu() {
    _close_menus_silent();
    if (Control* go = game_over_overlay.get()) go->hide();
    _show_currency_labels();
    if (OverlayMenu* m = make_menu(MENU_ENDERGY, [this] { _close_endergy_menu(); })) {
        _endergy_overlay = m;
        m->open();
    }
    _ensure_nav_on_top();
}

void Hud::_close_endergy_menu() {
    free_menu(_endergy_overlay);
    _after_menu_closed();
}

void Hud::_after_menu_closed() {
    _hide_currency_labels();
    // The end screen comes back and keeps the pause; otherwise the pause rule decides.
    _show_end_screen_again();
    _unpause_by_rule(Closing::Menu);
    _update_nav_highlight();
}

void Hud::_nav_toggle_velk() {
    if (!shop_overlay.valid() && !has_menu(MENU_SHOP)) return;
    if (shop_overlay.valid()) {
        _close_menus_silent();
        _unpause_by_rule(Closing::Menu);
        _update_nav_highlight();
        return;
    }
    _close_menus_silent();
    _open_shop();
    _update_nav_highlight();
}

void Hud::_open_shop() {
    if (shop_overlay.valid()) return;
    pause(this);
    if (Control* go = game_over_overlay.get()) go->hide();
    _show_currency_labels();
    if (OverlayMenu* m = make_menu(MENU_SHOP, [this] { _on_shop_closed(); })) {
        shop_overlay = m;
        m->attack_slot_purchased.connect(life_, [this] {
            _update_currency_labels();
            _update_attack_slots();
        });
        m->open();
    }
    _ensure_nav_on_top();
}

void Hud::_on_shop_closed() {
    free_menu(shop_overlay);
    _after_menu_closed();
}

void Hud::_nav_toggle_entity() {
    if (!character_screen.valid() && !has_menu(MENU_ENTITY)) return;
    if (character_screen.valid()) {
        _close_menus_silent();
        _unpause_by_rule(Closing::Menu);
        _update_nav_highlight();
        return;
    }
    _close_menus_silent();
    pause(this);
    _show_currency_labels();
    _build_character_screen();
    _update_nav_highlight();
}

void Hud::_nav_toggle_absolute() {
    if (!_absolute_overlay.valid() && !has_menu(MENU_ABSOLUTE)) return;
    if (_absolute_overlay.valid()) {
        free_menu(_absolute_overlay);
        _after_menu_closed();
        return;
    }
    _close_menus_silent();
    pause(this);
    if (OverlayMenu* m = make_menu(MENU_ABSOLUTE, [this] {
            if (_absolute_overlay.valid()) _nav_toggle_absolute();
        })) {
        _absolute_overlay = m;
        m->open();
    }
    _show_currency_labels();
    _ensure_nav_on_top();
    _update_nav_highlight();
}

void Hud::_nav_toggle_dps() {
    if (!_dps_overlay.valid() && !dps_factory) return;
    if (_dps_overlay.valid()) {
        free_menu(_dps_overlay);
        _show_end_screen_again();
        _unpause_by_rule(Closing::Menu);
        return;
    }
    _close_menus_silent();
    pause(this);
    if (dps_factory)
        if (std::unique_ptr<OverlayMenu> m = dps_factory()) {
            auto* d = static_cast<OverlayMenu*>(add_child(std::move(m)));
            _dps_overlay = d;
            d->open();
        }
    _ensure_nav_on_top();
    if (Button* b = _nav_dps_btn.get()) move_child(b, child_count() - 1);
    if (Button* b = _nav_event_btn.get()) move_child(b, child_count() - 1);
}

void Hud::_nav_toggle_event() {
    save_.events_disabled = !save_.events_disabled;
    save_.save_data();
    if (Control* s = _event_btn_strike.get()) s->set_visible(save_.events_disabled);
}

void Hud::_swipe_navigate(int direction) {
    const int cur = _get_active_menu();
    if (cur < 0) return;
    // Menus still to be built are passed over.
    std::vector<int> order = _get_menu_order();
    std::erase_if(order, [this](int m) { return !has_menu(m); });
    auto it = std::find(order.begin(), order.end(), cur);
    if (it == order.end()) return;
    const int n = int(order.size());
    const int pos = ((int(it - order.begin()) + direction) % n + n) % n;
    if (order[size_t(pos)] != cur) _open_menu_by_index(order[size_t(pos)]);
}

void Hud::_open_menu_by_index(int index) {
    _close_menus_silent();
    switch (index) {
        case MENU_ENDERGY:
            pause(this);
            _open_endergy_menu();
            break;
        case MENU_SHOP:
            _open_shop();
            break;
        case MENU_ENTITY:
            pause(this);
            _show_currency_labels();
            _build_character_screen();
            break;
        case MENU_ABSOLUTE:
            pause(this);
            _nav_toggle_absolute();
            break;
        default:
            break;
    }
    _update_nav_highlight();
    if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.0, -8.0);
    _flash_swipe();
    ++menu_switches;
}

void Hud::_flash_swipe() {
    auto* flash = add<ColorRect>(UIUtils::YELLOW.with_alpha(0.12), "SwipeFlash");
    flash->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    flash->mouse_filter = MouseFilter::Ignore;
    flash->set_z_index(200);
    if (SceneTree* t = tree()) {
        NodeRef<ColorRect> ref(flash);
        auto tw = t->create_tween(flash);
        tw->tween_method<double>([ref](double a) {
                if (ColorRect* f = ref.get()) f->color.a = a;
            }, 0.12, 0.0, 0.18);
        tw->tween_callback([ref] {
            if (ColorRect* f = ref.get()) f->queue_free();
        });
    }
}

void Hud::_return_to_menu() {
    SceneTree* t = tree();
    if (!t) return;
    t->set_paused(false);
    gm_._tier_overall_dmg = 0.0;
    gm_._tier_overall_res = 0.0;
    gm_._tier_overall_vie = 0.0;
    if (auto* d = services_.find<Display>()) d->set_clear_color({0.3, 0.3, 0.3, 1});
    gm_.resuming_run = false;
    t->change_scene("scenes/title_screen");
}

// ---------------------------------------------------------------------------------------------
// Menu bar

void Hud::style_nav_button(Button& b, bool active) const {
    const StyleBoxFlat normal = nav_look(UIUtils::BUTTON_NORMAL, 0);
    const StyleBoxFlat act = nav_look(UIUtils::BUTTON_NORMAL, 2);
    b.style_normal = active ? act : normal;
    b.focus_style = active ? act : normal;
    b.style_hover = active ? act : nav_look(UIUtils::BUTTON_HOVER, 0);
    b.style_pressed = nav_look(UIUtils::YELLOW, 0);
    b.font_pressed_color = UIUtils::PRESSED_TEXT;
}

std::unique_ptr<Button> Hud::make_nav_button(const std::string& text, double min_w, double font,
                                             Color color, bool second_finger) {
    auto b = std::make_unique<NavButton>(text, second_finger);
    b->custom_minimum_size = {min_w, std::floor(28 * NAV_BTN_SCALE)};
    b->font_size = font;
    b->font_color = color;
    b->font_hover_color = color;
    b->focus_mode = FocusMode::All;
    style_nav_button(*b, false);
    return b;
}

void Hud::_build_nav_bar() {
    bool box_was_visible = false;
    const bool rebuild = _nav_container.valid();
    if (Control* old = _nav_container.get()) {
        if (Control* box = _nav_currency_box.get()) box_was_visible = box->is_visible();
        remove_child(old);
    }
    _nav_endergy_btn.reset();
    _nav_absolute_btn.reset();
    _nav_built_endergy = save_.endergy_upgrades_unlocked;
    const double safe = std::floor(save_.safe_area_offset);
    auto* layer = add<Control>("NavBar");
    layer->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    layer->mouse_filter = MouseFilter::Ignore;
    layer->set_z_index(100);
    _nav_container = layer;

    const double bw = std::floor(60 * NAV_BTN_SCALE), bh = std::floor(28 * NAV_BTN_SCALE);
    const double top = 40 + safe;
    int place_no = 0;
    auto put = [&](std::unique_ptr<Button> b, const std::string& key, void (Hud::*action)()) {
        const double right = -10 - place_no * (bw + 5);
        b->set_meta("pad_key", key);
        b->pressed.connect(life_, [this, action] { (this->*action)(); });
        Button* raw = static_cast<Button*>(layer->add_child(std::move(b)));
        place_control(raw, 1, 0, 1, 0, right - bw, top, right, top + bh);
        ++place_no;
        return raw;
    };
    const double fnt = std::floor(13 * NAV_BTN_SCALE);
    _nav_entity_btn = put(make_nav_button(t("ENTITY"), std::floor(55 * NAV_BTN_SCALE), fnt, UIUtils::LIGHT_TEXT, true),
                          "nav_entity", &Hud::_nav_toggle_entity);
    _nav_velk_btn = put(make_nav_button(t("VELK"), std::floor(55 * NAV_BTN_SCALE), fnt, UIUtils::LIGHT_TEXT, true),
                        "nav_velk", &Hud::_nav_toggle_velk);
    if (save_.endergy_upgrades_unlocked)
        _nav_endergy_btn = put(make_nav_button(ascii_upper(t("ENDERGY")), std::floor(55 * NAV_BTN_SCALE), fnt,
                                               UIUtils::YELLOW, true),
                               "nav_endergy", &Hud::_nav_toggle_endergy);
    if (save_.last_stand_ever_played || save_.ascension_active) {
        auto b = make_nav_button(ascii_upper(t("ABSOLUTE")), bw, std::floor(11 * NAV_BTN_SCALE), UIUtils::YELLOW, false);
        _nav_absolute_btn = put(std::move(b), "nav_absolute", &Hud::_nav_toggle_absolute);
    }
    // Read left to right, the row is the switching order.
    if (gm_.has_dps_meter && !_nav_dps_btn.valid()) create_bottom_button(true);
    if (_event_btn_available() && !_nav_event_btn.valid()) create_bottom_button(false);

    auto* box = layer->add<VBoxContainer>("CurrencyBox");
    box->separation = 2;
    box->mouse_filter = MouseFilter::Ignore;
    place_control(box, 0, 0, 0, 0, 10, top, 250, top + 2 * bh + 4);
    auto* gold = box->add<Label>("", "Gold");
    gold->font_size = 16;
    gold->outline_size = 3;
    gold->mouse_filter = MouseFilter::Ignore;
    _nav_gold_lbl = gold;
    if (save_.endergy_upgrades_unlocked) {
        auto* e = box->add<Label>("", "Endergy");
        e->font_size = 16;
        e->outline_size = 3;
        e->font_color = UIUtils::YELLOW;
        e->mouse_filter = MouseFilter::Ignore;
        _nav_endergy_lbl = e;
    } else {
        _nav_endergy_lbl.reset();
    }
    _nav_currency_box = box;
    _update_currency_labels();
    box->hide();
    if (rebuild) {
        box->set_visible(box_was_visible);
        _update_nav_highlight();
    }
}

Button* Hud::create_bottom_button(bool dps) {
    const double bh = std::floor(28 * NAV_BTN_SCALE);
    const double w = std::floor((dps ? 40 : 58) * NAV_BTN_SCALE);
    auto b = make_nav_button(dps ? "DPS" : "EVENT", w, std::floor(13 * NAV_BTN_SCALE), UIUtils::LIGHT_TEXT, true);
    b->set_z_index(110);
    b->set_meta("pad_key", dps ? "nav_dps" : "nav_event");
    if (dps) b->pressed.connect(life_, [this] { _nav_toggle_dps(); });
    else b->pressed.connect(life_, [this] { _nav_toggle_event(); });
    Button* raw = static_cast<Button*>(add_child(std::move(b)));
    if (dps) {
        place_control(raw, 1, 1, 1, 1, -8 - w, -8 - bh, -8, -8);
        _nav_dps_btn = raw;
    } else {
        place_control(raw, 0, 1, 0, 1, 8, -8 - bh, 8 + w, -8);
        auto* strike = raw->add<ColorRect>(UIUtils::LIGHT_TEXT, "Strike");
        strike->mouse_filter = MouseFilter::Ignore;
        place_control(strike, 0.12, 0.5, 0.88, 0.5, 0, -1, 0, 1);
        strike->set_visible(save_.events_disabled);
        _event_btn_strike = strike;
        _nav_event_btn = raw;
    }
    // The pad's trigger and the key of the shortcut, beside the button.
    _add_pad_badge(raw, dps ? "pad_dps" : "pad_event", dps ? -1 : 1);
    _add_key_badge(raw, dps ? "dps" : "event", dps ? -1 : 1);
    return raw;
}

void Hud::_update_nav_highlight() {
    const int open = _get_active_menu();
    const std::pair<NodeRef<Button>*, int> row[] = {{&_nav_endergy_btn, MENU_ENDERGY},
                                                    {&_nav_velk_btn, MENU_SHOP},
                                                    {&_nav_entity_btn, MENU_ENTITY},
                                                    {&_nav_absolute_btn, MENU_ABSOLUTE}};
    for (const auto& [ref, code] : row)
        if (Button* b = ref->get()) style_nav_button(*b, code == open);
    _set_dps_btn_visible(open == MENU_NONE);
}

void Hud::_set_dps_btn_visible(bool on) {
    if (gm_.has_dps_meter) {
        if (on) {
            Button* b = _nav_dps_btn.get();
            if (!b) b = create_bottom_button(true);
            move_child(b, child_count() - 1);
        } else if (Button* b = _nav_dps_btn.get()) {
            b->queue_free();
            _nav_dps_btn.reset();
        }
    }
    if (_event_btn_available()) {
        if (on) {
            Button* b = _nav_event_btn.get();
            if (!b) b = create_bottom_button(false);
            move_child(b, child_count() - 1);
        } else if (Button* b = _nav_event_btn.get()) {
            b->queue_free();
            _nav_event_btn.reset();
            _event_btn_strike.reset();
        }
    }
}

bool Hud::_event_btn_available() const { return gm_.has_event_toggle && !gm_.in_last_stand; }

void Hud::_show_currency_labels() {
    _update_currency_labels();
    if (Control* b = _nav_currency_box.get()) b->show();
}

void Hud::_hide_currency_labels() {
    if (Control* b = _nav_currency_box.get()) b->hide();
}

void Hud::_update_currency_labels() {
    if (Label* g = _nav_gold_lbl.get()) {
        if (gm_.in_last_stand) {
            g->text = fill(t("CURRENCY_ABSOLUTE_FMT"), {GameManager::fmt(std::floor(save_.absolute))});
            g->font_color = UIUtils::YELLOW;
        } else {
            g->text = fill(t("MATTER_FMT"), {GameManager::fmt(std::floor(save_.gold))});
            g->font_color = {1, 1, 1, 1};
        }
    }
    if (Label* e = _nav_endergy_lbl.get()) {
        const double v = save_.endergy.value();
        e->text = t("ENDERGY") + " " + GameManager::fmt(v) + (v >= SaveManager::ENDERGY_MAX ? " (max)" : "");
    }
}

void Hud::_ensure_nav_on_top() {
    if (Control* n = _nav_container.get(); n && n->parent() == this) move_child(n, child_count() - 1);
}

}  // namespace velk
