#pragma once
// The vertical list that scrolls by touch: a finger drags it, a flick coasts and slows down, and
// a tap without drag goes through to what lies under the finger as one ordinary click (or to
// `tapped` when someone listens). The finger is taken from the controls inside as it goes down,
// so starting a drag on a button never presses it. A touch on something drawn over the list (a
// popup, a button above it) is left to that control.
#include "engine/media/input.h"
#include "engine/ui/scroll_container.h"

namespace velk {

class TouchScroll : public ScrollContainer {
public:
    static constexpr double DRAG_THRESHOLD = 18.0;
    static constexpr double DECEL = 4.0;
    static constexpr double VELOCITY_SMOOTHING = 0.4;
    static constexpr double COAST_MIN_SPEED = 10.0;
    static constexpr double COAST_STOP_SPEED = 5.0;

    explicit TouchScroll(Input& input, std::string name = "TouchScroll");

    // A tap without drag at the finger's start point (window units); with a listener the tap
    // produces no click.
    Signal<Vec2> tapped;

    bool is_dragging() const { return dragging_; }
    bool is_coasting() const { return inertia_; }
    int tracked_finger() const { return finger_; }
    double velocity() const { return velocity_; }
    // Lets the list coast from `velocity` (units per second, positive toward the end), as a
    // release faster than COAST_MIN_SPEED does.
    void coast(double velocity);

    // A tap's click goes through the input (`Input::inject_click`), which says how long its
    // finger was down while it is delivered (`Input::injected_hold_s`); no list reacts meanwhile.

protected:
    void _process(double dt) override;

private:
    void on_input(const InputEvent& ev);
    void tap();

    Input& input_;
    bool dragging_ = false;
    Vec2 start_;
    int start_offset_ = 0;
    int finger_ = -1;
    double velocity_ = 0.0;
    int prev_offset_ = 0;
    bool inertia_ = false;
    double frame_dt_ = 1.0 / 60.0;
    double held_s_ = 0.0;
};

}  // namespace velk
