/*
 * Scrolls by moving its first visible child up by `scroll_`, the one piece of state kept here.
 * Layout sizes that child and clamps the offset again; the wheel and `ensure_control_visible` go
 * through `set_scroll_vertical`, which clamps, moves the child and emits `scrolled`. The range
 * comes from the child's laid-out size, so it is as fresh as the last layout.
 */
#include "engine/ui/scroll_container.h"

#include "engine/ui/gui.h"

namespace velk {

ScrollContainer::ScrollContainer(std::string name) : Control(std::move(name)) {
    set_clip_contents(true);
    mouse_filter = MouseFilter::Pass;
}

Control* ScrollContainer::content() const {
    for (Control* c : visible_controls_of(this)) return c;
    return nullptr;
}

Vec2 ScrollContainer::_get_minimum_size() const {
    // Only the width is needed: the height is what scrolls.
    Control* c = content();
    return c ? Vec2{c->get_combined_minimum_size().x, 0} : Vec2{};
}

int ScrollContainer::max_scroll() const {
    Control* c = content();
    if (!c) return 0;
    // Rounded up so that the last fraction can be reached: 1000.4 of content in a page of 600
    // gives 401.
    return std::max(0, int(std::ceil(c->size().y - size().y)));
}

void ScrollContainer::set_scroll_vertical(int v) {
    v = std::clamp(v, 0, max_scroll());
    if (v == scroll_) return;
    scroll_ = v;
    if (Control* c = content()) c->position.y = -scroll_;
    scrolled.emit(scroll_);
}

void ScrollContainer::_layout_children() {
    Control* c = content();
    if (!c) {
        note_minimum({});
        return;
    }
    Vec2 m = c->get_combined_minimum_size();
    note_minimum({m.x, 0});
    // A scrolling list leaves a gutter for the bar, so the bar never hides a row's edge.
    double gutter = show_scroll_bar && m.y > size().y ? scroll_bar_width + 2 : 0.0;
    c->set_rect({{0, 0}, {std::max(0.0, size().x - gutter), std::max(m.y, size().y)}});
    // Has to follow `set_rect`, as the range reads the content's new size: an offset of 300 drops
    // to 100 when the content shrinks to 700 in a page of 600. `scrolled` is not emitted for this.
    scroll_ = std::clamp(scroll_, 0, max_scroll());
    c->position.y = -scroll_;
}

std::optional<Rect> ScrollContainer::_children_view(const std::optional<Rect>& view) const {
    // A page of 600 gets 300 above and below, one of 200 gets the fixed 120.
    const double margin = std::max(VIEW_MARGIN, size().y * 0.5);
    Rect page{{-1e9, -margin}, {2e9, size().y + 2 * margin}};
    if (view) {
        const Vec2 lo{std::max(page.position.x, view->position.x),
                      std::max(page.position.y, view->position.y)};
        const Vec2 hi{std::min(page.end().x, view->end().x), std::min(page.end().y, view->end().y)};
        page = {lo, {std::max(0.0, hi.x - lo.x), std::max(-1.0, hi.y - lo.y)}};
    }
    return page;
}

void ScrollContainer::ensure_control_visible(const Control* target) {
    Control* c = content();
    if (!c || !target || !is_ancestor_of(target)) return;
    // A row outside the view was placed but not laid out inside: lay it out to measure.
    Control* outer = nullptr;
    // The walk goes upwards, so the last culled control found is the outermost.
    for (const Control* a = target; a && a != c; a = a->parent_control())
        if (a->is_culled()) outer = const_cast<Control*>(a);
    if (outer) outer->layout_tree(std::nullopt, gui() ? gui()->visible_size() : Vec2{540, 960});
    // The target's top and bottom in the content's units.
    Transform2D to_content = c->global_transform().inverse() * target->global_transform();
    double top = to_content.xform({0, 0}).y, bottom = to_content.xform(target->size()).y;
    // In a page of 600 at offset 0, a target from 700 to 750 gives 150; at offset 300, one from
    // 100 to 150 gives 100. One already in view leaves the offset alone.
    int v = scroll_;
    if (bottom - v > size().y) v = int(std::ceil(bottom - size().y));
    if (top < v || bottom - top > size().y) v = int(std::floor(top));
    set_scroll_vertical(v);
}

void ScrollContainer::_on_gui_input(const InputEvent& ev) {
    if (!vertical_scroll_enabled) return;
    if (ev.type != InputEvent::Type::MouseButton || !ev.pressed) return;
    int before = scroll_;
    if (ev.button == MouseButton::WheelUp)
        set_scroll_vertical(scroll_ - int(wheel_step));
    else if (ev.button == MouseButton::WheelDown)
        set_scroll_vertical(scroll_ + int(wheel_step));
    else
        return;
    // At either end of a scrollable list the wheel is still taken; content that fits leaves the
    // event unhandled.
    if (scroll_ != before || max_scroll() > 0) ev.set_handled();
}

void ScrollContainer::_draw(Canvas& canvas) {
    Control::_draw(canvas);
    Control* c = content();
    if (!show_scroll_bar || !c || max_scroll() == 0) return;
    double page = size().y, total = c->size().y;
    double h = std::max(16.0, page * page / total);
    // For a page of 600 and content of 2400 the bar is 150 high, and at offset 900 of 1800 it
    // stands at 225.
    double y = (page - h) * scroll_ / max_scroll();
    canvas.draw_style_box(
        [&] {
            StyleBoxFlat s;
            s.bg_color = scroll_bar_color;
            s.set_corner_radius_all(scroll_bar_width / 2);
            return s;
        }(),
        {{size().x - scroll_bar_width - 1, y}, {scroll_bar_width, h}});
}

}  // namespace velk
