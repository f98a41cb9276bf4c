#include "run/shot.h"

#include <cmath>

#include "run/attack_frame.h"
#include "run/run_scene.h"

namespace velk {

namespace {
// The grid holds the positions of the frame's start; creatures pushed since (knock-back, pulls)
// have moved a little, so the grid is asked a little wider and live positions decide.
constexpr double GRID_SLACK = 16.0;
}  // namespace

ShotPool::ShotPool(RunScene& scene, GameManager& gm) : CanvasItem("Shots"), scene_(scene), gm_(gm) {
    reserve(256);
    grid_ids_.reserve(256);
    poly_.reserve(32);
}

void ShotPool::reserve(size_t n) {
    if (n <= shots_.size()) return;
    const size_t old = shots_.size();
    shots_.resize(n);
    free_.reserve(n);
    for (size_t i = n; i-- > old;) {
        shots_[i].hit_enemies.reserve(32);  // a piercing shot through a crowd
        free_.push_back(static_cast<uint32_t>(i));
    }
}

Shot& ShotPool::spawn(Vec2 pos) {
    if (free_.empty()) reserve(shots_.size() * 2);
    const uint32_t i = free_.back();
    free_.pop_back();
    Shot& s = shots_[i];
    std::vector<Enemy::Id> keep = std::move(s.hit_enemies);
    s = Shot{};
    s.hit_enemies = std::move(keep);
    s.hit_enemies.clear();
    s.pos = pos;
    s.active = true;
    ++live_;
    return s;
}

void ShotPool::end(Shot& s) {
    if (!s.active) return;
    s.active = false;
    --live_;
    free_.push_back(static_cast<uint32_t>(&s - shots_.data()));
}

void ShotPool::clear() {
    for (Shot& s : shots_) end(s);
}

bool ShotPool::start(Shot& s) {
    s.started = true;
    gm_.apply_projectile_display(s.display);
    if (s.direction.length_squared() > 0) return true;
    Enemy* t = s.has_target ? scene_.find_enemy(s.target) : nullptr;
    if (!t) return false;
    s.direction = (t->position - s.pos).normalized();
    return true;
}

void ShotPool::step(double dt) {
    // Children split off in this frame take their first step in the next one.
    const size_t n = shots_.size();
    for (size_t i = 0; i < n; ++i) {
        Shot& s = shots_[i];
        if (!s.active) continue;
        if (!s.started && !start(s)) {
            end(s);
            continue;
        }
        fly(i, dt);
    }
}

void ShotPool::fly(size_t index, double dt) {
    Shot& s = shots_[index];
    s.pos += s.direction * (s.speed * dt);
    s.lifetime -= dt;
    if (s.lifetime <= 0) return end(s);
    if (s.pierce_timer > 0) {
        s.pierce_timer -= dt;
        if (s.pierce_timer <= 0) return end(s);
    }
    const double hr = s.hit_radius();
    const double hr2 = hr * hr;
    scene_.enemy_grid().query_circle(s.pos, hr + GRID_SLACK, grid_ids_);
    for (uint32_t slot : grid_ids_) {
        Enemy* e = scene_.enemy_in_slot(slot);
        if (!e || !e->is_alive) continue;
        const Enemy::Id id = e->id();
        bool seen = false;
        for (Enemy::Id h : s.hit_enemies)
            if (h == id) seen = true;
        if (seen || e->position.distance_squared_to(s.pos) >= hr2) continue;
        const std::string& aid = s.attack_id ? *s.attack_id : atk::projectile;
        if (s.knockback > 0 && !e->is_boss) {
            const Vec2 away = (e->position - s.pos).normalized();
            e->position += away * s.knockback;
        }
        e->take_damage(s.damage, s.is_crit, s.is_supercrit ? 1 : 0);
        gm_.track_damage(aid, s.damage);
        if (s.no_pierce) {
            if (s.look == ShotLook::Fractal) {
                split(s, *e);  // may move the pool's shots
                return end(shots_[index]);
            }
            if (bounce(s, *e)) {
                s.hit_enemies.push_back(id);
                return;
            }
            return end(s);
        }
        s.hit_enemies.push_back(id);
        if (s.pierce_timer <= 0) s.pierce_timer = Shot::PIERCE_DURATION;
    }
}

void ShotPool::split(Shot& s, Enemy& hit) {
    const int g = s.fractal_generation;
    if (g >= FRACTAL_MAX_GENERATION) return;
    // `spawn` may grow the pool: take what the children need first.
    const Vec2 pos = s.pos, dir = s.direction;
    const double damage = s.damage, speed = s.speed, size = s.size_scale;
    const bool crit = s.is_crit, super = s.is_supercrit, top = s.top_layer;
    const std::string* aid = s.attack_id;
    const Enemy::Id hit_id = hit.id();
    for (double turn : {-FRACTAL_SPLIT_ANGLE, FRACTAL_SPLIT_ANGLE}) {
        Shot& c = spawn(pos);
        c.direction = dir.rotated(turn);
        c.damage = damage * FRACTAL_GEN_PCT[g + 1] / FRACTAL_GEN_PCT[g];
        c.is_crit = crit;
        c.is_supercrit = super;
        c.speed = speed;
        c.top_layer = top;
        c.size_scale = size * FRACTAL_CHILD_SCALE;
        c.no_pierce = true;
        c.look = ShotLook::Fractal;
        c.fractal_generation = g + 1;
        c.attack_id = aid;
        c.hit_enemies.push_back(hit_id);
    }
}

bool ShotPool::bounce(Shot& s, Enemy& hit) {
    if (s.bounces_left <= 0) return false;
    const double r2 = s.bounce_search_radius * s.bounce_search_radius;
    Enemy* best = nullptr;
    double best_d = 0;
    scene_.for_each_enemy([&](Enemy& e) {
        if (!e.is_alive || &e == &hit) return;
        for (Enemy::Id h : s.hit_enemies)
            if (h == e.id()) return;
        const double d = e.position.distance_squared_to(s.pos);
        if (d >= r2) return;
        if (!best || d < best_d) {
            best = &e;
            best_d = d;
        }
    });
    if (!best) return false;
    --s.bounces_left;
    s.direction = (best->position - s.pos).normalized();
    s.target = best->id();
    s.has_target = true;
    return true;
}

void draw_shot_look(Canvas& canvas, Vec2 at, const Shot& s, std::vector<Vec2>& pts) {
    const double r = s.radius();
    const double op = s.display.opacity;
    const Color fill = ATTACK_YELLOW.with_alpha(op);
    const Color halo{1, 1, 1, 0.4 * op};
    auto star = [&](double outer, double inner, Color c) {
        pts.clear();
        for (int i = 0; i < 10; ++i) {
            const double a = -PI / 2 + i * PI / 5;
            pts.push_back(at + Vec2::from_angle(a) * (i % 2 == 0 ? outer : inner));
        }
        canvas.draw_polygon(pts, c);
    };
    switch (s.look) {
        case ShotLook::Plain:
            canvas.draw_circle(at, r + 2, {1, 1, 1, op});
            if (s.is_crit) canvas.draw_circle(at, r + 4, halo);
            canvas.draw_circle(at, r, fill);
            break;
        case ShotLook::Vif:
        case ShotLook::Rebond:
        case ShotLook::Impact:
            canvas.draw_circle(at, r + 2, {0, 0, 0, op});
            if (s.is_crit) canvas.draw_circle(at, r + 5, halo);
            canvas.draw_circle(at, r, fill);
            break;
        case ShotLook::Stars:
        case ShotLook::EtoileFilante: {
            if (s.is_crit) canvas.draw_circle(at, r + 5, halo);
            const bool filante = s.look == ShotLook::EtoileFilante;
            star(r + (filante ? 3 : 2), 0.45 * r + (filante ? 2 : 1),
                 filante ? Color{0, 0, 0, op} : Color{1, 1, 1, op});
            star(r, 0.45 * r, fill);
            break;
        }
        case ShotLook::Fractal:
            pts.clear();
            for (int i = 0; i < 6; ++i) pts.push_back(at + Vec2::from_angle(i * PI / 3) * (2 * r));
            canvas.draw_polygon(pts, {1, 1, 1, 0.6 * op});
            pts.push_back(pts.front());
            canvas.draw_polyline(pts, ATTACK_YELLOW.with_alpha(0.9 * op), 2);
            break;
    }
}

void ShotPool::_draw(Canvas& canvas) {
    const Vec2 origin = global_position();
    for (const Shot& s : shots_)
        if (s.active && s.started && s.display.visible && !s.top_layer)
            draw_shot_look(canvas, s.pos - origin, s, poly_);
}

void ShotTopLayer::_draw(Canvas& canvas) {
    const Vec2 origin = global_position();
    pool_.for_each_live([&](const Shot& s) {
        if (s.started && s.display.visible && s.top_layer) draw_shot_look(canvas, s.pos - origin, s, poly_);
    });
}

}  // namespace velk
