/*
 * Draws the endergy upgrade screen and turns taps, clicks and pad presses on it into purchases.
 * Two free functions work out what a row and the progress bar show; `build` creates the widgets
 * and `apply_row` copies a look onto them. `apply_row` also refills `_row_actions`, the list of
 * what can be bought right now, which both `_on_tapped` and `_activate` search before handing the
 * match to `_run_row_action`. After a purchase the rows are refreshed in place unless the shown
 * sections changed, in which case everything is built again. Handlers made by a build carry its
 * `generation_` number and do nothing once a newer build exists.
 */
#include "menus/endergy_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "menus/codex.h"
#include "menus/endergy_recap.h"
#include "menus/menu_parts.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/number_format.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/accent_burst.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace endergy_screen {

namespace {
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color NONE{0, 0, 0, 0};
}  // namespace

// Works out a row's look from plain values, touching no widget. A Stat row at level 3 of 5 with
// price 20 and balance 50 is affordable, reads "3/5" and lights three squares; with balance 10
// only its price dims. At level 5 it is maxed: the price becomes "MAX", nothing is offered and the
// accent colours the name, ratio and border.
RowLook endergy_row_look(RowKind kind, int64_t level, int64_t max, int64_t price, double balance,
                         const Tr& tr, double value) {
    RowLook l;
    const Color accent = UIUtils::YELLOW;
    // A negative count is treated as nothing bought, so neither the ratio nor the lit squares can
    // go below zero.
    level = std::max<int64_t>(level, 0);
    l.maxed = kind != RowKind::Infinite && level >= max;
    // An infinite price of 0 is an unknown upgrade: never offered.
    l.affordable = !l.maxed && balance >= double(price) && (kind != RowKind::Infinite || price > 0);
    l.price = l.maxed ? std::string("MAX") : fill("%s End.", {fmt(double(price))});
    l.price_color = l.maxed || l.affordable ? accent : DIM;
    l.name_color = l.maxed ? accent : WHITE;
    // A level above the max is capped here and in the ratio, so a row never lights more squares
    // than it has or shows something like "6/5".
    l.lit_squares = int(std::min(level, max));
    l.tinted = l.maxed;
    switch (kind) {
        case RowKind::Stat:
        case RowKind::Ascension:
            l.ratio = fill("%d/%d", {std::min(level, max), max});
            l.ratio_color = l.maxed ? accent : DIM;
            l.border = l.maxed ? accent : NONE;
            break;
        case RowKind::Unique:
            l.border = l.maxed ? accent : DIM;
            break;
        case RowKind::Infinite:
            l.name_color = WHITE;
            // The common code above would have set this to 1 after the first purchase, because
            // infinite rows are registered with a max of 1; they have no squares.
            l.lit_squares = 0;
            l.border = l.affordable ? accent : DIM;
            // The ALL pill appears only once the price of a single level has reached the cost cap
            // and the balance covers at least one.
            l.show_all = l.affordable && double(price) >= INFINITE_ENDERGY_MAX_COST;
            // The product is cut to a whole number: level 3 at 2.5 per level gives 7.5 and shows
            // 7. At level 0 the text stays empty, which makes `apply_row` hide the line.
            if (level > 0)
                l.total = fill(tr.t("END_INF_TOTAL"), {static_cast<int64_t>(double(level) * value)});
            break;
    }
    return l;
}

// `page` counts from 0 while the texts count from 1, so the next page is `page + 2` in the label
// and this page is `page + 1` in the hint.
PageBar endergy_page_bar(const EndergyEconomy& economy, int page, const Tr& tr) {
    PageBar b;
    const int64_t total = economy.get_endergy_page_total_cost(page);
    const int64_t spent = economy.get_endergy_page_spent(page);
    // The bar is full when half of the page's total cost is spent. With a total of 1000 and 250
    // spent, 250 / 500 gives 0.5 and the label reads 50%. The lower bound of 1 avoids dividing by
    // zero on a page that costs nothing, and the clamp keeps spending past the half at 1.
    b.fill = std::clamp(double(spent) / std::max(double(total) * 0.5, 1.0), 0.0, 1.0);
    if (economy.is_endergy_page_unlocked(page + 1)) {
        b.label = fill(tr.t("END_PAGE_FMT"), {page + 2}) + " \u25BC";
    } else {
        b.label = fill("%d%%", {static_cast<int64_t>(std::floor(b.fill * 100.0))});
        // The total to reach on that page, not what remains.
        b.hint = fill(tr.t("END_LOCKED_PAGE"), {fmt(double(total / 2)), page + 1});
    }
    b.dark_label = b.fill > 0.4;
    return b;
}

}  // namespace endergy_screen

