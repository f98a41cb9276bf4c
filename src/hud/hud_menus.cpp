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
#include "hud/attack_choice_screen.h"
#include "hud/dps_screen.h"
#include "hud/end_screen.h"
#include "hud/fusion_panel.h"
#include "hud/hud_popups.h"
#include "hud/quest_panel.h"
#include "hud/run_overlays.h"
#include "hud/story_overlay.h"
#include "hud/tier_bonus_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "menus/menu_host.h"
#include "ui/audio_manager.h"
#include "ui/nav_caption.h"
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pause rule: the screen stack's

bool Hud::_should_stay_paused() const { return screens_.keeps_paused(); }

NodeRef<TierBonusScreen> Hud::tier_bonus_overlay() const {
    return screens_.find<TierBonusScreen>();
}
NodeRef<AttackChoiceScreen> Hud::attack_choice_overlay() const {
    return screens_.find<AttackChoiceScreen>();
}
NodeRef<QuestPanel> Hud::quest_overlay() const { return screens_.find<QuestPanel>(); }
NodeRef<FusionPanel> Hud::fusion_overlay() const { return screens_.find<FusionPanel>(); }
NodeRef<StoryOverlay> Hud::story_overlay() const { return screens_.find<StoryOverlay>(); }
NodeRef<SimExitConfirm> Hud::sim_exit_overlay() const { return screens_.find<SimExitConfirm>(); }
NodeRef<EndScreen> Hud::game_over_overlay() const { return screens_.find<EndScreen>(); }
EndScreen* Hud::end_screen() const { return screens_.find<EndScreen>(); }

bool Hud::_close_top_popup() {
    Screen* top = top_popup();
    return top && top->back(BackKind::Step);
}

void Hud::_unpause_by_rule(Closing kind) {
    if (kind == Closing::SidePanel && _get_active_menu() >= 0) return;
    screens_.release_pause();
}

// ---------------------------------------------------------------------------------------------
// The menus: one at a time through the menu host, on the run's pausing stack

void Hud::set_menu_factory(int index, OverlayMenuFactory fn) {
    MenuHost::MenuKind kind;
    kind.make = wrap_menu_factory(index, std::move(fn));
    kind.keep_open = index == MENU_SHOP;
    kind.prepare = [this, index](OverlayMenu& m) {
        m.in_game = true;
        m.quit_run_requested.connect(life_, [this] { _quit_run(); });
        m.purchase_made.connect(life_, [this] { _update_currency_labels(); });
        if (index == MENU_SHOP)
            m.attack_slot_purchased.connect(life_, [this] {
                _update_currency_labels();
                _update_attack_slots();
            });
        if (index == MENU_ENTITY) m.show_quit_button = !game_over_overlay().valid();
    };
    menus_->set_menu(index, std::move(kind));
}

bool Hud::has_menu(int index) const { return menus_->has_menu(index); }

void Hud::connect_menu_host() {
    menus_->flash_z = 200;
    menus_->order_rule = [this] { return _get_menu_order(); };
    // The DPS and EVENT buttons stand only while no menu is open.
    menus_->after_nav_highlight = [this](int open) { _set_dps_btn_visible(open == MENU_NONE); };
    menus_->menu_opened.connect(life_, [this](int) {
        if (Control* go = game_over_overlay().get()) go->hide();
        _show_currency_labels();
        _update_nav_highlight();
        _ensure_nav_on_top();
    });
    menus_->menu_closed.connect(life_, [this](int) {
        if (_get_active_menu() >= 0) return;
        // The end screen comes back and keeps the pause; the stack let the run go on otherwise.
        _hide_currency_labels();
        if (EndScreen* es = end_screen()) es->show_again();
        _update_nav_highlight();
    });
}

int Hud::_get_active_menu() const { return menus_->active(); }

int Hud::menu_switches() const { return menus_->switches; }

NodeRef<OverlayMenu> Hud::menu_of(int index) const { return menus_->menu(index); }

