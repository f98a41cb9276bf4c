/*
 * Runs and draws the attacks that cover a zone around the figure: discs, waves, a ring,
 * fortresses, turning rays, pushing tentacles, alcoves and shields. The constructor binds an
 * update callback per attack and a drawing callback per layer, and both sides take their radii
 * from the same helpers or constants. Most updates follow one path: fade the flash, wait for the
 * timer, test the enemies, hit them and relight the flash. Repulsion keeps its sweep in the
 * player's SweepAttacks, so the two classes share that state. Shields are spent by
 * `barriere_absorb_hit` and brought back by `_handle_barriere`.
 */
#include "run/attacks/zones.h"

#include <cmath>

#include "rules/game_manager.h"
#include "run/attacks/sweeps.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

using H = AttackHandler;
using L = AttackLayer;

namespace {
// Lowers a value at `rate` per second and stops at 0. From 1, a rate of 4 takes 0.25 s and a rate
// of 2.5 takes 0.4 s.
void fall(double& v, double rate, double dt) {
    v = std::max(0.0, v - rate * dt);
}
// Pushes a creature straight away from `from` (a creature on the very spot is not moved).
void push_away(Enemy& e, Vec2 from, double px) {
    const Vec2 to = e.position - from;
    if (to.length_squared() > 0) e.position += to.normalized() * px;
}
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color BLACK{0, 0, 0, 1};
}  // namespace