namespace {
using namespace menu_parts;
using endergy_screen::DIM;
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color SQUARE_OFF{0.22, 0.22, 0.22, 1};
constexpr Color UNIQUE_BG{0.1, 0.1, 0.1, 1};
constexpr Color LINE{1, 1, 1, 0.08};
constexpr double SQUARE = 10.0;
constexpr double BUY_W = 200.0;
constexpr double BOTTOM_BTN_H = 44.0;

StyleBoxFlat row_style(Color bg, Color border, double border_w) {
    StyleBoxFlat s;
    s.bg_color = bg;
    // A fully transparent background skips the centre, leaving just the left border if it has a
    // width.
    s.draw_center = bg.a > 0;
    s.border_width = {border_w, 0, 0, 0};
    s.border_color = border;
    s.content_margin = {10, 7, 8, 7};
    return s;
}

// A row's name, sized to leave its price room and cut when too long.
Label* row_name(Control* line, const std::string& text, double size) {
    Label* n = label(line, text, size, WHITE, "Name");
    n->size_flags_horizontal = SIZE_EXPAND_FILL;
    n->clip_text = true;
    return n;
}

Label* row_price(Control* line) {
    Label* p = label(line, "", 14, DIM, "Price");
    p->horizontal_alignment = HAlign::Right;
    // The minimum width reserves the same room for short and long prices, so the name beside it is
    // what gives way.
    p->custom_minimum_size = {92, 0};
    return p;
}
}  // namespace

EndegyMenu::EndegyMenu(Services& services)
    : OverlayMenu("EndegyMenu"),
      services_(services),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()),
      economy_(services.get<EndergyEconomy>()),
      tr_(services.get<Tr>()) {
    mouse_filter = MouseFilter::Ignore;  // the background takes the touches
}

EndegyMenu::~EndegyMenu() = default;

std::string EndegyMenu::t(const std::string& key) const { return tr_.t(key); }

// The top edge of the sticky header; the list starts 34 pixels below it. The offset is floored to
// whole pixels: in the hub a safe area of 30.7 gives 50 + 30 = 80.
double EndegyMenu::header_line() const {
    return (in_game ? HEADER_LINE_RUN : HEADER_LINE_HUB) + std::floor(save_.safe_area_offset);
}

void EndegyMenu::open() {
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    build();
    // The newest page, the bar and the infinite section stand at the end.
    open_scroll_frames_ = 0;
}

// Unlike `open`, this does not ask for the jump to the end, so the list returns to the position
// `build` remembered.
void EndegyMenu::rebuild() { build(); }

// Closes one thing per call, the information panel before the summary. A panel already queued for
// deletion is passed over, so a second press in the same frame is not spent on it.
bool EndegyMenu::pad_back() {
    if (Control* c = info_panel.get(); c && !c->is_queued_for_deletion()) {
        c->queue_free();
        info_panel.reset();
        return true;
    }
    if (recap_overlay.valid()) {
        _close_recap();
        return true;
    }
    return false;
}

