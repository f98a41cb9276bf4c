/*
 * Decides when shots are fired, at whom and with what values; their flight is left to the shots
 * themselves. Most attacks share one path: `volley` checks the timer, fetches the nearest
 * creatures and sends one shot at each. All shots come from `make_shot`, which sets damage,
 * critical state and attack id, after which the caller adds target or direction, speed and look.
 * The basic attack differs by spreading its shots over a burst that lasts several calls.
 */
#include "run/attacks/shot_attacks.h"

#include <algorithm>
#include <cmath>

#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/player.h"

namespace velk {

using H = AttackHandler;

ShotAttacks::ShotAttacks(AttackFrame& frame) : f_(frame) {
    targets_.reserve(32);
    GameManager& gm = f_.gm();
    f_.bind(H::Attack, [this](double dt) { _handle_attack(dt); });
    // Count, speed and size are read inside the handler on every call, so changes to them take
    // effect with the next volley without binding again.
    f_.bind(H::Rafale, [this, &gm](double dt) {
        volley(rafale_timer, dt, RAFALE_INTERVAL, int(gm.projectile_count), RAFALE_DAMAGE_PERCENT,
               gm.projectile_speed, gm.projectile_size, true, ShotLook::Plain);
    });
    f_.bind(H::Rapidfire, [this, &gm](double dt) {
        volley(rapidfire_timer, dt, RAPIDFIRE_INTERVAL, int(gm.projectile_count), RAPIDFIRE_DAMAGE_PERCENT,
               gm.projectile_speed, 0.3 * gm.projectile_size, false, ShotLook::Plain);
    });
    f_.bind(H::Vif, [this, &gm](double dt) {
        volley(vif_timer, dt, VIF_INTERVAL, int(gm.projectile_count), VIF_DAMAGE_PERCENT, gm.projectile_speed,
               0.35 * gm.projectile_size, false, ShotLook::Vif);
    });
    f_.bind(H::Stars, [this, &gm](double dt) {
        volley(stars_timer, dt, STARS_INTERVAL, int(gm.projectile_count), STARS_DAMAGE_PERCENT, STARS_SPEED,
               0.25 * gm.projectile_size, false, ShotLook::Stars);
    });
    f_.bind(H::EtoileFilante, [this, &gm](double dt) {
        volley(etoile_filante_timer, dt, ETOILE_FILANTE_INTERVAL, int(gm.projectile_count),
               ETOILE_FILANTE_DAMAGE_PERCENT, ETOILE_FILANTE_SPEED, 0.25 * gm.projectile_size, false,
               ShotLook::EtoileFilante);
    });
    // Passes the full size, because `volley` applies the scale of each shot itself when the last
    // argument is true.
    f_.bind(H::Barrage, [this, &gm](double dt) {
        volley(barrage_timer, dt, BARRAGE_INTERVAL, int(gm.projectile_count), BARRAGE_DAMAGE_PERCENT,
               gm.projectile_speed, gm.projectile_size, false, ShotLook::Plain, true);
    });
    f_.bind(H::Fractal, [this, &gm](double dt) {
        volley(fractal_timer, dt, FRACTAL_INTERVAL, fractal_count(gm.projectile_count), FRACTAL_DAMAGE_PERCENT,
               FRACTAL_SPEED, gm.projectile_size, false, ShotLook::Fractal);
    });
    f_.bind(H::Rebond, [this](double dt) { _handle_rebond(dt); });
    f_.bind(H::Constellation, [this](double dt) { _handle_constellation(dt); });
    f_.bind_layer(AttackLayer::Constellation, [this](Canvas& c) { draw_constellation(c); });
}

// One shot for every three projectiles, rounded up: 7 gives 3. The result is at least 1 and at
// most FRACTAL_MAX_SHOTS.
int ShotAttacks::fractal_count(int64_t n) {
    const int64_t up = (n + 2) / 3;
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(1, up), FRACTAL_MAX_SHOTS));
}

// Rolls the critical hit anew for each shot, so one volley can mix both kinds. The damage is
// already multiplied on return. Target, direction, speed and size are left to the caller.
Shot& ShotAttacks::make_shot(Vec2 from, double factor) {
    GameManager& gm = f_.gm();
    Shot& s = f_.player().shots().spawn(from);
    s.damage = f_.attack_damage() * factor;
    s.is_crit = gm.is_crit();
    // Tells about the latest roll, so it has to be read before another `is_crit()` call.
    s.is_supercrit = gm._last_crit_was_super;
    if (s.is_crit) s.damage *= gm.get_crit_multiplier();
    s.attack_id = &stable_attack_id(f_.current_id());
    return s;
}

// While a burst runs, the call returns before the attack timer is touched, so the attack delay
// only counts on after the last shot. With 3 projectiles one shot leaves at once and two more
// follow, BURST_DELAY apart.
void ShotAttacks::_handle_attack(double dt) {
    GameManager& gm = f_.gm();
    if (burst_remaining > 0) {
        burst_timer -= dt;
        if (timer_due(burst_timer)) {
            burst_timer = BURST_DELAY;
            --burst_remaining;
            _fire_single_projectile();
        }
        return;
    }
    if (!f_.timer_fires(attack_timer, dt, gm.attack_delay)) return;
    if (!f_.nearest(f_.player().position)) {
        attack_timer = RETRY_DELAY;
        return;
    }
    // The ring needs a creature to exist, though it isn't aimed at one. It sends all its shots at
    // once and so starts no burst.
    if (f_.has(atk::eclat)) {
        _fire_eclat_burst();
        return;
    }
    _fire_single_projectile();
    burst_remaining = static_cast<int>(gm.projectile_count) - 1;
    burst_timer = BURST_DELAY;
}