// The callbacks capture `this`, so the object must not move while the frame may still call them.
ZoneAttacks::ZoneAttacks(AttackFrame& frame) : f_(frame) {
    found_.reserve(256);
    poly_.reserve(64);
    // `barriere_wanted` gives at most 3, so _handle_barriere never makes this list grow past its
    // first room.
    barriere_shields.reserve(4);
    f_.bind(H::Aura, [this](double dt) { _handle_aura(dt); });
    f_.bind(H::Barriere, [this](double dt) { _handle_barriere(dt); });
    f_.bind(H::Alcoves, [this](double dt) { _handle_alcoves(dt); });
    f_.bind(H::Pulse, [this](double dt) { _handle_pulse(dt); });
    f_.bind(H::Knock, [this](double dt) { _handle_knock(dt); });
    f_.bind(H::Anneau, [this](double dt) { _handle_anneau(dt); });
    f_.bind(H::Citadelle, [this](double dt) { _handle_citadelle(dt); });
    f_.bind(H::Bastion, [this](double dt) { _handle_bastion(dt); });
    f_.bind(H::Radiation, [this](double dt) { _handle_radiation(dt); });
    f_.bind(H::Repulsion, [this](double dt) { _handle_repulsion(dt); });

    // ---- Looks (the player's node applies the effect opacity)
    const Color Y = ATTACK_YELLOW;
    // Y is a local of the constructor, so the callbacks capture a copy; a reference would dangle
    // once the constructor ends.
    f_.bind_layer(L::Aura, [this, Y](Canvas& c) {
        const double R = _get_aura_radius(), g = 0.15 + 0.25 * aura_pulse;
        // The three discs overlap, so the middle gets all three tints and the outer bands fewer,
        // which fades the colour towards the rim. The floor at 0 keeps a small aura from asking
        // for a negative radius.
        c.draw_circle({}, std::max(0.0, R - 24), Y.with_alpha(0.18 * g));
        c.draw_circle({}, std::max(0.0, R - 16), Y.with_alpha(0.12 * g));
        c.draw_circle({}, std::max(0.0, R - 8), Y.with_alpha(0.06 * g));
        c.draw_circle({}, R, Y.with_alpha(g), false, 3);
        // As the pulse falls from 1 to 0, this inner circle shrinks from the full radius to half
        // of it and fades out.
        if (aura_pulse > 0)
            c.draw_circle({}, R * (0.5 + 0.5 * aura_pulse), Y.with_alpha(0.3 * aura_pulse), false,
                          2);
    });
    f_.bind_layer(L::Pulse, [this, Y](Canvas& c) {
        const double w = pulse_wave;
        if (w <= 0) return;
        // The wave value runs down from 1 to 0, so the circle grows outward while it fades: at
        // 0.25 it stands at 75 percent of the radius with a quarter of its opacity.
        const double r = _get_pulse_radius() * (1 - w);
        c.draw_circle({}, r, Y.with_alpha(w), false, 6);
        c.draw_circle({}, 0.85 * r, Y.with_alpha(0.6 * w), false, 4);
        c.draw_circle({}, 0.7 * r, Y.with_alpha(0.25 * w), false, 3);
    });
    f_.bind_layer(L::Knock, [this, Y](Canvas& c) {
        const double w = knock_wave;
        if (w <= 0) return;
        // Shares the pulse's radius, as the hits do through `wave`, but follows its own wave
        // value, so both waves can be on screen at different stages.
        const double r = _get_pulse_radius() * (1 - w);
        c.draw_circle({}, r, Y.with_alpha(0.4 * w), false, 8);
        c.draw_circle({}, r, BLACK.with_alpha(0.7 * w), false, 5);
        c.draw_circle({}, 0.95 * r, Y.with_alpha(0.5 * w), false, 3);
        c.draw_circle({}, 0.9 * r, BLACK.with_alpha(0.4 * w), false, 4);
    });
    f_.bind_layer(L::Ring, [this, Y](Canvas& c) {
        const double R = _get_anneau_radius(), a = 0.6 + 0.3 * anneau_flash;
        if (f_.has(atk::stase)) {
            c.draw_circle({}, R, Y.with_alpha(a), false, 14);
            c.draw_circle({}, R + 6, WHITE.with_alpha(0.3 * a), false, 2);
            c.draw_circle({}, std::max(0.0, R - 6), WHITE.with_alpha(0.3 * a), false, 2);
        } else {
            c.draw_circle({}, R, Y.with_alpha(a), false, 10);
        }
    });
    f_.bind_layer(L::Fortress, [this, Y](Canvas& c) {
        const double s = f_.gm().aura_size, m = f_.player().move_direction().angle();
        // One layer serves both fortresses. The citadelle is asked first, and its return below
        // keeps the bastion from being drawn over it.
        if (f_.has(atk::citadelle)) {
            const double a = 0.45 + 0.3 * citadelle_flash, R = CITADELLE_RADIUS * s,
                         o = CITADELLE_ORB_RADIUS * s;
            c.draw_circle({}, R, Y.with_alpha(0.4 * a));
            c.draw_circle({}, R, Y.with_alpha(a), false, 2.5);
            for (int k = 0; k < 4; ++k) {
                // The orbs sit on the rim of the disc, ahead, behind and to both sides of the
                // movement, where _handle_citadelle tests for them.
                const Vec2 p = Vec2::from_angle(m + k * PI / 2) * R;
                c.draw_circle(p, o, Y.with_alpha(0.5 * a));
                c.draw_circle(p, o, Y.with_alpha(a), false, 2);
            }
            return;
        }
        const double a = 0.35 + 0.3 * bastion_flash, r0 = BASE_BASTION_INNER_RADIUS * s,
                     r1 = BASTION_CONE_REACH * s, h = BASTION_CONE_HALF_ANGLE;
        c.draw_circle({}, r0, Y.with_alpha(0.3 * a));
        for (int k = 0; k < 4; ++k) {
            const double dir = m + k * PI / 2;
            // The inner circle between this cone and the next.
            c.draw_arc({}, r0, dir + h, dir + PI / 2 - h, 12, Y.with_alpha(a), 2);
            constexpr int STEPS = 8;
            // A cone cut off by the inner circle has a hollow inner edge, so it is painted as
            // eight four-cornered slices, each of them convex.
            for (int i = 0; i < STEPS; ++i) {
                const double t0 = dir - h + 2 * h * i / STEPS,
                             t1 = dir - h + 2 * h * (i + 1) / STEPS;
                poly_.assign({Vec2::from_angle(t0) * r0, Vec2::from_angle(t0) * r1,
                              Vec2::from_angle(t1) * r1, Vec2::from_angle(t1) * r0});
                c.draw_polygon(poly_, Y.with_alpha(0.3 * a));
            }
            c.draw_arc({}, r1, dir - h, dir + h, STEPS, Y.with_alpha(a), 2);
            c.draw_line(Vec2::from_angle(dir - h) * r0, Vec2::from_angle(dir - h) * r1,
                        Y.with_alpha(a), 2);
            c.draw_line(Vec2::from_angle(dir + h) * r0, Vec2::from_angle(dir + h) * r1,
                        Y.with_alpha(a), 2);
        }
    });
    f_.bind_layer(L::Radiation, [this, Y](Canvas& c) {
        const double R = _get_anneau_radius(), fl = radiation_flash;
        const bool irr = f_.has(atk::irradiation);
        if (irr) c.draw_circle({}, R, Y.with_alpha(0.09 + 0.12 * fl));
        // Irradiation brightens the resting rays from 0.12 to 0.22; a fresh hit adds up to 0.3 in
        // either case.
        const double ray_a = (irr ? 0.22 : 0.12) + 0.3 * fl, h = RADIATION_RAY_HALF_ANGLE;
        for (int k = 0; k < 4; ++k) {
            const double dir = radiation_angle + k * PI / 2;
            constexpr int STEPS = 10;
            poly_.clear();
            // The fan starts at the figure, then follows the arc with STEPS + 1 points so that
            // both edges are closed.
            poly_.push_back({});
            for (int i = 0; i <= STEPS; ++i)
                poly_.push_back(Vec2::from_angle(dir - h + 2 * h * i / STEPS) * R);
            c.draw_polygon(poly_, Y.with_alpha(ray_a));
            c.draw_arc({}, R, dir - h, dir + h, STEPS, Y.with_alpha(ray_a + 0.1), 2);
        }
        c.draw_circle({}, R, Y.with_alpha(0.5 + 0.3 * fl), false, 8);
    });
    f_.bind_layer(L::Alcoves, [this, Y](Canvas& c) {
        std::array<Vec2, ALCOVES_MAX> at{};
        const int n = alcove_centres(at);
        const double r = ALCOVES_BASE_RADIUS * f_.gm().projectile_size;
        const Vec2 me = f_.player().position;
        for (int i = 0; i < n; ++i) {
            poly_.clear();
            // Six corners 60 degrees apart make a hexagon. Alcove centres are world positions, so
            // the figure's own position is taken off before drawing.
            for (int k = 0; k < 6; ++k)
                poly_.push_back(at[i] - me + Vec2::from_angle(k * PI / 3) * r);
            c.draw_polygon(poly_, WHITE.with_alpha(0.6));
            c.draw_polyline(poly_, Y.with_alpha(0.9), 3.5, true, true);
        }
    });
    f_.bind_layer(L::Barriere, [this, Y](Canvas& c) {
        const int n = static_cast<int>(barriere_shields.size());
        for (int i = 0; i < n; ++i) {
            if (!barriere_shields[i].alive) continue;  // a spent shield leaves its place empty
            // Spacing counts spent shields as well, so the living ones keep their places while
            // another is coming back.
            const Vec2 p = Vec2::from_angle(barriere_angle + TAU * i / n) * BARRIERE_ORBIT_RADIUS;
            poly_.clear();
            for (int k = 0; k < 6; ++k)
                poly_.push_back(p + Vec2::from_angle(k * PI / 3) * BARRIERE_HEX_RADIUS);
            c.draw_polygon(poly_, WHITE.with_alpha(0.6));
            c.draw_polyline(poly_, Y, 1.5, true, true);
        }
    });
}