// Replaces every widget of the screen. The registries and the bar references are emptied first,
// because the builders below append to them and entries of the previous build would point at
// widgets about to go.
void EndegyMenu::build() {
    // Must come before any handler is connected: each one captures this number. The old widgets
    // live until the end of the frame and their connections hang on `life_`, which outlasts a
    // build, so this number is what silences them.
    ++generation_;
    ++builds;
    _row_actions.clear();
    _header_actions.clear();
    _section_positions.clear();
    _row_registry.clear();
    bar_fill.reset();
    bar_label.reset();
    bar_page = -1;
    // A position still waiting to be restored is kept. If two builds follow each other quickly,
    // the second would otherwise read the fresh list, not yet scrolled back, and lose the player's
    // place.
    if (TouchScroll* old = list.get(); old && _remembered_scroll < 0)
        _remembered_scroll = old->scroll_vertical();
    // The old widgets go at the end of the frame; hidden now, they take no more input.
    std::vector<Node*> old_children;
    for (const auto& c : children()) old_children.push_back(c.get());
    for (Node* c : old_children) {
        if (auto* ci = dynamic_cast<CanvasItem*>(c)) ci->hide();
        c->queue_free();
    }
    // Both overlays are children of this screen and were queued for deletion with the rest, so a
    // rebuild also closes an open summary or information panel.
    recap_overlay.reset();
    info_panel.reset();

    ColorRect* bg = background(this, endergy_screen::BACKGROUND);
    const double head = header_line();
    const bool buy_shown = save_.simulations_completed >= 3 && !save_.speedrun_active;

    TouchScroll* scroll = nullptr;
    VBoxContainer* content = menu_parts::list(services_, this, &scroll, 0);
    place_control(scroll, 0, 0, 1, 1, SIDE_MARGIN, head + 34, -SIDE_MARGIN, -BOTTOM_BAND);
    list = scroll;
    const uint64_t gen = generation_;
    // The position is passed on as a screen position, which is what the hit tests in `_on_tapped`
    // compare with global rectangles.
    scroll->tapped.connect(life_, [this, gen](Vec2 at) {
        if (gen == generation_) _on_tapped(at);
    });
    // The mouse reaches the rows as clicks: the list hit-tests them as it does a tap.
    scroll->gui_input.connect(life_, [this, gen](const InputEvent& ev) {
        // Acts on the release of the left button, not on the press. The event's position is
        // relative to the list, so the list's own screen position is added, and the event is
        // marked handled only when something was hit.
        if (gen != generation_ || ev.type != InputEvent::Type::MouseButton ||
            ev.button != MouseButton::Left || ev.pressed)
            return;
        if (const TouchScroll* l = list.get(); l && _on_tapped(l->global_rect().position + ev.position))
            ev.set_handled();
    });
    // The buy button stands over the top of the list: the list starts below it.
    if (buy_shown) gap(content, 36);

    const int n = economy_.get_endergy_pages_unlocked_count();
    for (int page = 0; page < n; ++page) build_page(content, page);
    // This count and `_built_has_infinite` record which sections were built;
    // `_refresh_after_purchase` compares them with the economy to decide whether an in-place
    // refresh is enough.
    _built_page_count = n;
    const int pages = economy_.endergy_pages().page_count();
    // The bar belongs to the last shown page and leads to the next one, so it is left out when all
    // pages are shown or none is.
    if (n > 0 && n < pages) build_progress_bar(content, n - 1);
    _built_has_infinite = economy_.is_last_endergy_page_half_filled();
    if (_built_has_infinite) {
        if (!save_.ascension_active) {
            gap(content, 18);
            build_ascension_row(content);
        }
        build_infinite_section(content);
    }
    gap(content, 80);

    build_buttons();
    if (buy_shown) {
        Button* b = button(services_, this, "\u25CF " + t("BUY_ENDERGY_TITLE"), {BUY_W, 30}, 14);
        b->set_name("BuyEndergyButton");
        b->font_color = b->font_hover_color = UIUtils::YELLOW;
        for (StyleBoxFlat* s : {&b->style_normal, &b->style_hover}) {
            s->bg_color = endergy_screen::BACKGROUND;
            s->border_width = {0, 0, 0, 1};
            s->border_color = UIUtils::YELLOW;
            s->set_corner_radius_all(0);
        }
        // The button covers the first 30 pixels of the list, from `head + 34` to `head + 64`; the
        // 36 pixel gap at the top of the content keeps the first header clear of it while the list
        // is unscrolled.
        place_control(b, 0.5, 0, 0.5, 0, -BUY_W / 2, head + 34, BUY_W / 2, head + 64);
        b->pressed.connect(life_, [this, gen] {
            if (gen == generation_) endergy_purchase_requested.emit();
        });
        buy_button = b;
    }
    register_pad_targets();
    if (auto* ui = services_.find<UIUtils>()) ui->pin_children_to_column(this, {bg});

    // Starts the wait for the restore. The scroll cannot be set here, since the new content has no
    // layout yet; `_process` does it.
    if (_remembered_scroll >= 0) restore_frames_ = 0;
    if (SceneTree* tr = tree()) {
        NodeRef<Node> self = ref();
        // The call runs later and holds a bare `this`, so the node reference is checked first in
        // case the menu is gone by then. The build number then drops the call if another build has
        // followed, which schedules its own.
        tr->call_deferred([self, this, gen] {
            if (self && gen == generation_) _pad_refocus();
        });
    } else {
        _pad_refocus();
    }
}

// A finished page is folded unless the player opened it, which `_expanded_pages` remembers across
// builds. Upgrades with a max above 1 are listed before the single ones, whatever their order in
// the table.
void EndegyMenu::build_page(Control* content, int page) {
    const bool finished = economy_.is_endergy_page_finished(page);
    const bool collapsed = finished && !_expanded_pages.count(page);
    auto* head = content->add<HBoxContainer>("PageHeader_" + std::to_string(page + 1));
    head->custom_minimum_size = {0, 36};
    head->separation = 8;
    head->mouse_filter = MouseFilter::Pass;
    divider(head, {1, 1, 1, 0.25})->size_flags_horizontal = SIZE_EXPAND_FILL;
    const Color title_color = collapsed ? DIM.lerp(WHITE, 0.3) : UIUtils::YELLOW;
    std::string title = fill(t("END_PAGE_FMT"), {page + 1});
    if (finished) title += collapsed ? "  \u25B8" : "  \u25BE";
    label(head, title, 16, title_color, "Title");
    divider(head, {1, 1, 1, 0.25})->size_flags_horizontal = SIZE_EXPAND_FILL;
    // Only finished pages can fold, so only their headers react to a tap. Every shown page still
    // enters `_section_positions` below, since the sticky header needs them all.
    if (finished) _header_actions.push_back({page, head});
    if (!collapsed) {
        std::vector<const EndergyUpgrade*> repeatable, unique;
        for (const EndergyUpgrade& up : economy_.endergy_pages().page(page))
            (up.max > 1 ? repeatable : unique).push_back(&up);
        for (const EndergyUpgrade* up : repeatable) build_stat_row(content, *up);
        if (!unique.empty()) gap(content, 14);
        for (const EndergyUpgrade* up : unique) build_unique_row(content, *up);
    }
    _section_positions.push_back({page, head});
}

