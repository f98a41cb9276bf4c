#include "ui/nav_caption.h"

#include <algorithm>

#include "engine/media/fonts.h"
#include "engine/media/text_layout.h"
#include "engine/ui/button.h"

namespace velk {

NavCaption fit_nav_caption(Fonts* fonts, std::string_view text, double font_size, double width) {
    const std::string capitals = upper_case(text);
    if (!fonts || !fonts->available()) return {capitals, font_size};
    // The whole button: a caption that fits it keeps the row's size (the button centres it).
    const double room = width;
    const double floor = std::min(font_size, NAV_CAPTION_FLOOR);
    for (const std::string& candidate : {capitals, std::string(text)})
        for (double size = font_size; size >= floor; size -= 1.0)
            if (fonts->width(candidate, size) <= room) return {candidate, size};
    // Nothing fits: the own case at the floor, cut with an ellipsis, so that the button keeps
    // its width.
    return {ellipsize(text, room, fonts->measure_at(floor)), floor};
}

void set_nav_caption(Button& button, std::string_view text, double font_size, double width) {
    NavCaption c = fit_nav_caption(button.fonts(), text, font_size, width);
    button.text = std::move(c.text);
    button.font_size = c.font_size;
    button.set_clip_contents(true);
}

}  // namespace velk