double ZoneAttacks::_get_aura_radius() const {
    return BASE_AURA_RADIUS * f_.gm().aura_size;
}
double ZoneAttacks::_get_pulse_radius() const {
    return BASE_PULSE_RADIUS * f_.gm().aura_size;
}

// ---- Discs and waves

void ZoneAttacks::_handle_aura(double dt) {
    // Fading before the strike lets a hit in this call leave the pulse at its full 1.
    fall(aura_pulse, 4, dt);
    if (!f_.timer_fires(aura_timer, dt, AURA_INTERVAL)) return;
    const Vec2 at = f_.player().position;
    const double R = _get_aura_radius();
    bool any = false;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        // An enemy counts once its edge comes inside the disc: a radius of 100 and an enemy of
        // radius 10 give a reach of 110. Squares are compared, which spares a square root per
        // enemy.
        const double reach = R + e.get_collision_radius();
        if (e.position.distance_squared_to(at) >= reach * reach) return;
        f_.hit(e, AURA_DAMAGE_PERCENT);
        any = true;
    });
    if (any) aura_pulse = 1;
}

// The shared body of pulse and knock. Each passes its own timer and wave value by reference, so
// the two run independently, and both use the pulse radius.
void ZoneAttacks::wave(double& timer, double& w, double dt, double interval, double factor,
                       double push) {
    if (w > 0) fall(w, 2.5, dt);
    if (!f_.timer_fires(timer, dt, interval)) return;
    const Vec2 at = f_.player().position;
    const double R = _get_pulse_radius();
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const double reach = R + e.get_collision_radius();
        if (e.position.distance_squared_to(at) >= reach * reach) return;
        f_.hit(e, factor);
        if (!e.is_boss) push_away(e, at, push);  // even when the hit killed it
    });
    // Set whether or not anything was hit, unlike the flashes of the other zones: the wave is
    // shown at each firing.
    w = 1;
}

