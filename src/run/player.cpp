// The stand-in figure: walking, contact hits and the base shot. The figure with its dash and its
// attack frame takes this file's place.
#include "run/player.h"

#include <cmath>

#include "engine/media/input.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/enemy.h"
#include "run/run_rules.h"
#include "run/run_scene.h"

namespace velk {

namespace {
const std::string BASE_SHOT_ID = "projectile";
constexpr double SHOT_LIFE = 2.0;
constexpr double CONTACT_INTERVAL = 0.5;
}  // namespace

Player::Player(Services& services, RunScene& scene)
    : CanvasItem("Player"), services_(services), scene_(scene), gm_(services.get<GameManager>()) {
    set_z_index(10);
}

void Player::_ready() {
    camera_ = add<RunCamera>(scene_.rng());
    camera_->set_z_as_relative(false);
    camera_->set_z_index(140);
}

Vec2 Player::read_devices() const {
    if (scripted_direction) return *scripted_direction;
    if (use_joystick && joystick_.length_squared() > 0) return joystick_.normalized();
    const Input* input = services_.find<Input>();
    if (!input) return {};
    Vec2 d;
    if (input->is_key_pressed(keys::LEFT) || input->is_physical_key_pressed(scancodes::A) ||
        input->is_physical_key_pressed(scancodes::Q))
        d.x -= 1;
    if (input->is_key_pressed(keys::RIGHT) || input->is_physical_key_pressed(scancodes::D)) d.x += 1;
    if (input->is_key_pressed(keys::UP) || input->is_physical_key_pressed(scancodes::W) ||
        input->is_physical_key_pressed(scancodes::Z))
        d.y -= 1;
    if (input->is_key_pressed(keys::DOWN) || input->is_physical_key_pressed(scancodes::S)) d.y += 1;
    if (d.length_squared() > 0) return d.normalized();
    // A held mouse button (or finger) walks toward the point it holds.
    if (input->is_mouse_button_pressed(MouseButton::Left)) {
        const Vec2 from_centre = input->mouse_position() - scene_.visible_size() * 0.5;
        if (from_centre.length() > 8) return from_centre.normalized();
    }
    return {};
}

void Player::_process(double dt) {
    if (gm_.is_dead) {
        move_dir_ = {};
        if (camera_) camera_->set_move_shake(false);
        return;
    }
    move_dir_ = read_devices();
    position += move_dir_ * (BASE_SPEED * gm_.move_speed_percent / 100.0) * dt;
    if (camera_) {
        camera_->set_move_shake(move_dir_.length_squared() > 0);
        camera_->visible_size = scene_.visible_size();
    }
    contact_hits(dt);
    // The base shot stands for the whole attack set until the attack frame exists, so every run
    // can kill, whatever attack its first choice took.
    if (shooting_enabled) {
        shot_timer_ -= dt;
        if (shot_timer_ <= 0) {
            shot_timer_ = gm_.attack_delay / std::max(0.1, gm_.attack_speed_percent / 100.0);
            fire_base_shot();
        }
    }
    step_shots(dt);
}

void Player::contact_hits(double dt) {
    contact_wait_ -= dt;
    if (contact_wait_ > 0) return;
    double worst = 0;
    scene_.for_each_enemy([&](const Enemy& e) {
        if (!e.is_alive) return;
        const double reach = e.get_collision_radius() + RADIUS;
        if (e.position.distance_squared_to(position) < reach * reach) worst = std::max(worst, e.damage);
    });
    if (worst <= 0) return;
    contact_wait_ = CONTACT_INTERVAL;
    if (barriere_absorb_hit()) return;
    gm_.take_damage(worst);
    if (camera_) camera_->flash_damage();
}

void Player::fire_base_shot() {
    const Enemy* target = nullptr;
    double best = 0;
    scene_.for_each_enemy([&](const Enemy& e) {
        if (!e.is_alive) return;
        const double d = e.position.distance_squared_to(position);
        if (!target || d < best) {
            target = &e;
            best = d;
        }
    });
    if (!target) return;
    for (Shot& s : shots_) {
        if (s.active) continue;
        s.active = true;
        s.pos = position;
        s.vel = (target->position - position).normalized() * gm_.projectile_speed;
        s.radius = 6.0 * gm_.projectile_size;
        s.crit = gm_.is_crit();
        s.super = gm_._last_crit_was_super;
        s.damage = gm_.get_attack_damage(BASE_SHOT_ID) * (s.crit ? gm_.get_crit_multiplier() : 1.0);
        s.life = SHOT_LIFE;
        return;
    }
}

void Player::step_shots(double dt) {
    for (Shot& s : shots_) {
        if (!s.active) continue;
        s.pos += s.vel * dt;
        s.life -= dt;
        if (s.life <= 0) {
            s.active = false;
            continue;
        }
        // The first living creature the shot touches takes it.
        Enemy* hit = nullptr;
        scene_.enemy_grid().query_circle(s.pos, s.radius, hits_);
        for (SpatialGrid::Id slot : hits_)
            if ((hit = scene_.enemy_in_slot(slot))) break;
        if (hit) {
            gm_.track_damage(BASE_SHOT_ID, s.damage);
            hit->take_damage(s.damage, s.crit, s.super ? 1 : 0);
            s.active = false;
        }
    }
}

void Player::_draw(Canvas& canvas) {
    for (const Shot& s : shots_) {
        if (!s.active) continue;
        const Vec2 p = s.pos - position;
        canvas.draw_circle(p, s.radius * 1.8, THEME_YELLOW.with_alpha(0.25));
        canvas.draw_circle(p, s.radius, THEME_YELLOW);
    }
    canvas.draw_circle({}, RADIUS + 5, THEME_YELLOW.with_alpha(0.2));
    canvas.draw_circle({}, RADIUS, THEME_YELLOW);
    canvas.draw_circle({}, RADIUS, {0, 0, 0, 0.8}, false, 2, 32);
    const Vec2 eye = move_dir_ * 4;
    canvas.draw_circle(eye + Vec2{-5, -3}, 2.5, {0.1, 0.08, 0.05, 1});
    canvas.draw_circle(eye + Vec2{5, -3}, 2.5, {0.1, 0.08, 0.05, 1});
}

}  // namespace velk
