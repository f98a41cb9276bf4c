#pragma once
// The captions of the menu-bar buttons (the hub's navigation row and the run's menu bar), one
// rule for both rows: the caption in capitals at the row's font size whenever it fits inside its
// button; only one that does not is drawn a point smaller at a time down to a floor; a word whose
// capitals do not fit even then keeps its own case, which is narrower, at the largest of those
// sizes that fits; a word too long even so is cut with an ellipsis at the floor. A caption thus
// never widens its button into a neighbour, and one that fits keeps the row's size.
#include <string>
#include <string_view>

namespace velk {

class Button;
class Fonts;

struct NavCaption {
    std::string text;
    double font_size = 0;
};

// The smallest font a caption shrinks to.
constexpr double NAV_CAPTION_FLOOR = 11.0;

// The caption for `text` on a button `width` wide at `font_size`; without fonts, the capitals
// at that size.
NavCaption fit_nav_caption(Fonts* fonts, std::string_view text, double font_size, double width);

// Writes the fitted caption onto `button`, which measures with the fonts of the screen it stands
// on (so it is added first), and clips the button's drawing to its box.
void set_nav_caption(Button& button, std::string_view text, double font_size, double width);

}  // namespace velk