void ZoneAttacks::_handle_pulse(double dt) {
    wave(pulse_timer, pulse_wave, dt, PULSE_INTERVAL, PULSE_DAMAGE_PERCENT, PULSE_KNOCKBACK);
}

void ZoneAttacks::_handle_knock(double dt) {
    wave(knock_timer, knock_wave, dt, KNOCK_INTERVAL, KNOCK_DAMAGE_PERCENT, KNOCK_KNOCKBACK);
}

// ---- The ring

bool ZoneAttacks::in_ring_band(double d, double c) const {
    // Plain distances: a negative inner bound leaves only the outer one.
    const double R = _get_anneau_radius();
    // The enemy's radius widens the band on both sides, and both ends count. With radius 100,
    // thickness 10 and an enemy of radius 8, distances from 82 to 118 are inside.
    return R - ANNEAU_THICKNESS - c <= d && d <= R + ANNEAU_THICKNESS + c;
}

void ZoneAttacks::_handle_anneau(double dt) {
    fall(anneau_flash, 4, dt);
    const Vec2 at = f_.player().position;
    // The slow comes before the timer check, so it is applied in each call and not just when the
    // ring strikes. The factor is assigned, not multiplied, so repeated frames do not add up.
    if (f_.has(atk::stase)) {
        // The outer bound is the grid's own reach test; the band's inner bound is checked here.
        f_.candidates(at, _get_anneau_radius() + ANNEAU_THICKNESS, found_);
        for (Enemy* e : found_)
            if (!e->is_boss && in_ring_band(e->position.distance_to(at), e->get_collision_radius()))
                e->slow_factor = STASE_SLOW_FACTOR;
    }
    // The damage below is on the interval and includes bosses, which the slow above leaves out.
    if (!f_.timer_fires(anneau_timer, dt, ANNEAU_INTERVAL)) return;
    bool any = false;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive || !in_ring_band(e.position.distance_to(at), e.get_collision_radius()))
            return;
        f_.hit(e, ANNEAU_DAMAGE_PERCENT);
        any = true;
    });
    if (any) anneau_flash = 1;
}

