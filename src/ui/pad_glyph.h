#pragma once
// A small badge naming a pad button the way the current controller family labels it (letters,
// or the four symbols of the PlayStation family), or the key of a key role as a key cap. It
// relabels itself when the pad mode, the controller family or the keyboard layout changes.
#include <string>

#include "engine/signal.h"
#include "engine/ui/control.h"

namespace velk {

class PadInput;

class PadGlyph : public Control {
public:
    static constexpr Color BG{0.08, 0.08, 0.08, 0.92};
    static constexpr Color RIM{1.0, 0.82, 0.2, 0.55};
    // Labels of the buttons that are not face buttons, by family (Xbox, PlayStation, Nintendo).
    struct NameRow {
        int button;
        const char* names[3];
    };
    static const NameRow NAMES[8];

    // `key_role` not empty makes a key glyph (its `button` plays no part).
    PadGlyph(PadInput& pad, int button, double height, std::string key_role = "");

    int button;
    std::string key_role;

    bool is_face() const;
    int font_size() const;
    double height() const { return h_; }
    std::string _label() const;
    void _refresh_size();

    Vec2 _get_minimum_size() const override;

protected:
    void _draw_control(Canvas& canvas) override;

private:
    void on_mode(bool active);
    void draw_text_centred(Canvas& canvas, const std::string& text, Vec2 c) const;
    void draw_ps_symbol(Canvas& canvas, Vec2 c, double s) const;
    Fonts* glyph_fonts() const;

    PadInput& pad_;
    double h_;
    ScopedConnection mode_watch_, keys_watch_;
};

}  // namespace velk
