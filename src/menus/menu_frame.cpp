/*
 * Builds a common menu skeleton and the small widgets that go with it. A menu calls build() once,
 * then adds its content to the returned rows and its buttons to the strip through
 * add_strip_button().
 */
#include "menus/menu_frame.h"

#include <cmath>

#include "engine/media/input.h"
#include "engine/services.h"
#include "engine/ui/label.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk::menu_frame {

// The nodes belong to root and the returned struct only points at them, so it must not be used
// after they are freed. The background is added first so that the list and the strip draw over it.
Frame build(Control* root, Services& services, double background_alpha, double safe_top,
            double separation) {
    Frame f;
    f.background = root->add<ColorRect>(Color{0, 0, 0, background_alpha}, "Background");
    f.background->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    f.background->mouse_filter = MouseFilter::Stop;  // nothing under the menu takes a press
    // A top inset of 30.7 is floored to 30, so the list starts at 115.
    const double top = TOP + std::floor(safe_top);
    f.list = root->add<TouchScroll>(services.get<Input>(), "List");
    f.list->show_scroll_bar = false;
    place_control(f.list, 0, 0, 1, 1, 0, top, 0, -BOTTOM);
    auto* margins = f.list->add<PanelContainer>("Margins");
    // The panel draws nothing; it is there for its content margins.
    margins->style.empty = true;
    margins->style.content_margin = {SIDE_MARGIN, 4, SIDE_MARGIN, 12};
    margins->mouse_filter = MouseFilter::Ignore;
    f.rows = margins->add<VBoxContainer>("Rows");
    f.rows->separation = separation;
    f.rows->mouse_filter = MouseFilter::Ignore;
    f.buttons = root->add<HBoxContainer>("Buttons");
    f.buttons->alignment = BoxAlignment::Center;
    f.buttons->separation = 10;
    f.buttons->mouse_filter = MouseFilter::Ignore;
    // The strip is 44 high, the height of its buttons, and starts 6 units below the end of the
    // list.
    place_control(f.buttons, 0, 1, 1, 1, 10, -54, -10, -10);
    return f;
}

// Without a UIUtils service the button is built by hand with the same size and font size. The
// strip takes ownership, and the returned pointer is for the caller to connect and adjust.
Button* add_strip_button(Frame& f, Services& services, const std::string& text,
                         const std::string& pad_key, Color text_color) {
    std::unique_ptr<Button> b;
    if (UIUtils* ui = services.find<UIUtils>()) {
        b = ui->make_button(text, {130, 44}, 16);
    } else {
        b = std::make_unique<Button>(text);
        b->custom_minimum_size = {130, 44};
        b->font_size = 16;
        UIUtils::apply_button_style(b.get());
    }
    // Set after either branch, so the caller's colour replaces whatever the styling chose.
    b->font_color = b->font_hover_color = text_color;
    b->focus_mode = FocusMode::All;
    b->set_meta("pad_key", pad_key);
    return static_cast<Button*>(f.buttons->add_child(std::move(b)));
}

Label* add_label(Control* parent, const std::string& text, double size, Color color,
                 bool centred) {
    Label* l = UIUtils::add_label(parent, "Label", text, size, color);
    if (centred) l->horizontal_alignment = HAlign::Center;
    return l;
}

}  // namespace velk::menu_frame
