#pragma once
// The accent burst: one shot of yellow particles that all leave a rectangle at once, in every
// direction, without gravity; the choice screens, the quest panel and the progression menus each
// give it their own numbers.
#include <cstdint>
#include <vector>

#include "engine/ui/control.h"

namespace velk {

// Particles sent at once from a rectangle: fully opaque for the first half of their life, then
// fading to transparent; frees itself when the last one is gone. Ignores the pointer.
class AccentBurst : public Control {
public:
    struct Params {
        int count = 350;
        double lifetime = 0.6;
        double speed_min = 200, speed_max = 500;
        double damping_min = 400, damping_max = 700;
        double size_min = 3, size_max = 8;
    };
    AccentBurst(Rect from, Params params, uint32_t seed);
    double elapsed() const { return t_; }
    int count() const { return static_cast<int>(parts_.size()); }

protected:
    void _process(double dt) override;
    void _draw_control(Canvas& canvas) override;

private:
    struct Part {
        Vec2 pos, vel;
        double damping, size;
    };
    Params params_;
    std::vector<Part> parts_;
    double t_ = 0;
};

}  // namespace velk
