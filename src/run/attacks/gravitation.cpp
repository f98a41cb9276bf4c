/*
 * Zones are placed on a timer, drag creatures towards their centre and hurt them at intervals;
 * with `maelstrom` each also holds small clones that bounce around inside it. Placing, removal,
 * pull and zone damage run in the dispatch handler, under the current attack id. Clone movement
 * and hits run separately in `step_clones`, which names its attack id itself. Clones are stored in
 * their zone, so removing a zone removes them too.
 */
#include "run/attacks/gravitation.h"

#include <cmath>

#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

GravitationAttacks::GravitationAttacks(AttackFrame& frame) : f_(frame) {
    grav_zones.reserve(8);
    found_.reserve(256);
    f_.bind(AttackHandler::Gravitation, [this](double dt) { _handle_gravitation(dt); });
    f_.bind_layer(AttackLayer::Gravitation, [this](Canvas& c) {
        const double r = GRAV_ZONE_RADIUS * f_.gm().projectile_size;
        const bool vortex = f_.has(atk::vortex);
        const Vec2 me = f_.player().position;
        for (const Zone& z : grav_zones) {
            // The layer draws relative to the figure, while zones are kept in world coordinates.
            const Vec2 at = z.pos - me;
            c.draw_circle(at, r, {0, 0, 0, 0.3});
            c.draw_circle(at, r, ATTACK_YELLOW.with_alpha(0.8), false, 2.5);
            if (vortex) c.draw_circle(at, r + 4, ATTACK_YELLOW.with_alpha(0.5), false, 2);
            // As the pulse goes from 0 to 1 this ring shrinks from the rim to the centre and fades
            // out: at 0.5 it has half the radius and an opacity of 0.3.
            c.draw_circle(at, r * (1 - z.pulse), ATTACK_YELLOW.with_alpha(0.6 * (1 - z.pulse)), false, 2);
        }
    });
}

void GravitationAttacks::_handle_gravitation(double dt) {
    GameManager& gm = f_.gm();
    grav_place_timer -= dt;
    if (timer_due(grav_place_timer)) {
        // The timer restarts even when the zone limit refuses the placement, so a freed place is
        // filled at the next due time, not at once.
        grav_place_timer = GRAV_ZONE_PLACE_INTERVAL / f_.asf();
        _place_grav_zone();
    }
    const Vec2 me = f_.player().position;
    // Walking backwards keeps the indexes still to be visited valid when an erase shifts the later
    // zones down.
    for (size_t i = grav_zones.size(); i-- > 0;)
        if (grav_zones[i].pos.distance_squared_to(me) > GRAV_ZONE_DESPAWN_DIST * GRAV_ZONE_DESPAWN_DIST)
            grav_zones.erase(grav_zones.begin() + static_cast<std::ptrdiff_t>(i));
    const bool maelstrom = f_.has(atk::maelstrom);
    if (maelstrom)
        for (Zone& z : grav_zones)
            if (z.clones.empty()) _spawn_maelstrom_clones(z);
    const double r = GRAV_ZONE_RADIUS * gm.projectile_size;
    const double factor = f_.has(atk::vortex) ? VORTEX_DAMAGE_PERCENT : GRAV_ZONE_DAMAGE_PERCENT;
    for (Zone& z : grav_zones) {
        z.dmg_timer -= dt;
        // Each zone has its own damage timer, read once before the loop so that the creatures in
        // reach are struck in the same frame. The pull applies in every frame.
        const bool tick = timer_due(z.dmg_timer);
        if (tick) z.dmg_timer = GRAV_ZONE_DAMAGE_INTERVAL;
        f_.candidates(z.pos, r + 16, found_);
        for (Enemy* e : found_) {
            // Bosses are neither pulled nor hurt by the zone itself; the clones do hit them.
            if (!e->is_alive || e->is_boss) continue;
            const Vec2 to = z.pos - e->position;
            const double d = to.length();
            // The lower bound also keeps the division by d below away from zero.
            if (d <= 5 || d >= r) continue;
            e->position += to / d * (GRAV_ZONE_PULL_STRENGTH * dt);
            if (tick) f_.hit(*e, factor);
        }
        z.pulse += GRAV_PULSE_SPEED * dt;
        // Keeps only the fraction, so the pulse stays in 0..1 even after a frame long enough to
        // pass several cycles: 2.3 becomes 0.3.
        z.pulse -= std::floor(z.pulse);
    }
}

