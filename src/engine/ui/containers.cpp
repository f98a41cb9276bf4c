#include "engine/ui/containers.h"

namespace velk {

namespace {
std::vector<Control*> visible_children(const Node* n) {
    std::vector<Control*> out;
    for (Control* c : child_controls(n))
        if (c->is_visible()) out.push_back(c);
    return out;
}
}  // namespace

Container::Container(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::Pass;
}

Vec2 Container::_get_minimum_size() const {
    Vec2 m;
    for (Control* c : visible_children(this)) {
        Vec2 cm = c->get_combined_minimum_size();
        m = {std::max(m.x, cm.x), std::max(m.y, cm.y)};
    }
    return m;
}

void Container::fit_child(Control& c, const Rect& r, bool force_fill_x, bool force_fill_y) {
    Vec2 min = c.get_combined_minimum_size();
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
    for (Control* c : visible_children(this)) fit_child(*c, {{0, 0}, size()});
}

BoxContainer::BoxContainer(bool v, std::string name) : Container(std::move(name)), vertical(v) {}

Vec2 BoxContainer::_get_minimum_size() const {
    double along = 0, across = 0;
    auto kids = visible_children(this);
    for (Control* c : kids) {
        Vec2 m = c->get_combined_minimum_size();
        along += vertical ? m.y : m.x;
        across = std::max(across, vertical ? m.x : m.y);
    }
    if (kids.size() > 1) along += separation * double(kids.size() - 1);
    return vertical ? Vec2{across, along} : Vec2{along, across};
}

void BoxContainer::_layout_children() {
    auto kids = visible_children(this);
    if (kids.empty()) return;
    const double total = vertical ? size().y : size().x;
    const double across = vertical ? size().x : size().y;
    std::vector<double> len(kids.size());
    double used = separation * double(kids.size() - 1), ratio_sum = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vec2 m = kids[i]->get_combined_minimum_size();
        len[i] = vertical ? m.y : m.x;
        used += len[i];
        int flags = vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
        if (flags & SIZE_EXPAND) ratio_sum += kids[i]->size_flags_stretch_ratio;
    }
    double extra = std::max(0.0, total - used);
    double start = 0;
    if (ratio_sum > 0) {
        for (size_t i = 0; i < kids.size(); ++i) {
            int flags = vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
            if (flags & SIZE_EXPAND)
                len[i] += std::floor(extra * kids[i]->size_flags_stretch_ratio / ratio_sum);
        }
    } else if (alignment == BoxAlignment::Center) {
        start = std::floor(extra / 2);
    } else if (alignment == BoxAlignment::End) {
        start = extra;
    }
    double at = start;
    for (size_t i = 0; i < kids.size(); ++i) {
        Rect slot = vertical ? Rect{{0, at}, {across, len[i]}} : Rect{{at, 0}, {len[i], across}};
        // Along the box the slot is the child's; across it the size flags decide.
        fit_child(*kids[i], slot, !vertical, vertical);
        at += len[i] + separation;
    }
}

GridContainer::GridContainer(int cols, std::string name)
    : Container(std::move(name)), columns(std::max(1, cols)) {}

void GridContainer::measure(std::vector<double>& cols, std::vector<double>& rows) const {
    auto kids = visible_children(this);
    int n = std::max(1, columns);
    cols.assign(size_t(std::min<size_t>(n, kids.size())), 0.0);
    rows.assign((kids.size() + n - 1) / n, 0.0);
    for (size_t i = 0; i < kids.size(); ++i) {
        Vec2 m = kids[i]->get_combined_minimum_size();
        cols[i % n] = std::max(cols[i % n], m.x);
        rows[i / n] = std::max(rows[i / n], m.y);
    }
}

Vec2 GridContainer::_get_minimum_size() const {
    std::vector<double> cols, rows;
    measure(cols, rows);
    double w = 0, h = 0;
    for (double c : cols) w += c;
    for (double r : rows) h += r;
    if (cols.size() > 1) w += h_separation * double(cols.size() - 1);
    if (rows.size() > 1) h += v_separation * double(rows.size() - 1);
    return {w, h};
}

void GridContainer::_layout_children() {
    std::vector<double> cols, rows;
    measure(cols, rows);
    auto kids = visible_children(this);
    if (kids.empty()) return;
    int n = std::max(1, columns);
    // Columns (rows) holding an expanding child share the room left over.
    std::vector<bool> xcol(cols.size()), xrow(rows.size());
    for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i]->size_flags_horizontal & SIZE_EXPAND) xcol[i % n] = true;
        if (kids[i]->size_flags_vertical & SIZE_EXPAND) xrow[i / n] = true;
    }
    auto share = [](std::vector<double>& len, const std::vector<bool>& grow, double total,
                    double sep) {
        double used = sep * double(len.size() > 0 ? len.size() - 1 : 0);
        size_t growing = 0;
        for (size_t i = 0; i < len.size(); ++i) {
            used += len[i];
            growing += grow[i];
        }
        if (growing == 0 || total <= used) return;
        double each = std::floor((total - used) / double(growing));
        for (size_t i = 0; i < len.size(); ++i)
            if (grow[i]) len[i] += each;
    };
    share(cols, xcol, size().x, h_separation);
    share(rows, xrow, size().y, v_separation);
    double y = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = 0;
        for (size_t c = 0; c < cols.size(); ++c) {
            size_t i = r * n + c;
            if (i >= kids.size()) break;
            fit_child(*kids[i], {{x, y}, {cols[c], rows[r]}});
            x += cols[c] + h_separation;
        }
        y += rows[r] + v_separation;
    }
}

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {
    mouse_filter = MouseFilter::Stop;
    style.bg_color = {0.1, 0.1, 0.1, 0.9};
    style.set_corner_radius_all(6);
}

Vec2 PanelContainer::_get_minimum_size() const {
    return Container::_get_minimum_size() + style.content_size();
}

void PanelContainer::_layout_children() {
    const auto& m = style.content_margin;
    Rect inner{{m[0], m[1]}, {size().x - m[0] - m[2], size().y - m[1] - m[3]}};
    for (Control* c : visible_children(this)) fit_child(*c, inner);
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
    for (Control* c : visible_children(this)) {
        Vec2 m = c->get_combined_minimum_size();
        c->set_rect({{std::floor((size().x - m.x) / 2), std::floor((size().y - m.y) / 2)}, m});
    }
}

Separator::Separator(bool v, std::string name) : Control(std::move(name)), vertical(v) {
    mouse_filter = MouseFilter::Ignore;
}

Vec2 Separator::_get_minimum_size() const {
    double t = thickness + margin * 2;
    return vertical ? Vec2{t, 0} : Vec2{0, t};
}

void Separator::_draw_control(Canvas& canvas) {
    if (vertical) {
        double x = std::floor(size().x / 2 - thickness / 2);
        canvas.draw_rect({{x, 0}, {thickness, size().y}}, color);
    } else {
        double y = std::floor(size().y / 2 - thickness / 2);
        canvas.draw_rect({{0, y}, {size().x, thickness}}, color);
    }
}

}  // namespace velk
