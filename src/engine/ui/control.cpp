/*
 * Turns anchors, offsets and minimum sizes into rectangles, working down the tree.
 * layout_top_level finds the topmost controls and places them in the visible area; layout_tree
 * then places one control's children and goes down into them, handing on the part in view. Wanted
 * sizes travel the other way: a stale minimum marks the ancestors and raises a count in the Gui,
 * which answers with a second pass. A control's own rectangle has to be set before its children's,
 * as they are placed against size_. Focus and hover are kept in the Gui, and gui_ is null until
 * one adopts the control.
 */
#include "engine/ui/control.h"

#include "engine/ui/gui.h"

namespace velk {

Control::Control(std::string name) : CanvasItem(std::move(name)) {}

Control::~Control() {
    if (gui_) gui_->forget(this);
}

void Control::_exit_tree() {
    if (gui_) gui_->forget(this);
}

// Direct children only. An empty slot fails the cast like a node of another type, so the list
// holds no null.
std::vector<Control*> child_controls(const Node* n) {
    std::vector<Control*> out;
    for (auto& c : n->children())
        if (auto* ctl = dynamic_cast<Control*>(c.get())) out.push_back(ctl);
    return out;
}

// Null at the root and also under a node that is not a control, so walks up through this (stale
// minimums, event delivery, click focus) end at such a node.
Control* Control::parent_control() const {
    return dynamic_cast<Control*>(parent());
}

Fonts* Control::fonts() const {
    return gui_ ? gui_->fonts() : nullptr;
}

bool Control::has_focus() const {
    return gui_ && gui_->focus_owner() == this;
}
void Control::grab_focus() {
    if (gui_) gui_->grab_focus(this);
}
void Control::release_focus() {
    // Without the ownership test, a control that lost focus earlier would take it from the present
    // owner.
    if (gui_ && has_focus()) gui_->release_focus();
}
bool Control::is_hovered() const {
    return gui_ && gui_->hovered() == this;
}

// Sets the anchors alone; offsets and grow directions keep their values. An equal pair pins that
// axis to a line, while 0 and 1 stretch it over the parent. The four values start at 0, so a case
// names just those that differ: TopWide sets r = 1 and stays on the top edge.
void Control::set_anchors_preset(LayoutPreset p) {
    double l = 0, t = 0, r = 0, b = 0;
    switch (p) {
        case LayoutPreset::TopLeft:
            break;
        case LayoutPreset::TopRight:
            l = r = 1;
            break;
        case LayoutPreset::BottomLeft:
            t = b = 1;
            break;
        case LayoutPreset::BottomRight:
            l = r = t = b = 1;
            break;
        case LayoutPreset::CenterLeft:
            t = b = 0.5;
            break;
        case LayoutPreset::CenterTop:
            l = r = 0.5;
            break;
        case LayoutPreset::CenterRight:
            l = r = 1;
            t = b = 0.5;
            break;
        case LayoutPreset::CenterBottom:
            l = r = 0.5;
            t = b = 1;
            break;
        case LayoutPreset::Center:
            l = r = t = b = 0.5;
            break;
        case LayoutPreset::LeftWide:
            b = 1;
            break;
        case LayoutPreset::TopWide:
            r = 1;
            break;
        case LayoutPreset::RightWide:
            l = r = 1;
            b = 1;
            break;
        case LayoutPreset::BottomWide:
            t = b = 1;
            r = 1;
            break;
        case LayoutPreset::VCenterWide:
            t = b = 0.5;
            r = 1;
            break;
        case LayoutPreset::HCenterWide:
            l = r = 0.5;
            b = 1;
            break;
        case LayoutPreset::FullRect:
            r = b = 1;
            break;
    }
    anchor_left = l;
    anchor_top = t;
    anchor_right = r;
    anchor_bottom = b;
}

// `c` must not be null. The rectangle itself changes when a layout next places the control by its
// anchors.
void place_control(Control* c, double al, double at, double ar, double ab, double ol, double ot,
                   double orr, double ob) {
    c->anchor_left = al;
    c->anchor_top = at;
    c->anchor_right = ar;
    c->anchor_bottom = ab;
    c->offset_left = ol;
    c->offset_top = ot;
    c->offset_right = orr;
    c->offset_bottom = ob;
}

void Control::set_anchors_and_offsets_preset(LayoutPreset p, double margin) {
    set_anchors_preset(p);
    // Offsets keep the control inside the parent's edges it is anchored to.
    offset_left = anchor_left == 1 ? -margin : margin;
    // The end edge moves inwards by a negative offset: FullRect with a margin of 10 in a parent
    // 200 wide gives offsets 10 and -10, hence a width of 180.
    offset_right = anchor_right == 0 ? margin : -margin;
    offset_top = anchor_top == 1 ? -margin : margin;
    offset_bottom = anchor_bottom == 0 ? margin : -margin;
    // On an axis pinned to a line the margin is dropped and the size comes from the minimum.
    if (anchor_left == anchor_right) offset_left = offset_right = 0;
    if (anchor_top == anchor_bottom) offset_top = offset_bottom = 0;
    // A control pinned to the middle has to grow both ways to stay centred once its minimum
    // exceeds the zero span of its anchors.
    if (anchor_left == 0.5 && anchor_right == 0.5) grow_horizontal = GrowDirection::Both;
    if (anchor_top == 0.5 && anchor_bottom == 0.5) grow_vertical = GrowDirection::Both;
}

Vec2 Control::get_combined_minimum_size() const {
    const Vec2 c = custom_minimum_size;
    if (!_minimum_size_from_children()) {
        const Vec2 m = _get_minimum_size();
        return {std::max(m.x, c.x), std::max(m.y, c.y)};
    }
    // The layout of this control's own tree; a control outside one measures afresh.
    const Gui* g = is_inside_tree() ? gui() : nullptr;
    if (!g || !g->laying_out()) {
        // Game code reading a size outside the layout gets it measured now, as it stands.
        const Vec2 m = _get_minimum_size();
        // The fresh measure is not stored, only compared: if the kept one differs, this control
        // and its ancestors go stale for the next layout.
        note_minimum(m);
        return {std::max(m.x, c.x), std::max(m.y, c.y)};
    }
    // Comparing the custom minimum here catches a direct write to that public field, which marks
    // nothing stale by itself.
    if (min_valid_ && c == min_custom_) return min_combined_;
    // A new custom minimum changes the folds above too.
    if (min_valid_) const_cast<Control*>(this)->update_minimum_size();
    // The content's own measure is kept apart from the combined one, so note_minimum can compare
    // like with like.
    min_own_ = _get_minimum_size();
    min_custom_ = c;
    min_combined_ = {std::max(min_own_.x, c.x), std::max(min_own_.y, c.y)};
    min_valid_ = true;
    return min_combined_;
}

// The whole chain is marked because each container's fold includes the one below. The dirty flag
// also gets a culled row laid out again, and the count tells a running layout that it needs
// another pass.
void Control::update_minimum_size() {
    for (Control* c = this; c; c = c->parent_control()) {
        c->min_valid_ = false;
        c->layout_dirty_ = true;
    }
    if (gui_) gui_->minimum_changed();
}

void Control::note_minimum(Vec2 own) const {
    // With no valid kept minimum there is nothing to contradict, so a first measure raises no
    // alarm.
    if (min_valid_ && (own != min_own_ || custom_minimum_size != min_custom_))
        const_cast<Control*>(this)->update_minimum_size();
}

void Control::set_rect(const Rect& r) {
    position = r.position;
    // Negative sizes become 0, so code reading size_ need not expect them.
    Vec2 s{std::max(0.0, r.size.x), std::max(0.0, r.size.y)};
    if (s != size_) {
        const bool wider = s.x != size_.x;
        size_ = s;
        layout_dirty_ = true;
        // Wrapped text is as tall as its width makes it: the folds above take it again in the
        // layout's second pass.
        if (wider && _minimum_depends_on_width())
            if (Control* p = parent_control()) p->update_minimum_size();
        // Sent after size_ is stored, so listeners read the new size. A mere move sends nothing.
        resized.emit();
    }
}

Rect Control::global_rect() const {
    // Two opposite corners are enough without rotation. Min and abs put a mirrored control right:
    // corners at x 300 and 200 give position 200 and width 100.
    Transform2D t = global_transform();
    Vec2 a = t.xform({0, 0}), b = t.xform(size_);
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

Transform2D Control::local_transform() const {
    if (rotation == 0.0 && scale == Vec2{1, 1}) return Transform2D::translation(position);
    // Read from right to left: the pivot goes to the origin, the turn and scale apply, then it
    // goes back. With position 100, pivot 50 and scale 2, local x 50 lands on 150 as it would
    // unscaled, and local x 0 lands on 50.
    return Transform2D::translation(position + pivot_offset) *
           Transform2D::make({}, rotation, scale) * Transform2D::translation(-pivot_offset);
}

void Control::place_by_anchors(Control& c, Vec2 ps) {
    auto axis = [](double a0, double a1, double o0, double o1, double parent, double min,
                   GrowDirection g) {
        double lo = a0 * parent + o0, hi = a1 * parent + o1;
        // Also true when offsets cross over and the span is negative. Anchors 0.5 and 0.5 in a
        // parent of 400 with a minimum of 100 start as 200 to 200: End gives 200 to 300, Begin 100
        // to 200, Both 150 to 250.
        if (hi - lo < min) {
            double grow = min - (hi - lo);
            if (g == GrowDirection::Begin)
                lo -= grow;
            else if (g == GrowDirection::Both)
                lo -= grow / 2, hi += grow / 2;
            hi = lo + min;
        }
        return std::pair{lo, hi - lo};
    };
    Vec2 min = c.get_combined_minimum_size();
    auto [x, w] = axis(c.anchor_left, c.anchor_right, c.offset_left, c.offset_right, ps.x, min.x,
                       c.grow_horizontal);
    auto [y, h] = axis(c.anchor_top, c.anchor_bottom, c.offset_top, c.offset_bottom, ps.y, min.y,
                       c.grow_vertical);
    c.set_rect({{x, y}, {w, h}});
}

void Control::_layout_children() {
    // Hidden children are placed too.
    for (Control* c : controls_of(this)) place_by_anchors(*c, size_);
}

namespace {

// A child's rectangle against its parent's view; a turned or scaled child always counts as in.
bool in_view(const Control& c, const Rect& view) {
    if (c.rotation != 0.0 || c.scale != Vec2{1, 1}) return true;
    const Rect r = c.rect();
    // Edges that merely touch count as in view.
    return r.position.y <= view.end().y && r.end().y >= view.position.y &&
           r.position.x <= view.end().x && r.end().x >= view.position.x;
}

}  // namespace

void Control::layout_tree(const std::optional<Rect>& view, Vec2 visible) {
    // Cleared before the children are placed, so a change caused by placing them sets it again and
    // is not lost.
    layout_dirty_ = false;
    _layout_children();
    const std::optional<Rect> inner = _children_view(view);
    // The index and the freshly read size let a resize handler add children during the walk.
    for (size_t i = 0; i < children().size(); ++i) {
        Node* n = children()[i].get();
        if (!n) continue;
        auto* c = dynamic_cast<Control*>(n);
        if (!c) {
            // Controls below a node that is not one stand on their own again.
            layout_top_level(n, visible);
            continue;
        }
        if (!inner) {
            c->set_culled(false);
            c->layout_tree(std::nullopt, visible);
        } else if (in_view(*c, *inner)) {
            c->set_culled(false);
            // The view can be carried into a child by subtraction only if the child is neither
            // turned nor scaled: a view starting at y 500 starts at 20 inside a child at 480.
            // Otherwise the child gets no view and its subtree is not culled by this one.
            const bool plain = c->rotation == 0.0 && c->scale == Vec2{1, 1};
            c->layout_tree(plain ? std::optional<Rect>(Rect{inner->position - c->position,
                                                             inner->size})
                                 : std::nullopt,
                           visible);
        } else {
            // Outside the view: laid out only when something in it changed, so that what it
            // holds stands where it will show, and drawn not at all.
            c->set_culled(true);
            if (c->layout_dirty_) c->layout_tree(std::nullopt, visible);
        }
    }
}

// Goes down through plain nodes until it meets a control, then hands over to layout_tree, which
// calls back here for plain nodes further down.
void layout_top_level(Node* n, Vec2 visible) {
    for (size_t i = 0; i < n->children().size(); ++i) {
        Node* ch = n->children()[i].get();
        if (!ch) continue;
        if (auto* c = dynamic_cast<Control*>(ch)) {
            Control::place_by_anchors(*c, visible);
            c->set_culled(false);
            c->layout_tree(std::nullopt, visible);
        } else {
            layout_top_level(ch, visible);
        }
    }
}

void Control::_draw(Canvas& canvas) {
    _draw_control(canvas);
    // Comes after the control's own drawing so that the frame lies over it.
    if (has_focus()) canvas.draw_style_box(focus_style, {{0, 0}, size_});
}

}  // namespace velk
