/*
 * Runs and draws the attacks that sweep an area around the figure. The constructor binds one
 * update callback per attack and one drawing callback per layer to the AttackFrame; the updates
 * move angles and timers and deal hits, and the layers read the same angles, radii and flashes, so
 * the picture matches the struck area. Sector attacks test where enemies stand at the moment of
 * the strike, while orbit, tentacles, bars and helios test the arc turned through, so that an
 * enemy between two positions is not skipped. `found_` and `poly_` are scratch lists shared by the
 * methods, and their contents mean nothing after a call ends. Drawing takes the figure as the
 * origin, but hit tests use world positions.
 */
#include "run/attacks/sweeps.h"

#include <cmath>

#include "rules/game_manager.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

using H = AttackHandler;

namespace {
// A full flash of 1 loses 4 per second and is gone after 0.25 s; a frame of 0.1 s takes it from 1
// to 0.6. The floor at 0 keeps the opacities built from it from sinking below their resting value.
void fall(double& flash, double dt) {
    flash = std::max(0.0, flash - 4 * dt);
}
}  // namespace

// The callbacks bound here capture `this`, so the object must stay at the same address for as long
// as the frame may call them.
SweepAttacks::SweepAttacks(AttackFrame& frame) : f_(frame) {
    found_.reserve(256);
    poly_.reserve(64);
    // Made with the figure, outside any frame: the first orbit or tentacle hit finds its room.
    orbit_hit_cooldowns.reserve(CooldownTable::FIRST_ROOM);
    tentacle_hit_enemies.reserve(CooldownTable::FIRST_ROOM);
    // Capturing this reference by reference binds to the GameManager itself, not to the local
    // name, so the callbacks remain valid after the constructor returns. They read its sizes at
    // each call and so follow upgrades.
    GameManager& gm = f_.gm();
    f_.bind(H::Cone, [this, &gm](double dt) {
        // The fade comes before `sector`, so a hit in this same call leaves the flash at its full
        // 1 for drawing.
        fall(cone_flash, dt);
        const double d[] = {f_.player().move_direction().angle()};
        sector(cone_timer, cone_flash, dt, CONE_INTERVAL, BASE_CONE_RANGE * gm.projectile_size, CONE_HALF_ANGLE,
               CONE_DAMAGE_PERCENT, d, 1);
    });
    f_.bind(H::Tail, [this, &gm](double dt) {
        fall(tail_flash, dt);
        // Half a turn from the movement direction puts the sector behind the figure. Its range
        // grows with aura_size, not with projectile_size as the cone's does.
        const double d[] = {f_.player().move_direction().angle() + PI};
        sector(tail_timer, tail_flash, dt, TAIL_INTERVAL, BASE_TAIL_RANGE * gm.aura_size, TAIL_HALF_ANGLE,
               TAIL_DAMAGE_PERCENT, d, 1);
    });
    f_.bind(H::Wings, [this, &gm](double dt) {
        fall(wings_flash, dt);
        const double m = f_.player().move_direction().angle();
        // A quarter turn to each side of the movement. The two sectors go through a single
        // `sector` call and so share one timer and one flash.
        const double d[] = {m + PI / 2, m - PI / 2};
        sector(wings_timer, wings_flash, dt, WINGS_INTERVAL, BASE_WINGS_RANGE * gm.projectile_size,
               WINGS_HALF_ANGLE, WINGS_DAMAGE_PERCENT, d, 2);
    });
    f_.bind(H::Ray, [this, &gm](double dt) {
        // The rays turn in every call, not just when they strike. With strikes 0.35 s apart they
        // turn 0.42 rad in between, less than their 0.8 rad width, so successive strikes overlap
        // without a swept test.
        ray_angle += RAY_ROTATION_SPEED * dt;
        fall(ray_flash, dt);
        const double d[] = {ray_angle, ray_angle + PI / 2, ray_angle + PI, ray_angle + 1.5 * PI};
        sector(ray_timer, ray_flash, dt, RAY_INTERVAL, BASE_RAY_RANGE * gm.projectile_size, RAY_HALF_ANGLE,
               RAY_DAMAGE_PERCENT, d, 4);
    });
    f_.bind(H::Orbit, [this](double dt) { _handle_orbit(dt); });
    f_.bind(H::Tentacle, [this](double dt) { _handle_tentacle(dt); });
    f_.bind(H::Barre, [this](double dt) { _handle_barre(dt); });
    f_.bind(H::Helios, [this](double dt) { _handle_helios(dt); });
    f_.bind(H::Laser, [this](double dt) { _handle_laser(dt); });

    // ---- Looks
    f_.bind_layer(AttackLayer::Cone, [this, &gm](Canvas& c) {
        // Opacity rests at 0.12 and rises to 0.42 right after a hit, then falls back with the
        // flash.
        draw_sector(c, BASE_CONE_RANGE * gm.projectile_size, f_.player().move_direction().angle(),
                    CONE_HALF_ANGLE, 0.12 + 0.3 * cone_flash, 12);
    });
    f_.bind_layer(AttackLayer::Tail, [this, &gm](Canvas& c) {
        draw_sector(c, BASE_TAIL_RANGE * gm.aura_size, f_.player().move_direction().angle() + PI,
                    TAIL_HALF_ANGLE, 0.1 + 0.25 * tail_flash, 12);
    });
    f_.bind_layer(AttackLayer::Wings, [this, &gm](Canvas& c) {
        const double m = f_.player().move_direction().angle();
        for (double d : {m + PI / 2, m - PI / 2})
            draw_sector(c, BASE_WINGS_RANGE * gm.projectile_size, d, WINGS_HALF_ANGLE, 0.1 + 0.25 * wings_flash, 12);
    });
    f_.bind_layer(AttackLayer::Ray, [this, &gm](Canvas& c) {
        for (int k = 0; k < 4; ++k)
            draw_sector(c, BASE_RAY_RANGE * gm.projectile_size, ray_angle + k * PI / 2, RAY_HALF_ANGLE,
                        0.12 + 0.3 * ray_flash, 10);
    });
    f_.bind_layer(AttackLayer::Orbit, [this, &gm](Canvas& c) {
        // The count, radius and orb size must match those in _handle_orbit, or the orbs would be
        // seen where they do not strike. With a count of 0 the loop does not run, so the division
        // by n is never reached.
        const int n = static_cast<int>(gm.projectile_count);
        const double R = BASE_ORBIT_RADIUS * gm.projectile_size, o = ORBIT_ORB_RADIUS * gm.projectile_size;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = Vec2::from_angle(orbit_angle + TAU * i / n) * R;
            // The white disc goes first and is 2 units wider, which leaves a rim once the yellow
            // one covers its middle.
            c.draw_circle(p, o + 2, {1, 1, 1, 1});
            c.draw_circle(p, o, ATTACK_YELLOW);
        }
    });
    // Each row is red, green, blue, opacity and a width multiplier, painted from wide and faint to
    // narrow and bright. With BARRE_DRAW_WIDTH at 8 the widths are 24, 12.8, 8 and 2.8.
    static constexpr double BAR_SPEC[4][5] = {{0.99, 0.75, 0.1, 0.12, 3.0},
                                              {0.99, 0.82, 0.2, 0.3, 1.6},
                                              {0.99, 0.82, 0.2, 0.9, 1.0},
                                              {1.0, 1.0, 0.85, 0.6, 0.35}};
    f_.bind_layer(AttackLayer::Barre, [this](Canvas& c) {
        // `cardinal` is asked first and so wins when both are held; _handle_barre chooses its
        // count in the same order.
        const int count = f_.has(atk::cardinal) ? 4 : f_.has(atk::croix) ? 2 : 1;
        const double A = aura_radius();
        for (int j = 0; j < count; ++j) {
            // A bar reaches both ways through the figure, so the bars are spread over half a turn:
            // four of them stand at 0, 45, 90 and 135 degrees.
            const Vec2 d = Vec2::from_angle(barre_angle + PI * j / count) * A;
            draw_glow_line(c, -d, d, BAR_SPEC, 4, BARRE_DRAW_WIDTH);
        }
    });
    static constexpr double HELIOS_SPEC[4][5] = {{0.99, 0.75, 0.1, 0.15, 3.0},
                                                 {0.99, 0.82, 0.2, 0.5, 1.6},
                                                 {0.99, 0.82, 0.2, 0.9, 1.0},
                                                 {1.0, 1.0, 0.85, 0.7, 0.35}};
    f_.bind_layer(AttackLayer::Helios, [this](Canvas& c) {
        const double A = aura_radius();
        for (int j = 0; j < HELIOS_RAY_COUNT; ++j) {
            // These rays reach one way only, so they are spread over a full turn, 60 degrees apart
            // for six rays.
            const Vec2 tip = Vec2::from_angle(helios_angle + TAU * j / HELIOS_RAY_COUNT) * A;
            draw_glow_line(c, {}, tip, HELIOS_SPEC, 4, HELIOS_WIDTH);
            c.draw_circle(tip, 5, {0.99, 0.82, 0.2, 0.9});
            c.draw_circle(tip, 1.75, {1.0, 1.0, 0.85, 0.7});
        }
    });
    static constexpr double LASER_SPEC[4][5] = {{0.99, 0.75, 0.1, 0.15, 3.0},
                                                {0.99, 0.82, 0.2, 0.5, 1.6},
                                                {0.99, 0.82, 0.2, 0.9, 1.0},
                                                {1.0, 1.0, 0.85, 0.7, 0.35}};
    f_.bind_layer(AttackLayer::Laser, [this](Canvas& c) {
        if (laser_visual_timer <= 0) return;
        // Falls from 1 to 0 over the 0.15 s after a strike and scales each layer's opacity.
        const double a = laser_visual_timer / LASER_VISUAL_DURATION;
        // Targets are kept as ids and looked up at each draw, so a beam follows an enemy that
        // moves and is left out once the enemy can no longer be found. A stored pointer could not
        // tell.
        for (Enemy::Id id : laser_targets)
            if (Enemy* e = f_.scene().find_enemy(id)) {
                const Vec2 to = e->position - f_.player().position;
                for (const auto& s : LASER_SPEC)
                    c.draw_line({}, to, {s[0], s[1], s[2], s[3] * a}, s[4] * LASER_WIDTH);
            }
    });
}

