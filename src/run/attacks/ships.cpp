/*
 * Runs two kinds of ship groups: free-flying ones that chase creatures across the field, and a
 * ring around the figure whose places follow from a single angle. For the free groups, the attack
 * handler creates them and refreshes damage and critical state, while `step` moves them, hits and
 * shoots with those stored values. The ring does its moving and hitting inside its handler and is
 * drawn by a bound layer. `found_` is scratch space shared by target choice and hit tests, so its
 * content lasts only until the next of these calls.
 */
#include "run/attacks/ships.h"

#include <cmath>

#include "rules/game_manager.h"
#include "run/attacks/shot_attacks.h"
#include "run/player.h"
#include "run/run_scene.h"
#include "run/shot.h"

namespace velk {

using H = AttackHandler;

ShipAttacks::ShipAttacks(AttackFrame& frame) : f_(frame) {
    _nef_groups.reserve(8);
    _nef_arme_groups.reserve(8);
    found_.reserve(256);
    f_.bind(H::Nef, [this](double) { _handle_nef(_nef_groups, false); });
    f_.bind(H::NefArme, [this](double) {
        _nef_groups.clear();  // left from the absorbed `nef`
        _handle_nef(_nef_arme_groups, true);
    });
    f_.bind(H::Sentinelle, [this](double dt) { _handle_sentinelle(dt); });
    f_.bind_layer(AttackLayer::Sentinelle, [this](Canvas& c) {
        GameManager& gm = f_.gm();
        const int G = sentinelle_groups(gm.projectile_count);
        const double R = SENTINELLE_ORBIT_RADIUS * gm.projectile_size;
        for (int i = 0; i < G; ++i) {
            // Same angle, spacing and radius as in the hit test, so the picture matches what
            // hurts. The heading is a quarter turn ahead of the position, along the direction of
            // flight.
            const double a = sentinelle_angle + TAU * i / G;
            draw_group(c, Vec2::from_angle(a) * R, Vec2::from_angle(a + PI / 2), 3);
        }
    });
}

// The last group holds the remainder: a count of 7 gives 3, 3 and 1, a count of 6 gives 3 and 3.
// An index past the last group gives 0.
int ShipAttacks::ships_in_group(int64_t n, int index) {
    const int groups = group_count(n);
    if (index >= groups) return 0;
    if (index < groups - 1) return 3;
    const int rest = static_cast<int>(n % 3);
    return rest == 0 ? 3 : rest;
}

// Adds groups until there are enough for the current count; it doesn't remove any. Groups beyond
// `split` still get fresh damage but keep their former number of ships.
void ShipAttacks::_handle_nef(std::vector<Group>& list, bool armed) {
    GameManager& gm = f_.gm();
    const int64_t n = gm.projectile_count;
    const int split = group_count(n);
    while (static_cast<int>(list.size()) < split) {
        Group& g = list.emplace_back();
        g.pos = f_.player().position;
        g.triangle_count = ships_in_group(n, static_cast<int>(list.size()) - 1);
        // Spreads the starting angles over the circle: the third of four groups begins half a turn
        // round.
        g.orbit_angle = TAU * static_cast<double>(list.size() - 1) / split;
        g.armed = armed;
    }
    const double dmg = f_.attack_damage();
    const std::string& id = stable_attack_id(f_.current_id());
    for (size_t i = 0; i < list.size(); ++i) {
        Group& g = list[i];
        g.is_crit = gm.is_crit();
        // Read straight after the roll, so that it belongs to this group. The result holds for all
        // hits and shots of the group until the handler runs again.
        g.is_supercrit = gm._last_crit_was_super;
        const double m = g.is_crit ? gm.get_crit_multiplier() : 1.0;
        g.damage = dmg * (armed ? NEF_ARME_DAMAGE_PERCENT : NEF_DAMAGE_PERCENT) * m;
        // Shots leave out the ship percentage: with attack damage 10 and a critical multiplier of
        // 2, an armed group does 50 by contact and 20 by shot.
        g.shot_damage = dmg * m;
        // The group keeps this pointer after the call and hands it to its shots, so it must point
        // to a string that outlives both, not to a local copy.
        g.attack_id = &id;
        if (static_cast<int>(i) < split) g.triangle_count = ships_in_group(n, static_cast<int>(i));
    }
}

// Picks at random among living creatures within the leash, measured from the figure and not from
// the group. The current target is left out so that the group moves on; if it was the only one,
// the group has no target until the next step, which may choose it again.
void ShipAttacks::pick_next_target(Group& g) {
    const Vec2 at = f_.player().position;
    found_.clear();
    f_.scene().for_each_enemy([&](Enemy& e) {
        if (!e.is_alive || (g.has_target && e.id() == g.target)) return;
        if (e.position.distance_squared_to(at) <= MAX_LEASH * MAX_LEASH) found_.push_back(&e);
    });
    if (found_.empty()) {
        g.has_target = false;
        return;
    }
    const auto pick = static_cast<size_t>(f_.scene().rng().randi_range(0, static_cast<int64_t>(found_.size()) - 1));
    g.target = found_[pick]->id();
    g.has_target = true;
}

namespace {
// Turns towards `want` by at most TURN_SPEED * dt, the shorter way round. From 170 to -170 degrees
// the raw difference of -340 is folded to +20, so it doesn't turn back through zero. A zero vector
// has no angle and leaves the heading as it is.
Vec2 steer(Vec2 heading, Vec2 want, double dt) {
    if (want.length_squared() == 0) return heading;
    const double cur = heading.angle();
    double diff = std::fmod(want.angle() - cur + PI, TAU);
    if (diff < 0) diff += TAU;
    diff -= PI;
    diff = std::clamp(diff, -ShipAttacks::TURN_SPEED * dt, ShipAttacks::TURN_SPEED * dt);
    return Vec2::from_angle(cur + diff);
}
}  // namespace

void ShipAttacks::step_group(Group& g, double dt) {
    GameManager& gm = f_.gm();
    RunScene& scene = f_.scene();
    const Vec2 me = f_.player().position;
    g.hit_cooldowns.tick(dt);
    Enemy* t = g.has_target ? scene.find_enemy(g.target) : nullptr;
    if (t && !t->is_alive) t = nullptr;
    // A target that strays beyond the leash is given up, which keeps the groups near the figure.
    if (!t || t->position.distance_squared_to(me) > MAX_LEASH * MAX_LEASH) {
        pick_next_target(g);
        t = g.has_target ? scene.find_enemy(g.target) : nullptr;
    }
    if (t) {
        g.direction = steer(g.direction, t->position - g.pos, dt);
        // Within 30 of its target the group already chooses the next one, but flies on along its
        // heading, so it sweeps through creatures instead of stopping at them.
        if (g.pos.distance_squared_to(t->position) <= PASS_RADIUS_SQ) pick_next_target(g);
    } else {
        g.orbit_angle += ORBIT_SPEED * dt;
        g.direction = steer(g.direction, me + Vec2::from_angle(g.orbit_angle) * ORBIT_RADIUS - g.pos, dt);
    }
    const double asf = gm.attack_speed_percent / 100.0;
    // Flight speed grows with the root of attack speed, the cooldowns with its full value: at 400
    // percent the group flies twice as fast and may hit the same creature every 0.1 seconds
    // instead of 0.4.
    g.pos += g.direction * (SPEED * std::sqrt(asf) * dt);
    // Must come after the target choice above, which fills the same list. This is the coarse
    // search; the exact distance is tested in the loop.
    f_.candidates(g.pos, 25 + 16, found_);
    for (Enemy* e : found_) {
        if (!e->is_alive || g.hit_cooldowns.has(e->id())) continue;
        if (e->position.distance_squared_to(g.pos) > HIT_RADIUS_SQ) continue;
        e->take_damage(g.damage, g.is_crit, g.is_supercrit ? 1 : 0);
        gm.track_damage(g.attack_id ? *g.attack_id : atk::nef, g.damage);
        g.hit_cooldowns.set(e->id(), HIT_COOLDOWN / asf);
    }
    if (!g.armed) return;
    g.shoot_timer -= dt;
    if (!timer_due(g.shoot_timer)) return;
    g.shoot_timer = SHOOT_INTERVAL / asf;
    Enemy* near = f_.nearest(g.pos);
    if (!near) {
        g.shoot_timer = RETRY_DELAY;
        return;
    }
    // The shot takes over the critical state rolled for the group, already contained in
    // `shot_damage`, so it must not be rolled or multiplied again.
    Shot& s = f_.player().shots().spawn(g.pos);
    s.target = near->id();
    s.has_target = true;
    s.damage = g.shot_damage;
    s.is_crit = g.is_crit;
    s.is_supercrit = g.is_supercrit;
    s.speed = gm.projectile_speed;
    s.size_scale = gm.projectile_size * 0.5;
    s.no_pierce = true;
    s.bounces_left = static_cast<int>(gm.projectile_count);
    s.bounce_search_radius = BOUNCE_SEARCH_RADIUS;
    s.look = ShotLook::Rebond;
    s.attack_id = g.attack_id;
}

void ShipAttacks::step(double dt) {
    for (Group& g : _nef_groups) step_group(g, dt);
    for (Group& g : _nef_arme_groups) step_group(g, dt);
}

void ShipAttacks::_handle_sentinelle(double dt) {
    // Empties the free groups of `nef`, so they are neither stepped nor drawn beside the ring.
    _nef_groups.clear();
    GameManager& gm = f_.gm();
    const double sweep = SENTINELLE_ORBIT_SPEED * f_.asf() * (gm.projectile_speed / 300.0) * dt;
    sentinelle_angle += sweep;
    if (sentinelle_angle > TAU) sentinelle_angle -= TAU;
    sentinelle_hit_cooldowns.tick(dt);
    const double R = SENTINELLE_ORBIT_RADIUS * gm.projectile_size;
    const double e_reach = 20 * gm.projectile_size + 8.84;
    const int G = sentinelle_groups(gm.projectile_count);
    const Vec2 at = f_.player().position;
    f_.candidates(at, R + e_reach + 16, found_);
    for (int i = 0; i < G; ++i) {
        // Goes back to the angle before this frame, so that the whole arc flown is tested and a
        // fast ring doesn't jump over creatures between two frames.
        const double start = sentinelle_angle - sweep + TAU * i / G;
        for (Enemy* e : found_) {
            if (!e->is_alive || sentinelle_hit_cooldowns.has(e->id())) continue;
            const Vec2 to = e->position - at;
            const double d = to.length(), c = e->get_collision_radius();
            if (std::abs(d - R) > e_reach + c) continue;
            // Reach divided by distance gives the angular margin: at distance 90 with a combined
            // reach of 36 it is 0.4 radians. The lower bound of 1 avoids dividing by zero for a
            // creature on the figure.
            if (!angle_in_swept_arc(to.angle(), start, sweep, (e_reach + c) / std::max(d, 1.0))) continue;
            f_.hit(*e, SENTINELLE_DAMAGE_PERCENT);
            // The cooldown is shared by all groups of the ring, so more groups don't hit one
            // creature more often than every 0.4 seconds.
            sentinelle_hit_cooldowns.set(e->id(), SENTINELLE_HIT_COOLDOWN);
        }
    }
}

// Offsets for a heading along positive x, with the leading ship in front. `out` needs room for
// three entries as soon as `count` is above 2.
void ShipAttacks::formation(int count, Vec2* out) {
    if (count <= 1) {
        out[0] = {};
    } else if (count == 2) {
        out[0] = {0, -6.5};
        out[1] = {0, 6.5};
    } else {
        out[0] = {6.5, 0};
        out[1] = {-5.2, -7.15};
        out[2] = {-5.2, 7.15};
    }
}

// Turns both the places in the formation and each ship's outline by the heading, so the group
// rotates as one. No more than three ships are drawn, matching the size of `offs`.
void ShipAttacks::draw_group(Canvas& canvas, Vec2 at, Vec2 heading, int count) const {
    Vec2 offs[3];
    formation(count, offs);
    const double a = heading.angle();
    for (int i = 0; i < std::min(count, 3); ++i) {
        const Vec2 c = at + offs[i].rotated(a);
        poly_.clear();
        poly_.push_back(c + Vec2{TRI_SIZE, 0}.rotated(a));
        poly_.push_back(c + Vec2{-6.3, -5.4}.rotated(a));
        poly_.push_back(c + Vec2{-6.3, 5.4}.rotated(a));
        canvas.draw_polygon(poly_, ATTACK_YELLOW);
    }
}

void ShipAttacks::draw_groups(Canvas& canvas, Vec2 origin) const {
    for (const Group& g : _nef_groups) draw_group(canvas, g.pos - origin, g.direction, g.triangle_count);
    for (const Group& g : _nef_arme_groups) draw_group(canvas, g.pos - origin, g.direction, g.triangle_count);
}

}  // namespace velk
