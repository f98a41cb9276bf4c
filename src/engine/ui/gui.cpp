/*
 * Connects the scene tree and the input to the controls. Input events enter through route: pointer
 * events go to the control under the pointer or to the one that took the press, others to the
 * focus owner. Hit testing reads a list built from the drawing order, which goes stale on each
 * layout and whenever a node joins or leaves the tree, and is rebuilt when next needed. Focus,
 * hover and capture are node references that a control gives up through forget.
 */
#include "engine/ui/gui.h"

#include "engine/ui/control.h"

namespace velk {

Gui::Gui(SceneTree& tree, Input& input, Fonts* fonts, Images* images)
    : tree_(tree), input_(input), fonts_(fonts), images_(images) {
    // Nodes already in the tree send no node_added to this new listener, so they are taken in by
    // hand first.
    adopt(tree_.root());
    added_ = tree_.node_added.connect([this](Node* n) {
        if (auto* c = dynamic_cast<Control*>(n)) {
            c->gui_ = this;
            // A new child changes the minimum of the containers above it, and their kept values
            // have to go.
            c->update_minimum_size();
        }
        hit_order_stale_ = true;
    });
    removed_ = tree_.node_removed.connect([this](Node* n) {
        // Still under its parent here.
        if (auto* c = dynamic_cast<Control*>(n))
            if (Control* p = c->parent_control()) p->update_minimum_size();
        hit_order_stale_ = true;
    });
    input_.gui_input = [this](const InputEvent& ev) { route(ev); };
}

Gui::~Gui() {
    // The callback holds `this`, so it is taken out before anything else.
    input_.gui_input = nullptr;
    std::function<void(Node*)> drop = [&](Node* n) {
        if (auto* c = dynamic_cast<Control*>(n)) c->gui_ = nullptr;
        for (auto& ch : n->children()) drop(ch.get());
    };
    drop(tree_.root());
}

void Gui::adopt(Node* n) {
    if (auto* c = dynamic_cast<Control*>(n)) c->gui_ = this;
    for (auto& ch : n->children()) adopt(ch.get());
}

void Gui::forget(Control* c) {
    // Focus goes through release_focus so that listeners hear of the loss; hover and capture are
    // dropped without a signal.
    if (focus_.get() == c) release_focus();
    if (hover_.get() == c) hover_.reset();
    if (capture_.get() == c) capture_.reset();
}

void Gui::layout() {
    // The count is compared rather than a flag cleared, so a minimum going stale anywhere in the
    // first pass is noticed. There are two passes at most: what goes stale in the second is
    // measured again in the next layout.
    const uint64_t before = minimum_changes_;
    ++laying_out_;
    layout_top_level(tree_.root(), visible_);
    if (minimum_changes_ != before) layout_top_level(tree_.root(), visible_);
    --laying_out_;
    // The rectangles may have moved, and the list holds transforms and clips from before.
    hit_order_stale_ = true;
}

void Gui::grab_focus(Control* c) {
    if (!c || c->focus_mode == FocusMode::None || focus_.get() == c) return;
    Control* old = focus_.get();
    // The new owner is stored before any signal, so has_focus already answers for it while the old
    // one is told of its loss.
    focus_ = c;
    if (old) {
        old->_on_focus_changed(false);
        old->focus_exited.emit();
    }
    c->_on_focus_changed(true);
    c->focus_entered.emit();
    focus_changed.emit(c);
}

void Gui::release_focus() {
    Control* old = focus_.get();
    if (!old) return;
    // Cleared before the signals: a handler that calls release_focus again finds no owner and
    // returns.
    focus_.reset();
    old->_on_focus_changed(false);
    old->focus_exited.emit();
    focus_changed.emit(nullptr);
}

void Gui::set_hover(Control* c) {
    Control* old = hover_.get();
    // Motion within one control ends here, so entering and leaving are signalled once per change.
    if (old == c) return;
    hover_ = c;
    if (old) old->mouse_exited.emit();
    if (c) c->mouse_entered.emit();
}

namespace {
// Visibility is not part of this test; control_at and route check it themselves.
bool receives(const Control* c) {
    return c->is_inside_tree() && c->can_process();
}

}  // namespace

Transform2D Gui::screen_transform(const Control& c) const {
    // The camera of the frame's hit order when it is current: finding it walks the whole tree.
    Camera2D* cam = !c.follows_camera()  ? nullptr
                    : hit_order_stale_ ? find_current_camera(tree_.root())
                                       : hit_camera_;
    return cam ? cam->view_transform(visible_) * c.global_transform() : c.global_transform();
}

InputEvent Gui::localised(const InputEvent& ev, const Control& c) const {
    InputEvent local = ev;
    // Each control gets a copy with a clean flag, which shows whether that control took the event;
    // the caller then marks the original.
    local.handled = false;
    if (ev.is_pointer()) {
        Transform2D inv = screen_transform(c).inverse();
        local.position = inv.xform(ev.position);
        // A movement must not pick up the control's position, so the image of the origin is
        // subtracted. For a control at x 100 with scale 2, a movement of 10 gives -45 - (-50) = 5.
        local.relative = inv.xform(ev.relative) - inv.xform({0, 0});
    }
    return local;
}

// Inverting the transforms here, once per build, spares control_at that work for every event that
// follows.
void Gui::build_hit_order() const {
    hit_order_.clear();
    hit_camera_ = find_current_camera(tree_.root());
    for (const DrawEntry& e : draw_order(tree_.root(), visible_))
        if (auto* c = dynamic_cast<Control*>(e.item))
            hit_order_.push_back({c, e.xform.inverse(), e.clip});
    hit_order_stale_ = false;
}

Control* Gui::control_at(Vec2 pos) const {
    if (hit_order_stale_) build_hit_order();
    // Backwards through the drawing order, so the topmost control is tried first.
    for (auto it = hit_order_.rbegin(); it != hit_order_.rend(); ++it) {
        Control* c = it->control;
        if (c->mouse_filter == MouseFilter::Ignore) continue;
        // The clip is tested with the untransformed point, the control's own rectangle with the
        // local one.
        if (it->clip && !it->clip->has_point(pos)) continue;
        if (!c->has_point(it->to_local.xform(pos))) continue;
        // The walks up the tree last, for the few under the pointer; hidden since it was drawn,
        // the player no longer sees it.
        if (receives(c) && c->is_visible_in_tree()) return c;
    }
    return nullptr;
}

// Climbs from `target` until a control handles the event or its filter stops it. The result
// matters to the caller, since after a left or right press it becomes the capture.
Control* Gui::deliver(Control* target, const InputEvent& ev) {
    const bool wheel = ev.type == InputEvent::Type::MouseButton &&
                       (ev.button == MouseButton::WheelUp || ev.button == MouseButton::WheelDown);
    Control* stopper = nullptr;
    for (Control* c = target; c; c = c->parent_control()) {
        // Such a control is passed over, but its parents still get their turn.
        if (c->mouse_filter == MouseFilter::Ignore || !receives(c)) continue;
        InputEvent local = localised(ev, *c);
        c->gui_input.emit(local);
        // Listeners come first and can keep the event from the control's built-in handling.
        if (!local.handled) c->_on_gui_input(local);
        if (local.handled) {
            ev.set_handled();
            return c;
        }
        if (c->mouse_filter == MouseFilter::Stop) {
            // The wheel goes on up to a scroll area; everything else stops here.
            if (!wheel) {
                ev.set_handled();
                return c;
            }
            // A wheel turn over a Stop button inside a scroll list climbs on to the list. If
            // nothing above handles it, the first stopping control counts as the taker.
            if (!stopper) stopper = c;
        }
    }
    if (stopper) ev.set_handled();
    return stopper;
}

void Gui::route_pointer(const InputEvent& ev) {
    using T = InputEvent::Type;
    const bool is_touch = ev.type == T::Touch || ev.type == T::TouchDrag;
    if (is_touch) {
        // The raw touch first, to the control under the finger and up by the pointer filters.
        for (Control* c = control_at(ev.position); c; c = c->parent_control()) {
            if (c->mouse_filter == MouseFilter::Ignore || !receives(c)) continue;
            InputEvent local = localised(ev, *c);
            // The raw touch goes to listeners alone; _on_gui_input sees the first finger as a
            // mouse event further down.
            c->gui_input.emit(local);
            if (local.handled) {
                ev.set_handled();
                return;
            }
            // Stopping here does not mark the touch handled, so the first finger still goes on as
            // the mouse.
            if (c->mouse_filter == MouseFilter::Stop) break;
        }
        if (ev.finger != 0) return;
        // The first finger is the primary pointer.
        InputEvent mouse = ev.type == T::Touch ? InputEvent::mouse_button(ev.position, ev.pressed)
                                               : InputEvent::mouse_motion(ev.position, ev.relative);
        mouse.synthetic = ev.synthetic;
        // One level deep only, as the event passed is no longer a touch.
        route_pointer(mouse);
        if (mouse.handled) ev.set_handled();
        if (ev.type == T::Touch && !ev.pressed)
            set_hover(nullptr);  // a lifted finger hovers nothing
        return;
    }
    // Hover follows the pointer even while another control holds the capture.
    if (ev.type == T::MouseMotion) set_hover(control_at(ev.position));
    Control* target = capture_.get();
    const bool press = ev.type == T::MouseButton && ev.pressed;
    const bool release = ev.type == T::MouseButton && !ev.pressed;
    // A press looks for its control anew; motion and release go to the captor, wherever the
    // pointer is, so a drag can leave the rectangle.
    if (!target || press) target = control_at(ev.position);
    if (press && ev.button == MouseButton::Left && target) {
        // The nearest control that accepts click focus gets it, before the press is delivered. If
        // none does, the present owner keeps it.
        for (Control* c = target; c; c = c->parent_control())
            if (c->focus_mode == FocusMode::Click || c->focus_mode == FocusMode::All) {
                grab_focus(c);
                break;
            }
    }
    Control* took = target ? deliver(target, ev) : nullptr;
    // Wheel turns arrive as presses too and must not replace the capture.
    if (press && (ev.button == MouseButton::Left || ev.button == MouseButton::Right))
        capture_ = took;
    // Done after delivery, so the captor still gets the release.
    if (release) capture_.reset();
}

void Gui::route(const InputEvent& ev) {
    if (ev.is_pointer()) {
        route_pointer(ev);
        return;
    }
    Control* f = focus_.get();
    // A hidden or paused owner keeps the focus but gets no events meanwhile. Its parents are not
    // tried, and the event stays unhandled.
    if (!f || !receives(f) || !f->is_visible_in_tree()) return;
    InputEvent local = localised(ev, *f);
    f->gui_input.emit(local);
    if (!local.handled) f->_on_gui_input(local);
    if (local.handled) ev.set_handled();
}

}  // namespace velk