void SweepAttacks::draw_tentacles(Canvas& c, double alpha) const {
    if (tentacles_hidden || !f_.has(atk::tentacle)) return;
    for (int i = 0; i < tentacle_count; ++i) {
        double angle = 0, len = 0;
        if (!tentacle_pose(i, angle, len) || len <= 0) continue;
        // A tapering limb: wide at the figure, a point at its tip.
        const Vec2 d = Vec2::from_angle(angle), n{-d.y, d.x};
        // Half the width at the base, by the same formula as the hit test in _handle_tentacle: a
        // length of 100 gives 0.4 * 100 * 0.25 = 10.
        const double w = 0.4 * len * TENTACLE_TEXTURE_RATIO;
        poly_.clear();
        // The five points run round the outline in order, up one side, over the tip and down the
        // other; another order would make the polygon cross itself.
        poly_.push_back(n * w);
        poly_.push_back(d * (len * 0.55) + n * (w * 0.7));
        poly_.push_back(d * len);
        poly_.push_back(d * (len * 0.55) - n * (w * 0.7));
        poly_.push_back(-n * w);
        c.draw_polygon(poly_, Color{0.93, 0.86, 0.62, alpha});
        c.draw_line({}, d * len, Color{1, 1, 1, 0.7 * alpha}, 1.5);
    }
}