// ---- Fortresses

void ZoneAttacks::_handle_bastion(double dt) {
    fall(bastion_flash, 4, dt);
    if (!f_.timer_fires(bastion_timer, dt, BASTION_INTERVAL)) return;
    const Vec2 at = f_.player().position;
    // The four cones are laid out from the movement direction and turn with the figure; they have
    // no angle of their own.
    const double s = f_.gm().aura_size, m = f_.player().move_direction().angle();
    const double r0 = BASE_BASTION_INNER_RADIUS * s, r1 = BASTION_CONE_REACH * s;
    bool any = false;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const Vec2 to = e.position - at;
        const double d = to.length(), c = e.get_collision_radius();
        // Anything touching the inner circle is struck whatever its direction, so the cones are
        // tested just for enemies farther out.
        bool touched = d < r0 + c;
        if (!touched && d < r1 + c) {
            // The enemy's radius is turned into an angle at its distance and widens the cone, so
            // touching the edge is enough: radius 10 at distance 100 adds 0.1 rad. The floor of 1
            // guards the division.
            const double a = to.angle(), limit = BASTION_CONE_HALF_ANGLE + c / std::max(d, 1.0);
            for (int k = 0; k < 4 && !touched; ++k)
                touched = std::abs(angle_difference(a, m + k * PI / 2)) <= limit;
        }
        if (!touched) return;
        f_.hit(e, BASTION_DAMAGE_PERCENT);
        any = true;
    });
    if (any) bastion_flash = 1;
}

void ZoneAttacks::_handle_citadelle(double dt) {
    fall(citadelle_flash, 4, dt);
    if (!f_.timer_fires(citadelle_timer, dt, CITADELLE_INTERVAL)) return;
    const Vec2 at = f_.player().position;
    const double s = f_.gm().aura_size, m = f_.player().move_direction().angle();
    const double R = CITADELLE_RADIUS * s, o = CITADELLE_ORB_RADIUS * s;
    Vec2 orbs[4];
    // Worked out once before the enemies are visited, in world positions, since neither the
    // figure's place nor its direction depends on the enemy.
    for (int k = 0; k < 4; ++k) orbs[k] = at + Vec2::from_angle(m + k * PI / 2) * R;
    bool any = false;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const double c = e.get_collision_radius();
        bool in_orb = false;
        // Orbs stick out past the rim, so an enemy can be in reach of one while outside the disc.
        // That is why this test does not depend on the disc test.
        for (const Vec2& p : orbs) in_orb = in_orb || e.position.distance_to(p) < o + c;
        if (in_orb) {
            f_.hit(e, CITADELLE_ORB_DAMAGE_PERCENT);  // the orb first: a creature in both takes its
                                                      // amount
        } else if (e.position.distance_to(at) < R + c) {
            f_.hit(e, CITADELLE_DAMAGE_PERCENT);
        } else {
            // Touched by neither orb nor disc: leaving here keeps `any` unset, so the fortress
            // does not flash.
            return;
        }
        any = true;
    });
    if (any) citadelle_flash = 1;
}

// ---- Radiation

