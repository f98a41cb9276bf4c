// The equipment-set bar, the equipment screen as the HUD opens and follows it, the multiplier
// tags under endergy gains, the enrage warning and the pickup toast.
#include <cmath>
#include <limits>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "menus/menu_host.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_metacoins.h"
#include "rules/meta_rules.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_glyph.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
StyleBoxFlat set_look(Color bg, bool active) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(4);
    s.set_border_width_all(active ? 1 : 0);
    s.border_color = UIUtils::YELLOW;
    return s;
}

// A set button: also answers the press of any finger but the first, so that a set can be
// switched while another finger steers.
class SetButton : public Button {
public:
    SetButton(std::string text, std::function<void()> on_press)
        : Button(std::move(text), "SetButton"), on_press_(std::move(on_press)) {
        pressed.connect(life_, [this] { on_press_(); });
        gui_input.connect(life_, [this](const InputEvent& ev) {
            if (ev.type == InputEvent::Type::Touch && ev.pressed && ev.finger > 0) {
                ev.set_handled();
                on_press_();
            }
        });
    }

private:
    std::function<void()> on_press_;
    Lifetime life_;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Set bar

void Hud::_build_ingame_set_buttons() {
    HBoxContainer* bar = _ingame_set_bar.get();
    if (!bar) return;
    // The old buttons leave the row now but are freed at the end of the frame: a press of one
    // of them is what rebuilds the row.
    for (Control* old : child_controls(bar)) {
        if (old->is_queued_for_deletion()) continue;
        old->hide();
        old->queue_free();
    }
    PadInput* pad = services_.find<PadInput>();
    const int64_t sets = std::max<int64_t>(1, save_.max_sets);
    if (sets > 1 && pad) {
        auto glyph = pad->make_glyph(pad->button_for("pad_set_next"), 22);
        glyph->size_flags_vertical = SIZE_SHRINK_CENTER;
        glyph->mouse_filter = MouseFilter::Ignore;
        PadGlyph* g = static_cast<PadGlyph*>(bar->add_child(std::move(glyph)));
        pad->attach_pad_only(g);
    }
    for (int64_t i = 0; i < sets; ++i) {
        auto* b = bar->add<SetButton>(fill(t("HUD_SET_FMT"), {i + 1}),
                                      [this, i] { _on_ingame_set_pressed(i); });
        const bool active = i == save_.active_set;
        b->custom_minimum_size = {70, 26};
        b->font_size = 11;
        b->font_color = active ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT;
        b->font_hover_color = b->font_color;
        b->font_pressed_color = b->font_color;
        b->style_normal = set_look({0.45, 0.45, 0.45, 0.9}, active);
        b->style_hover = set_look({0.32, 0.32, 0.32, 0.9}, active);
        b->style_pressed = b->style_hover;
        b->focus_mode = FocusMode::All;
        b->set_meta("pad_key", "set:" + std::to_string(i));
        b->set_meta("set_index", i);
        if (pad) pad->register_control(b);
    }
}

void Hud::_on_ingame_set_pressed(int64_t index) {
    if (index == save_.active_set) return;
    gm_.switch_equipment_set(index);
    _build_ingame_set_buttons();
    _update_attack_slots();
    _update_all();
    if (character_screen().valid()) _build_character_screen();
}

// ---------------------------------------------------------------------------------------------
// Equipment screen

void Hud::_build_character_screen() { menus_->open(MENU_ENTITY); }

// ---------------------------------------------------------------------------------------------
// Multiplier tags

std::vector<std::string> Hud::_endergy_mult_tags() const {
    std::vector<std::string> tags;
    const int64_t sims = save_.simulations_completed;
    const double r = sims >= 1 ? std::pow(2.0, double(sims)) : 1.0;
    const double h = gm_.get_hell_resource_mult();
    const double m = gm_.get_metacoin_endergy_gain_bonus();
    const double f = gm_.get_metacoin_endergy_flux_mult();
    if (r <= 1 && h <= 1 && m <= 0 && f <= 1) return tags;
    if (r > 1)
        tags.push_back(sims < 63 ? fill(t("HUD_REALITY_MULT"), {int64_t(1) << sims})
                                 : fill(t("HUD_REALITY_MULT"), {r}));
    // With its decimal where it has one: hell 1 reads x1.5, not x1.
    if (h > 1) tags.push_back(fill(t("RUN_HELL_MULT"), {fmt_pct_short(h)}));
    if (f > 1) tags.push_back(fill(t("RUN_ABSOLUTE_MULT_META"), {int64_t(std::floor(f))}));
    if (m > 0) {
        double pct = 0.0;
        if (auto* meta = services_.find<MetaRules>())
            pct = meta->meta().metacoins.get_metacoin_endergy_gain_effective_pct();
        tags.push_back(fill(t("HUD_META_ENDERGY_TAG"), {fmt_pct_short(pct)}));
    }
    return tags;
}

const std::vector<std::string>& Hud::_loot_tags() {
    EndergyTagTexts::Inputs in;
    in.simulations = save_.simulations_completed;
    in.hell = gm_.get_hell_resource_mult();
    in.gain_bonus = gm_.get_metacoin_endergy_gain_bonus();
    in.flux = gm_.get_metacoin_endergy_flux_mult();
    if (auto* meta = services_.find<MetaRules>())
        in.gain_pct = meta->meta().metacoins.get_metacoin_endergy_gain_effective_pct();
    in.lang = _lang();
    if (_loot_tag_texts.stale(in)) _loot_tag_texts.texts = _endergy_mult_tags();
    return _loot_tag_texts.texts;
}

// ---------------------------------------------------------------------------------------------
// Enrage warning and pickup toast

// The warning and the toast are made once, hidden, and shown again for each use: a boss's
// enrage or a pickup in a frame of play makes no node. `enrage_label` and `toast_label` name
// them only while they show.
Label* Hud::_kept_enrage_label() {
    if (Label* l = _enrage_kept.get(); l && !l->is_queued_for_deletion()) return l;
    auto* l = base_control->add<Label>(t("ENRAGE"), "EnrageLabel");
    l->font_size = 20;
    l->font_color = {0.1, 0.1, 0.1, 1};
    l->outline_size = 2;
    l->outline_color = {0.5, 0.5, 0.5, 1};
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    place_control(l, 0, 0.5, 1, 0.5, 0, -120, 0, -90);
    l->hide();
    l->_get_minimum_size();  // its measure takes its room now
    _enrage_kept = l;
    return l;
}

Label* Hud::_kept_toast_label() {
    if (Label* l = _toast_kept.get(); l && !l->is_queued_for_deletion()) return l;
    auto* l = base_control->add<Label>("", "PickupToast");
    l->font_size = 35;
    l->font_color = UIUtils::YELLOW;
    l->outline_size = 6;
    l->outline_color = {0, 0, 0, 1};
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    place_control(l, 0, 0.5, 1, 0.5, 0, -200, 0, -160);
    l->hide();
    l->text.reserve(TOAST_TEXT_ROOM);
    _toast_kept = l;
    return l;
}

void Hud::show_enrage_warning() {
    RunHud::show_enrage_warning();
    if (enrage_label.valid()) return;
    Label* l = _kept_enrage_label();
    const std::string_view text = tr_text(tr_, "ENRAGE");
    if (l->text != text) l->text = text;  // the language changed since it was made
    // Over whatever the HUD opened since, as a label made now would be.
    base_control->move_child(l, std::numeric_limits<size_t>::max());
    l->show();
    enrage_label = l;
}

void Hud::hide_enrage_warning() {
    RunHud::hide_enrage_warning();
    if (Label* l = enrage_label.get()) l->hide();
    enrage_label.reset();
}

void Hud::show_pickup_bonus(const std::string& text) {
    RunHud::show_pickup_bonus(text);
    toast_left_ = 0;  // the HUD's own timer below hides it
    Label* l = toast_label.get();
    if (!l) {
        l = _kept_toast_label();
        base_control->move_child(l, std::numeric_limits<size_t>::max());
        l->show();
        toast_label = l;
    }
    l->text = text;
    // The toast goes 2.5 s after the latest text: a timer still counting starts again.
    if (_toast_timer && !_toast_timer->done()) {
        _toast_timer->set_time_left(2.5);
        return;
    }
    _toast_timer.reset();
    if (SceneTree* tr = tree()) {
        _toast_timer = tr->create_timer(2.5, true);
        _toast_timer->timeout.connect(life_, [this] { _hide_pickup_bonus(); });
    }
}

void Hud::_hide_pickup_bonus() {
    if (Label* l = toast_label.get()) l->hide();
    toast_label.reset();
    _toast_timer.reset();
    toast_.clear();
}

}  // namespace velk