// The returned reference points into `_row_registry` and stays good only until the next `add_row`,
// which may move the vector's contents. Callers therefore finish a row, including `apply_row`,
// before adding another.
EndegyMenu::Row& EndegyMenu::add_row(Control* content, RowKind kind, const std::string& id,
                                     int64_t max, int64_t cost, double value) {
    Row row;
    row.kind = kind;
    row.id = id;
    row.max = max;
    row.cost = cost;
    row.value = value;
    auto* panel = content->add<PanelContainer>("Row_" + id);
    panel->mouse_filter = MouseFilter::Pass;
    auto* col = panel->add<VBoxContainer>("Column");
    col->separation = 2;
    col->mouse_filter = MouseFilter::Ignore;
    auto* line = col->add<HBoxContainer>("Line");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    row.panel = panel;
    _row_registry.push_back(std::move(row));
    return _row_registry.back();
}

void EndegyMenu::add_squares(Row& row, int64_t count) {
    Control* line = row_line(row);
    // Lit by `apply_row`, which follows the purchases in place.
    squares(line, count, 0, {SQUARE, SQUARE}, 3, UIUtils::YELLOW, SQUARE_OFF, &row.squares);
    row.ratio = label(line, "", 13, DIM, "Ratio");
    row.ratio->horizontal_alignment = HAlign::Right;
    row.ratio->custom_minimum_size = {34, 0};
}

Control* EndegyMenu::row_line(const Row& row) {
    // The line is inside the column, not directly in the panel, hence the deeper search. The names
    // here and in `row_column` must match those given in `add_row`.
    return static_cast<Control*>(row.panel->find_child("Line", true));
}

Control* EndegyMenu::row_column(const Row& row) {
    return static_cast<Control*>(row.panel->find_child("Column", false));
}

void EndegyMenu::build_stat_row(Control* content, const EndergyUpgrade& up) {
    Row& row = add_row(content, RowKind::Stat, up.id, up.max, up.cost);
    row.name = row_name(row_line(row), t(up.name_key), 15);
    add_squares(row, up.max);
    row.price = row_price(row_line(row));
    divider(content, LINE);
    apply_row(row);
}

void EndegyMenu::build_unique_row(Control* content, const EndergyUpgrade& up) {
    Row& row = add_row(content, RowKind::Unique, up.id, up.max, up.cost);
    row.name = row_name(row_line(row), t(up.name_key), 16);
    row.price = row_price(row_line(row));
    const std::string desc_key = up.name_key + "_DESC";
    // A lookup that gives back the key itself means there is no text, and the description is left
    // out.
    if (const std::string desc = t(desc_key); desc != desc_key)
        wrapped(row_column(row), desc, 12, {0.6, 0.6, 0.6, 1}, "Description");
    divider(content, LINE);
    apply_row(row);
}

void EndegyMenu::build_ascension_row(Control* content) {
    // A max of 1 makes the ascension behave as a one-step upgrade: one square, and a ratio going
    // from "0/1" to "1/1".
    Row& row = add_row(content, RowKind::Ascension, "ascension", 1, ASCENSION_ENDERGY_COST);
    row.name = row_name(row_line(row), t("END_ASCENSION"), 15);
    add_squares(row, 1);
    row.price = row_price(row_line(row));
    wrapped(row_column(row), t("END_ASCENSION_DESC"), 12, {0.6, 0.6, 0.6, 1}, "Description");
    divider(content, LINE);
    apply_row(row);
}

