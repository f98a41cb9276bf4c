#pragma once
// The captions of a menu-bar row as drawn: each in capitals, drawn inside its own button at its
// font size (a button's text is centred in it), and no button over its neighbour. The language
// tests of the hub's navigation row and of the run's menu bar read them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"
#include "engine/ui/button.h"

namespace velk::test {

struct NavCaptionCase {
    const Button* button;
    std::string caption;  // the text of the button's key, as the language writes it
};

// What is wrong with the row, one line a fault; each button should keep its place, `slot_w` wide.
inline std::vector<std::string> nav_row_faults(std::vector<NavCaptionCase> row, Fonts& fonts, double slot_w) {
    std::vector<std::string> out;
    std::sort(row.begin(), row.end(), [](const NavCaptionCase& a, const NavCaptionCase& b) {
        return a.button->global_rect().position.x < b.button->global_rect().position.x;
    });
    for (size_t i = 0; i < row.size(); ++i) {
        const Button& b = *row[i].button;
        const Rect r = b.global_rect();
        const double w = fonts.width(b.text, b.font_size);
        const double left = r.position.x + std::floor((r.size.x - w) / 2);
        const std::string name = "\"" + b.text + "\" (" + std::to_string(int(b.font_size)) + " pt)";
        if (b.text != upper_case(row[i].caption))
            out.push_back(name + " is not the capitals of \"" + row[i].caption + "\"");
        if (left < r.position.x || left + w > r.end().x)
            out.push_back(name + " drawn " + std::to_string(int(std::ceil(w))) + " px wide in a button " +
                          std::to_string(int(r.size.x)) + " px wide");
        if (std::abs(r.size.x - slot_w) > 0.5)
            out.push_back(name + " makes its button " + std::to_string(int(r.size.x)) + " px wide");
        if (i + 1 < row.size() && r.end().x > row[i + 1].button->global_rect().position.x)
            out.push_back(name + " runs over \"" + row[i + 1].button->text + "\"");
    }
    return out;
}

}  // namespace velk::test