std::vector<int> Hud::_get_menu_order() const {
    std::vector<int> order;
    if (save_.last_stand_ever_played || save_.ascension_active) order.push_back(MENU_ABSOLUTE);
    if (save_.endergy_upgrades_unlocked) order.push_back(MENU_ENDERGY);
    order.push_back(MENU_SHOP);
    order.push_back(MENU_ENTITY);
    return order;
}

void Hud::_close_menus_silent() {
    menus_->close_all(false);
    if (DpsScreen* d = dps_overlay().get()) {
        screens_.pop(d, false);
        d->queue_free();
    }
    _hide_currency_labels();
    _set_dps_btn_visible(true);
    if (EndScreen* es = end_screen()) es->show_again();
}

void Hud::toggle_menu(int index) {
    if (menus_->menu(index)) {
        menus_->close(index);
        return;
    }
    if (!menus_->has_menu(index)) return;  // not built yet: opens nothing
    _close_menus_silent();
    menus_->open(index);
}

void Hud::_nav_toggle_endergy() { toggle_menu(MENU_ENDERGY); }
void Hud::_nav_toggle_velk() { toggle_menu(MENU_SHOP); }
void Hud::_nav_toggle_entity() { toggle_menu(MENU_ENTITY); }
void Hud::_nav_toggle_absolute() { toggle_menu(MENU_ABSOLUTE); }

NodeRef<DpsScreen> Hud::dps_overlay() const { return screens_.find<DpsScreen>(); }