void EndegyMenu::build_infinite_section(Control* content) {
    gap(content, 10);
    divider(content, UIUtils::YELLOW, 2);
    gap(content, 18);
    Label* title = label(content, t("END_INF_TITLE"), 17, UIUtils::YELLOW, "InfiniteTitle");
    title->horizontal_alignment = HAlign::Center;
    gap(content, 12);
    for (const InfiniteEndergyUpgrade& up : INFINITE_ENDERGY_UPGRADES) {
        // The max of 1 and the cost of 0 are not used for infinite rows: they are never maxed, and
        // `price_of` asks the economy for the current price.
        Row& row = add_row(content, RowKind::Infinite, std::string(up.id), 1, 0, up.value);
        Control* line = row_line(row);
        row.name = row_name(line, t(std::string(up.name_key)), 15);
        row.price = row_price(line);
        auto* pill = line->add<PanelContainer>("AllPill");
        pill->style.bg_color = UIUtils::YELLOW;
        pill->style.set_corner_radius_all(9);
        pill->style.content_margin = {9, 2, 9, 2};
        pill->size_flags_vertical = SIZE_SHRINK_CENTER;
        pill->mouse_filter = MouseFilter::Pass;
        label(pill, t("END_INF_BUY_ALL"), 12, {0, 0, 0, 1}, "Text")->horizontal_alignment = HAlign::Center;
        row.all_pill = pill;
        row.total = label(row_column(row), "", 12, {0.7, 0.7, 0.7, 1}, "Total");
        gap(content, 6);
        apply_row(row);
    }
}

void EndegyMenu::build_progress_bar(Control* content, int page) {
    gap(content, 14);
    auto* bar = content->add<Control>("ProgressBar");
    bar->custom_minimum_size = {0, 28};
    bar->mouse_filter = MouseFilter::Ignore;
    auto* track = bar->add<ColorRect>(Color{0.2, 0.2, 0.2, 1}, "Track");
    track->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    track->mouse_filter = MouseFilter::Ignore;
    auto* f = bar->add<ColorRect>(UIUtils::YELLOW, "Fill");
    f->mouse_filter = MouseFilter::Ignore;
    Label* text = label(bar, "", 14, UIUtils::LIGHT_TEXT, "Label");
    text->horizontal_alignment = HAlign::Center;
    text->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bar_fill = f;
    bar_label = text;
    bar_page = page;
    refresh_bar();
    // The hint is made once per build and `refresh_bar` does not touch it: it depends on the
    // page's total cost and on the next page being locked, not on the amount spent.
    const endergy_screen::PageBar b = endergy_screen::endergy_page_bar(economy_, page, tr_);
    if (!b.hint.empty()) {
        gap(content, 6);
        Label* hint = label(content, b.hint, 12, {0.55, 0.55, 0.55, 1}, "Hint");
        hint->horizontal_alignment = HAlign::Center;
    }
}

void EndegyMenu::refresh_bar() {
    Control* f = bar_fill.get();
    Label* text = bar_label.get();
    if (!f || !text || bar_page < 0) return;
    const endergy_screen::PageBar b = endergy_screen::endergy_page_bar(economy_, bar_page, tr_);
    // The fill's right anchor is the fraction itself, so at 0.5 it covers half the track at any
    // width without being recomputed on a resize.
    place_control(f, 0, 0, b.fill, 1, 0, 0, 0, 0);
    text->text = b.label;
    text->font_color = b.dark_label ? Color{0, 0, 0, 1} : UIUtils::LIGHT_TEXT;
}

void EndegyMenu::build_buttons() {
    const uint64_t gen = generation_;
    auto guarded = [this, gen](auto fn) {
        return [this, gen, fn] {
            if (gen == generation_) fn();
        };
    };
    // Offsets from the bottom edge: the buttons run from -50 to -6, inside the 55 pixel band the
    // list leaves free. The floating button sits higher, from -98 to -58, over the list.
    const double b = -6, top = b - BOTTOM_BTN_H;
    Button* back = button(services_, this, t("RETURN"), {130, BOTTOM_BTN_H});
    back->set_name("ReturnButton");
    place_control(back, 1, 1, 1, 1, -146, top, -16, b);
    back->pressed.connect(life_, guarded([this] { closed.emit(); }));
    return_button = back;
    if (in_game) {
        Button* quit = button(services_, this, t("QUIT_RUN"), {130, BOTTOM_BTN_H});
        quit->set_name("QuitRunButton");
        quit->font_color = quit->font_hover_color = {0.6, 0.6, 0.6, 1};
        place_control(quit, 0, 1, 0, 1, 16, top, 146, b);
        quit->pressed.connect(life_, guarded([this] { quit_run_requested.emit(); }));
        quit_button = quit;
        if (gm_.has_info_bestiary) {
            Button* info = button(services_, this, t("INFO_BTN_LONG"), {150, BOTTOM_BTN_H});
            info->set_name("InfoButton");
            place_control(info, 0.5, 1, 0.5, 1, -75, top, 75, b);
            info->pressed.connect(life_, guarded([this] { _open_info(); }));
            info_button = info;
        }
    } else {
        Button* recap = button(services_, this, t("END_RECAP_BTN"), {130, BOTTOM_BTN_H});
        recap->set_name("SummaryButton");
        place_control(recap, 0, 1, 0, 1, 16, top, 146, b);
        recap->pressed.connect(life_, guarded([this] { _open_recap(); }));
        recap_button = recap;
    }
    // Above the bottom-left button in both places.
    Button* fl = button(services_, this, "\u25BC", {44, 40}, 16);
    fl->set_name("FloatButton");
    fl->font_color = fl->font_hover_color = UIUtils::YELLOW;
    place_control(fl, 0, 1, 0, 1, 16, top - 48, 60, top - 8);
    fl->hide();
    fl->pressed.connect(life_, guarded([this] { _start_scroll_to_end(); }));
    float_button = fl;

    const double head = header_line();
    auto* sticky = add<Label>(fill(t("END_PAGE_FMT"), {1}), "StickyHeader");
    sticky->font_size = 16;
    sticky->font_color = UIUtils::YELLOW;
    sticky->horizontal_alignment = HAlign::Center;
    sticky->vertical_alignment = VAlign::Center;
    sticky->mouse_filter = MouseFilter::Ignore;
    place_control(sticky, 0, 0, 1, 0, SIDE_MARGIN, head, -SIDE_MARGIN, head + 34);
    sticky_header = sticky;
}

