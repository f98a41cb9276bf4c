/*
 * Gives menus a shared look and width: it styles buttons and labels, and moves layouts into a
 * column about the parent's centre. The static helpers need no object; the other methods work with
 * what the constructor was given, which from_services takes from the registered services. Where a
 * display or a translator is absent, fixed fallbacks stand in, such as the phone width and
 * untranslated keys.
 */
#include "ui/ui_utils.h"

#include <cmath>
#include <sstream>

#include "engine/media/display.h"
#include "engine/media/fonts.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "rules/number_format.h"
#include "text/tr.h"

namespace velk {

UIUtils::UIUtils(std::function<double()> visible_width, Fonts* fonts,
                 std::function<std::string(const std::string&)> tr, Images* images)
    : visible_width_(std::move(visible_width)), fonts_(fonts), tr_(std::move(tr)), images_(images) {
    load_icon_pictures();
}

// Width and translations are asked for at each call, so a resized window or a Tr registered later
// takes effect, while the display, fonts and images are looked up once here. The lambdas keep
// plain pointers, so the services must outlive the object.
std::unique_ptr<UIUtils> UIUtils::from_services(Services& services) {
    Display* display = services.find<Display>();
    std::function<double()> width = [display] {
        // Without a display the width is 540, under the threshold of 1100, so the layout counts as
        // narrow.
        return display ? display->visible_size().x : PHONE_COLUMN_W;
    };
    Services* s = &services;
    auto tr = [s](const std::string& key) {
        const Tr* t = s->find<Tr>();
        return t ? t->t(key) : key;
    };
    return std::make_unique<UIUtils>(width, display ? &display->fonts() : nullptr, tr,
                                     services.find<Images>());
}

bool UIUtils::is_wide_layout() const {
    return visible_width_ && visible_width_() >= WIDE_LAYOUT_THRESHOLD;
}

// With anchors 0 and 1, offsets 10 and -10 and a column of 540, the offsets become -260 and 260
// about the centre: 340 to 860 in a 1200-wide parent, still 520 wide. The offsets must change
// before the anchors they are computed from. A second call adds 0, since both anchors are then
// 0.5.
void UIUtils::pin_to_column(Control* ctrl, double col_w) const {
    if (!COLUMN_LAYOUT || !ctrl) return;
    ctrl->offset_left += (ctrl->anchor_left - 0.5) * col_w;
    ctrl->offset_right += (ctrl->anchor_right - 0.5) * col_w;
    ctrl->anchor_left = 0.5;
    ctrl->anchor_right = 0.5;
}

// Handles direct children alone, as deeper controls are placed relative to their own parents;
// keep_full is matched by pointer.
void UIUtils::pin_children_to_column(Control* root, const std::vector<const Control*>& keep_full,
                                     double col_w) const {
    if (!COLUMN_LAYOUT || !root) return;
    for (Control* c : child_controls(root)) {
        bool keep = false;
        for (const Control* k : keep_full) keep = keep || k == c;
        if (!keep) pin_to_column(c, col_w);
    }
}

void UIUtils::wrap_label(Label* lbl, double max_w) const {
    if (!lbl) return;
    lbl->autowrap = Autowrap::Smart;
    if (max_w <= 0.0) {
        lbl->size_flags_horizontal = SIZE_EXPAND_FILL;
        return;
    }
    // The label's own fonts come first, so the measured width fits what it draws with; the kit's
    // fonts are the fallback.
    Fonts* fonts = lbl->fonts() ? lbl->fonts() : fonts_;
    double widest = 0.0;
    if (fonts) {
        std::istringstream lines(lbl->text);
        std::string line;
        while (std::getline(lines, line))
            widest = std::max(widest, fonts->width(line, lbl->font_size));
    }
    // A widest line of 100.3 gives 101 + 2 = 103, while a max_w of 80 holds the width to 80 and
    // leaves the text to wrap.
    lbl->custom_minimum_size.x = std::min(std::ceil(widest) + 2.0, max_w);
}

StyleBoxFlat UIUtils::flat_box(Color bg, double radius, double border, Color border_color) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_corner_radius_all(radius);
    s.set_border_width_all(border);
    s.border_color = border_color;
    return s;
}

void UIUtils::apply_button_style(Button* btn) {
    if (!btn) return;
    auto flat = [](Color c) {
        StyleBoxFlat s;
        s.bg_color = c;
        s.set_border_width_all(0);
        s.set_corner_radius_all(BUTTON_CORNER);
        return s;
    };
    btn->style_normal = flat(BUTTON_NORMAL);
    btn->style_hover = flat(BUTTON_HOVER);
    btn->style_pressed = flat(YELLOW);
    // Focus looks like rest: the pad's own cursor shows where focus is.
    btn->focus_style = StyleBoxFlat::make_empty();
}

Label* UIUtils::add_label(Control* parent, const std::string& name, const std::string& text,
                          double size, Color color, int outline) {
    auto* l = parent->add<Label>(text, name);
    l->font_size = size;
    l->font_color = color;
    l->outline_size = outline;
    l->outline_color = {0, 0, 0, 1};
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

std::unique_ptr<Button> UIUtils::make_button(const std::string& text, Vec2 min_size,
                                             double font_size) const {
    auto b = std::make_unique<Button>(text);
    b->custom_minimum_size = min_size;
    b->font_size = font_size;
    b->font_color = LIGHT_TEXT;
    // Light text on the yellow fill would be unreadable while the finger is down.
    b->font_pressed_color = PRESSED_TEXT;
    apply_button_style(b.get());
    return b;
}

std::unique_ptr<Button> UIUtils::make_price_button(int64_t price) const {
    auto b = make_button("", {90, 44});
    b->set_name("PriceButton");
    auto* stack = b->add<VBoxContainer>();
    stack->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    stack->alignment = BoxAlignment::Center;
    stack->separation = 0;
    stack->mouse_filter = MouseFilter::Ignore;  // the press goes to the button
    auto line = [&](const std::string& text, Color c, double size) {
        auto* l = stack->add<Label>(text);
        l->font_color = c;
        l->font_size = size;
        l->horizontal_alignment = HAlign::Center;
        l->mouse_filter = MouseFilter::Ignore;
        return l;
    };
    line(fmt(double(price)), YELLOW, 13)->set_name("Price");
    // Without a translator the key itself serves as the caption.
    line(tr_ ? tr_("MATTER") : "MATTER", LIGHT_TEXT, 9)->set_name("Caption");
    return b;
}

}  // namespace velk
