#pragma once
// A single-line text field: typed characters come from the platform's text events (any script,
// accents and CJK included), Enter submits, the field keeps keyboard focus until another control
// takes it, and the text is held to `max_length` characters.
#include <string>

#include "engine/ui/control.h"

namespace velk {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = "LineEdit");

    const std::string& text() const { return text_; }
    // Replaces the text (cut to `max_length`), caret at the end; no `text_changed`.
    void set_text(const std::string& t);
    std::string placeholder_text;
    int max_length = 0;  // characters; 0 for no limit
    bool editable = true;
    bool centred = false;  // text that fits stands in the middle of the field
    double font_size = 16.0;
    Color font_color{1, 1, 1, 1};
    Color placeholder_color{1, 1, 1, 0.4};
    Color caret_color{1, 1, 1, 0.9};
    StyleBoxFlat style_normal, style_focus;
    size_t caret() const { return caret_; }  // in characters

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    Vec2 _get_minimum_size() const override;

protected:
    void _on_gui_input(const InputEvent& ev) override;
    void _draw_control(Canvas& canvas) override;

private:
    void insert(const std::string& s);
    std::string text_;
    size_t caret_ = 0;
};

}  // namespace velk