void ZoneAttacks::_handle_radiation(double dt) {
    // Turns in each call, strike or not, and at a fixed speed that attack speed does not change.
    radiation_angle += RADIATION_ROTATION_SPEED * dt;
    fall(radiation_flash, 4, dt);
    if (!f_.timer_fires(radiation_timer, dt, RADIATION_INTERVAL)) return;
    const bool irr = f_.has(atk::irradiation);
    // Irradiation replaces the damage of band and rays, and also adds the weaker ambient hit
    // below.
    const double main = irr ? IRRADIATION_DAMAGE_PERCENT : RADIATION_DAMAGE_PERCENT;
    const Vec2 at = f_.player().position;
    const double R = _get_anneau_radius();
    bool any = false;
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive) return;
        const Vec2 to = e.position - at;
        const double d = to.length(), c = e.get_collision_radius();
        // The outer limit for band, rays and ambient damage alike.
        if (d > R + c) return;
        // The band along the rim strikes in any direction. With radius 100, a band of 10 and an
        // enemy of radius 5, it begins at distance 85.
        bool struck = R - RADIATION_BAND - c <= d;
        if (!struck) {
            const double a = to.angle();
            // Inside the band's inner edge just the four turning rays strike, and here the enemy's
            // centre must lie within the ray.
            for (int k = 0; k < 4 && !struck; ++k)
                struck = std::abs(angle_difference(a, radiation_angle + k * PI / 2)) <
                         RADIATION_RAY_HALF_ANGLE;
        }
        if (struck) {
            f_.hit(e, main);
        } else if (irr) {
            // With irradiation, an enemy in the zone that neither band nor ray struck takes this
            // amount instead, so each one gets a single hit per strike.
            f_.hit(e, IRRADIATION_AMBIENT_DAMAGE_PERCENT);
        } else {
            return;
        }
        any = true;
    });
    if (any) radiation_flash = 1;
}

// ---- Repulsion: the tentacle sweep, shorter, pushing

double ZoneAttacks::repulsion_length() const {
    // The power of 0.75 makes the length grow more slowly than the projectile size: size 1 gives
    // 100, but size 16 gives 800, where the plain tentacle would reach 1600.
    return SweepAttacks::BASE_TENTACLE_LENGTH * std::pow(f_.gm().projectile_size, 0.75);
}

// The same three phases as SweepAttacks::tentacle_pose, read from its progress, base angle and
// count, but with this attack's own length. Keep the two in step when changing the phases. False
// leaves the outputs untouched.
bool ZoneAttacks::repulsion_pose(int i, double& angle, double& length) const {
    const SweepAttacks& t = f_.player().sweeps();
    if (t.tentacle_sweep_progress < 0 || i >= t.tentacle_count) return false;
    const double h = SweepAttacks::TENTACLE_SWEEP_ANGLE / 2;
    const double b = t.tentacle_base_angle + TAU * i / std::max(1, t.tentacle_count);
    const double p = t.tentacle_sweep_progress;
    double ext = 1;
    if (p < 1) {
        ext = p;
        angle = b - h;
    } else if (p < 2) {
        angle = b - h + SweepAttacks::TENTACLE_SWEEP_ANGLE * (p - 1);
    } else {
        ext = 1 - (p - 2);
        angle = b + h;
    }
    length = repulsion_length() * ext;
    return true;
}

