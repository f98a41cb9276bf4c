/*
 * Turns unhandled touches and left-mouse drags into a direction for the player's figure. A press
 * starts a hold by storing the finger and its origin, moves are measured from that origin, and the
 * lift clears the hold and sends a zero direction. `touch_index` carries the state: -1 means free,
 * and while it is set no other press can start a hold. A second finger can then only ask for a
 * dash.
 */
#include "ui/joystick.h"

#include "engine/media/canvas.h"
#include "profile/save_manager.h"

namespace velk {

VirtualJoystick::VirtualJoystick(Input& input, const SaveManager& save, const Clock& clock,
                                 std::string name)
    : Control(std::move(name)), save_(save), clock_(clock) {
    mouse_filter = MouseFilter::Ignore;  // never takes the pointer from other controls
    custom_minimum_size = {2 * OUTER_RADIUS, 2 * OUTER_RADIUS};
    offset_right = offset_bottom = 2 * OUTER_RADIUS;
    hide();
    input.unhandled_input.connect(lifetime(), [this](const InputEvent& ev) { on_unhandled(ev); });
}

// Null when no figure is set, when it was freed or when it does not implement the steering
// interface, so callers test the result.
JoystickSteerable* VirtualJoystick::steerable() const {
    return dynamic_cast<JoystickSteerable*>(player_.get());
}

void VirtualJoystick::on_unhandled(const InputEvent& ev) {
    if (!save_.use_joystick || !is_inside_tree()) return;
    switch (ev.type) {
        case InputEvent::Type::Touch:
            if (ev.pressed) {
                if (touch_index == -1)
                    start(ev.finger, ev.position);
                else if (ev.finger != touch_index && current_direction.length() > 0)
                    second_finger_tap();
            } else if (ev.finger == touch_index) {
                release();
            }
            break;
        case InputEvent::Type::TouchDrag:
            if (ev.finger == touch_index) move_to(ev.position);
            break;
        // The left button plays finger 0, so a mouse drag steers like a touch but has no second
        // finger to dash with.
        case InputEvent::Type::MouseButton:
            if (ev.button != MouseButton::Left) break;
            if (ev.pressed && touch_index == -1)
                start(0, ev.position);
            else if (!ev.pressed && touch_index != -1)
                release();
            break;
        case InputEvent::Type::MouseMotion:
            if (touch_index != -1) move_to(ev.position);
            break;
        default:
            break;
    }
}

void VirtualJoystick::start(int finger, Vec2 at) {
    touch_index = finger;
    origin_ = at;
    Vec2 corner = at - Vec2{outer_radius, outer_radius};
    anchor_left = anchor_top = anchor_right = anchor_bottom = 0;
    offset_left = corner.x;
    offset_top = corner.y;
    offset_right = corner.x + 2 * outer_radius;
    offset_bottom = corner.y + 2 * outer_radius;
    position = corner;
    stick_offset = {};
    current_direction = {};
    show();
}

void VirtualJoystick::move_to(Vec2 at) {
    Vec2 off = at - origin_;
    double len = off.length();
    // Keeps the knob on the ring: a pointer 80 to the right with radius 50 gives 80 / 80 * 50 =
    // 50. The direction below has length 1 or is zero, so distance past the dead zone adds no
    // speed.
    if (len > outer_radius) off = off / len * outer_radius;
    stick_offset = off;
    current_direction = len > DEAD_ZONE ? off / off.length() : Vec2{};
    if (auto* p = steerable()) p->set_joystick_direction(current_direction);
}

void VirtualJoystick::second_finger_tap() {
    double now = double(clock_.ticks_msec()) / 1000.0;
    // Taps at 10.0 s and 10.3 s are 0.3 apart and dash; with the second at 10.5 s there is no
    // dash, and that tap becomes the first of a new pair.
    if (now - last_tap_ < DOUBLE_TAP_WINDOW) {
        if (auto* p = steerable()) p->_start_dash_joystick(current_direction);
        last_tap_ = 0.0;  // a third tap begins a new pair
    } else {
        last_tap_ = now;
    }
}

void VirtualJoystick::release() {
    touch_index = -1;
    stick_offset = {};
    current_direction = {};
    hide();
    // The figure was last told a direction, so the end of the hold has to be reported as zero.
    if (auto* p = steerable()) p->set_joystick_direction({});
}

void VirtualJoystick::_draw_control(Canvas& canvas) {
    Vec2 c{outer_radius, outer_radius};
    canvas.draw_arc(c, outer_radius, 0.0, 2 * 3.14159265358979323846, 32, RING_COLOR, 2.0);
    canvas.draw_circle(c + stick_offset, inner_radius, KNOB_COLOR);
}

}  // namespace velk