// One radius for the bars and helios, used for both hits and drawing; a change here moves both
// together.
double SweepAttacks::aura_radius() const {
    return AURA_RADIUS * f_.gm().aura_size;
}

// Strikes live enemies within `range` that lie inside one of the `ndirs` sectors. `dirs` holds the
// middle angle of each sector and `half` the angle to either side of it.
void SweepAttacks::sector(double& timer, double& flash, double dt, double interval, double range, double half,
                          double factor, const double* dirs, int ndirs) {
    if (!f_.timer_fires(timer, dt, interval)) return;
    const Vec2 at = f_.player().position;
    bool any = false;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const Vec2 to = e.position - at;
        const double c = e.get_collision_radius();
        // The enemy's radius lengthens the reach, so a range of 120 touches an enemy of radius 10
        // up to 130 away. It does not widen the angle: the centre must lie inside the sector.
        if (to.length_squared() > (range + c) * (range + c)) return;
        const double a = to.angle();
        for (int k = 0; k < ndirs; ++k)
            if (std::abs(angle_difference(a, dirs[k])) < half) {
                f_.hit(e, factor);
                any = true;
                // Leaves the callback at the first matching sector, so one strike hits an enemy
                // once even if sectors overlap.
                return;
            }
    });
    // The flash lights up only when something was hit; a strike at nothing leaves it fading.
    if (any) flash = 1;
}

