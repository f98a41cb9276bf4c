#include "ui/touch_scroll.h"

#include <cmath>

#include "engine/ui/gui.h"

namespace velk {

TouchScroll::TouchScroll(Input& input, std::string name)
    : ScrollContainer(std::move(name)), input_(input) {
    set_process_mode(ProcessMode::Always);  // lists coast under pause menus too
    // After the scene's router (the HUD's, the hub's): a swipe between menus that starts on the
    // list is the router's first, and the list takes only what it let by, before the controls.
    input_.input_event_late.connect(lifetime(), [this](const InputEvent& ev) { on_input(ev); });
}

void TouchScroll::on_input(const InputEvent& ev) {
    if (input_.injecting_click() || ev.handled || !is_inside_tree() || !is_visible_in_tree()) return;
    if (ev.type == InputEvent::Type::Touch && ev.pressed) {
        Rect g = global_rect();
        Vec2 local = ev.position - g.position;
        if (!has_point(local)) return;
        // A popup or button drawn over the list keeps its own touches.
        if (const Gui* g = gui())
            if (const Control* top = g->control_at(ev.position); top && top != this && !is_ancestor_of(top))
                return;
        // A second finger inside takes the tracking over.
        finger_ = ev.finger;
        start_ = ev.position;
        start_offset_ = prev_offset_ = scroll_vertical();
        held_s_ = 0.0;
        dragging_ = false;
        velocity_ = 0.0;
        inertia_ = false;
        ev.set_handled();
    } else if (ev.type == InputEvent::Type::TouchDrag && ev.finger == finger_) {
        double travel = ev.position.y - start_.y;
        if (!dragging_ && std::abs(travel) > DRAG_THRESHOLD) dragging_ = true;
        if (dragging_) {
            set_scroll_vertical(start_offset_ - int(std::lround(travel)));
            int now = scroll_vertical();
            double step = double(now - prev_offset_);
            velocity_ += (step / frame_dt_ - velocity_) * VELOCITY_SMOOTHING;
            prev_offset_ = now;
        }
        ev.set_handled();
    } else if (ev.type == InputEvent::Type::Touch && !ev.pressed && ev.finger == finger_) {
        NodeRef<Node> self = ref();
        if (!dragging_)
            tap();
        else if (std::abs(velocity_) > COAST_MIN_SPEED)
            coast(velocity_);
        // The tap may have closed the list.
        if (!self || !is_inside_tree()) return;
        finger_ = -1;
        dragging_ = false;
        ev.set_handled();
    }
}

void TouchScroll::coast(double velocity) {
    velocity_ = velocity;
    inertia_ = true;
}

void TouchScroll::tap() {
    if (tapped.connection_count() > 0) {
        tapped.emit(start_);
        return;
    }
    input_.inject_click(start_, MouseButton::Left, held_s_);
}

void TouchScroll::_process(double dt) {
    if (dt > 0) frame_dt_ = dt;
    if (finger_ >= 0) held_s_ += dt;
    if (!inertia_) return;
    if (std::abs(velocity_) < COAST_STOP_SPEED) {
        velocity_ = 0.0;
        inertia_ = false;
        return;
    }
    set_scroll_vertical(scroll_vertical() + int(velocity_ * dt));
    velocity_ *= std::exp(-DECEL * dt);
}

}  // namespace velk
