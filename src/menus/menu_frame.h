#pragma once
// The frame that the shop, the character screen and the slot picker share: a dark background
// that swallows touches, one scroll list clear of the host's top bar and the bottom button
// strip, its rows inside side margins, and the bottom strip of centred buttons.
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"

namespace velk {

class Services;
class TouchScroll;

namespace menu_frame {

inline constexpr double TOP = 85.0;     // below the host's bar of menu buttons
inline constexpr double BOTTOM = 60.0;  // above the button strip
inline constexpr double SIDE_MARGIN = 16.0;

struct Frame {
    ColorRect* background = nullptr;
    TouchScroll* list = nullptr;
    VBoxContainer* rows = nullptr;
    HBoxContainer* buttons = nullptr;
};

// Adds the frame to `root`; `safe_top` is the device's top inset.
Frame build(Control* root, Services& services, double background_alpha, double safe_top,
            double separation = 8.0);
// A button of the strip: `text` in the standard look, tagged with its pad key.
Button* add_strip_button(Frame& f, Services& services, const std::string& text,
                         const std::string& pad_key, Color text_color);
// The kit's label (it lets presses through), centred when asked.
Label* add_label(Control* parent, const std::string& text, double size, Color color,
                 bool centred = false);

}  // namespace menu_frame
}  // namespace velk