void GravitationAttacks::_place_grav_zone() {
    if (static_cast<int>(grav_zones.size()) >= zone_limit(f_.gm().projectile_count)) return;
    Zone& z = grav_zones.emplace_back();
    // With no living creature the zone lands at random, up to 100 px from the player on each axis.
    if (Enemy* e = f_.nearest(f_.player().position)) {
        z.pos = e->position;
    } else {
        Random& rng = f_.scene().rng();
        z.pos = f_.player().position + Vec2{rng.randf_range(-100, 100), rng.randf_range(-100, 100)};
    }
    if (f_.has(atk::maelstrom)) _spawn_maelstrom_clones(z);
}

void GravitationAttacks::_spawn_maelstrom_clones(Zone& zone) {
    Random& rng = f_.scene().rng();
    zone.clones.clear();
    zone.clones.reserve(MAELSTROM_CLONES_PER_ZONE);
    for (int i = 0; i < MAELSTROM_CLONES_PER_ZONE; ++i) {
        Clone& c = zone.clones.emplace_back();
        c.pos = zone.pos + Vec2{rng.randf_range(-20, 20), rng.randf_range(-20, 20)};
        c.direction = Vec2::from_angle(rng.randf() * TAU);
        f_.gm().apply_projectile_display(c.display);
    }
}

void GravitationAttacks::step_clones(double dt) {
    GameManager& gm = f_.gm();
    if (gm.is_dead) return;
    const double size = gm.projectile_size;
    const double own = CLONE_RADIUS * size;
    // The clone's centre stays one clone radius inside the rim, so its whole disc remains in the
    // zone. The floor of 4 keeps this limit positive, and with it the division by d below.
    const double allowed = std::max(GRAV_ZONE_RADIUS * size - own, 4.0);
    // Negative means not computed yet: the damage is looked up at the first hit of the frame and
    // shared by the clones of every zone.
    double damage = -1;
    for (Zone& z : grav_zones)
        for (Clone& c : z.clones) {
            c.pos += c.direction * (gm.projectile_speed * CLONE_SPEED_FACTOR * dt);
            const Vec2 out = c.pos - z.pos;
            const double d = out.length();
            if (d > allowed) {
                const Vec2 n = out / d;
                // Mirrors the heading about the rim's normal: moving along (1, 0) where n is (1,
                // 0) gives (-1, 0), while the part along the rim is kept. Setting the clone back
                // on the limit lets its next move carry it inside instead of reflecting it again.
                c.direction = c.direction - n * (2 * c.direction.dot(n));
                c.pos = z.pos + n * allowed;
            }
            c.hit_cooldowns.tick(dt);
            f_.candidates(c.pos, own + 16, found_);
            for (Enemy* e : found_) {
                if (!e->is_alive || c.hit_cooldowns.has(e->id())) continue;
                const double reach = own + e->get_collision_radius();
                if (e->position.distance_squared_to(c.pos) >= reach * reach) continue;
                if (damage < 0) damage = gm.get_attack_damage(atk::maelstrom) * CLONE_DAMAGE_PERCENT;
                double amount = damage;
                const bool crit = gm.is_crit();
                if (crit) amount *= gm.get_crit_multiplier();
                e->take_damage(amount, crit);
                gm.track_damage(atk::maelstrom, amount);
                // The wait is per clone, so several clones of one zone can hit the same creature
                // together.
                c.hit_cooldowns.set(e->id(), CLONE_HIT_COOLDOWN);
            }
        }
}

void GravitationAttacks::draw_clones(Canvas& canvas, Vec2 origin) const {
    const double r = CLONE_RADIUS * f_.gm().projectile_size;
    for (const Zone& z : grav_zones)
        for (const Clone& c : z.clones) {
            if (!c.display.visible) continue;
            const Vec2 at = c.pos - origin;
            // Three discs from wide and faint (r + 9 at 0.08) to narrow and stronger (r + 3 at
            // 0.24) form the glow under the solid core.
            for (int i = 3; i >= 1; --i)
                canvas.draw_circle(at, r + 3 * i, ATTACK_YELLOW.with_alpha(0.08 * (4 - i) * c.display.opacity));
            canvas.draw_circle(at, r, ATTACK_YELLOW.with_alpha(c.display.opacity));
        }
}

}  // namespace velk
