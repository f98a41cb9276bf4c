#include "menus/menu_parts.h"

#include "engine/media/input.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk::menu_parts {

Label* label(Control* parent, const std::string& text, double size, Color color,
             const std::string& name) {
    Label* l = UIUtils::add_label(parent, name, text, size, color);
    l->vertical_alignment = VAlign::Center;
    return l;
}

Label* wrapped(Control* parent, const std::string& text, double size, Color color,
               const std::string& name) {
    Label* l = label(parent, text, size, color, name);
    l->autowrap = Autowrap::Smart;
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    return l;
}

Control* gap(Control* parent, double height) {
    auto* g = parent->add<Control>("Gap");
    g->custom_minimum_size = {0, height};
    g->mouse_filter = MouseFilter::Ignore;
    return g;
}

ColorRect* divider(Control* parent, Color color, double thickness) {
    auto* d = parent->add<ColorRect>(color, "Divider");
    d->custom_minimum_size = {0, thickness};
    d->size_flags_vertical = SIZE_SHRINK_CENTER;
    d->mouse_filter = MouseFilter::Ignore;
    return d;
}

ColorRect* background(Control* parent, Color color) {
    auto* bg = parent->add<ColorRect>(color, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Stop;
    return bg;
}

Button* button(Services& services, Control* parent, const std::string& text, Vec2 min_size,
               double font_size) {
    std::unique_ptr<Button> b;
    if (const UIUtils* ui = services.find<UIUtils>()) {
        b = ui->make_button(text, min_size, font_size);
    } else {
        b = std::make_unique<Button>(text);
        b->custom_minimum_size = min_size;
        b->font_size = font_size;
        UIUtils::apply_button_style(b.get());
    }
    b->focus_mode = FocusMode::All;
    return static_cast<Button*>(parent->add_child(std::move(b)));
}

VBoxContainer* list(Services& services, Control* parent, TouchScroll** out, double separation) {
    auto* scroll = parent->add<TouchScroll>(services.get<Input>(), "List");
    scroll->show_scroll_bar = false;
    scroll->mouse_filter = MouseFilter::Pass;
    auto* col = scroll->add<VBoxContainer>("Content");
    col->separation = separation;
    col->size_flags_horizontal = SIZE_EXPAND_FILL;
    col->mouse_filter = MouseFilter::Pass;
    if (out) *out = scroll;
    return col;
}

}  // namespace velk::menu_parts
