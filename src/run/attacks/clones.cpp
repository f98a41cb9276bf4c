/*
 * Squares are created inside the frame's dispatch but live outside it: the bound handler tops up
 * their number, `step` moves them and deals their hits, and `draw` paints them with a dotted trail
 * to the player. Damage, speed and hit radius are read again whenever the squares move, so a stat
 * change or a switch to `astral` also reaches those already in flight. Losing both attacks takes
 * two resets that belong together: `step` empties the list and the dispatch callback zeroes
 * `_clone_count`.
 */
#include "run/attacks/clones.h"

#include <cmath>

#include "engine/services.h"
#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

CloneAttacks::CloneAttacks(AttackFrame& frame) : f_(frame) {
    squares_.reserve(32);
    found_.reserve(64);
    f_.bind(AttackHandler::Clone, [this](double) { _handle_clone(); });
    // Without this reset the count would still match the projectile count after the list is
    // emptied, and a regained attack would create no squares.
    f_.on_clones_unowned = [this] { _clone_count = 0; };
}

void CloneAttacks::_handle_clone() {
    GameManager& gm = f_.gm();
    Random& rng = f_.scene().rng();
    // Going from 3 to 5 projectiles adds two squares; a later drop back to 3 removes none.
    while (_clone_count < gm.projectile_count) {
        Square& s = squares_.emplace_back();
        s.pos = f_.player().position + Vec2{rng.randf_range(-50, 50), rng.randf_range(-50, 50)};
        s.direction = Vec2::from_angle(rng.randf() * TAU);
        // The square outlives this dispatch, so it points at a lasting constant and its hits stay
        // tallied under the id it was created with.
        s.attack_id = &stable_attack_id(f_.current_id());
        gm.apply_projectile_display(s.display);
        ++_clone_count;
    }
}

void CloneAttacks::step(double dt) {
    GameManager& gm = f_.gm();
    if (gm.is_dead || squares_.empty()) return;
    trail_time_ += dt;
    const bool astral = gm.has_attack(atk::astral);
    if (!astral && !gm.has_attack(atk::clone)) {
        squares_.clear();
        return;
    }
    const double size = gm.projectile_size;
    const double speed = gm.projectile_speed * SPEED_FACTOR * (astral ? ASTRAL_SPEED_MULT : 1.0);
    const Vec2 centre = f_.player().position;
    const Vec2 half = f_.player().visible_half_extent();
    const double r = BASE_RADIUS * size;
    const double factor = astral ? ASTRAL_DAMAGE_PERCENT : DAMAGE_PERCENT;
    const double damage = gm.get_attack_damage(astral ? atk::astral : atk::clone) * factor;
    for (Square& s : squares_) {
        // Runs once per square, including those created before `astral` was owned. The tile's size
        // is fixed here: 8 * 7 = 56 px at size 1.
        if (astral && !s.has_sprite) {
            s.has_sprite = true;
            s.sprite_size = BASE_RADIUS * size * 7;
            s.sprite_spin = f_.scene().rng().randf_range(1.5, 5.0);
        }
        s.pos += s.direction * (speed * dt);
        s.sprite_angle += s.sprite_spin * dt;
        // The heading's sign is forced inward rather than flipped, so a square that the moving
        // view pushes along for several frames cannot turn back outward.
        if (s.pos.x < centre.x - half.x) {
            s.direction.x = std::abs(s.direction.x);
            s.pos.x = centre.x - half.x;
        } else if (s.pos.x > centre.x + half.x) {
            s.direction.x = -std::abs(s.direction.x);
            s.pos.x = centre.x + half.x;
        }
        if (s.pos.y < centre.y - half.y) {
            s.direction.y = std::abs(s.direction.y);
            s.pos.y = centre.y - half.y;
        } else if (s.pos.y > centre.y + half.y) {
            s.direction.y = -std::abs(s.direction.y);
            s.pos.y = centre.y + half.y;
        }
        s.hit_cooldowns.tick(dt);
        f_.candidates(s.pos, r + 16, found_);
        for (Enemy* e : found_) {
            if (!e->is_alive || s.hit_cooldowns.has(e->id())) continue;
            const double reach = r + e->get_collision_radius();
            if (e->position.distance_squared_to(s.pos) >= reach * reach) continue;
            double amount = damage;
            const bool crit = gm.is_crit();
            if (crit) amount *= gm.get_crit_multiplier();
            e->take_damage(amount, crit);
            gm.track_damage(*s.attack_id, amount);
            // The wait belongs to this square alone; another square may hit the same creature in
            // the same frame.
            s.hit_cooldowns.set(e->id(), HIT_COOLDOWN);
        }
    }
}

void CloneAttacks::draw(Canvas& canvas, Vec2 origin) const {
    if (squares_.empty()) return;
    GameManager& gm = f_.gm();
    const bool astral = gm.has_attack(atk::astral);
    const double r = BASE_RADIUS * gm.projectile_size;
    const Vec2 player = f_.player().position - origin;
    // The trail's wave runs on the run's own time, so that it stands still while the run is paused.
    const double ms = trail_time_ * 1000.0;
    for (const Square& s : squares_) {
        if (!s.display.visible) continue;
        const double op = s.display.opacity;
        const Vec2 at = s.pos - origin;
        const int n = static_cast<int>(at.distance_to(player) / 12);
        // Under 12 px the trail has n = 0 and is skipped, which also avoids dividing by zero; 60
        // px gives n = 5 and six dots.
        for (int i = 0; n > 0 && i <= n; ++i) {
            const double t = double(i) / n;
            canvas.draw_circle(at + (player - at) * t, 3 + 2 * std::sin(4 * PI * t + 0.003 * ms),
                               ATTACK_YELLOW.with_alpha((0.08 + 0.12 * (1 - t)) * op));
        }
        if (astral && s.has_sprite) {
            // The cosmic square: a spinning violet tile with a bright rim.
            poly_.clear();
            for (int k = 0; k < 4; ++k)
                poly_.push_back(at + Vec2::from_angle(s.sprite_angle + PI / 4 + k * PI / 2) * (s.sprite_size * 0.5));
            canvas.draw_polygon(poly_, Color{0.35, 0.2, 0.6, op});
            poly_.push_back(poly_.front());
            canvas.draw_polyline(poly_, Color{0.8, 0.7, 1.0, op}, 2);
            canvas.draw_circle(at, s.sprite_size * 0.15, ATTACK_YELLOW.with_alpha(op));
            continue;
        }
        // The halo goes from wide and faint (r + 20 at 0.06) to narrow and stronger (r + 4 at
        // 0.30), so the overlapping discs brighten towards the square.
        for (int i = 5; i >= 1; --i) canvas.draw_circle(at, r + 4 * i, ATTACK_YELLOW.with_alpha(0.06 * (6 - i) * op));
        canvas.draw_circle(at, r, ATTACK_YELLOW.with_alpha(op));
    }
}

}  // namespace velk
