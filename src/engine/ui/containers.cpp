/*
 * Measures visible children and gives each a rectangle, with one sizing rule per container. Each
 * container's layout asks children for their combined minimum, folds these into its own minimum
 * for `note_minimum()`, and places the children through `fit_child()` or, when centring, directly
 * with `set_rect()`. `_get_minimum_size()` does the same fold without placing anything, so the two
 * must agree whenever a sizing rule changes. The panel and separator at the end are plain controls
 * that only draw and, for the separator, report a size.
 */
#include "engine/ui/containers.h"

namespace velk {

Container::Container(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::Pass;
}

namespace {

// The largest of the visible children's minimum sizes, as the plain, panel and centre
// containers fold them.
Vec2 largest_minimum(const Control* parent) {
    // Width and height are folded separately, so they may come from different children: 50x10 and
    // 20x40 give 50x40.
    Vec2 m;
    for (Control* c : visible_controls_of(parent)) {
        Vec2 cm = c->get_combined_minimum_size();
        m = {std::max(m.x, cm.x), std::max(m.y, cm.y)};
    }
    return m;
}

}  // namespace

Vec2 Container::_get_minimum_size() const {
    return largest_minimum(this);
}

void Container::fit_child(Control& c, const Rect& r, bool force_fill_x, bool force_fill_y) {
    fit_child(c, r, c.get_combined_minimum_size(), force_fill_x, force_fill_y);
}

// Solves each axis on its own, then sets the rectangle once. A child never gets less than `min`,
// so one too big for its slot runs past the slot's far edge.
void Container::fit_child(Control& c, const Rect& r, Vec2 min, bool force_fill_x,
                          bool force_fill_y) {
    // Fill wins over the shrink flags, and no flag means the start. With start 10, room 100 and a
    // wanted 30, the results are (10, 100) for fill, (45, 30) for centre and (80, 30) for end.
    auto axis = [](int flags, double start, double avail, double want) {
        if (flags & SIZE_FILL) return std::pair{start, std::max(avail, want)};
        double extra = std::max(0.0, avail - want);
        if (flags & SIZE_SHRINK_CENTER) return std::pair{start + std::floor(extra / 2), want};
        if (flags & SIZE_SHRINK_END) return std::pair{start + extra, want};
        return std::pair{start, want};
    };
    auto [x, w] =
        axis(force_fill_x ? SIZE_FILL : c.size_flags_horizontal, r.position.x, r.size.x, min.x);
    auto [y, h] =
        axis(force_fill_y ? SIZE_FILL : c.size_flags_vertical, r.position.y, r.size.y, min.y);
    c.set_rect({{x, y}, {w, h}});
}

void Container::_layout_children() {
    Vec2 fold;
    for (Control* c : visible_controls_of(this)) {
        // Fetched once and used for both the fold and the placement.
        const Vec2 m = c->get_combined_minimum_size();
        fold = {std::max(fold.x, m.x), std::max(fold.y, m.y)};
        fit_child(*c, {{0, 0}, size()}, m, false, false);
    }
    note_minimum(fold);
}

BoxContainer::BoxContainer(bool v, std::string name) : Container(std::move(name)), vertical(v) {}

namespace {

// A box's minimum from its children's, summed along and the largest across.
struct BoxFold {
    bool vertical;
    double along = 0, across = 0;
    size_t n = 0;
    void add(Vec2 m) {
        along += vertical ? m.y : m.x;
        across = std::max(across, vertical ? m.x : m.y);
        ++n;
    }
    // Separation goes only between children, so none or one adds nothing: lengths 20 and 30 with
    // separation 4 give 54.
    Vec2 result(double separation) const {
        double a = along;
        if (n > 1) a += separation * double(n - 1);
        return vertical ? Vec2{across, a} : Vec2{a, across};
    }
};

}  // namespace

Vec2 BoxContainer::_get_minimum_size() const {
    BoxFold fold{vertical};
    for (Control* c : visible_controls_of(this)) fold.add(c->get_combined_minimum_size());
    return fold.result(separation);
}

// The list only grows, and slots keep values from earlier layouts, so the caller must write a slot
// before reading it. A later call may move the list, which makes the pointer good for one layout
// only.
BoxContainer::Slot* BoxContainer::slots(size_t n) {
    if (n <= INLINE_SLOTS) return inline_slots_.data();
    if (more_slots_.size() < n) more_slots_.resize(n);
    return more_slots_.data();
}

// Works in two passes over the same children: the first records minimums and adds up the stretch
// ratios, the second places. Leftover room goes to expanding children, and alignment matters only
// when there are none.
void BoxContainer::_layout_children() {
    const auto kids = visible_controls_of(this);
    size_t n = 0;
    for ([[maybe_unused]] Control* c : kids) ++n;
    Slot* const slot = slots(n);
    const double total = vertical ? size().y : size().x;
    const double across = vertical ? size().x : size().y;
    double used = 0, ratio_sum = 0;
    BoxFold fold{vertical};
    size_t count = 0;
    for (Control* c : kids) {
        // Keeps the writes inside the `n` slots reserved above, should the walk yield more
        // children than were counted.
        if (count >= n) break;
        Vec2 m = c->get_combined_minimum_size();
        fold.add(m);
        slot[count] = {vertical ? m.y : m.x, m};
        used += slot[count].len;
        ++count;
        int flags = vertical ? c->size_flags_vertical : c->size_flags_horizontal;
        if (flags & SIZE_EXPAND) ratio_sum += c->size_flags_stretch_ratio;
    }
    // Comes before the early return, so a box without visible children still reports its minimum.
    note_minimum(fold.result(separation));
    if (count == 0) return;
    used += separation * double(count - 1);
    // Children that need more than the box has leave no extra; they keep their minimums and run
    // past the end.
    double extra = std::max(0.0, total - used);
    double start = 0;
    if (ratio_sum > 0) {
        size_t i = 0;
        for (Control* c : kids) {
            int flags = vertical ? c->size_flags_vertical : c->size_flags_horizontal;
            // Extra is shared by ratio on top of each minimum. In a box of 200 with minimums 30
            // and 50, separation 4 and ratios 1 and 3, the extra is 116, shared as 29 and 87,
            // giving lengths 59 and 137. Rounding down can leave a few units free at the end.
            if (i < count && (flags & SIZE_EXPAND))
                slot[i].len += std::floor(extra * c->size_flags_stretch_ratio / ratio_sum);
            ++i;
        }
    } else if (alignment == BoxAlignment::Center) {
        start = std::floor(extra / 2);
    } else if (alignment == BoxAlignment::End) {
        start = extra;
    }
    double at = start;
    size_t i = 0;
    for (Control* c : kids) {
        if (i >= count) break;
        const double len = slot[i].len;
        Rect r = vertical ? Rect{{0, at}, {across, len}} : Rect{{at, 0}, {len, across}};
        // Along the box the slot is the child's; across it the size flags decide.
        fit_child(*c, r, slot[i].min, !vertical, vertical);
        at += len + separation;
        ++i;
    }
}

GridContainer::GridContainer(int cols, std::string name)
    : Container(std::move(name)), columns(std::max(1, cols)) {}

// Fills `cols` with the widest minimum per column and `rows` with the tallest per row, taking
// children in reading order. `columns` is public, so it is clamped again here and in the layout to
// keep the divisions valid.
void GridContainer::measure(std::vector<double>& cols, std::vector<double>& rows) const {
    const auto kids = visible_controls_of(this);
    const size_t count = kids.count();
    size_t n = size_t(std::max(1, columns));
    // Columns without a child are not created, so they add no separation. Five children in 3
    // columns give 3 columns and 2 rows; two children give 2 columns and 1 row; none gives empty
    // lists.
    cols.assign(std::min(n, count), 0.0);
    rows.assign((count + n - 1) / n, 0.0);
    size_t i = 0;
    for (Control* c : kids) {
        if (i >= count) break;
        Vec2 m = c->get_combined_minimum_size();
        cols[i % n] = std::max(cols[i % n], m.x);
        rows[i / n] = std::max(rows[i / n], m.y);
        ++i;
    }
}

namespace {

Vec2 grid_size(const std::vector<double>& cols, const std::vector<double>& rows, double h_sep,
               double v_sep) {
    double w = 0, h = 0;
    for (double c : cols) w += c;
    for (double r : rows) h += r;
    if (cols.size() > 1) w += h_sep * double(cols.size() - 1);
    if (rows.size() > 1) h += v_sep * double(rows.size() - 1);
    return {w, h};
}

}  // namespace

Vec2 GridContainer::_get_minimum_size() const {
    // Uses its own lists, so asking for the minimum leaves the track sizes of a layout in `cols_`
    // and `rows_` alone.
    std::vector<double>& cols = min_cols_;
    std::vector<double>& rows = min_rows_;
    measure(cols, rows);
    return grid_size(cols, rows, h_separation, v_separation);
}

void GridContainer::_layout_children() {
    std::vector<double>& cols = cols_;
    std::vector<double>& rows = rows_;
    measure(cols, rows);
    // Must run before `share` widens the tracks, or the grid would report its stretched size as
    // its minimum.
    note_minimum(grid_size(cols, rows, h_separation, v_separation));
    if (rows.empty()) return;
    const auto kids = visible_controls_of(this);
    size_t n = size_t(std::max(1, columns));
    // Columns (rows) holding an expanding child share the room left over.
    xcol_.assign(cols.size(), 0);
    xrow_.assign(rows.size(), 0);
    size_t i = 0;
    for (Control* c : kids) {
        if (i / n >= rows.size()) break;
        if (c->size_flags_horizontal & SIZE_EXPAND) xcol_[i % n] = 1;
        if (c->size_flags_vertical & SIZE_EXPAND) xrow_[i / n] = 1;
        ++i;
    }
    // Growing tracks split the spare room equally; stretch ratios play no part here. With total
    // 300, minimums 40, 60 and 50 and separation 4, 158 is used, so two growing tracks gain 71
    // each.
    auto share = [](std::vector<double>& len, const std::vector<char>& grow, double total,
                    double sep) {
        double used = sep * double(len.size() > 0 ? len.size() - 1 : 0);
        size_t growing = 0;
        for (size_t i = 0; i < len.size(); ++i) {
            used += len[i];
            growing += grow[i] != 0;
        }
        if (growing == 0 || total <= used) return;
        double each = std::floor((total - used) / double(growing));
        for (size_t i = 0; i < len.size(); ++i)
            if (grow[i]) len[i] += each;
    };
    share(cols, xcol_, size().x, h_separation);
    share(rows, xrow_, size().y, v_separation);
    double x = 0, y = 0;
    i = 0;
    for (Control* c : kids) {
        const size_t r = i / n, col = i % n;
        if (r >= rows.size()) break;
        if (col == 0) x = 0;
        fit_child(*c, {{x, y}, {cols[col], rows[r]}});
        x += cols[col] + h_separation;
        // `y` moves on only after the last cell of a row. With fewer children than `columns`,
        // `cols.size()` marks that end instead of `n`.
        if (col + 1 == n || col + 1 == cols.size()) y += rows[r] + v_separation;
        ++i;
    }
}

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {
    // Replaces the `Pass` that the `Container` constructor has just set.
    mouse_filter = MouseFilter::Stop;
    style.bg_color = {0.1, 0.1, 0.1, 0.9};
    style.set_corner_radius_all(6);
}

Vec2 PanelContainer::_get_minimum_size() const {
    return Container::_get_minimum_size() + style.content_size();
}

void PanelContainer::_layout_children() {
    const auto& m = style.content_margin;
    // The margins run left, top, right, bottom: 8, 4, 8, 4 in a 100x40 panel leave 84x32 at (8,
    // 4). If the panel is smaller than its margins this goes negative, but `fit_child()` still
    // gives children their minimum.
    Rect inner{{m[0], m[1]}, {size().x - m[0] - m[2], size().y - m[1] - m[3]}};
    Vec2 fold;
    for (Control* c : visible_controls_of(this)) {
        const Vec2 cm = c->get_combined_minimum_size();
        fold = {std::max(fold.x, cm.x), std::max(fold.y, cm.y)};
        fit_child(*c, inner, cm, false, false);
    }
    note_minimum(fold + style.content_size());
}

void PanelContainer::_draw_control(Canvas& canvas) {
    canvas.draw_style_box(style, {{0, 0}, size()});
}

Panel::Panel(std::string name) : Control(std::move(name)) {
    style.bg_color = {0.1, 0.1, 0.1, 0.9};
    style.set_corner_radius_all(6);
}

void Panel::_draw_control(Canvas& canvas) {
    canvas.draw_style_box(style, {{0, 0}, size()});
}

void CenterContainer::_layout_children() {
    Vec2 fold;
    for (Control* c : visible_controls_of(this)) {
        Vec2 m = c->get_combined_minimum_size();
        fold = {std::max(fold.x, m.x), std::max(fold.y, m.y)};
        // Size flags are ignored here. A child larger than the container gets a negative offset
        // and sticks out on both sides: 100 wide in 60 starts at -20.
        c->set_rect({{std::floor((size().x - m.x) / 2), std::floor((size().y - m.y) / 2)}, m});
    }
    note_minimum(fold);
}

Separator::Separator(bool v, std::string name) : Control(std::move(name)), vertical(v) {
    mouse_filter = MouseFilter::Ignore;
}

// Asks for room only across the line, 9 with the default thickness 1 and margin 4. The length is
// 0, so the line depends on its parent to stretch it.
Vec2 Separator::_get_minimum_size() const {
    double t = thickness + margin * 2;
    return vertical ? Vec2{t, 0} : Vec2{0, t};
}

void Separator::_draw_control(Canvas& canvas) {
    if (vertical) {
        // Centres the line in the actual size, so extra width is split around it, and rounds down
        // to a whole coordinate: width 10 and thickness 1 give 4.
        double x = std::floor(size().x / 2 - thickness / 2);
        canvas.draw_rect({{x, 0}, {thickness, size().y}}, color);
    } else {
        double y = std::floor(size().y / 2 - thickness / 2);
        canvas.draw_rect({{0, y}, {size().x, thickness}}, color);
    }
}

}  // namespace velk
