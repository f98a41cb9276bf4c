/*
 * Turns pointer, key and pad events into button signals, and draws the button, check box and
 * switch from the state that results. A left press sets `held_`; a release inside or `ui_accept`
 * goes through `press()`, which flips a toggle and emits. Drawing reads `disabled`, `held_`,
 * `button_pressed` and hover at draw time, so no step has to refresh a stored style. The check box
 * and switch differ in their constructor flags, the room they reserve through `mark_width()` and
 * their drawing, while input takes the same path.
 */
#include "engine/ui/button.h"

#include "engine/media/fonts.h"
#include "engine/ui/gui.h"

namespace velk {

namespace {
StyleBoxFlat flat_box(Color bg) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(4);
    s.content_margin = {8, 4, 8, 4};
    return s;
}
}  // namespace

Button::Button(std::string t, std::string name)
    : Control(std::move(name)),
      text(std::move(t)),
      style_normal(flat_box({0.22, 0.22, 0.22, 1})),
      style_hover(flat_box({0.3, 0.3, 0.3, 1})),
      style_pressed(flat_box({0.15, 0.15, 0.15, 1})),
      style_disabled(flat_box({0.18, 0.18, 0.18, 0.6})) {
    focus_mode = FocusMode::All;
    focus_style = StyleBoxFlat::make_empty();
    focus_style.empty = false;
    focus_style.border_color = {1, 1, 1, 0.8};
    focus_style.set_border_width_all(2);
    focus_style.set_corner_radius_all(4);
}

void Button::press() {
    if (disabled) return;
    if (toggle_mode) {
        // The state flips before either signal, so handlers of `toggled` and `pressed` both read
        // the new value.
        button_pressed = !button_pressed;
        toggled.emit(button_pressed);
    }
    pressed.emit();
}

// An unchanged value emits nothing, so two toggles that set each other from `toggled` settle
// instead of looping. `disabled` is not checked: code can still change a disabled toggle.
void Button::set_pressed(bool on) {
    if (!toggle_mode || on == button_pressed) return;
    button_pressed = on;
    toggled.emit(on);
}

void Button::_on_gui_input(const InputEvent& ev) {
    using T = InputEvent::Type;
    // A disabled button still consumes left clicks; other events pass through unhandled.
    if (disabled) {
        if (ev.type == T::MouseButton && ev.button == MouseButton::Left) ev.set_handled();
        return;
    }
    if (ev.type == T::MouseButton && ev.button == MouseButton::Left) {
        ev.set_handled();
        if (ev.pressed) {
            held_ = true;
            button_down.emit();
        } else if (held_) {
            // `held_` drops before the signals, so handlers already see `is_held()` as false.
            // `button_up` fires wherever the pointer is, ahead of any `pressed`; a release without
            // an earlier press here emits nothing.
            held_ = false;
            button_up.emit();
            // A press counts when the pointer lets go over the button.
            if (has_point(ev.position)) press();
        }
        return;
    }
    if (ev.type == T::Key || ev.type == T::PadButton || ev.type == T::PadAxis) {
        if (gui() && gui()->input().event_is_action_pressed(ev, "ui_accept")) {
            ev.set_handled();
            press();
        }
    }
}

Vec2 Button::_get_minimum_size() const {
    Fonts* f = fonts();
    const StyleBoxFlat& s = style_normal;
    // The font set is part of the key too, so a width of 0 taken without fonts is measured again
    // once they exist.
    if (measured_fonts_ != f || measured_size_ != font_size || measured_text_ != text) {
        measured_width_ = f && !text.empty() ? f->width(text, font_size) : 0.0;
        measured_text_ = text;
        measured_size_ = font_size;
        measured_fonts_ = f;
    }
    double tw = measured_width_;
    double th = f ? f->line_height(font_size) : 0.0;
    // Margins come from `style_normal` whatever the state, so hovering or pressing never changes
    // the minimum size.
    return Vec2{std::ceil(tw + mark_width()), std::ceil(th)} + s.content_size();
}

