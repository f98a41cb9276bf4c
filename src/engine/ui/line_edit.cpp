/*
 * Edits one line of text held as UTF-8 in `text_`, with a caret counted in characters, so edits
 * decode the text, change it and encode it back. Typed text goes through `insert`, which filters
 * and cuts it, while editing keys change a decoded copy in `_on_gui_input`; both end in
 * `text_changed`. Drawing works out from the caret how far the text slides, and keeps no scroll
 * state between frames.
 */
#include "engine/ui/line_edit.h"

#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"

namespace velk {

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::All;
    style_normal.bg_color = {0.12, 0.12, 0.12, 1};
    style_normal.border_color = {0.4, 0.4, 0.4, 1};
    style_normal.set_border_width_all(1);
    style_normal.set_corner_radius_all(4);
    style_normal.content_margin = {8, 4, 8, 4};
    // Copied once the normal style is complete, so the two differ in the border colour alone; a
    // later change to `style_normal` does not reach this copy.
    style_focus = style_normal;
    style_focus.border_color = {0.996, 0.8196, 0.196, 1};
}

void LineEdit::set_text(const std::string& t) {
    auto cps = utf8_decode(t);
    if (max_length > 0 && cps.size() > size_t(max_length)) cps.resize(size_t(max_length));
    text_ = utf8_encode(cps);
    caret_ = cps.size();
}

void LineEdit::insert(const std::string& s) {
    auto cps = utf8_decode(text_);
    auto add = utf8_decode(s);
    // Line breaks and other control characters have no place in one line.
    std::erase_if(add, [](char32_t c) { return c < 0x20 || c == 0x7F; });
    // With a limit of 10 and 8 characters present, a paste of 5 keeps its first 2. Text already at
    // the limit leaves no room, and then nothing is emitted.
    if (max_length > 0) {
        size_t room = cps.size() >= size_t(max_length) ? 0 : size_t(max_length) - cps.size();
        if (add.size() > room) add.resize(room);
    }
    if (add.empty()) return;
    caret_ = std::min(caret_, cps.size());
    cps.insert(caret_, add);
    caret_ += add.size();
    text_ = utf8_encode(cps);
    text_changed.emit(text_);
}

void LineEdit::_on_gui_input(const InputEvent& ev) {
    using T = InputEvent::Type;
    // Taken for press and release alike, even when the field is not editable.
    if (ev.type == T::MouseButton && ev.button == MouseButton::Left) {
        ev.set_handled();
        return;
    }
    if (!editable || !has_focus()) return;
    if (ev.type == T::Text) {
        insert(ev.text);
        ev.set_handled();
        return;
    }
    if (ev.type != T::Key) return;
    const bool printable = ev.key >= 0x20 && ev.key < 0x7F;
    if (!ev.pressed) {
        if (printable) ev.set_handled();
        return;
    }
    auto cps = utf8_decode(text_);
    caret_ = std::min(caret_, cps.size());
    bool changed = false;
    switch (ev.key) {
        case keys::RETURN:
        case keys::KP_ENTER:
            // A listener may replace the text here: `changed` stays false, so the older decoded
            // copy is not written back over it.
            text_submitted.emit(text_);
            break;
        case keys::BACKSPACE:
            if (caret_ > 0) cps.erase(--caret_, 1), changed = true;
            break;
        case keys::DELETE:
            if (caret_ < cps.size()) cps.erase(caret_, 1), changed = true;
            break;
        case keys::LEFT:
            if (caret_ > 0) --caret_;
            break;
        case keys::RIGHT:
            if (caret_ < cps.size()) ++caret_;
            break;
        case keys::HOME:
            caret_ = 0;
            break;
        case keys::END:
            caret_ = cps.size();
            break;
        case keys::ESCAPE:
            release_focus();
            break;
        default:
            // Printable keys arrive again as text; the field takes them so no game key fires.
            if (printable) break;
            return;
    }
    ev.set_handled();
    if (changed) {
        text_ = utf8_encode(cps);
        text_changed.emit(text_);
    }
}

Vec2 LineEdit::_get_minimum_size() const {
    Fonts* f = fonts();
    double lh = f ? f->line_height(font_size) : 0.0;
    // Measured from `style_normal` in either state, so gaining focus does not resize the field.
    return Vec2{40, std::ceil(lh)} + style_normal.content_size();
}

void LineEdit::_draw_control(Canvas& canvas) {
    const StyleBoxFlat& st = has_focus() ? style_focus : style_normal;
    canvas.draw_style_box(st, {{0, 0}, size()});
    Fonts* f = fonts();
    if (!f) return;
    const auto& m = st.content_margin;
    double lh = f->line_height(font_size);
    double base = std::floor((size().y - lh) / 2) + f->ascent(font_size);
    double inner = size().x - m[0] - m[2];
    auto cps = utf8_decode(text_);
    // With 184 units inside the margins and the caret 250 along, the shift is 68 and the caret
    // lands 2 units before the right edge, room for its 1.5 width.
    double caret_x = f->width(
        utf8_encode(std::u32string_view(cps).substr(0, std::min(caret_, cps.size()))), font_size);
    // Long text slides left so that the caret stays in view.
    double shift = std::max(0.0, caret_x - inner + 2);
    if (centred && shift == 0.0) {
        const double w = f->width(text_.empty() ? placeholder_text : text_, font_size);
        // A negative shift moves the text right: 84 wide in 184 gives -50.
        if (w < inner) shift = -(inner - w) / 2;
    }
    canvas.set_clip(Rect{{m[0], 0}, {inner, size().y}});
    if (text_.empty())
        canvas.draw_string(placeholder_text, {m[0] - shift, base}, {font_size, placeholder_color, 0, {}});
    else
        canvas.draw_string(text_, {m[0] - shift, base}, {font_size, font_color, 0, {}});
    if (has_focus() && editable)
        canvas.draw_rect({{m[0] + caret_x - shift, base - f->ascent(font_size)}, {1.5, lh}},
                         caret_color);
    canvas.set_clip(std::nullopt);
}

}  // namespace velk