// Every row and pill is registered, affordable or not, and the decision is left to `_activate`,
// which looks up the current actions at the moment of the press. This is why an in-place refresh
// needs no new registration.
void EndegyMenu::register_pad_targets() {
    PadInput* pad = services_.find<PadInput>();
    if (!pad) return;
    const uint64_t gen = generation_;
    auto target = [&](Control* c) {
        if (!c) return;
        NodeRef<Control> ref(c);
        pad->register_target(c, [this, gen, ref] {
            if (gen == generation_) _activate(ref.get());
        });
    };
    for (const PageEntry& h : _header_actions) target(h.header.get());
    for (const Row& r : _row_registry) {
        target(r.panel.get());
        target(r.all_pill.get());
    }
    for (const NodeRef<Button>* b : {&return_button, &quit_button, &info_button, &recap_button, &buy_button})
        if (Button* btn = b->get()) pad->register_control(btn, btn == return_button.get());
}

int64_t EndegyMenu::level_of(const Row& row) const {
    if (row.kind == RowKind::Ascension) return save_.ascension_unlocked ? 1 : 0;
    return economy_.get_endergy_purchase_count(row.id);
}

int64_t EndegyMenu::price_of(const Row& row) const {
    if (row.kind == RowKind::Infinite) return economy_.get_infinite_endergy_cost(row.id);
    return row.cost;
}

// Brings one row in line with the current level, price and balance, then adds its action if it can
// be bought. Because it appends, `_row_actions` must be cleared before a pass over all rows; a
// second call alone would enter the row twice.
void EndegyMenu::apply_row(Row& row) {
    const int64_t price = price_of(row);
    const endergy_screen::RowLook l = endergy_screen::endergy_row_look(
        row.kind, level_of(row), row.max, price, save_.endergy.value(), tr_, row.value);
    if (PanelContainer* p = row.panel.get()) {
        const Color accent = UIUtils::YELLOW;
        switch (row.kind) {
            case RowKind::Stat:
            case RowKind::Ascension:
                p->style = row_style(l.tinted ? accent.with_alpha(0.06) : Color{0, 0, 0, 0}, l.border,
                                     l.tinted ? 2 : 0);
                break;
            case RowKind::Unique:
                p->style = row_style(l.tinted ? accent.with_alpha(0.06) : UNIQUE_BG, l.border, 3);
                break;
            case RowKind::Infinite:
                p->style = row_style(UNIQUE_BG, l.border, 3);
                break;
        }
    }
    if (Label* n = row.name.get()) n->font_color = l.name_color;
    if (Label* pr = row.price.get()) {
        pr->text = l.price;
        pr->font_color = l.price_color;
    }
    if (Label* r = row.ratio.get()) {
        r->text = l.ratio;
        r->font_color = l.ratio_color;
    }
    for (size_t i = 0; i < row.squares.size(); ++i)
        if (ColorRect* sq = row.squares[i].get())
            sq->color = int(i) < l.lit_squares ? UIUtils::YELLOW : SQUARE_OFF;
    if (Label* tot = row.total.get()) {
        tot->text = l.total;
        tot->set_visible(!l.total.empty());
    }
    if (Control* pill = row.all_pill.get()) pill->set_visible(l.show_all);
    // A row that is maxed or too expensive gets no action, so a tap or a pad press on it finds
    // nothing to run.
    if (!l.affordable) return;
    ActionFlag flag = ActionFlag::Page;
    if (row.kind == RowKind::Ascension) flag = ActionFlag::Ascension;
    if (row.kind == RowKind::Infinite) {
        flag = ActionFlag::Infinite;
        // The pill lies inside its row and is tested first.
        if (l.show_all) _row_actions.push_back({row.all_pill, row.id, price, ActionFlag::BuyAll});
    }
    _row_actions.push_back({NodeRef<Control>(row.panel.get()), row.id, price, flag});
}

