#include "engine/ui/label.h"

#include <algorithm>

#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"

namespace velk {

Label::Label(std::string t, std::string name) : Control(std::move(name)), text(std::move(t)) {
    mouse_filter = MouseFilter::Ignore;
}

double Label::line_height() const {
    Fonts* f = fonts();
    return f ? f->line_height(font_size) : 0.0;
}

std::vector<std::string> Label::lines() const {
    Fonts* f = fonts();
    if (!f) return wrap_text(text, 0, [](std::string_view) { return 0.0; });
    double width = size().x;
    LinesCache& c = cache_;
    if (c.fonts == f && c.width == width && c.font_size == font_size && c.autowrap == autowrap &&
        c.clip_text == clip_text && c.text == text)
        return c.lines;
    auto measure = f->measure_at(font_size);
    auto out = wrap_text(text, autowrap == Autowrap::Smart ? std::max(1.0, width) : 0.0, measure);
    if (clip_text)
        for (auto& l : out) l = ellipsize(l, width, measure);
    c = LinesCache{text, width, font_size, autowrap, clip_text, f, out};
    return out;
}

Vec2 Label::_get_minimum_size() const {
    Fonts* f = fonts();
    if (!f) return {};
    double w = 0;
    std::vector<std::string> ls;
    if (autowrap == Autowrap::Off && clip_text) {
        // Only the count of lines matters; the width is whatever the label is given.
        return {0, line_height() * double(std::count(text.begin(), text.end(), '\n') + 1)};
    } else if (autowrap == Autowrap::Off) {
        ls = wrap_text(text, 0, f->measure_at(font_size));
        if (!clip_text)
            for (auto& l : ls) w = std::max(w, f->width(l, font_size));
    } else {
        // A wrapping label is as narrow as it is given; its height follows its width.
        ls = lines();
    }
    return {std::ceil(w + outline_size * 2), std::ceil(line_height() * double(ls.size()))};
}

void Label::_draw_control(Canvas& canvas) {
    Fonts* f = fonts();
    if (!f || text.empty()) return;
    auto ls = lines();
    double lh = line_height();
    double block = lh * double(ls.size());
    double y = 0;
    if (vertical_alignment == VAlign::Center)
        y = std::floor((size().y - block) / 2);
    else if (vertical_alignment == VAlign::Bottom)
        y = size().y - block;
    TextStyle st{font_size, font_color, outline_size, outline_color};
    double ascent = f->ascent(font_size);
    for (auto& l : ls) {
        double w = f->width(l, font_size);
        double x = horizontal_alignment == HAlign::Center  ? std::floor((size().x - w) / 2)
                   : horizontal_alignment == HAlign::Right ? size().x - w
                                                           : 0.0;
        canvas.draw_string(l, {x, y + ascent}, st);
        y += lh;
    }
}

}  // namespace velk