// Looks for the nearest creature again for every shot, so a burst moves on when its first target
// dies. With nobody left the rest of the burst is dropped.
void ShotAttacks::_fire_single_projectile() {
    GameManager& gm = f_.gm();
    Enemy* t = f_.nearest(f_.player().position);
    if (!t) {
        burst_remaining = 0;
        return;
    }
    Shot& s = make_shot(f_.player().position, 1.0);
    s.target = t->id();
    s.has_target = true;
    s.speed = gm.projectile_speed;
    s.size_scale = gm.projectile_size;
}

void ShotAttacks::_fire_eclat_burst() {
    GameManager& gm = f_.gm();
    const int n = static_cast<int>(gm.projectile_count);
    for (int i = 0; i < n; ++i) {
        Shot& s = make_shot(f_.player().position, ECLAT_DAMAGE_PERCENT);
        // Even spacing around the figure: 8 shots leave 45 degrees apart. These shots get a
        // direction and no target.
        s.direction = Vec2::from_angle(TAU * i / n);
        s.speed = gm.projectile_speed;
        s.size_scale = gm.projectile_size;
    }
}

// `count` is an upper limit: with 5 projectiles and 2 creatures only 2 shots leave, as no creature
// is given a second one. Without any creature the timer is set to the retry delay.
void ShotAttacks::volley(double& timer, double dt, double interval, int count, double factor, double speed,
                         double size, bool pierce, ShotLook look, bool alternate) {
    if (!f_.timer_fires(timer, dt, interval)) return;
    f_.nearest_n(f_.player().position, count, targets_);
    if (targets_.empty()) {
        timer = RETRY_DELAY;
        return;
    }
    const bool impact = alternate && f_.has(atk::impact);
    for (size_t i = 0; i < targets_.size(); ++i) {
        Shot& s = make_shot(f_.player().position, factor);
        s.target = targets_[i]->id();
        s.has_target = true;
        s.speed = speed;
        s.size_scale = size;
        s.no_pierce = !pierce;
        s.look = look;
        if (alternate) {
            // The 1st, 3rd ... shots are the lively ones.
            const bool lively = i % 2 == 0;
            // Replaces the size and look set just above. A size of 2 gives 0.7 for the lively
            // shots and 0.6 for the others.
            s.size_scale = (lively ? 0.35 : 0.3) * size;
            s.look = lively ? ShotLook::Vif : ShotLook::Plain;
            if (impact) {
                s.knockback = IMPACT_KNOCKBACK;
                // Has to come after the alternating look, which it replaces on every shot of the
                // volley; the two sizes remain.
                s.look = ShotLook::Impact;
            }
        }
        if (look == ShotLook::Fractal) s.top_layer = true;
    }
}

// Here `projectile_count` buys bounces, not shots: a count of 4 sends a single shot with 4
// bounces.
void ShotAttacks::_handle_rebond(double dt) {
    GameManager& gm = f_.gm();
    if (!f_.timer_fires(rebond_timer, dt, REBOND_INTERVAL)) return;
    Enemy* t = f_.nearest(f_.player().position);
    if (!t) {
        rebond_timer = RETRY_DELAY;
        return;
    }
    Shot& s = make_shot(f_.player().position, 1.0);
    s.target = t->id();
    s.has_target = true;
    s.speed = gm.projectile_speed;
    s.size_scale = 0.5 * gm.projectile_size;
    s.no_pierce = true;
    s.look = ShotLook::Rebond;
    s.bounces_left = static_cast<int>(gm.projectile_count);
    s.bounce_search_radius = REBOND_SEARCH_RADIUS;
}

void ShotAttacks::_handle_constellation(double dt) {
    GameManager& gm = f_.gm();
    // Turned on every call and not just when firing, so the drawn arms rotate evenly and the shots
    // leave along them.
    constellation_angle += CONSTELLATION_ROTATION_SPEED * dt;
    if (!f_.timer_fires(constellation_timer, dt, CONSTELLATION_INTERVAL)) return;
    // Needs no creature and ignores `projectile_count`: each firing sends five shots, 72 degrees
    // apart.
    for (int k = 0; k < 5; ++k) {
        Shot& s = make_shot(f_.player().position, CONSTELLATION_DAMAGE_PERCENT);
        s.direction = Vec2::from_angle(constellation_angle + TAU * k / 5);
        s.speed = CONSTELLATION_SPEED;
        s.size_scale = 0.5 * gm.projectile_size;
        s.look = ShotLook::Stars;
    }
}

// Uses the angles of the handler, so the faint arms show where the next shots would go. Each arm
// leaves a gap around the figure: at size 1 it runs from 33 to 110.
void ShotAttacks::draw_constellation(Canvas& canvas) const {
    const double L = 110 * f_.gm().projectile_size;
    for (int k = 0; k < 5; ++k) {
        const Vec2 d = Vec2::from_angle(constellation_angle + TAU * k / 5);
        canvas.draw_line(d * (0.3 * L), d * L, Color{0.99, 0.82, 0.2, 0.08}, 4);
    }
}

}  // namespace velk