// Page headers are tested before rows, and the first match wins. A tap on the buy button is
// refused here, because that button lies over the list and handles its own press.
bool EndegyMenu::_on_tapped(Vec2 pos) {
    if (_purchase_locked) return false;
    if (const Button* b = buy_button.get(); b && b->is_visible_in_tree() && b->global_rect().has_point(pos))
        return false;
    for (const PageEntry& h : _header_actions)
        if (const Control* c = h.header.get(); c && c->global_rect().has_point(pos)) {
            _toggle_page(h.page);
            return true;
        }
    for (const Action& a : _row_actions)
        if (const Control* c = a.control.get(); c && c->is_visible_in_tree() && c->global_rect().has_point(pos)) {
            // The purchase clears and refills `_row_actions`, which would leave a reference into
            // it dangling, so the action is copied first.
            const Action copy = a;
            _run_row_action(copy);
            return true;
        }
    return false;
}

void EndegyMenu::_activate(Control* c) {
    if (_purchase_locked || !c) return;
    for (const PageEntry& h : _header_actions)
        if (h.header.get() == c) {
            _toggle_page(h.page);
            return;
        }
    for (const Action& a : _row_actions)
        if (a.control.get() == c) {
            const Action copy = a;
            _run_row_action(copy);
            return;
        }
}

void EndegyMenu::_toggle_page(int page) {
    // `erase` returns 0 when the page was not in the set, so this one line switches between open
    // and folded. `_refocus_page` is set before the build, which is what triggers the refocus.
    if (!_expanded_pages.erase(page)) _expanded_pages.insert(page);
    _refocus_page = page;
    build();
}

// The lock is held through the purchase, the signal and the refresh, so a tap or a listener that
// comes back here meanwhile buys nothing more. An action the economy refuses changes nothing on
// the screen.
bool EndegyMenu::_run_row_action(const Action& action) {
    if (_purchase_locked) return false;
    _purchase_locked = true;
    bool ok = false;
    switch (action.flag) {
        case ActionFlag::Ascension: ok = economy_.buy_ascension_upgrade(); break;
        case ActionFlag::BuyAll: ok = economy_.buy_infinite_endergy_all(action.id) > 0; break;
        case ActionFlag::Infinite: ok = economy_.buy_infinite_endergy_upgrade(action.id); break;
        case ActionFlag::Page: ok = economy_.buy_endergy_upgrade(action.id, action.price); break;
    }
    if (ok) {
        Rect at;
        // Measured before the signal and the refresh, either of which may replace the row.
        if (const Control* c = action.control.get()) at = c->global_rect();
        purchase_made.emit();
        if (action.flag == ActionFlag::Ascension) {
            // The burst follows the build because a build hides and frees all the children, a
            // burst included.
            build();
            burst_on(at);
        } else {
            burst_on(at);
            _refocus_id = action.id;
            const int before = builds;
            _refresh_after_purchase();
            // Refreshed in place: the focused row was never replaced.
            if (builds == before) _refocus_id.clear();
        }
    }
    _purchase_locked = false;
    return ok;
}

// One purchase can change the affordability of every row, since they share the balance, so all of
// them are applied again, not just the one bought.
void EndegyMenu::_refresh_after_purchase() {
    if (economy_.get_endergy_pages_unlocked_count() != _built_page_count ||
        economy_.is_last_endergy_page_half_filled() != _built_has_infinite) {
        build();
        return;
    }
    _row_actions.clear();
    for (Row& r : _row_registry)
        if (r.panel.valid()) apply_row(r);
    refresh_bar();
}

void EndegyMenu::_pad_refocus() {
    // The request is taken and cleared before anything else, so it serves once even when no pad is
    // active. A page header takes priority over a row.
    const int page = _refocus_page;
    const std::string id = _refocus_id;
    _refocus_page = -1;
    _refocus_id.clear();
    PadInput* pad = services_.find<PadInput>();
    if (!pad || !pad->active) return;
    if (page >= 0) {
        for (const PageEntry& h : _header_actions)
            if (h.page == page && h.header.valid()) pad->focus(h.header.get());
        return;
    }
    if (id.empty()) return;
    for (const Row& r : _row_registry)
        if (r.id == id && r.panel.valid()) {
            pad->focus(r.panel.get());
            return;
        }
}