void Hud::_nav_toggle_dps() {
    if (DpsScreen* d = dps_overlay().get()) {
        d->close();  // its `closing` shows the end screen again
        return;
    }
    if (!dps_factory) return;
    _close_menus_silent();
    if (std::unique_ptr<OverlayMenu> m = dps_factory()) {
        auto* d = add<DpsScreen>(std::move(m));
        d->closing.connect(d->lifetime(), [this](Screen*) {
            if (EndScreen* es = end_screen()) es->show_again();
        });
        screens_.push(d);
        d->meter()->open();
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

void Hud::_swipe_navigate(int direction) { menus_->navigate(direction); }

void Hud::_open_menu_by_index(int index) {
    _close_menus_silent();
    menus_->open(index);
    if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.0, -8.0);
    _flash_swipe();
    ++menus_->switches;
}

void Hud::_flash_swipe() { menus_->flash(); }

void Hud::_return_to_menu() {
    SceneTree* t = tree();
    if (!t) return;
    // The pause stays until the switch, which clears it: the field runs no frame more and the
    // hub starts unpaused.
    gm_._tier_overall_dmg = 0.0;
    gm_._tier_overall_res = 0.0;
    gm_._tier_overall_vie = 0.0;
    if (auto* d = services_.find<Display>()) d->set_clear_color({0.3, 0.3, 0.3, 1});
    gm_.resuming_run = false;
    t->change_scene("scenes/title_screen");
}

// ---------------------------------------------------------------------------------------------
// Menu bar

std::unique_ptr<Button> Hud::make_nav_button(const std::string& text, double min_w, double font,
                                             Color color, bool second_finger) {
    auto b = std::make_unique<NavButton>(text, second_finger);
    b->custom_minimum_size = {min_w, std::floor(28 * NAV_BTN_SCALE)};
    b->font_size = font;
    b->font_color = color;
    b->font_hover_color = color;
    b->focus_mode = FocusMode::All;
    MenuHost::style_nav_button(*b, false);
    return b;
}

// The bar's layer with every button it can show and its currency box, made once; the
// buttons' places, captions and the shown ones are set by `_build_nav_bar`.
Control* Hud::build_nav_layer() {
    auto* layer = add<Control>("NavBar");
    layer->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    layer->mouse_filter = MouseFilter::Ignore;
    layer->set_z_index(100);
    const double fnt = std::floor(13 * NAV_BTN_SCALE);
    const double min_w = std::floor(55 * NAV_BTN_SCALE);
    struct Entry {
        const char* key;
        void (Hud::*action)();
        double min_w, font;
        Color color;
        bool second_finger;
    };
    const Entry entries[4] = {
        {"nav_entity", &Hud::_nav_toggle_entity, min_w, fnt, UIUtils::LIGHT_TEXT, true},
        {"nav_velk", &Hud::_nav_toggle_velk, min_w, fnt, UIUtils::LIGHT_TEXT, true},
        {"nav_endergy", &Hud::_nav_toggle_endergy, min_w, fnt, UIUtils::YELLOW, true},
        {"nav_absolute", &Hud::_nav_toggle_absolute, std::floor(60 * NAV_BTN_SCALE),
         std::floor(11 * NAV_BTN_SCALE), UIUtils::YELLOW, false},
    };
    for (size_t i = 0; i < 4; ++i) {
        const Entry& e = entries[i];
        auto b = make_nav_button("", e.min_w, e.font, e.color, e.second_finger);
        b->set_meta("pad_key", e.key);
        b->pressed.connect(life_, [this, action = e.action] { (this->*action)(); });
        _nav_kept_btn[i] = static_cast<Button*>(layer->add_child(std::move(b)));
    }
    auto* box = layer->add<VBoxContainer>("CurrencyBox");
    box->separation = 2;
    box->mouse_filter = MouseFilter::Ignore;
    auto* gold = box->add<Label>("", "Gold");
    gold->font_size = 16;
    gold->outline_size = 3;
    gold->mouse_filter = MouseFilter::Ignore;
    _nav_gold_lbl = gold;
    auto* e = box->add<Label>("", "Endergy");
    e->font_size = 16;
    e->outline_size = 3;
    e->font_color = UIUtils::YELLOW;
    e->mouse_filter = MouseFilter::Ignore;
    _nav_kept_endergy_lbl = e;
    _nav_currency_box = box;
    box->hide();
    _nav_captioned = false;
    return layer;
}

void Hud::_build_nav_bar() {
    Control* layer = _nav_container.get();
    const bool rebuild = layer != nullptr;
    if (!layer) {
        layer = build_nav_layer();
        _nav_container = layer;
    } else {
        // Over the HUD's later layers, where a bar made now would stand.
        move_child(layer, child_count() - 1);
    }
    _nav_built_endergy = save_.endergy_upgrades_unlocked;
    const bool shown[4] = {true, true, save_.endergy_upgrades_unlocked,
                           save_.last_stand_ever_played || save_.ascension_active};
    const double safe = std::floor(save_.safe_area_offset);
    const double bw = std::floor(60 * NAV_BTN_SCALE), bh = std::floor(28 * NAV_BTN_SCALE);
    const double top = 40 + safe;
    // Right to left in the order above, the hidden ones leaving no gap.
    int place_no = 0;
    for (size_t i = 0; i < 4; ++i) {
        Button* b = _nav_kept_btn[i].get();
        b->set_visible(shown[i]);
        if (!shown[i]) continue;
        const double right = -10 - place_no * (bw + 5);
        place_control(b, 1, 0, 1, 0, right - bw, top, right, top + bh);
        ++place_no;
    }
    // Each caption is fitted to its place's width, so that it never pushes its button into the
    // neighbour's place; fitted again only in another language or with other fonts.
    const Fonts* fonts = _nav_kept_btn[0]->fonts();
    if (!_nav_captioned || _nav_caption_fonts != fonts || _nav_caption_lang != _lang()) {
        static constexpr const char* CAPTIONS[4] = {"ENTITY", "VELK", "ENDERGY", "ABSOLUTE"};
        const double fnt = std::floor(13 * NAV_BTN_SCALE), afnt = std::floor(11 * NAV_BTN_SCALE);
        for (size_t i = 0; i < 4; ++i)
            set_nav_caption(*_nav_kept_btn[i].get(), tr_text(tr_, CAPTIONS[i]), i == 3 ? afnt : fnt, bw);
        _nav_captioned = true;
        _nav_caption_fonts = fonts;
        _nav_caption_lang.assign(_lang());
    }
    _nav_entity_btn = _nav_kept_btn[0];
    _nav_velk_btn = _nav_kept_btn[1];
    if (shown[2]) _nav_endergy_btn = _nav_kept_btn[2];
    else _nav_endergy_btn.reset();
    if (shown[3]) _nav_absolute_btn = _nav_kept_btn[3];
    else _nav_absolute_btn.reset();
    // The host highlights the open menu's button of the row.
    menus_->set_nav_layer(layer);
    menus_->set_nav_button(MENU_ENDERGY, _nav_endergy_btn.get());
    menus_->set_nav_button(MENU_SHOP, _nav_velk_btn.get());
    menus_->set_nav_button(MENU_ENTITY, _nav_entity_btn.get());
    menus_->set_nav_button(MENU_ABSOLUTE, _nav_absolute_btn.get());
    // Read left to right, the row is the switching order.
    if (gm_.has_dps_meter && !_nav_dps_btn.valid()) create_bottom_button(true);
    if (_event_btn_available() && !_nav_event_btn.valid()) create_bottom_button(false);

    if (Control* box = _nav_currency_box.get())
        place_control(box, 0, 0, 0, 0, 10, top, 250, top + 2 * bh + 4);
    if (Label* e = _nav_kept_endergy_lbl.get()) e->set_visible(save_.endergy_upgrades_unlocked);
    if (save_.endergy_upgrades_unlocked) _nav_endergy_lbl = _nav_kept_endergy_lbl;
    else _nav_endergy_lbl.reset();
    _update_currency_labels();
    if (rebuild) _update_nav_highlight();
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

void Hud::_update_nav_highlight() { menus_->update_nav_highlight(); }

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
    // Into the labels' own texts: the bar's refill at a pick makes none.
    if (Label* g = _nav_gold_lbl.get()) {
        if (gm_.in_last_stand) {
            fill_into(g->text, tr_text(tr_, "CURRENCY_ABSOLUTE_FMT"), {GameManager::fmt(std::floor(save_.absolute))});
            g->font_color = UIUtils::YELLOW;
        } else {
            fill_into(g->text, tr_text(tr_, "MATTER_FMT"), {GameManager::fmt(std::floor(save_.gold))});
            g->font_color = {1, 1, 1, 1};
        }
    }
    if (Label* e = _nav_endergy_lbl.get()) {
        const double v = save_.endergy.value();
        std::string& text = e->text;
        text.assign(tr_text(tr_, "ENDERGY"));
        text += ' ';
        text += GameManager::fmt(v);
        if (v >= SaveManager::ENDERGY_MAX) text += " (max)";
    }
}

void Hud::_ensure_nav_on_top() { menus_->ensure_nav_on_top(); }

// ---------------------------------------------------------------------------------------------
// The end of the run: the end screen opens, a quit from a menu ends the run as a death does

void Hud::show_game_over() {
    if (game_over_overlay().valid()) return;
    RunHud::show_game_over();
    _update_nav_highlight();
    // The creature sidebars would show through the screen's cards: the run is over.
    if (bestiary_panel) bestiary_panel->hide();
    if (bestiary_panel_prev) bestiary_panel_prev->hide();
    // The stand ended under its intro: the end screen takes its place, nothing is sent.
    if (LastStandIntro* intro = last_stand_intro().get()) intro->drop();
    EndScreen* es = EndScreen::open(*this, [this] { _return_to_menu(); });
    _set_dps_btn_visible(true);
    es->start();
}

void Hud::_quit_run() {
    _close_menus_silent();
    send_run_quit(services_, gm_, gm_.in_last_stand && !game_over_overlay().valid());
    show_game_over();  // the end screen stands on the stack, which keeps the run paused
}

}  // namespace velk
