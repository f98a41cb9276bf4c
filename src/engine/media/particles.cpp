/*
 * Simulates a one-shot burst: restart() draws each particle's random start, velocity and size and
 * sets its delay up front, _process() ages and moves them, and _draw() paints the live ones whose
 * delay has run out. They share parts_, and emitting_ gates the stepping until no particle is
 * moving or waiting, when finished fires.
 */
#include "engine/media/particles.h"

namespace velk {

void CpuParticles::restart() {
    parts_.assign(std::max(0, amount), {});
    const double spread = spread_degrees * PI / 180.0;
    const double base = direction.angle();
    for (size_t i = 0; i < parts_.size(); ++i) {
        auto& p = parts_[i];
        p.pos = {random_.randf_range(-emission_rect_extents.x, emission_rect_extents.x),
                 random_.randf_range(-emission_rect_extents.y, emission_rect_extents.y)};
        double angle = base + random_.randf_range(-spread, spread);
        p.vel = Vec2::from_angle(angle) * random_.randf_range(velocity_min, velocity_max);
        p.damping = random_.randf_range(damping_min, damping_max);
        p.scale = random_.randf_range(scale_min, scale_max);
        // With lifetime 1, explosiveness 0 and 16 particles, particle 4 waits 0.25 s;
        // explosiveness 1 makes each delay 0.
        p.delay = (1.0 - std::clamp(explosiveness, 0.0, 1.0)) * lifetime * double(i) /
                  std::max<size_t>(1, parts_.size());
        p.age = 0.0;
        p.alive = true;
    }
    emitting_ = !parts_.empty();
}

size_t CpuParticles::alive_count() const {
    size_t n = 0;
    for (auto& p : parts_) n += p.alive;
    return n;
}

void CpuParticles::_process(double dt) {
    if (!emitting_) return;
    bool any = false;
    for (auto& p : parts_) {
        if (!p.alive) continue;
        if (p.delay > 0) {
            p.delay -= dt;
            any = true;
            continue;
        }
        p.age += dt;
        if (p.age >= lifetime) {
            p.alive = false;
            continue;
        }
        any = true;
        p.vel += gravity * dt;
        double speed = p.vel.length();
        // Damping shortens the velocity without turning it and stops at zero, so it can't reverse
        // the motion; the speed test avoids dividing by zero.
        if (speed > 0 && p.damping > 0)
            p.vel = p.vel * (std::max(0.0, speed - p.damping * dt) / speed);
        p.pos += p.vel * dt;
    }
    // emitting_ is cleared before the signal, so a handler that calls restart() keeps its new
    // burst running.
    if (!any) {
        emitting_ = false;
        finished.emit();
    }
}

void CpuParticles::_draw(Canvas& canvas) {
    for (auto& p : parts_) {
        if (!p.alive || p.delay > 0) continue;
        double t = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0, 1.0) : 1.0;
        Color c = color.with_alpha(color.a * lerp(alpha_start, alpha_end, t));
        if (texture.valid()) {
            Vec2 size = texture.size() * p.scale;
            canvas.draw_texture_rect(texture, {p.pos - size * 0.5, size}, c);
        } else {
            canvas.draw_circle(p.pos, radius * p.scale, c);
        }
    }
}

}  // namespace velk