void EndegyMenu::burst_on(Rect r) {
    if (r.size.x <= 0 || r.size.y <= 0) return;
    // Directly above the background, behind the list; its own rectangle in this screen's units.
    const Rect local{r.position - global_rect().position, r.size};
    auto fx = std::make_unique<AccentBurst>(local, AccentBurst::Params{180, 0.4, 100, 300, 200, 400, 3, 6},
                                            static_cast<uint32_t>(generation_ * 2654435761u + 1));
    fx->set_name("PurchaseBurst");
    Node* added = add_child(std::move(fx));
    move_child(added, 1);
}

double EndegyMenu::scroll_end() const {
    const TouchScroll* l = list.get();
    return l ? double(l->max_scroll()) : 0.0;
}

void EndegyMenu::_start_scroll_to_end() {
    const TouchScroll* l = list.get();
    if (!l) return;
    _scroll_target = scroll_end();
    // The speed is set so that any distance takes about 0.4 seconds: 800 pixels give 2000 pixels
    // per second. `_scroll_target` is -1 when no animation runs.
    _scroll_speed = std::abs(_scroll_target - l->scroll_vertical()) / SCROLL_TIME;
}

void EndegyMenu::_open_recap() {
    _close_recap();
    auto overlay = std::make_unique<EndergyRecapOverlay>(services_);
    overlay->closed.connect(life_, [this] { _close_recap(); });
    recap_overlay = static_cast<Control*>(add_child(std::move(overlay)));
}

void EndegyMenu::_close_recap() {
    if (Control* c = recap_overlay.get()) c->queue_free();
    recap_overlay.reset();
}

void EndegyMenu::_open_info() {
    if (Control* old = info_panel.get()) old->queue_free();
    auto panel = std::make_unique<BestiaryPanel>(services_);
    BestiaryPanel* raw = panel.get();
    NodeRef<Control> ref(raw);
    raw->closed.connect(life_, [this, ref] {
        if (Control* c = ref.get()) c->queue_free();
        // The panel that closes may no longer be the current one, as opening again replaces it;
        // the member is reset only if it still refers to this panel.
        if (info_panel.get() == ref.get()) info_panel.reset();
    });
    add_child(std::move(panel));
    info_panel = raw;
    raw->open(false, true);
}

void EndegyMenu::_process(double dt) {
    TouchScroll* l = list.get();
    if (!l || !is_visible_in_tree()) return;
    // The list's range exists once its content was laid out; a few frames at most.
    const Control* content = l->content();
    const bool laid_out = content && content->size().y > 0;
    // The jump to the end happens on the second visible frame at the earliest, and on the sixth
    // even if the content still has no height. The counter then returns to -1 so that it happens
    // once.
    if (open_scroll_frames_ >= 0 && ++open_scroll_frames_ >= OPEN_SCROLL_WAIT &&
        (laid_out || open_scroll_frames_ >= MAX_WAIT_FRAMES)) {
        l->set_scroll_vertical(l->max_scroll());
        open_scroll_frames_ = -1;
    }
    // Waits until the list is long enough to hold the old position. After a page is folded it may
    // never be, so the position is applied anyway once six frames have been counted.
    if (restore_frames_ >= 0 && _remembered_scroll >= 0 &&
        ((laid_out && l->max_scroll() >= _remembered_scroll) || ++restore_frames_ >= MAX_WAIT_FRAMES)) {
        l->set_scroll_vertical(_remembered_scroll);
        _remembered_scroll = -1;
        restore_frames_ = -1;
    }
    // 1. The scroll animation, in whole pixels, never past its target.
    if (_scroll_target >= 0) {
        const double pos = l->scroll_vertical();
        const double dist = _scroll_target - pos;
        if (std::abs(dist) < 2) {
            l->set_scroll_vertical(int(std::lround(_scroll_target)));
            _scroll_target = -1;
        } else {
            // At 2000 pixels per second and a frame of 1/60 s the step is 33 pixels. The minimum
            // of 1 keeps a slow scroll moving when the floor gives 0, and the remaining distance
            // caps the last step.
            const double step = std::min(std::abs(dist), std::max(1.0, std::floor(_scroll_speed * dt)));
            l->set_scroll_vertical(int(pos + (dist > 0 ? step : -step)));
        }
    }
    const double scroll = l->scroll_vertical();
    // 2. The sticky header: the last page whose header has reached the top of the list.
    int current = 1;
    for (const PageEntry& s : _section_positions)
        if (const Control* h = s.header.get(); h && h->position.y <= scroll + 40) current = s.page + 1;
    if (Label* sticky = sticky_header.get()) sticky->text = fill(t("END_PAGE_FMT"), {current});
    // 3. The floating button.
    if (Button* f = float_button.get()) f->set_visible(scroll_end() - scroll > FLOAT_SHOW_DISTANCE);
}

}  // namespace velk
