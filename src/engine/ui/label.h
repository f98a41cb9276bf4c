#pragma once
// Plain text: no markup is read, so whatever a player typed shows as it is.
#include <string>
#include <vector>

#include "engine/media/canvas.h"
#include "engine/ui/control.h"

namespace velk {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class Autowrap { Off, Smart };  // Smart: between words, long words broken inside

class Label : public Control {
public:
    explicit Label(std::string text = "", std::string name = "Label");
    std::string text;
    double font_size = 16.0;
    Color font_color{1, 1, 1, 1};
    int outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    HAlign horizontal_alignment = HAlign::Left;
    VAlign vertical_alignment = VAlign::Top;
    Autowrap autowrap = Autowrap::Off;
    // Lines wider than the label are cut with an ellipsis (and the label may be narrower).
    bool clip_text = false;

    Vec2 _get_minimum_size() const override;
    bool _minimum_depends_on_width() const override { return autowrap != Autowrap::Off; }
    // The lines as drawn at the current width.
    std::vector<std::string> lines() const;
    double line_height() const;

protected:
    void _draw_control(Canvas& canvas) override;

private:
    // The lines at the current width, made again only when the text, the width or the look
    // changes (a label is laid out and drawn every frame).
    const std::vector<std::string>& wrapped_lines() const;
    struct LinesCache {
        std::string text;
        double width = -1;
        double font_size = 0;
        Autowrap autowrap = Autowrap::Off;
        bool clip_text = false;
        const Fonts* fonts = nullptr;
        std::vector<std::string> lines;
    };
    mutable LinesCache cache_;
    // The unwrapped text's measure, taken again only when the text or the look changes (the
    // rows of a long list are measured every frame).
    struct MeasureCache {
        std::string text;
        double font_size = -1;
        int outline_size = 0;
        bool clip_text = false;
        const Fonts* fonts = nullptr;
        Vec2 size;
    };
    mutable MeasureCache measure_;
    // The drawn lines' glyphs, laid out again only when a line, the font size or the scale
    // changes; the first line's is kept in the label, so a one-line label drawn for the first
    // time allocates no list.
    TextRun& run_at(size_t i);
    static constexpr size_t USUAL_LINE = 32;  // bytes: a name, a counter, a short sentence
    TextRun first_run_;
    std::vector<TextRun> more_runs_;
};

}  // namespace velk