// The order sets precedence: disabled beats held or toggled on, which beats hover.
// `current_font_color()` must keep the same order so box and text match.
const StyleBoxFlat& Button::current_style() const {
    if (disabled) return style_disabled;
    if (held_ || (toggle_mode && button_pressed)) return style_pressed;
    if (is_hovered()) return style_hover;
    return style_normal;
}

Color Button::current_font_color() const {
    if (disabled) return font_disabled_color;
    if (held_ || (toggle_mode && button_pressed)) return font_pressed_color;
    if (is_hovered()) return font_hover_color;
    return font_color;
}

// `left` is where the free area begins. Centred text is centred in what remains to its right;
// otherwise the text starts at `left` plus the style's left margin.
void Button::draw_text(Canvas& canvas, double left, bool centred) {
    Fonts* f = fonts();
    if (!f || text.empty()) return;
    double w = f->width(text, font_size);
    const auto& m = current_style().content_margin;
    double x = centred ? std::floor(left + (size().x - left - w) / 2) : left + m[0];
    double lh = f->line_height(font_size);
    // `draw_string` gets a baseline position, hence the ascent added to the top of the centred
    // line.
    double y = std::floor((size().y - lh) / 2) + f->ascent(font_size);
    canvas.draw_string(text, {x, y}, {font_size, current_font_color(), 0, {}});
}

void Button::_draw_control(Canvas& canvas) {
    // A flat button that is merely toggled on gets no box.
    bool show_box = !flat || held_ || is_hovered() || disabled;
    if (show_box) canvas.draw_style_box(current_style(), {{0, 0}, size()});
    draw_text(canvas, 0, true);
}

CheckBox::CheckBox(std::string t, std::string name) : Button(std::move(t), std::move(name)) {
    toggle_mode = true;
    flat = true;
}

void CheckBox::_draw_control(Canvas& canvas) {
    if (is_hovered() || is_held()) canvas.draw_style_box(style_hover, {{0, 0}, size()});
    double box = font_size;
    Rect r{{style_normal.content_margin[0], std::floor((size().y - box) / 2)}, {box, box}};
    canvas.draw_rect(r, current_font_color(), false, 2);
    if (button_pressed)
        canvas.draw_rect({r.position + Vec2{4, 4}, r.size - Vec2{8, 8}}, mark_color);
    // `draw_text` adds the left margin again, so it is taken off here. With font size 16 and
    // margin 8 the box spans 8 to 24 and the text starts at 32, matching the `font_size + 8` of
    // `mark_width()`.
    draw_text(canvas, r.end().x + 8 - style_normal.content_margin[0], false);
}

Switch::Switch(std::string t, std::string name) : Button(std::move(t), std::move(name)) {
    toggle_mode = true;
    flat = true;
}

void Switch::_draw_control(Canvas& canvas) {
    if (is_hovered() || is_held()) canvas.draw_style_box(style_hover, {{0, 0}, size()});
    double h = font_size, w = font_size * 2.2;
    Rect track{{style_normal.content_margin[0], std::floor((size().y - h) / 2)}, {w, h}};
    StyleBoxFlat pill;
    pill.bg_color = button_pressed ? on_color : off_color;
    pill.set_corner_radius_all(h / 2);
    canvas.draw_style_box(pill, track);
    // The knob's centre sits half a track height from either end. At font size 16 the track runs
    // from 8 to 43.2, so the centre is at 16 when off and 35.2 when on.
    double knob_x = button_pressed ? track.end().x - h / 2 : track.position.x + h / 2;
    canvas.draw_circle({knob_x, track.center().y}, h / 2 - 2, {1, 1, 1, 1});
    draw_text(canvas, track.end().x + 8 - style_normal.content_margin[0], false);
}

}  // namespace velk
