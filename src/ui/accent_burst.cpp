/*
 * Draws a one-shot burst of squares whose whole course is fixed by the seed. The constructor rolls
 * every particle's start, direction, speed, damping and size; each frame then moves and slows
 * them, and drawing derives one shared opacity from the elapsed time.
 */
#include "ui/accent_burst.h"

#include <algorithm>
#include <cmath>

#include "engine/media/canvas.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// Steps the caller's state, with unsigned wraparound, and turns its upper 24 bits into a value
// from 0 up to but not including 1.
double next_unit(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);
}
double between(uint32_t& s, double a, double b) { return a + (b - a) * next_unit(s); }
}  // namespace

AccentBurst::AccentBurst(Rect from, Params params, uint32_t seed)
    : Control("AccentBurst"), params_(params) {
    mouse_filter = MouseFilter::Ignore;
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    uint32_t s = seed ? seed : 1u;
    parts_.resize(static_cast<size_t>(std::max(params.count, 0)));
    for (Part& p : parts_) {
        p.pos = {from.position.x + next_unit(s) * from.size.x, from.position.y + next_unit(s) * from.size.y};
        const double a = next_unit(s) * 6.283185307179586;
        const double v = between(s, params.speed_min, params.speed_max);
        p.vel = {std::cos(a) * v, std::sin(a) * v};
        p.damping = between(s, params.damping_min, params.damping_max);
        p.size = between(s, params.size_min, params.size_max);
    }
}

void AccentBurst::_process(double dt) {
    t_ += dt;
    for (Part& p : parts_) {
        p.pos += p.vel * dt;
        // Linear damping: the speed falls by `damping` px/s every second, down to rest.
        const double speed = p.vel.length();
        if (speed > 0) {
            // At 500 px/s with damping 400, a step of 0.1 s leaves 460. The floor at zero keeps a
            // particle from reversing.
            const double slower = std::max(speed - p.damping * dt, 0.0);
            p.vel = p.vel * (slower / speed);
        }
    }
    if (t_ >= params_.lifetime) queue_free();
}

void AccentBurst::_draw_control(Canvas& canvas) {
    const double k = t_ / std::max(params_.lifetime, 1e-6);
    // Halfway gives 1, three quarters gives 0.5, the end 0.
    const double a = k < 0.5 ? 1.0 : std::clamp(2.0 - 2.0 * k, 0.0, 1.0);
    const Color c = UIUtils::YELLOW.with_alpha(a);
    for (const Part& p : parts_) canvas.draw_rect({p.pos.x - p.size / 2, p.pos.y - p.size / 2, p.size, p.size}, c);
}

}  // namespace velk