// Drives the tentacle fields of SweepAttacks instead of its own. Running this and _handle_tentacle
// in the same frame would advance the one shared sweep twice.
void ZoneAttacks::_handle_repulsion(double dt) {
    GameManager& gm = f_.gm();
    SweepAttacks& t = f_.player().sweeps();
    const double asf = f_.asf();
    t.tentacle_count = static_cast<int>(gm.projectile_count);
    t.tentacles_hidden = false;
    // A negative progress is the rest between sweeps; the tentacles stay hidden until the timer is
    // due.
    if (t.tentacle_sweep_progress < 0) {
        t.tentacle_timer -= dt;
        if (!timer_due(t.tentacle_timer)) {
            t.tentacles_hidden = true;
            return;
        }
        t.tentacle_sweep_progress = 0;
        t.tentacle_hit_enemies.clear();
        // Two sets of marks start afresh with each sweep: damage is remembered per enemy and
        // tentacle, the push per enemy alone.
        _repulsion_knocked.clear();
        Enemy* near = f_.nearest(f_.player().position);
        // The direction is chosen once per sweep, towards the nearest enemy or else along the
        // movement.
        t.tentacle_base_angle = near ? (near->position - f_.player().position).angle()
                                     : f_.player().move_direction().angle();
    }
    // With neutral speeds this is 5 per second, so progress goes from 0 to 3 in 0.6 s.
    const double step = SweepAttacks::TENTACLE_SWEEP_SPEED * asf * gm.projectile_speed / 300.0 * dt;
    t.tentacle_sweep_progress += step;
    if (t.tentacle_sweep_progress >= 3) {
        t.tentacle_sweep_progress = -1;
        t.tentacle_timer = SweepAttacks::TENTACLE_PAUSE / asf;
        t.tentacles_hidden = true;
        return;
    }
    const double p = t.tentacle_sweep_progress;
    // Hits and pushes belong to the swinging phase, between 1 and 2.
    if (p < 1 || p >= 2) return;
    // The angle covered in this call, so the arc test catches enemies the limb passed between two
    // frames.
    const double swept = SweepAttacks::TENTACLE_SWEEP_ANGLE * step;
    const Vec2 at = f_.player().position;
    f_.candidates(at, repulsion_length() + 16, found_);
    for (int i = 0; i < t.tentacle_count; ++i) {
        double angle = 0, len = 0;
        repulsion_pose(i, angle, len);
        if (len <= 5) continue;
        const double w = 0.4 * len * SweepAttacks::TENTACLE_TEXTURE_RATIO;
        for (Enemy* e : found_) {
            if (!e->is_alive || t.tentacle_hit_enemies.has(e->id(), i)) continue;
            const Vec2 to = e->position - at;
            const double d = to.length(), c = e->get_collision_radius();
            if (d > len + c) continue;
            if (!angle_in_swept_arc(to.angle(), angle - swept, swept, (w + c) / std::max(d, 1.0)))
                continue;
            f_.hit(*e, SweepAttacks::TENTACLE_DAMAGE_PERCENT);
            t.tentacle_hit_enemies.set(e->id(), i);
            // Several tentacles may hit the same enemy in a sweep, but it is pushed once at most,
            // and a boss not at all.
            if (!e->is_boss && !_repulsion_knocked.has(e->id())) {
                // The push runs straight out from the figure, so the enemy's angle stays as it was
                // and just its distance changes for the tentacles still to be tested in this loop.
                push_away(*e, at, REPULSION_KNOCKBACK);
                _repulsion_knocked.set(e->id());
            }
        }
    }
}

// `k` scales length and width together about the figure's position, so a value above 1 gives an
// enlarged copy that shows as an outline behind the limb.
void ZoneAttacks::draw_tentacle_shape(Canvas& c, double angle, double len, double k,
                                      Color col) const {
    const Vec2 d = Vec2::from_angle(angle), n{-d.y, d.x};
    const double w = 0.4 * len * SweepAttacks::TENTACLE_TEXTURE_RATIO * k, l = len * k;
    poly_.clear();
    poly_.push_back(n * w);
    poly_.push_back(d * (l * 0.55) + n * (w * 0.7));
    poly_.push_back(d * l);
    poly_.push_back(d * (l * 0.55) - n * (w * 0.7));
    poly_.push_back(-n * w);
    c.draw_polygon(poly_, col);
}

void ZoneAttacks::draw_repulsion(Canvas& c, double alpha) const {
    const SweepAttacks& t = f_.player().sweeps();
    // Reads the hidden flag that _handle_repulsion keeps in SweepAttacks, so nothing is drawn
    // during the rest between sweeps.
    if (!f_.has(atk::repulsion) || t.tentacles_hidden) return;
    // Outlines one layer behind all the limbs, each scaled up from its own limb.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < t.tentacle_count; ++i) {
            double angle = 0, len = 0;
            if (!repulsion_pose(i, angle, len) || len <= 0) continue;
            if (pass == 0) {
                draw_tentacle_shape(c, angle, len, REPULSION_OUTLINE_SCALE,
                                    BLACK.with_alpha(0.8 * alpha));
            } else {
                draw_tentacle_shape(c, angle, len, 1.0, Color{0.93, 0.86, 0.62, alpha});
                c.draw_line({}, Vec2::from_angle(angle) * len, WHITE.with_alpha(0.7 * alpha), 1.5);
            }
        }
}

