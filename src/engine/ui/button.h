#pragma once
// Buttons: text on a style box by state (normal, hover, pressed, focus frame, disabled), the
// pressed signal on a release inside, `ui_accept` on the focused button, and toggles (check box,
// switch). A press that a touch makes reaches the button as the primary pointer; the raw touches
// (every finger, with its index) arrive on `gui_input`.
#include <string>

#include "engine/ui/control.h"

namespace velk {

class Button : public Control {
public:
    explicit Button(std::string text = "", std::string name = "Button");

    std::string text;
    double font_size = 16.0;
    Color font_color{0.9, 0.9, 0.9, 1};
    Color font_hover_color{1, 1, 1, 1};
    Color font_pressed_color{1, 1, 1, 1};
    Color font_disabled_color{0.9, 0.9, 0.9, 0.4};
    StyleBoxFlat style_normal, style_hover, style_pressed, style_disabled;
    bool flat = false;  // no box unless hovered or pressed
    bool disabled = false;
    bool toggle_mode = false;
    bool button_pressed = false;  // the toggled state

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    // Held down by a pointer right now.
    bool is_held() const { return held_; }
    // Presses as a click would (signals included); nothing when disabled.
    void press();
    void set_pressed(bool on);  // toggles only, without `pressed`

    Vec2 _get_minimum_size() const override;

protected:
    void _on_gui_input(const InputEvent& ev) override;
    void _draw_control(Canvas& canvas) override;
    const StyleBoxFlat& current_style() const;
    Color current_font_color() const;
    // Room left of the text for a check box's or switch's mark.
    virtual double mark_width() const { return 0.0; }
    void draw_text(Canvas& canvas, double left, bool centred);

private:
    bool held_ = false;
    // The text's width, measured again only when the text or its size changes.
    mutable std::string measured_text_;
    mutable double measured_size_ = -1, measured_width_ = 0;
    mutable const Fonts* measured_fonts_ = nullptr;
};

class CheckBox : public Button {
public:
    explicit CheckBox(std::string text = "", std::string name = "CheckBox");
    Color mark_color{0.996, 0.8196, 0.196, 1};

protected:
    double mark_width() const override { return font_size + 8; }
    void _draw_control(Canvas& canvas) override;
};

class Switch : public Button {
public:
    explicit Switch(std::string text = "", std::string name = "Switch");
    Color on_color{0.996, 0.8196, 0.196, 1};
    Color off_color{0.35, 0.35, 0.35, 1};

protected:
    double mark_width() const override { return font_size * 2.2 + 8; }
    void _draw_control(Canvas& canvas) override;
};

}  // namespace velk
