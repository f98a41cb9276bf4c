#pragma once
// A timer that lives in the tree as a node: it counts down in its own step, so it follows its
// process mode and the pause, and dies with its parent.
#include "engine/node.h"

namespace velk {

class TimerNode : public Node {
public:
    explicit TimerNode(std::string name = "Timer") : Node(std::move(name)) {}

    double wait_time = 1.0;
    bool one_shot = false;
    bool autostart = false;

    void start(double time = -1.0) {
        if (time > 0.0) wait_time = time;
        time_left_ = wait_time;
        running_ = true;
    }
    void stop() { running_ = false; }
    bool is_stopped() const { return !running_; }
    double time_left() const { return running_ ? time_left_ : 0.0; }

    Signal<> timeout;

protected:
    void _ready() override {
        if (autostart) start();
    }
    void _process(double dt) override {
        if (!running_) return;
        time_left_ -= dt;
        if (time_left_ > 0.0) return;
        // The overshoot is dropped: a timer fires at most once per frame.
        if (one_shot) running_ = false;
        else time_left_ = wait_time;
        timeout.emit();
    }

private:
    double time_left_ = 0.0;
    bool running_ = false;
};

}  // namespace velk
