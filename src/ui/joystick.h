#pragma once
// The floating on-screen joystick of a run: hidden until a finger lands on free screen, then a
// ring under that finger with a knob that steers the figure by direction only; a quick double
// tap of a second finger while steering asks for a dash.
#include <functional>

#include "engine/clock.h"
#include "engine/media/input.h"
#include "engine/ui/control.h"

namespace velk {

class SaveManager;

// What the joystick asks of the player's figure.
class JoystickSteerable {
public:
    virtual ~JoystickSteerable() = default;
    virtual void set_joystick_direction(Vec2 dir) = 0;
    virtual void _start_dash_joystick(Vec2 dir) = 0;
};

class VirtualJoystick : public Control {
public:
    static constexpr double OUTER_RADIUS = 50.0;
    static constexpr double INNER_RADIUS = 20.0;
    static constexpr double DEAD_ZONE = 8.0;
    static constexpr double DOUBLE_TAP_WINDOW = 0.4;
    static constexpr Color RING_COLOR{1, 1, 1, 0.2};
    static constexpr Color KNOB_COLOR{1, 1, 1, 0.35};

    // Sees only what no control took (the unhandled phase); reads `use_joystick` at each event.
    VirtualJoystick(Input& input, const SaveManager& save, const Clock& clock,
                    std::string name = "Joystick");

    double outer_radius = OUTER_RADIUS;
    double inner_radius = INNER_RADIUS;
    int touch_index = -1;
    Vec2 stick_offset;
    Vec2 current_direction;

    // The player's figure; it may be freed, which counts as none.
    void set_player(Node* player) { player_ = NodeRef<Node>(player); }
    // The joystick's centre in window units (its origin while held).
    Vec2 origin() const { return origin_; }

    void on_unhandled(const InputEvent& ev);

protected:
    void _draw_control(Canvas& canvas) override;

private:
    void start(int finger, Vec2 at);
    void move_to(Vec2 at);
    void second_finger_tap();
    void release();
    JoystickSteerable* steerable() const;

    const SaveManager& save_;
    const Clock& clock_;
    NodeRef<Node> player_;
    Vec2 origin_;
    double last_tap_ = 0.0;
};

}  // namespace velk