void SweepAttacks::_handle_orbit(double dt) {
    GameManager& gm = f_.gm();
    // A projectile speed of 300 is the neutral value. With that and an attack speed factor of 1, a
    // frame of 0.02 s turns the orbs by 0.07 rad.
    const double step = ORBIT_SPEED * f_.asf() * gm.projectile_speed / 300.0 * dt;
    orbit_angle += step;
    if (orbit_angle > TAU) orbit_angle -= TAU;
    orbit_hit_cooldowns.tick(dt);
    const int n = static_cast<int>(gm.projectile_count);
    const double R = BASE_ORBIT_RADIUS * gm.projectile_size, o = ORBIT_ORB_RADIUS * gm.projectile_size;
    const Vec2 at = f_.player().position;
    // Only creatures near the orbit's ring can be hit; the grid hands over those.
    f_.candidates(at, R + o + 16, found_);
    for (int i = 0; i < n; ++i) {
        // Where this orb stood before the frame's turn. The wrap above may shift it by a whole
        // turn, which names the same direction.
        const double start = orbit_angle - step + TAU * i / n;
        for (Enemy* e : found_) {
            // The cooldown belongs to the enemy, not to the orb. It is set inside this loop, so a
            // second orb passing in the same frame is held off too.
            if (!e->is_alive || orbit_hit_cooldowns.has(e->id())) continue;
            const Vec2 to = e->position - at;
            const double d = to.length(), c = e->get_collision_radius();
            // The orb's path is a ring. With R 70, orb radius 8 and an enemy of radius 10,
            // distances from 52 to 88 pass.
            if (std::abs(d - R) > o + c) continue;
            // The last argument turns the combined radii into an angle at the enemy's distance: 18
            // units at distance 70 are about 0.26 rad. The floor of 1 avoids dividing by zero when
            // the enemy is on the figure.
            if (!angle_in_swept_arc(to.angle(), start, step, (o + c) / std::max(d, 1.0))) continue;
            f_.hit(*e, ORBIT_DAMAGE_PERCENT);
            orbit_hit_cooldowns.set(e->id(), ORBIT_HIT_COOLDOWN);
        }
    }
}

// Progress from 0 to 1 extends the limb at the start angle, 1 to 2 swings it at full length, and 2
// to 3 draws it back at the end angle. At 1.5 it points straight along its base angle; at 2.25 it
// has 0.75 of its length. When it returns false the outputs are left untouched.
bool SweepAttacks::tentacle_pose(int i, double& angle, double& length) const {
    if (tentacle_sweep_progress < 0 || i >= tentacle_count) return false;
    const double h = TENTACLE_SWEEP_ANGLE / 2;
    const double b = tentacle_base_angle + TAU * i / std::max(1, tentacle_count);
    const double p = tentacle_sweep_progress;
    double ext = 1;
    if (p < 1) {
        ext = p;
        angle = b - h;
    } else if (p < 2) {
        angle = b - h + TENTACLE_SWEEP_ANGLE * (p - 1);
    } else {
        ext = 1 - (p - 2);
        angle = b + h;
    }
    length = BASE_TENTACLE_LENGTH * f_.gm().projectile_size * ext;
    return true;
}