// ---- Alcoves

int ZoneAttacks::alcove_centres(std::array<Vec2, ALCOVES_MAX>& out) const {
    const GameManager& gm = f_.gm();
    // One alcove per ten projectiles, so 9 gives none and 10 gives one. A negative count becomes
    // 0, and the cap at ALCOVES_MAX keeps the loop inside the array and the value inside an int.
    const int n = static_cast<int>(
        std::min<int64_t>(std::max<int64_t>(gm.projectile_count, 0) / 10, ALCOVES_MAX));
    const double s = gm.projectile_size, b = f_.player().move_direction().angle() + PI;
    // The unit vector a quarter turn from the backward direction, along which the row is laid.
    const Vec2 across{-std::sin(b), std::cos(b)};
    const Vec2 base = f_.player().position + Vec2::from_angle(b) * (ALCOVES_BEHIND * s);
    // Centres the row behind the figure: three alcoves get the offsets -1, 0 and 1, two get -0.5
    // and 0.5. Entries from n onward are not written, so callers must use the returned count.
    for (int i = 0; i < n; ++i)
        out[i] = base + across * ((i - (n - 1) / 2.0) * ALCOVES_SPACING * s);
    return n;
}

// The extra reach is added after scaling, so it stays the same at any projectile size.
double ZoneAttacks::alcove_reach() const {
    return ALCOVES_BASE_RADIUS * f_.gm().projectile_size + ALCOVES_REACH_EXTRA;
}

void ZoneAttacks::_handle_alcoves(double dt) {
    std::array<Vec2, ALCOVES_MAX> at{};
    const int n = alcove_centres(at);
    // There is no timer here: the push is a speed times the frame time, so it does not depend on
    // the frame rate.
    const double reach = alcove_reach(), px = ALCOVES_PUSH_STRENGTH * dt;
    for (int i = 0; i < n; ++i) {
        // Wide enough for any creature's centre within reach; the centre test is below.
        f_.candidates(at[i], reach, found_);
        for (Enemy* e : found_) {
            if (e->is_boss) continue;
            // Measured at the enemy's present place, which an earlier alcove in this loop may
            // already have changed; an enemy within reach of two is pushed by each.
            const double d = e->position.distance_to(at[i]);
            // Below 0.1 the direction away from the centre is barely defined, so such an enemy is
            // left where it is.
            if (d > 0.1 && d < reach) push_away(*e, at[i], px);
        }
    }
}

// ---- Barrier

int ZoneAttacks::barriere_wanted(int64_t projectile_count) {
    // 13 projectiles give one shield, 14 give two and 20 give three; there is at least one even at
    // a count of 0.
    return projectile_count >= 20 ? 3 : projectile_count >= 14 ? 2 : 1;
}

void ZoneAttacks::_handle_barriere(double dt) {
    const size_t want = static_cast<size_t>(barriere_wanted(f_.gm().projectile_count));
    while (barriere_shields.size() < want) barriere_shields.push_back({});
    while (barriere_shields.size() > want) barriere_shields.pop_back();
    // Spent shields count down separately. A returning one is reset to the default Shield, the
    // same state a newly added one starts with.
    for (Shield& s : barriere_shields) {
        if (s.alive) continue;
        s.respawn_timer -= dt;
        if (timer_due(s.respawn_timer)) s = {};
    }
    // Turns at a constant rate, whether or not shields are alive.
    barriere_angle += BARRIERE_ORBIT_SPEED * dt;
}

// Spends the first living shield in list order and reports that the hit was taken. One call uses
// up one shield at most; false means none was alive, which includes the empty list before the
// first _handle_barriere.
bool ZoneAttacks::barriere_absorb_hit() {
    for (Shield& s : barriere_shields)
        if (s.alive) {
            s.alive = false;
            s.respawn_timer = BARRIERE_RESPAWN_TIME;
            return true;
        }
    return false;
}

}  // namespace velk
