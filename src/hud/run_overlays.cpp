/*
 * Puts up three overlays that cover the whole screen: the end of a speedrun, the choice of
 * controls, and the intro of the last stand. Each `open` builds its nodes under the HUD's layer
 * and pushes the screen onto the stack last, when it is complete. Keys and pad events then arrive
 * through `input`, while presses arrive through signals tied to the overlay's lifetime. The first
 * two share the backdrop, the column and the input rule of `one_way_out`; the intro has its own,
 * since a press anywhere ends it. The outcome leaves through the caller's function or, for the
 * intro, through `last_stand_intro_done`.
 */
#include "hud/run_overlays.h"

#include "engine/media/canvas_item.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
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

// The overlay's own node: the whole screen, above the HUD's other layers, with a backdrop that
// takes every press.
void full_overlay(Screen& root, int z, double backdrop_alpha) {
    root.set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root.set_z_index(z);
    root.mouse_filter = MouseFilter::Stop;
    root.set_meta("pad_modal", true);
    auto* dim = root.add<ColorRect>(Color{0, 0, 0, backdrop_alpha}, "Backdrop");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    dim->mouse_filter = MouseFilter::Stop;
}

// The centred column of an overlay, held to the phone column.
VBoxContainer* centred_column(Services& sv, Control* root, double separation, double width) {
    auto* col = root->add<VBoxContainer>("Column");
    col->separation = separation;
    col->alignment = BoxAlignment::Center;
    col->mouse_filter = MouseFilter::Ignore;
    // Both side anchors sit on the middle of the screen, and the offsets spread the column evenly
    // around it: a width of 460 reaches from -230 to 230. Top and bottom follow the screen's full
    // height.
    place_control(col, 0.5, 0, 0.5, 1, -width / 2, 0, width / 2, 0);
    if (auto* ui = sv.find<UIUtils>()) ui->pin_to_column(col);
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
        // Asks only for height; the width of 0 leaves the picture as wide as its card's inner
        // column, and the drawing centres itself in whatever it gets.
        custom_minimum_size = {0, 96};
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void _draw_control(Canvas& canvas) override {
        const Vec2 c = size() * 0.5;
        const Color white{1, 1, 1, 1};
        if (joystick_) {
            canvas.draw_circle(c, 40, white, false, 2.0);
            // The knob is pushed off centre as if held, yet stays within the ring: its offset is
            // about 18.9 long, and with its radius of 17 it reaches 35.9 of the ring's 40.
            canvas.draw_circle(c + Vec2{16, -10}, 17, white, true);
            return;
        }
        const Vec2 dot = c + Vec2{-46, 14};
        const Vec2 target = c + Vec2{42, -16};
        canvas.draw_circle(dot, 13, UIUtils::YELLOW, true);
        canvas.draw_circle(target, 15, white, false, 2.0);
        canvas.draw_circle(target, 3, white, true);
        // The arrow is laid out along the unit vector `u` from dot to target, with `n` at a right
        // angle to it for the width of the head. The distance here is about 93. The shaft starts
        // 18 from the dot's centre, 5 clear of its edge, and ends at the base of the head, 21
        // short of the target's centre, so it is about 54 long. The head is 10 long and 12 wide,
        // and its tip lies 11 from the centre, just inside the target's ring of 15.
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

// Keys stay off the run under an overlay with one way out; the pad and the pointer reach its
// own buttons (focus navigation, the hit test) and nothing beneath. Back (Escape, the pad's
// back and pause) goes on to the screen's `back`, which keeps it.
InputAnswer one_way_out(HudPort* hud, const InputEvent& ev) {
    // Key releases and repeats are taken as well as presses, so no half of a key stroke reaches
    // the run. Escape alone is let through.
    if (ev.type == InputEvent::Type::Key)
        return ev.key == keys::ESCAPE ? InputAnswer::Pass : InputAnswer::Take;
    // The HUD is tested first because the action lookup needs its services. Without a HUD a pad
    // event gets the same `Stop` as the rest.
    if (hud && ev.is_pad() &&
        (action_pressed(hud->services(), ev, "pad_back") ||
         action_pressed(hud->services(), ev, "pad_pause")))
        return InputAnswer::Pass;
    return InputAnswer::Stop;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The speedrun's time-up overlay

TimeUpScreen* TimeUpScreen::open(HudPort& hud, std::function<void()> leave) {
    Services& sv = hud.services();
    auto* root = hud.layer().add<TimeUpScreen>(hud);
    full_overlay(*root, Z, 0.92);
    VBoxContainer* col = centred_column(sv, root, 20, 460);
    add_text(col, "Title", hud.t("SPEEDRUN_TIME_UP"), 28, UIUtils::YELLOW, 4);
    Speedrun* sr = sv.find<Speedrun>();
    // Without a speedrun service the result line is simply empty, and the overlay stands all the
    // same.
    Label* body = add_text(col, "Result", sr ? sr->result_text() : "", 16, UIUtils::LIGHT_TEXT, 0);
    body->autowrap = Autowrap::Smart;
    body->custom_minimum_size = {330, 0};
    if (UIUtils* ui = sv.find<UIUtils>()) {
        auto btn = ui->make_button(hud.t("SPEEDRUN_LEAVE"), {260, 46}, 16);
        btn->font_color = UIUtils::YELLOW;
        btn->font_hover_color = UIUtils::YELLOW;
        btn->size_flags_horizontal = SIZE_SHRINK_CENTER;
        btn->set_meta("pad_key", "speedrun_leave");
        btn->pressed.connect(root->lifetime(), std::move(leave));
        // Ownership passes to the column here and `btn` is empty afterwards, so the later lines
        // work with the pointer that `add_child` returns.
        auto* b = static_cast<Button*>(col->add_child(std::move(btn)));
        if (auto* pad = sv.find<PadInput>()) pad->register_control(b, true);
        b->set_name("LeaveButton");
        root->leave_button = b;
    }
    hud.screens().push(root);
    return root;
}

InputAnswer TimeUpScreen::input(const InputEvent& ev) {
    // Enter or Space leaves the ended speedrun: the keyboard's one way out.
    HudPort* hud = hud_.get();
    const Input* in = hud ? hud->services().find<Input>() : nullptr;
    // The button is pressed here, and the event still goes on to `one_way_out`, which takes it as
    // it does other keys, so the Enter that leaves the speedrun does nothing underneath. Repeats
    // are left out, so a key held down since the run does not press the button.
    if (ev.type == InputEvent::Type::Key && ev.pressed && !ev.echo && in &&
        in->event_is_action_pressed(ev, "ui_accept"))
        if (Button* b = leave_button.get()) b->press();
    return one_way_out(hud, ev);
}

// ---------------------------------------------------------------------------------------------
// The controls choice

ControlsChoice* ControlsChoice::open(HudPort& hud, std::function<void(bool)> chosen) {
    Services& sv = hud.services();
    auto* root = hud.layer().add<ControlsChoice>(hud, std::move(chosen));
    full_overlay(*root, TimeUpScreen::Z, 0.55);
    // Wide enough for the two cards and the gap between them, with 20 to spare, which is 10 on
    // each side as the row is centred.
    VBoxContainer* col = centred_column(sv, root, 22, 2 * CARD_SIZE.x + GAP + 20);
    Label* title = add_text(col, "Title", hud.t("CONTROLS_CHOICE_TITLE"), 24, UIUtils::YELLOW, 4);
    title->autowrap = Autowrap::Smart;
    title->custom_minimum_size = {380, 0};

    auto* row = col->add<HBoxContainer>("Cards");
    row->separation = GAP;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    auto make_card = [&](bool joystick) {
        auto* b = row->add<Button>("", joystick ? "JoystickCard" : "TouchCard");
        b->custom_minimum_size = CARD_SIZE;
        b->focus_mode = FocusMode::All;
        b->style_normal = card_look({0.04, 0.04, 0.05, 0.96});
        // The locked card looks just like a ready one, so the short lock does not show as a
        // flicker. The focus look is the plain one too, and a press keeps the hover look.
        b->style_disabled = b->style_normal;
        b->focus_style = b->style_normal;
        b->style_hover = card_look({0.22, 0.15, 0.06, 0.96});
        b->style_pressed = b->style_hover;
        b->set_meta("pad_key", joystick ? "controls_joystick" : "controls_touch");
        auto* inner = b->add<VBoxContainer>("Inner");
        inner->separation = 8;
        inner->mouse_filter = MouseFilter::Ignore;
        // Fills the card with an inset of 12 at the sides and the bottom and 14 at the top. The
        // column and what it holds must ignore the pointer, or they would keep presses from the
        // button they cover.
        place_control(inner, 0, 0, 1, 1, 12, 14, -12, -12);
        inner->add<ControlsArt>(joystick);
        Label* name = add_text(inner, "Name",
                               hud.t(joystick ? "CONTROLS_JOYSTICK" : "CONTROLS_TOUCH"), 19,
                               UIUtils::YELLOW, 0);
        name->autowrap = Autowrap::Smart;
        Label* desc = add_text(inner, "Desc",
                               hud.t(joystick ? "CONTROLS_JOYSTICK_DESC" : "CONTROLS_TOUCH_DESC"),
                               14, UIUtils::LIGHT_TEXT, 0);
        desc->autowrap = Autowrap::Smart;
        // The bare `root` may be captured because the connection is tied to its lifetime and ends
        // with it.
        b->pressed.connect(root->lifetime(), [root, joystick] { root->choose(joystick); });
        // Locked for the first moments, so a tap meant for the field chooses nothing.
        b->disabled = true;
        return b;
    };
    Button* joy = make_card(true);
    Button* touch = make_card(false);
    root->joystick_card = joy;
    root->touch_card = touch;

    auto* note = col->add<HBoxContainer>("Note");
    note->separation = 10;
    note->alignment = BoxAlignment::Center;
    note->mouse_filter = MouseFilter::Ignore;
    if (Images* images = sv.find<Images>()) {
        auto* gear =
            note->add<TextureRect>(images->load("resources/icon/tab_options.png"), "Gear");
        gear->expand = true;
        gear->custom_minimum_size = {40, 40};
        gear->mouse_filter = MouseFilter::Ignore;
    }
    Label* later =
        add_text(note, "Later", hud.t("CONTROLS_CHANGE_LATER"), 15, UIUtils::LIGHT_TEXT, 0);
    later->horizontal_alignment = HAlign::Left;
    if (UIUtils* ui = sv.find<UIUtils>())
        ui->wrap_label(later, 300);
    else
        later->autowrap = Autowrap::Smart;

    if (SceneTree* tr = hud.layer().tree()) {
        auto timer = tr->create_timer(LOCK_S, true);
        // Both cards unlock in the same moment. The timer may fire after the overlay has closed,
        // which is why it too hangs on the overlay's lifetime and asks each reference again.
        timer->timeout.connect(root->lifetime(), [root] {
            for (auto* ref : {&root->joystick_card, &root->touch_card})
                if (Button* b = ref->get()) b->disabled = false;
        });
    }
    if (auto* pad = sv.find<PadInput>()) {
        // The pad is given the same `LOCK_S` as the timer above; the two belong together, so
        // change the constant and not one of the uses.
        pad->register_control(joy, true, LOCK_S);
        pad->register_control(touch);
    }
    hud.screens().push(root);
    return root;
}

InputAnswer ControlsChoice::input(const InputEvent& ev) { return one_way_out(hud_.get(), ev); }

void ControlsChoice::choose(bool joystick) {
    HudPort* hud = hud_.get();
    // A closed overlay can still receive a press until it is deleted. Without this test, touching
    // both cards at nearly the same time could store the second choice over the first and call
    // `chosen_` twice.
    if (!hud || has_queued_ancestor()) return;
    Services& sv = hud->services();
    SaveManager& save = sv.get<SaveManager>();
    if (save.selection_sounds_enabled)
        if (auto* audio = sv.find<AudioManager>()) audio->play_sfx("pickup", 1.0, 1.2);
    save.use_joystick = joystick;
    // Stored in the same save as the choice itself, so the profile never holds one without the
    // other.
    save.controls_asked = true;
    save.save_data();
    // Called after the save, so the receiver finds the new setting in the profile, and before
    // `close`, as the function is a member of this screen and the screen should still be standing
    // while it runs.
    if (chosen_) chosen_(joystick);
    close();  // off the stack: the run goes on unless another screen keeps it paused
}

// ---------------------------------------------------------------------------------------------
// The last stand's intro

LastStandIntro* LastStandIntro::open(HudPort& hud) {
    auto* root = hud.layer().add<LastStandIntro>(hud);
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    root->set_z_index(Z);
    root->mouse_filter = MouseFilter::Stop;
    auto* dim = root->add<ColorRect>(Color{0, 0, 0, 0.95}, "Backdrop");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Unlike the backdrop of the other overlays, this one passes presses on to the root, where the
    // handler below listens. With `Stop` it would keep them, and a tap could not end the intro.
    // The column and its lines ignore the pointer for the same reason.
    dim->mouse_filter = MouseFilter::Pass;
    root->gui_input.connect(root->lifetime(), [root](const InputEvent& ev) {
        using T = InputEvent::Type;
        // Only the press itself counts: releases, drags and pointer moves are left alone, so
        // lifting a finger that was down before the intro came does not dismiss it.
        if (!ev.pressed || (ev.type != T::Touch && ev.type != T::MouseButton)) return;
        ev.set_handled();
        root->dismiss();
    });
    auto* col = root->add<VBoxContainer>("Lines");
    col->separation = 40;
    col->alignment = BoxAlignment::Center;
    col->mouse_filter = MouseFilter::Ignore;
    place_control(col, 0, 0, 1, 1, 40, 0, -40, 0);
    auto line = [&](const std::string& name, const std::string& key) {
        auto* l = col->add<Label>(hud.t(key), name);
        l->font_size = 16;
        l->font_color = {1, 1, 1, 1};
        l->horizontal_alignment = HAlign::Center;
        l->autowrap = Autowrap::Smart;
        l->mouse_filter = MouseFilter::Ignore;
        // The lines start fully transparent and are laid out from the beginning, so the text does
        // not shift when the second one appears.
        l->modulate.a = 0.0;
        return NodeRef<Label>(l);
    };
    NodeRef<Label> first = line("First", "WITHIN_ONLY_THING");
    NodeRef<Label> second = line("Second", "LAST_STAND_INTRO");
    if (SceneTree* tr = hud.layer().tree()) {
        // Makes the setter for one line's opacity. It looks the label up at every step, as the
        // tween holds no claim on the node.
        auto fade = [](NodeRef<Label> ref) {
            return [ref](double a) {
                if (Label* l = ref.get()) l->modulate.a = a;
            };
        };
        // The steps run one after another: the first line fades in over `FADE_S`, nothing changes
        // for `GAP_S`, then the second fades in, so the whole takes twice `FADE_S` plus `GAP_S`.
        // Nothing waits for the end; a press may dismiss the intro at any point of it.
        root->fade_ = tr->create_tween(root);
        root->fade_->tween_method<double>(fade(first), 0.0, 1.0, FADE_S);
        root->fade_->tween_interval(GAP_S);
        root->fade_->tween_method<double>(fade(second), 0.0, 1.0, FADE_S);
    }
    hud.screens().push(root);
    return root;
}

InputAnswer LastStandIntro::input(const InputEvent& ev) {
    // A pad button or a key dismisses it as a press of the screen does: a player with neither
    // touch nor mouse could not start the stand otherwise. The pad's buttons reach the stack
    // only while the pad option is on.
    using T = InputEvent::Type;
    const bool dismiss =
        (ev.type == T::PadButton && ev.pressed && dismiss_button(ev.pad_button)) ||
        (ev.type == T::Key && ev.pressed && !ev.echo && dismiss_key(ev.key));
    // Events that do not dismiss the intro are passed on, not stopped as in `one_way_out`, so this
    // screen by itself does not keep other keys from what lies beneath.
    if (!dismiss) return InputAnswer::Pass;
    this->dismiss();
    return InputAnswer::Take;
}

// The flag has to be tested here as well as in `drop`, which sets it: a second press would
// otherwise pass through `drop` without effect and still emit. The signal goes out once, after the
// intro is off the stack, so whoever starts the stand on it does not find the intro in the way.
void LastStandIntro::dismiss() {
    if (done_) return;
    drop();
    if (HudPort* hud = hud_.get()) hud->gm_ref().last_stand_intro_done.emit();
}

// Takes the intro down without the signal, so nothing that waits for `last_stand_intro_done` is
// set going. Once it has run, a later `dismiss` does nothing either.
void LastStandIntro::drop() {
    if (done_) return;
    done_ = true;
    // Ends a fade still under way, so it does not go on working on the labels of a closed screen.
    // There is no tween when the layer had no scene tree.
    if (fade_) fade_->kill();
    close();
}

}  // namespace velk
