// The top row's reality label (with the speedrun clock written into it and the time-up
// overlay), the safe-area shift, and the controls choice of a touch device's first run.
#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hud/hud.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/player.h"
#include "text/text_fill.h"
#include "ui/audio_manager.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
Label* add_text(Control* parent, const std::string& name, const std::string& text, double size,
                Color color, int outline) {
    auto* l = UIUtils::add_label(parent, name, text, size, color, outline);
    l->horizontal_alignment = HAlign::Center;
    return l;
}

// A full-screen layer of the HUD above everything else, with a backdrop that takes every press.
Control* full_overlay(Hud& hud, const std::string& name, double backdrop_alpha) {
    auto* root = hud.add<Control>(name);
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root->set_z_index(300);
    root->mouse_filter = MouseFilter::Stop;
    root->set_meta("pad_modal", true);
    auto* dim = root->add<ColorRect>(Color{0, 0, 0, backdrop_alpha}, "Backdrop");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    dim->mouse_filter = MouseFilter::Stop;
    return root;
}

// The centred column of an overlay, held to the phone column.
VBoxContainer* centred_column(Hud& hud, Control* root, double separation, double width) {
    auto* col = root->add<VBoxContainer>("Column");
    col->separation = separation;
    col->alignment = BoxAlignment::Center;
    col->mouse_filter = MouseFilter::Ignore;
    place_control(col, 0.5, 0, 0.5, 1, -width / 2, 0, width / 2, 0);
    if (auto* ui = hud.services().find<UIUtils>()) ui->pin_to_column(col);
    return col;
}

StyleBoxFlat card_look(Color bg) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_border_width_all(3);
    s.border_color = UIUtils::YELLOW;
    s.set_corner_radius_all(14);
    s.set_content_margin_all(10);
    return s;
}

