#pragma once
// Small pieces that the progression menus build their screens from: labels that ignore the
// pointer, gaps, thin dividers, the screen's Return-style buttons, its scroll list, the
// background that swallows what the screen does not take, the strip of squares that counts a
// row's levels, and the frame that the shop, the character screen and the slot picker share.
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"

namespace velk {

class BestiaryPanel;
class Services;
class TouchScroll;

namespace menu_parts {

// The kit's label, centred vertically in its line.
Label* label(Control* parent, const std::string& text, double size, Color color,
             const std::string& name = "Label");
// A label that wraps at the parent's width.
Label* wrapped(Control* parent, const std::string& text, double size, Color color,
               const std::string& name = "Text");
Control* gap(Control* parent, double height);
// A line of `thickness` across the parent.
ColorRect* divider(Control* parent, Color color, double thickness = 1.0);
// A full-screen background of `color` that takes every touch and click.
ColorRect* background(Control* parent, Color color);
// A button in the kit's look, added to `parent` and not placed.
Button* button(Services& services, Control* parent, const std::string& text, Vec2 min_size,
               double font_size = 16.0);
// The kit's vertical touch list, placed by the caller, with its content column (returned).
VBoxContainer* list(Services& services, Control* parent, TouchScroll** out, double separation = 0);

// The kit's label (it lets presses through), centred across its line when asked.
Label* add_label(Control* parent, const std::string& text, double size, Color color,
                 bool centred = false);

// The level squares of a row: `count` of `size` px (a width of 0 shares the row's width),
// the first `lit` in `on` and the others in `off`, centred in the row; `out` keeps them.
HBoxContainer* squares(Control* parent, int64_t count, int64_t lit, Vec2 size, double separation,
                       Color on, Color off, std::vector<NodeRef<ColorRect>>* out = nullptr);

// The same strip with squares sharing the row's width, drawn by one control: for lists of many
// rows whose squares are never reached one by one (the squares are where `squares` puts them).
class SquareStrip : public Control {
public:
    SquareStrip(int64_t count, int64_t lit, double height, double separation, Color on, Color off);
    int64_t count, lit;
    double height, separation;
    Color on, off;
    Vec2 _get_minimum_size() const override;

protected:
    void _draw_control(Canvas& canvas) override;
};
SquareStrip* square_strip(Control* parent, int64_t count, int64_t lit, double height,
                          double separation, Color on, Color off);

// ---- The frame of the shop, the character screen and the slot picker: a dark background that
// swallows touches, one scroll list clear of the host's top bar and the bottom button strip,
// its rows inside side margins, and the bottom strip of centred buttons.
inline constexpr double FRAME_TOP = 85.0;     // below the host's bar of menu buttons
inline constexpr double FRAME_BOTTOM = 60.0;  // above the button strip
inline constexpr double FRAME_SIDE_MARGIN = 16.0;

struct Frame {
    ColorRect* background = nullptr;
    TouchScroll* list = nullptr;
    VBoxContainer* rows = nullptr;
    HBoxContainer* buttons = nullptr;
};

// Adds the frame to `root`; `safe_top` is the device's top inset.
Frame frame(Control* root, Services& services, double background_alpha, double safe_top,
            double separation = 8.0);
// A button of the strip: `text` in the standard look, tagged with its pad key.
Button* strip_button(Frame& f, Services& services, const std::string& text,
                     const std::string& pad_key, Color text_color);
// The run's buttons of the strip: Quit run, and Information with the information upgrade,
// tagged "<prefix>:quit" and "<prefix>:info" (null when not made).
struct RunButtons {
    Button* quit = nullptr;
    Button* info = nullptr;
};
RunButtons run_buttons(Frame& f, Services& services, const std::string& prefix);
// The information panel (the codex) over `menu`, in place of an older one; it frees itself
// when it closes.
void open_information(Control& menu, Services& services, NodeRef<BestiaryPanel>& panel,
                      Lifetime& life);

}  // namespace menu_parts

}  // namespace velk
