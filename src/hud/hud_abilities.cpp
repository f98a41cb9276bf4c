// The dash, Hold and Freeze bars around the figure, the round Hold and Freeze buttons at the
// lower corners, and the small badges that name a pad button or a key beside a HUD button.
#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "run/player.h"
#include "ui/pad_glyph.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr double BAR_W = 100.0;
constexpr double BTN_SIZE = 60.0;
constexpr double BTN_SIDE_GAP = 14.0;
// The button's top edge lies 170 above the screen's bottom; with a size of 60 its lower edge ends
// 110 above it.
constexpr double BTN_TOP_FROM_BOTTOM = 170.0;
constexpr double BADGE_H = 20.0;
// Places relative to the screen's centre, negative upward.
constexpr double DASH_TOP = 60, DASH_BOTTOM = 82;
// Both upper bars are 12 tall. Freeze ends at -37 and Hold starts at -35, so a gap of 2 stays
// between them when they are stacked.
constexpr double HOLD_TOP = -35, HOLD_BOTTOM = -23;
constexpr double FREEZE_TOP = -49, FREEZE_BOTTOM = -37;

// All four anchors sit at the centre, so only the offsets matter: the bar spans -50 to 50 across
// and keeps its width at every screen size.
void set_bar_place(Control* c, double top, double bottom) {
    place_control(c, 0.5, 0.5, 0.5, 0.5, -BAR_W / 2, top, BAR_W / 2, bottom);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The circle

Hud::AbilityCircle::AbilityCircle(std::string caption, double size)
    : Control("AbilityCircle"), label(std::move(caption)), btn_size(size) {
    custom_minimum_size = {size, size};
    // The circle takes the pointer itself; the box that _make_ability_btn puts around it ignores
    // the mouse.
    mouse_filter = MouseFilter::Stop;
}

void Hud::AbilityCircle::_draw_control(Canvas& canvas) {
    const Vec2 c = size() * 0.5;
    // One unit is taken off so the outline stays within the control: a size of 60 gives a radius
    // of 29.
    const double r = btn_size / 2 - 1;
    const double fill = is_disabled ? 0.3 : 0.45;
    canvas.draw_circle(c, r, {fill, fill, fill, 0.9}, true);
    const Color edge = is_disabled ? Color{0.5, 0.5, 0.5, 1} : UIUtils::YELLOW;
    canvas.draw_circle(c, r, edge, false, 1.0);
    TextStyle st;
    st.size = 13;
    st.color = edge;
    // Without fonts the width counts as 0, so the caption then starts at the middle instead of
    // being centred.
    const double w = canvas.fonts().available() ? canvas.fonts().width(label, st.size) : 0.0;
    canvas.draw_string(label, {(size().x - w) * 0.5, c.y + 5}, st);
}

// ---------------------------------------------------------------------------------------------
// The bars

Hud::CdBar Hud::_build_cd_bar(double top, double bottom, const std::string& caption) {
    CdBar out;
    out.container = base_control->add<Control>("CdBar");
    out.container->mouse_filter = MouseFilter::Ignore;
    set_bar_place(out.container, top, bottom);
    out.bar = out.container->add<ProgressBar>("Bar");
    // The range is 0 to 1, so the update methods write a plain fraction and clamp it to the same
    // limits.
    out.bar->min_value = 0.0;
    out.bar->max_value = 1.0;
    out.bar->mouse_filter = MouseFilter::Ignore;
    out.bar->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    StyleBoxFlat bg;
    bg.bg_color = {0.2, 0.2, 0.2, 0.6};
    bg.set_corner_radius_all(4);
    StyleBoxFlat fill;
    fill.bg_color = UIUtils::YELLOW;
    fill.set_corner_radius_all(4);
    out.bar->style_background = bg;
    out.bar->style_fill = fill;
    out.label = out.container->add<Label>(caption, "Caption");
    out.label->font_size = 11;
    out.label->font_color = {1, 1, 1, 1};
    out.label->outline_size = 2;
    out.label->outline_color = {0, 0, 0, 1};
    out.label->horizontal_alignment = HAlign::Center;
    out.label->vertical_alignment = VAlign::Center;
    out.label->mouse_filter = MouseFilter::Ignore;
    out.label->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // A new bar starts hidden; its own update method shows it once there is something to count.
    out.container->hide();
    return out;
}

void Hud::_build_dash_cd_bar() {
    CdBar b = _build_cd_bar(DASH_TOP, DASH_BOTTOM, t("DASH"));
    // The shared builder names each container "CdBar", so the three callers rename theirs to tell
    // them apart in the tree.
    b.container->set_name("DashCdBar");
    dash_cd_container = b.container;
    dash_cd_bar = b.bar;
    dash_cd_label = b.label;
}

void Hud::_build_hold_cd_bar() {
    CdBar b = _build_cd_bar(HOLD_TOP, HOLD_BOTTOM, "Hold");
    b.container->set_name("HoldCdBar");
    hold_cd_container = b.container;
    hold_cd_bar = b.bar;
    hold_cd_label = b.label;
}

void Hud::_build_freeze_cd_bar() {
    CdBar b = _build_cd_bar(FREEZE_TOP, FREEZE_BOTTOM, "Freeze");
    b.container->set_name("FreezeCdBar");
    freeze_cd_container = b.container;
    freeze_cd_bar = b.bar;
    freeze_cd_label = b.label;
}

void Hud::_update_dash_cd_bar() {
    if (!dash_cd_container) return;
    // The cast yields null both when there is no player and when the node is of another type;
    // either way the bar is hidden below.
    const auto* p = dynamic_cast<const Player*>(player_.get());
    // The bar shows only while a dash is cooling down. Leaving here at 0 or less also means a
    // ready dash shows no full bar.
    if (!save_.dash_unlocked || !p || p->dash_cooldown <= 0) {
        dash_cd_container->hide();
        return;
    }
    // The bar fills as the cooldown runs out: with a quarter of DASH_COOLDOWN left it stands at
    // 0.75. The clamp covers a cooldown longer than the constant.
    dash_cd_bar->value = std::clamp(1.0 - p->dash_cooldown / Player::DASH_COOLDOWN, 0.0, 1.0);
    dash_cd_container->show();
}

void Hud::_update_hold_cd_bar() {
    if (!hold_cd_container) return;
    if (!gm_.hold_active) {
        hold_cd_container->hide();
        return;
    }
    // Unlike the dash bar this one is not inverted: it shows the timer itself as a share of
    // HOLD_DURATION, so half the duration gives 0.5.
    hold_cd_bar->value = std::clamp(gm_.hold_timer / GameManager::HOLD_DURATION, 0.0, 1.0);
    hold_cd_container->show();
}

// Reads whether the Hold bar is visible, so _update_hold_cd_bar should run first in the same pass;
// otherwise the placing follows Hold's state from the pass before.
void Hud::_update_freeze_cd_bar() {
    if (!freeze_cd_container) return;
    if (!gm_.freeze_active) {
        freeze_cd_container->hide();
        return;
    }
    freeze_cd_bar->value = std::clamp(gm_.freeze_timer / GameManager::FREEZE_DURATION, 0.0, 1.0);
    // Stacked over Hold while both run; in Hold's place alone.
    const bool hold_shown = hold_cd_container && hold_cd_container->is_visible();
    // The place is set again at each call, because Hold can start or end while Freeze is still
    // running.
    if (hold_shown)
        set_bar_place(freeze_cd_container, FREEZE_TOP, FREEZE_BOTTOM);
    else
        set_bar_place(freeze_cd_container, HOLD_TOP, HOLD_BOTTOM);
    freeze_cd_container->show();
}

// ---------------------------------------------------------------------------------------------
// The buttons

Control* Hud::_make_ability_btn(const std::string& caption, bool right) {
    // The box carries the place and the badges, while the circle inside it fills it and takes the
    // presses.
    auto* box = base_control->add<Control>(caption + "Button");
    box->mouse_filter = MouseFilter::Ignore;
    // The anchors sit in a lower corner, so offsets run inward from it. On the right the box spans
    // -74 to -14 across and -170 to -110 down; the left one mirrors this with 14 to 74.
    if (right)
        place_control(box, 1, 1, 1, 1, -BTN_SIDE_GAP - BTN_SIZE, -BTN_TOP_FROM_BOTTOM, -BTN_SIDE_GAP,
            -BTN_TOP_FROM_BOTTOM + BTN_SIZE);
    else
        place_control(box, 0, 1, 0, 1, BTN_SIDE_GAP, -BTN_TOP_FROM_BOTTOM, BTN_SIDE_GAP + BTN_SIZE,
            -BTN_TOP_FROM_BOTTOM + BTN_SIZE);
    auto* circle = box->add<AbilityCircle>(caption, BTN_SIZE);
    circle->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The caption decides which ability the press activates and which handle is filled. Any text
    // other than "Hold", a translated one included, would make this a Freeze button.
    const bool hold = caption == "Hold";
    circle->gui_input.connect(life_,
                              [this, hold](const InputEvent& ev) { _on_ability_press(ev, hold); });
    if (hold)
        hold_circle = circle;
    else
        freeze_circle = circle;
    return box;
}

// May be called again at any time: a button is made only when its ability is unlocked and its
// handle holds no live control, so repeated calls add no second one.
void Hud::_build_hold_freeze_buttons() {
    MetaRules* meta = services_.find<MetaRules>();
    if (!meta || !base_control) return;
    if (meta->counters().is_hold_unlocked() && !hold_btn.valid()) {
        Control* b = _make_ability_btn("Hold", true);
        _add_pad_badge(b, "pad_hold", 0);
        _add_key_badge(b, "hold", 0);
        hold_btn = b;
    }
    if (meta->counters().is_freeze_unlocked() && !freeze_btn.valid()) {
        Control* b = _make_ability_btn("Freeze", false);
        _add_pad_badge(b, "pad_freeze", 0);
        _add_key_badge(b, "freeze", 0);
        freeze_btn = b;
    }
}

void Hud::_update_hold_freeze_buttons() {
    if (Control* b = hold_btn.get()) {
        // The uses count upward, so the button goes away once they reach the maximum: with 2
        // allowed it shows at 0 and 1 and hides at 2.
        b->set_visible(gm_.hold_uses < gm_.hold_max_uses);
        if (AbilityCircle* c = hold_circle.get()) {
            // A boss greys out Hold but not Freeze. The flag changes only the drawing;
            // _on_ability_press does not read it and leaves the refusal to the activation.
            c->is_disabled = gm_.boss_active || gm_.hold_active;
        }
    }
    if (Control* b = freeze_btn.get()) {
        b->set_visible(gm_.freeze_uses < gm_.freeze_max_uses);
        if (AbilityCircle* c = freeze_circle.get()) {
            c->is_disabled = gm_.freeze_active;
        }
    }
}

void Hud::_on_run_counters_changed() {
    // Building comes first, so a button that was just unlocked gets its visibility and grey state
    // in the same call.
    _build_hold_freeze_buttons();
    _update_hold_freeze_buttons();
}

void Hud::_on_ability_press(const InputEvent& ev, bool hold) {
    using T = InputEvent::Type;
    const bool primary = ev.type == T::MouseButton && ev.pressed && ev.button == MouseButton::Left;
    // Touches count from finger 1 up, so an ability can be pressed while another finger is down.
    // Finger 0 is ignored as a touch and has to arrive as a left mouse press.
    const bool further_finger = ev.type == T::Touch && ev.pressed && ev.finger > 0;
    if (!primary && !further_finger) return;
    // The press is consumed before the rules are looked up, so it goes no further even when the
    // activation is refused.
    ev.set_handled();
    MetaRules* meta = services_.find<MetaRules>();
    if (!meta) return;
    // The activation refuses on its own (no use left, running, boss or glitch).
    if (hold)
        meta->counters().activate_hold();
    else
        meta->counters().activate_freeze();
}

// ---------------------------------------------------------------------------------------------
// Badges

void Hud::_add_pad_badge(Control* container, const std::string& action, int side) {
    PadInput* pad = services_.find<PadInput>();
    if (!pad || !container) return;
    const int button = pad->button_for(action);
    // A negative number means the action has no pad button, and then no badge is made.
    if (button < 0) return;
    std::unique_ptr<PadGlyph> g = pad->make_glyph(button, BADGE_H);
    g->set_name("PadBadge");
    // The container takes ownership here; the raw pointer is kept only to place the badge and
    // register it with the pad input. The cast relies on add_child returning the node it was
    // given.
    auto* raw = static_cast<PadGlyph*>(container->add_child(std::move(g)));
    _place_badge(container, raw, side);
    pad->attach_pad_only(raw);
}

void Hud::_add_key_badge(Control* container, const std::string& role, int side) {
    PadInput* pad = services_.find<PadInput>();
    if (!pad || !container) return;
    std::unique_ptr<PadGlyph> g = pad->make_key_glyph(role, BADGE_H);
    g->set_name("KeyBadge");
    auto* raw = static_cast<PadGlyph*>(container->add_child(std::move(g)));
    _place_badge(container, raw, side);
}

// The side picks the edge: 0 above, negative to the left, positive to the right. A glyph that has
// another parent is moved into the container first, since its anchors are relative to its parent.
void Hud::_place_badge(Control* container, Control* glyph, int side) {
    if (!container || !glyph) return;
    if (glyph->parent() != container) {
        if (Node* p = glyph->parent()) {
            // The old parent hands back ownership, which passes straight on to the container, so
            // the glyph is never left without an owner.
            std::unique_ptr<Node> owned = p->remove_child(glyph);
            container->add_child(std::move(owned));
        }
    }
    glyph->mouse_filter = MouseFilter::Ignore;
    // The offsets are built from the glyph's own minimum size: one 20 high placed above spans -24
    // to -4 from the container's top edge.
    const Vec2 s = glyph->get_combined_minimum_size();
    if (side == 0) {
        // Centred above, its bottom edge 4 over the container's top edge.
        place_control(glyph, 0.5, 0, 0.5, 0, -s.x / 2, -4 - s.y, s.x / 2, -4);
    } else if (side < 0) {
        place_control(glyph, 0, 0.5, 0, 0.5, -6 - s.x, -s.y / 2, -6, s.y / 2);
    } else {
        place_control(glyph, 1, 0.5, 1, 0.5, 6, -s.y / 2, 6 + s.x, s.y / 2);
    }
}

}  // namespace velk