// The picture of a controls card: the joystick's ring and knob, or a finger dot and a target
// joined by an arrow.
class ControlsArt : public Control {
public:
    explicit ControlsArt(bool joystick) : Control("Art"), joystick_(joystick) {
        custom_minimum_size = {0, 96};
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void _draw_control(Canvas& canvas) override {
        const Vec2 c = size() * 0.5;
        const Color white{1, 1, 1, 1};
        if (joystick_) {
            canvas.draw_circle(c, 40, white, false, 2.0);
            canvas.draw_circle(c + Vec2{16, -10}, 17, white, true);
            return;
        }
        const Vec2 dot = c + Vec2{-46, 14};
        const Vec2 target = c + Vec2{42, -16};
        canvas.draw_circle(dot, 13, UIUtils::YELLOW, true);
        canvas.draw_circle(target, 15, white, false, 2.0);
        canvas.draw_circle(target, 3, white, true);
        const Vec2 d = target - dot;
        const double len = d.length();
        if (len <= 0) return;
        const Vec2 u = d / len;
        const Vec2 n{-u.y, u.x};
        const Vec2 tip = target - u * 11.0;
        const Vec2 head_base = tip - u * 10.0;
        canvas.draw_line(dot + u * 18.0, head_base, white, 2.0);
        canvas.draw_polygon({tip, head_base + n * 6.0, head_base - n * 6.0}, white);
    }

private:
    bool joystick_;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Reality label

void Hud::_build_reality_label() {
    auto* l = base_control->add<Label>("", "RealityLabel");
    l->font_size = 17;
    l->font_color = UIUtils::YELLOW;
    l->outline_size = 4;
    l->horizontal_alignment = HAlign::Right;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    l->clip_text = true;
    // Mirror of the tier text: 400 wide, its right edge 45 in from the screen's edge.
    place_control(l, 1, 0, 1, 0, -445, 8, -45, 30);
    _reality_label = l;
    std::string text;
    if (save_.hell_level > 0)
        text = GameManager::get_hell_name(save_.hell_level);
    else if (save_.simulation_mode)
        text = t("SIMULATION");
    else if (save_.simulations_completed >= 4)
        text = t("WORLD");
    else if (save_.simulations_completed >= 2)
        text = fill(t("REALITY_FMT"), {save_.simulations_completed});
    else if (save_.simulations_completed == 1)
        text = t("REALITY");
    l->text = text;
    l->set_visible(!text.empty());
}

void Hud::_apply_safe_area_offset() {
    // The tier bar, tier text, level label and sidebars take the offset as they are built; the
    // reality label comes after them.
    const double safe = std::floor(save_.safe_area_offset);
    if (safe <= 0 || !_reality_label) return;
    _reality_label->offset_top += safe;
    _reality_label->offset_bottom += safe;
}

void Hud::_on_special_event_seen() {
    if (!_reality_label || save_.simulation_mode || save_.hell_level > 0) return;
    const int64_t n = save_.simulations_completed;
    if (n < 1 || n > 3) return;
    _reality_label->text = t("REALITY_GLITCHED_" + std::to_string(n));
    _reality_label->show();
}

// ---------------------------------------------------------------------------------------------
// Speedrun clock and time-up overlay

void Hud::_update_speedrun_hud() {
    if (!save_.speedrun_active || !_reality_label) return;
    Speedrun* sr = services_.find<Speedrun>();
    if (!sr) return;
    const double left = sr->remaining_s();
    if (_speedrun_title.empty()) _speedrun_title = sr->title();
    // The text changes once a second: compare in place before building a new one.
    const auto shown = int64_t(std::ceil(std::max(0.0, left)));
    if (shown != _speedrun_shown_s || _reality_label->text.rfind(_speedrun_title, 0) != 0) {
        _speedrun_shown_s = shown;
        _reality_label->text = _speedrun_title + " " + Speedrun::fmt_clock(left);
    }
    const bool warn = left > 0 && left < 60 && int64_t(std::floor(2 * left)) % 2 == 0;
    if (warn != _speedrun_warning) {
        _speedrun_warning = warn;
        _reality_label->font_color = warn ? Color{1, 1, 1, 1} : UIUtils::YELLOW;
    }
    if (sr->state() != "running" && !_time_up_overlay.valid()) _on_speedrun_time_up();
}

void Hud::_on_speedrun_time_up() {
    if (!save_.speedrun_active || _time_up_overlay.valid() || !is_inside_tree()) return;
    Speedrun* sr = services_.find<Speedrun>();
    if (SceneTree* tr = tree()) tr->set_paused(true);
    Control* root = full_overlay(*this, "SpeedrunTimeUp", 0.92);
    VBoxContainer* col = centred_column(*this, root, 20, 460);
    add_text(col, "Title", t("SPEEDRUN_TIME_UP"), 28, UIUtils::YELLOW, 4);
    Label* body = add_text(col, "Result", sr ? sr->result_text() : "", 16, UIUtils::LIGHT_TEXT, 0);
    body->autowrap = Autowrap::Smart;
    body->custom_minimum_size = {330, 0};
    if (ui_) {
        auto btn = ui_->make_button(t("SPEEDRUN_LEAVE"), {260, 46}, 16);
        btn->font_color = UIUtils::YELLOW;
        btn->font_hover_color = UIUtils::YELLOW;
        btn->size_flags_horizontal = SIZE_SHRINK_CENTER;
        btn->set_meta("pad_key", "speedrun_leave");
        btn->pressed.connect(life_, [this] {
            if (Speedrun* s = services_.find<Speedrun>()) s->leave();
            _return_to_menu();
        });
        auto* b = static_cast<Button*>(col->add_child(std::move(btn)));
        if (auto* pad = services_.find<PadInput>()) pad->register_control(b, true);
        b->set_name("LeaveButton");
    }
    _time_up_overlay = root;
}

// ---------------------------------------------------------------------------------------------
// Controls choice

void Hud::show_controls_choice() {
    if (_controls_overlay.valid() || !is_inside_tree()) return;
    if (SceneTree* tr = tree()) tr->set_paused(true);
    Control* root = full_overlay(*this, "ControlsChoice", 0.55);
    VBoxContainer* col =
        centred_column(*this, root, 22, 2 * CONTROLS_CARD_SIZE.x + CONTROLS_GAP + 20);
    Label* title = add_text(col, "Title", t("CONTROLS_CHOICE_TITLE"), 24, UIUtils::YELLOW, 4);
    title->autowrap = Autowrap::Smart;
    title->custom_minimum_size = {380, 0};

    auto* row = col->add<HBoxContainer>("Cards");
    row->separation = CONTROLS_GAP;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    auto make_card = [&](bool joystick) {
        auto* b = row->add<Button>("", joystick ? "JoystickCard" : "TouchCard");
        b->custom_minimum_size = CONTROLS_CARD_SIZE;
        b->focus_mode = FocusMode::All;
        b->style_normal = card_look({0.04, 0.04, 0.05, 0.96});
        b->style_disabled = b->style_normal;
        b->focus_style = b->style_normal;
        b->style_hover = card_look({0.22, 0.15, 0.06, 0.96});
        b->style_pressed = b->style_hover;
        b->set_meta("pad_key", joystick ? "controls_joystick" : "controls_touch");
        auto* inner = b->add<VBoxContainer>("Inner");
        inner->separation = 8;
        inner->mouse_filter = MouseFilter::Ignore;
        place_control(inner, 0, 0, 1, 1, 12, 14, -12, -12);
        inner->add<ControlsArt>(joystick);
        Label* name = add_text(inner, "Name", t(joystick ? "CONTROLS_JOYSTICK" : "CONTROLS_TOUCH"),
                               19, UIUtils::YELLOW, 0);
        name->autowrap = Autowrap::Smart;
        Label* desc =
            add_text(inner, "Desc", t(joystick ? "CONTROLS_JOYSTICK_DESC" : "CONTROLS_TOUCH_DESC"),
                     14, UIUtils::LIGHT_TEXT, 0);
        desc->autowrap = Autowrap::Smart;
        b->pressed.connect(life_, [this, joystick] { _on_controls_chosen(joystick); });
        // Locked for the first moments, so a tap meant for the field chooses nothing.
        b->disabled = true;
        return b;
    };
    Button* joy = make_card(true);
    Button* touch = make_card(false);
    _controls_joystick_card = joy;
    _controls_touch_card = touch;

    auto* note = col->add<HBoxContainer>("Note");
    note->separation = 10;
    note->alignment = BoxAlignment::Center;
    note->mouse_filter = MouseFilter::Ignore;
    if (images_) {
        auto* gear =
            note->add<TextureRect>(images_->load("resources/icon/tab_options.png"), "Gear");
        gear->expand = true;
        gear->custom_minimum_size = {40, 40};
        gear->mouse_filter = MouseFilter::Ignore;
    }
    Label* later = add_text(note, "Later", t("CONTROLS_CHANGE_LATER"), 15, UIUtils::LIGHT_TEXT, 0);
    later->horizontal_alignment = HAlign::Left;
    if (ui_)
        ui_->wrap_label(later, 300);
    else
        later->autowrap = Autowrap::Smart;

    if (SceneTree* tr = tree()) {
        auto timer = tr->create_timer(CONTROLS_LOCK_S, true);
        timer->timeout.connect(life_, [this] {
            for (auto* ref : {&_controls_joystick_card, &_controls_touch_card})
                if (Button* b = ref->get()) b->disabled = false;
        });
    }
    if (auto* pad = services_.find<PadInput>()) {
        pad->register_control(joy, true, CONTROLS_LOCK_S);
        pad->register_control(touch);
    }
    _controls_overlay = root;
}

void Hud::_on_controls_chosen(bool joystick) {
    Control* overlay = _controls_overlay.get();
    if (!overlay || overlay->has_queued_ancestor()) return;
    if (save_.selection_sounds_enabled)
        if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.0, 1.2);
    save_.use_joystick = joystick;
    save_.controls_asked = true;
    save_.save_data();
    if (auto* p = dynamic_cast<Player*>(player_.get())) p->use_joystick = joystick;
    overlay->queue_free();
    _controls_overlay.reset();
    _controls_joystick_card.reset();
    _controls_touch_card.reset();
    _unpause_by_rule(Closing::Keeper);
}

}  // namespace velk