void SweepAttacks::_handle_tentacle(double dt) {
    GameManager& gm = f_.gm();
    const double asf = f_.asf();
    // Read again in each call, so the spacing follows a changed projectile count even in
    // mid-sweep.
    tentacle_count = static_cast<int>(gm.projectile_count);
    tentacles_hidden = false;
    // A negative progress means the pause between sweeps. When the pause runs out, the new sweep
    // starts and advances within this same call.
    if (tentacle_sweep_progress < 0) {
        tentacle_timer -= dt;
        if (!timer_due(tentacle_timer)) {
            tentacles_hidden = true;
            return;
        }
        tentacle_sweep_progress = 0;
        // The marks last for one sweep and are kept per enemy and tentacle, so each tentacle can
        // hit an enemy once per sweep, and several tentacles can hit the same one.
        tentacle_hit_enemies.clear();
        Enemy* t = f_.nearest(f_.player().position);
        // The aim is fixed for the whole sweep: towards the nearest enemy, or along the movement
        // when there is none.
        tentacle_base_angle =
            t ? (t->position - f_.player().position).angle() : f_.player().move_direction().angle();
    }
    // At neutral speeds progress grows by 5 per second, so the three phases take 0.6 s together.
    const double step = TENTACLE_SWEEP_SPEED * asf * gm.projectile_speed / 300.0 * dt;
    tentacle_sweep_progress += step;
    if (tentacle_sweep_progress >= 3) {
        tentacle_sweep_progress = -1;
        // Attack speed shortens the rest as well: a factor of 2 cuts 0.4 s to 0.2 s.
        tentacle_timer = TENTACLE_PAUSE / asf;
        tentacles_hidden = true;
        return;
    }
    const double p = tentacle_sweep_progress;
    // Damage belongs to the swing alone; extending and retracting limbs do not hit.
    if (p < 1 || p >= 2) return;
    // The angle turned in this call: a step of 0.1 covers 0.25 rad, and the test below looks back
    // over that arc from the current angle.
    const double swept = TENTACLE_SWEEP_ANGLE * step;
    const Vec2 at = f_.player().position;
    f_.candidates(at, BASE_TENTACLE_LENGTH * gm.projectile_size + 16, found_);
    for (int i = 0; i < tentacle_count; ++i) {
        double angle = 0, len = 0;
        tentacle_pose(i, angle, len);
        if (len <= 5) continue;
        const double w = 0.4 * len * TENTACLE_TEXTURE_RATIO;
        for (Enemy* e : found_) {
            if (!e->is_alive) continue;
            if (tentacle_hit_enemies.has(e->id(), i)) continue;
            const Vec2 to = e->position - at;
            const double d = to.length(), c = e->get_collision_radius();
            if (d > len + c) continue;
            if (!angle_in_swept_arc(to.angle(), angle - swept, swept, (w + c) / std::max(d, 1.0))) continue;
            f_.hit(*e, TENTACLE_DAMAGE_PERCENT);
            tentacle_hit_enemies.set(e->id(), i);
        }
    }
}

void SweepAttacks::_handle_barre(double dt) {
    barre_angle += BARRE_ROTATION_SPEED * f_.asf() * dt;
    if (!f_.timer_fires(barre_timer, dt, BARRE_INTERVAL)) return;
    int count = 1;
    double factor = BARRE_DAMAGE_PERCENT;
    if (f_.has(atk::cardinal)) {
        count = 4;
        factor = CARDINAL_DAMAGE_PERCENT;
    } else if (f_.has(atk::croix)) {
        count = 2;
        factor = CROIX_DAMAGE_PERCENT;
    }
    // The turn since the last strike, 0.7 rad for 0.2 s at normal attack speed. Neither angle is
    // wrapped, since a wrap of one alone would falsify this difference.
    const double s = barre_angle - barre_last_check_angle;
    const double A = aura_radius();
    const Vec2 at = f_.player().position;
    f_.candidates(at, A + 16, found_);
    for (Enemy* e : found_) {
        if (!e->is_alive) continue;
        const Vec2 to = e->position - at;
        const double d = to.length();
        if (d > A) continue;
        const double m = BARRE_HIT_WIDTH / std::max(d, 1.0), a = to.angle();
        for (int j = 0; j < count; ++j) {
            const double start = barre_last_check_angle + PI * j / count;
            // Both ends of the bar are tested, half a turn apart.
            if (angle_in_swept_arc(a, start, s, m) || angle_in_swept_arc(a, start + PI, s, m)) {
                f_.hit(*e, factor);
                // One hit per enemy and strike, even when several bars swept over it.
                break;
            }
        }
    }
    // Moved on only after the loop, because every enemy is tested against the same old start.
    // Frames without a strike return earlier and leave it, so their turning is covered by the next
    // strike.
    barre_last_check_angle = barre_angle;
}

