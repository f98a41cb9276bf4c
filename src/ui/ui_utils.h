#pragma once
// The kit's base: the palette, the centred phone column that keeps every menu inside a band of
// phone width on wider screens, label wrapping, and the buttons in the game's one flat look.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace velk {

class Services;
class Fonts;

class UIUtils {
public:
    // Palette.
    static constexpr Color YELLOW = Color::from_rgba8(254, 209, 50);
    static constexpr Color LIGHT_TEXT{0.9, 0.9, 0.9, 1.0};
    static constexpr Color DARK_BG{0.12, 0.12, 0.12, 0.85};
    static constexpr Color PANEL_BG{0.08, 0.08, 0.08, 0.92};
    static constexpr Color ETERNAL_OUTLINE{0.996, 0.82, 0.196, 0.7};
    static constexpr Color HELL_X_OUTLINE{0.996, 0.816, 0.196, 1.0};
    static constexpr Color DEFAULT_OUTLINE{0, 0, 0, 0.9};
    // The button look.
    static constexpr Color BUTTON_NORMAL{0.22, 0.22, 0.22, 1.0};
    static constexpr Color BUTTON_HOVER{0.32, 0.32, 0.32, 1.0};
    static constexpr Color PRESSED_TEXT{0.1, 0.1, 0.1, 1.0};
    static constexpr double BUTTON_CORNER = 6.0;
    static constexpr double DEFAULT_FONT_SIZE = 13.0;

    // Layout.
    static constexpr bool COLUMN_LAYOUT = true;
    static constexpr double PHONE_COLUMN_W = 540.0;
    static constexpr double WIDE_COLUMN_W = 1080.0;
    // Wide from 1,100 (not 1,080): a window just two columns wide keeps its margins.
    static constexpr double WIDE_LAYOUT_THRESHOLD = 1100.0;
    static constexpr bool TWO_COLUMN_MENUS = true;

    // `visible_width` gives the visible width in layout units (the display's, in the game);
    // `fonts` measures label texts; `tr` translates the price button's caption.
    UIUtils(std::function<double()> visible_width, Fonts* fonts,
            std::function<std::string(const std::string&)> tr);
    // From the registered services (Display, Tr), each optional.
    static std::unique_ptr<UIUtils> from_services(Services& services);

    bool is_wide_layout() const;
    bool two_column_menus() const { return TWO_COLUMN_MENUS && is_wide_layout(); }

    // Re-expresses the control's horizontal place about its parent's centre line, as it was in a
    // parent `col_w` wide.
    void pin_to_column(Control* ctrl, double col_w = PHONE_COLUMN_W) const;
    void pin_children_to_column(Control* root, const std::vector<const Control*>& keep_full = {},
                                double col_w = PHONE_COLUMN_W) const;
    // Smart word wrap; with `max_w` > 0 the label is as wide as its widest line (+2), at most
    // `max_w`. Measures the text present now: call again after changing it.
    void wrap_label(Label* lbl, double max_w = 0.0) const;

    // A new button, not placed: the text, at least `min_size`, the four state looks.
    std::unique_ptr<Button> make_button(const std::string& text, Vec2 min_size,
                                        double font_size = DEFAULT_FONT_SIZE) const;
    // The four state looks on an existing button; its text, colours, size and font stay.
    static void apply_button_style(Button* btn);
    // The shop's price button: the price as the run's number format writes it, in YELLOW, over
    // the word for matter.
    std::unique_ptr<Button> make_price_button(int64_t price) const;

private:
    std::function<double()> visible_width_;
    Fonts* fonts_;
    std::function<std::string(const std::string&)> tr_;
};

}  // namespace velk
