#include "engine/ui/label.h"

#include <algorithm>

#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"

namespace velk {

namespace {
// The lines of `text` between its line breaks, as views: what wrap_text gives without a width,
// without making the strings (a label is measured and drawn every frame).
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    for (size_t start = 0;;) {
        const size_t nl = text.find('\n', start);
        fn(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) return;
        start = nl + 1;
    }
}

// A kept copy has as much room as the text, and at least room to grow once past the string's
// own: a label whose text changes (a counter, a name) allocates once, not at every longer one.
void keep_room(std::string& kept, const std::string& text) {
    if (kept.capacity() < text.capacity())
        kept.reserve(std::max<size_t>(text.capacity() + text.capacity() / 2, 31));
}
}  // namespace

TextRun& Label::run_at(size_t i) {
    return i == 0 ? first_run_ : more_runs_[i - 1];
}

Label::Label(std::string t, std::string name) : Control(std::move(name)), text(std::move(t)) {
    mouse_filter = MouseFilter::Ignore;
    // Room for a usual line's glyphs (outlined) when the label is made, so a label first shown
    // or first given its text mid-run lays it out without allocating.
    first_run_.text.reserve(USUAL_LINE);
    first_run_.quads.reserve(USUAL_LINE * 2);
}

double Label::line_height() const {
    Fonts* f = fonts();
    return f ? f->line_height(font_size) : 0.0;
}

std::vector<std::string> Label::lines() const {
    return wrapped_lines();
}

const std::vector<std::string>& Label::wrapped_lines() const {
    Fonts* f = fonts();
    LinesCache& c = cache_;
    const double width = size().x;
    if (c.fonts == f && c.width == width && c.font_size == font_size && c.autowrap == autowrap &&
        c.clip_text == clip_text && c.text == text)
        return c.lines;
    // The cache's text and lines keep their room: a label whose text changes in the frame
    // lays it out again without allocating.
    keep_room(c.text, text);
    c.text = text;
    c.width = width;
    c.font_size = font_size;
    c.autowrap = autowrap;
    c.clip_text = clip_text;
    c.fonts = f;
    if (!f) {
        wrap_text_into(c.lines, text, 0, [](std::string_view) { return 0.0; });
        return c.lines;
    }
    auto measure = f->measure_at(font_size);
    wrap_text_into(c.lines, text, autowrap == Autowrap::Smart ? std::max(1.0, width) : 0.0, measure);
    if (clip_text)
        for (auto& l : c.lines) ellipsize_into(l, width, measure);
    return c.lines;
}

Vec2 Label::_get_minimum_size() const {
    Fonts* f = fonts();
    if (!f) return {};
    if (autowrap == Autowrap::Off) {
        MeasureCache& m = measure_;
        if (m.fonts == f && m.font_size == font_size && m.outline_size == outline_size &&
            m.clip_text == clip_text && m.text == text)
            return m.size;
        double w = 0;
        size_t count = 0;
        for_each_line(text, [&](std::string_view l) {
            if (!clip_text) w = std::max(w, f->width(l, font_size));
            ++count;
        });
        // As much room as the text has: a label kept for changing texts measures them anew
        // without allocating.
        keep_room(m.text, text);
        m.text = text;
        m.font_size = font_size;
        m.outline_size = outline_size;
        m.clip_text = clip_text;
        m.fonts = f;
        m.size = clip_text ? Vec2{0, line_height() * double(count)}
                           : Vec2{std::ceil(w + outline_size * 2),
                                  std::ceil(line_height() * double(count))};
        return m.size;
    }
    // A wrapping label is as narrow as it is given; its height follows its width.
    const size_t count = wrapped_lines().size();
    return {std::ceil(outline_size * 2.0), std::ceil(line_height() * double(count))};
}

void Label::_draw_control(Canvas& canvas) {
    Fonts* f = fonts();
    if (!f || text.empty()) return;
    // Only wrapped or cut lines need making; the others are the text's own.
    static const std::vector<std::string> none;
    const std::vector<std::string>& made =
        autowrap != Autowrap::Off || clip_text ? wrapped_lines() : none;
    size_t count = made.size();
    if (made.empty()) for_each_line(text, [&](std::string_view) { ++count; });
    double lh = line_height();
    double block = lh * double(count);
    double y = 0;
    if (vertical_alignment == VAlign::Center)
        y = std::floor((size().y - block) / 2);
    else if (vertical_alignment == VAlign::Bottom)
        y = size().y - block;
    TextStyle st{font_size, font_color, outline_size, outline_color};
    double ascent = f->ascent(font_size);
    if (count > 1 && more_runs_.size() < count - 1) more_runs_.resize(count - 1);
    size_t i = 0;
    auto draw_line = [&](std::string_view l) {
        double w = f->width(l, font_size);
        double x = horizontal_alignment == HAlign::Center  ? std::floor((size().x - w) / 2)
                   : horizontal_alignment == HAlign::Right ? size().x - w
                                                           : 0.0;
        canvas.draw_run(run_at(i++), l, {x, y + ascent}, st);
        y += lh;
    };
    if (made.empty())
        for_each_line(text, draw_line);
    else
        for (const std::string& l : made) draw_line(l);
}

}  // namespace velk