// Works like _handle_barre, but each of the six rays has a single end, so one arc per ray is
// tested.
void SweepAttacks::_handle_helios(double dt) {
    helios_angle += HELIOS_ROTATION_SPEED * f_.asf() * dt;
    if (!f_.timer_fires(helios_timer, dt, HELIOS_INTERVAL)) return;
    const double s = helios_angle - helios_last_check_angle;
    const double A = aura_radius();
    const Vec2 at = f_.player().position;
    f_.candidates(at, A + 16, found_);
    for (Enemy* e : found_) {
        if (!e->is_alive) continue;
        const Vec2 to = e->position - at;
        const double d = to.length();
        if (d > A) continue;
        const double m = BARRE_HIT_WIDTH / std::max(d, 1.0), a = to.angle();
        for (int j = 0; j < HELIOS_RAY_COUNT; ++j)
            if (angle_in_swept_arc(a, helios_last_check_angle + TAU * j / HELIOS_RAY_COUNT, s, m)) {
                f_.hit(*e, HELIOS_DAMAGE_PERCENT);
                break;
            }
    }
    helios_last_check_angle = helios_angle;
}

void SweepAttacks::_handle_laser(double dt) {
    laser_visual_timer = std::max(0.0, laser_visual_timer - dt);
    if (!f_.timer_fires(laser_timer, dt, LASER_INTERVAL)) return;
    f_.nearest_n(f_.player().position, laser_beams(f_.gm().projectile_count), found_);
    if (found_.empty()) {
        // With nobody to aim at, the timer is set to RETRY_DELAY so that the next attempt is timed
        // by that and not by LASER_INTERVAL.
        laser_timer = RETRY_DELAY;
        return;
    }
    laser_targets.clear();
    // The ids are stored in a loop of their own before the first hit lands, so what a hit does to
    // an enemy cannot affect the list.
    for (Enemy* e : found_) laser_targets.push_back(e->id());
    for (Enemy* e : found_) f_.hit(*e, LASER_DAMAGE_PERCENT);
    laser_visual_timer = LASER_VISUAL_DURATION;
}

void SweepAttacks::draw_sector(Canvas& c, double range, double dir, double half, double alpha, int steps) const {
    poly_.clear();
    poly_.push_back({});
    // There is one more point than steps, so both edges are included: 12 steps over a half angle
    // of 0.45 put 13 points 0.075 rad apart.
    for (int i = 0; i <= steps; ++i) poly_.push_back(Vec2::from_angle(dir - half + 2 * half * i / steps) * range);
    c.draw_polygon(poly_, ATTACK_YELLOW.with_alpha(alpha));
    // Dropping the centre leaves the arc, so the brighter line follows the outer edge and not the
    // two sides.
    poly_.erase(poly_.begin());
    c.draw_polyline(poly_, ATTACK_YELLOW.with_alpha(alpha + 0.1), 2);
}

void SweepAttacks::draw_glow_line(Canvas& c, Vec2 a, Vec2 b, const double (*layers)[5], int n, double width) const {
    for (int i = 0; i < n; ++i)
        c.draw_line(a, b, {layers[i][0], layers[i][1], layers[i][2], layers[i][3]}, layers[i][4] * width);
}

}  // namespace velk
