/*
 * Builds the common controls of the menus and adds them to the parent it is given, which then owns
 * them; the pointers returned are for further setting only. The small helpers set size flags and
 * mouse filters so that a piece fits its container and lets touches through or stops them. `frame`
 * combines several of them into a screen's skeleton, and `strip_button` and `run_buttons` then
 * fill the bottom strip of that skeleton. The translator and the UI kit are optional and have
 * fallbacks, while input and the game manager are fetched as required services.
 */
#include "menus/menu_parts.h"

#include <algorithm>
#include <cmath>

#include "engine/media/input.h"
#include "engine/services.h"
#include "menus/codex.h"
#include "rules/game_manager.h"
#include "text/tr.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk::menu_parts {

Label* label(Control* parent, const std::string& text, double size, Color color,
             const std::string& name) {
    Label* l = UIUtils::add_label(parent, name, text, size, color);
    l->vertical_alignment = VAlign::Center;
    return l;
}

// The label expands to the width its container offers, since wrapping needs a width to wrap at.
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

// The minimum width of 0 leaves the length to the container, and the shrink flag keeps a taller
// row from stretching the line beyond `thickness`.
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

// Without the kit a plain button gets the same size, font size and the static style, so callers
// never receive null. Either way it can take focus.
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

// The list and its column pass touches on, so a drag that starts on a row can still reach the
// scroll. `out` may be null when the caller only needs the column.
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

Label* add_label(Control* parent, const std::string& text, double size, Color color,
                 bool centred) {
    Label* l = UIUtils::add_label(parent, "Label", text, size, color);
    if (centred) l->horizontal_alignment = HAlign::Center;
    return l;
}

// A `count` of 0 gives an empty row, and a `lit` above `count` lights every square. With `count` 5
// and `lit` 2, squares 0 and 1 take `on` and the other three `off`. References are appended to
// `out`, which is not cleared first.
HBoxContainer* squares(Control* parent, int64_t count, int64_t lit, Vec2 size, double separation,
                       Color on, Color off, std::vector<NodeRef<ColorRect>>* out) {
    auto* row = parent->add<HBoxContainer>("Squares");
    row->separation = separation;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    for (int64_t s = 0; s < count; ++s) {
        auto* sq = row->add<ColorRect>(s < lit ? on : off, "Square");
        sq->custom_minimum_size = {std::max(size.x, 0.0), size.y};
        if (size.x <= 0) sq->size_flags_horizontal = SIZE_EXPAND_FILL;
        sq->size_flags_vertical = SIZE_SHRINK_CENTER;
        sq->mouse_filter = MouseFilter::Ignore;
        if (out) out->emplace_back(sq);
    }
    return row;
}

SquareStrip::SquareStrip(int64_t count, int64_t lit, double height, double separation, Color on,
                         Color off)
    : Control("Squares"),
      count(count),
      lit(lit),
      height(height),
      separation(separation),
      on(on),
      off(off) {
    mouse_filter = MouseFilter::Ignore;
}

// Asks only for the gaps, since the squares take whatever width is left: 5 squares with a
// separation of 4 need 16 px, and a single one needs 0.
Vec2 SquareStrip::_get_minimum_size() const {
    return {count > 1 ? separation * double(count - 1) : 0.0, height};
}

// For a width of 100, 5 squares and a separation of 4, each is floor(84 / 5) = 16 px wide and they
// start at 0, 20, 40, 60 and 80; the 4 px left over stay empty at the right. A strip narrower than
// its gaps gives squares of width 0, never negative. The early return also avoids dividing by a
// count of 0.
void SquareStrip::_draw_control(Canvas& canvas) {
    if (count <= 0) return;
    // As a box of expanding squares lays them out: equal whole widths from the left, each
    // centred across.
    const double each = std::floor(std::max(0.0, size().x - separation * double(count - 1)) / double(count));
    const double y = std::floor(std::max(0.0, size().y - height) / 2);
    for (int64_t s = 0; s < count; ++s)
        canvas.draw_rect({{double(s) * (each + separation), y}, {each, height}}, s < lit ? on : off);
}

SquareStrip* square_strip(Control* parent, int64_t count, int64_t lit, double height,
                          double separation, Color on, Color off) {
    return parent->add<SquareStrip>(count, lit, height, separation, on, off);
}

Frame frame(Control* root, Services& services, double background_alpha, double safe_top,
            double separation) {
    Frame f;
    // Added before the list and the buttons, so these siblings stand in front of it and get the
    // touches first.
    f.background = background(root, Color{0, 0, 0, background_alpha});
    // The inset is cut to whole pixels: a `safe_top` of 47.6 puts the list's top at 132.
    const double top = FRAME_TOP + std::floor(safe_top);
    f.list = root->add<TouchScroll>(services.get<Input>(), "List");
    f.list->show_scroll_bar = false;
    place_control(f.list, 0, 0, 1, 1, 0, top, 0, -FRAME_BOTTOM);
    auto* margins = f.list->add<PanelContainer>("Margins");
    // The panel draws nothing and serves only for its margins around the rows.
    margins->style.empty = true;
    margins->style.content_margin = {FRAME_SIDE_MARGIN, 4, FRAME_SIDE_MARGIN, 12};
    margins->mouse_filter = MouseFilter::Ignore;
    f.rows = margins->add<VBoxContainer>("Rows");
    f.rows->separation = separation;
    f.rows->mouse_filter = MouseFilter::Ignore;
    f.buttons = root->add<HBoxContainer>("Buttons");
    f.buttons->alignment = BoxAlignment::Center;
    f.buttons->separation = 10;
    f.buttons->mouse_filter = MouseFilter::Ignore;
    // The strip runs from 54 to 10 px above the bottom edge: 44 px, the height `strip_button` asks
    // for, and 6 px clear of the list's end.
    place_control(f.buttons, 0, 1, 1, 1, 10, -54, -10, -10);
    return f;
}

Button* strip_button(Frame& f, Services& services, const std::string& text,
                     const std::string& pad_key, Color text_color) {
    Button* b = button(services, f.buttons, text, {130, 44}, 16);
    b->font_color = b->font_hover_color = text_color;
    b->set_meta("pad_key", pad_key);
    return b;
}

// Quit is made first, so it stands left of Information. A prefix of "shop" tags them "shop:quit"
// and "shop:info". Without the upgrade `info` stays null, which callers must test.
RunButtons run_buttons(Frame& f, Services& services, const std::string& prefix) {
    const Tr* tr = services.find<Tr>();
    auto t = [tr](const char* k) { return tr ? tr->t(k) : std::string(k); };
    RunButtons out;
    out.quit = strip_button(f, services, t("QUIT_RUN"), prefix + ":quit", {0.6, 0.6, 0.6, 1.0});
    if (services.get<GameManager>().has_info_bestiary)
        out.info = strip_button(f, services, t("INFO_BTN_LONG"), prefix + ":info",
                                UIUtils::LIGHT_TEXT);
    return out;
}

// The closing handler holds a reference to its own panel, not to `panel`, so an older panel that
// closes late can't free the newer one. The handler is connected before `open`, and `life` bounds
// the connection.
void open_information(Control& menu, Services& services, NodeRef<BestiaryPanel>& panel,
                      Lifetime& life) {
    if (BestiaryPanel* old = panel.get()) old->queue_free();
    auto* p = menu.add<BestiaryPanel>(services);
    panel = p;
    NodeRef<BestiaryPanel> ref(p);
    p->closed.connect(life, [ref] {
        if (BestiaryPanel* b = ref.get()) b->queue_free();
    });
    p->open(false, true);
}

}  // namespace velk::menu_parts
