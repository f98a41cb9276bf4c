/*
 * Runs the player's figure: it turns input into movement and dashes, steps the attack families and
 * applies creature contact. A frame goes through healing, dash, movement, attacks and then
 * contact, so the later steps see the position the earlier ones set. Events arrive between those
 * steps through `handle_input`, which stores touch state or starts a dash that the next frames
 * carry out. The `dashing` flag ties the parts together: while it is set, normal movement and
 * contact are skipped and the game manager holds the figure invincible. Once the player is dead,
 * only the ship groups are still stepped.
 */
#include "run/player.h"

#include <cmath>

#include "engine/media/input.h"
#include "engine/media/particles.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/attacks/clones.h"
#include "run/attacks/cosmic.h"
#include "run/attacks/gravitation.h"
#include "run/attacks/lightning.h"
#include "run/attacks/ships.h"
#include "run/attacks/shot_attacks.h"
#include "run/attacks/sweeps.h"
#include "run/attacks/zones.h"
#include "run/enemy.h"
#include "run/run_scene.h"
#include "run/shot.h"
#include "rules/meta_rules.h"
#include "text/tr.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"

namespace velk {

namespace {
const std::string DASH_QUEST = "use_dash";
constexpr Color TEXT_COLOR{0.1, 0.1, 0.1, 1};
}  // namespace

Player::Player(Services& services, RunScene& scene)
    : CanvasItem("Player"),
      services_(services),
      scene_(scene),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()) {
    set_z_index(10);
    // The frame comes first because the families below are built on a reference to it. It is also
    // declared before them in the class, so it is destroyed after them.
    frame_ = std::make_unique<AttackFrame>(*this, gm_, scene_);
    shot_attacks_ = std::make_unique<ShotAttacks>(*frame_);
    sweeps_ = std::make_unique<SweepAttacks>(*frame_);
    zones_ = std::make_unique<ZoneAttacks>(*frame_);
    clones_ = std::make_unique<CloneAttacks>(*frame_);
    ships_ = std::make_unique<ShipAttacks>(*frame_);
    grav_ = std::make_unique<GravitationAttacks>(*frame_);
    cosmic_ = std::make_unique<CosmicAttacks>(*frame_);
    lightning_ = std::make_unique<LightningAttacks>(*frame_);
}

// Defined here, where the attack classes are complete; the header only forward-declares them, and
// `unique_ptr` needs the full type to delete its object.
Player::~Player() = default;

void Player::_ready() {
    camera_ = add<RunCamera>(scene_.rng());
    camera_->set_z_as_relative(false);
    camera_->set_z_index(140);
    lightning_->create_layer(*this);
    auto* body = add<PlayerBodyLayer>(save_);
    body->radius = PLAYER_RADIUS;
    body->set_z_index(2);
    // The zones are this node's own drawing, at the effect opacity; the body over them is not.
    self_modulate.a = _fx_alpha();
    if (Input* input = services_.find<Input>()) {
        input->unhandled_input.connect(life_, [this](const InputEvent& ev) {
            // Steering and dashes are ignored outside the tree and during a pause. The second
            // connection below has no such check, so device tracking goes on while paused.
            if (!is_inside_tree()) return;
            SceneTree* t = tree();
            if (t && t->is_paused()) return;
            handle_input(ev);
        });
        input->input_event.connect(life_, [this](const InputEvent& ev) {
            // The pad's mode switch follows every event while a run is on.
            if (PadInput* pad = services_.find<PadInput>()) pad->observe(ev);
            // The last device used decides: a pad event turns the pad on, a key or pointer event
            // turns it off, and other events leave the flag as it was.
            if (ev.is_pad()) pad_active_ = true;
            else if (ev.type == InputEvent::Type::Key || ev.is_pointer()) pad_active_ = false;
        });
    }
    // The layer hangs under the figure's parent, not the figure, so the dash's stretch and half
    // transparency are not applied to these entities. Its index of 9 is one below the figure's 10.
    if (CanvasItem* root = dynamic_cast<CanvasItem*>(parent())) {
        auto* layer = root->add<AttackEntitiesLayer>(*this);
        layer->set_z_index(9);
    }
}

ShotPool& Player::shots() {
    // The pool is created on first use, and again if the reference has become empty. Its top layer
    // is added with it because that layer holds on to this very pool.
    if (!pool_) {
        auto* p = scene_.projectiles()->add<ShotPool>(scene_, gm_);
        p->reserve(2048);
        pool_ = NodeRef<ShotPool>(p);
        auto* top = scene_.projectiles()->add<ShotTopLayer>(*p);
        top->set_z_as_relative(false);
        top->set_z_index(200);
    }
    return *pool_.get();
}

double Player::_fx_alpha() const {
    // The saved opacity is a percentage: 40 gives 0.4, and values outside 0 to 100 are clamped.
    return std::clamp(static_cast<double>(save_.fx_opacity) / 100.0, 0.0, 1.0);
}

double Player::now() const {
    return static_cast<double>(services_.clock().ticks_msec()) / 1000.0;
}

Vec2 Player::visible_half_extent() const {
    Vec2 zoom{1, 1};
    if (camera_) zoom = camera_->zoom;
    const Vec2 v = scene_.visible_size();
    // A 540 by 960 view at zoom 2 gives half sizes of 135 and 240. The lower bound on the zoom
    // prevents a division by zero.
    return {v.x / std::max(zoom.x, 1e-6) / 2, v.y / std::max(zoom.y, 1e-6) / 2};
}

bool Player::barriere_absorb_hit() {
    return zones_->barriere_absorb_hit();
}

// ---- Movement sources

Vec2 Player::pad_move_vector() const {
    // When a `PadInput` exists its answer is final, even a zero vector. The direct reading below
    // takes the first connected pad whose stick is beyond the dead zone.
    if (const PadInput* pad = services_.find<PadInput>()) return pad->move_vector();
    if (!pad_active_ || !save_.pad_enabled) return {};
    const Input* input = services_.find<Input>();
    if (!input) return {};
    for (int dev : input->connected_pads()) {
        const Vec2 v{input->pad_axis(dev, PadAxis::LeftX), input->pad_axis(dev, PadAxis::LeftY)};
        if (v.length() > PAD_DEADZONE) return v;
    }
    return {};
}

Vec2 Player::key_move_vector() const {
    if (const KeyInput* k = services_.find<KeyInput>()) return k->move_vector();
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
    // Opposite keys cancel out, and a diagonal is scaled to length 1 so that it is no faster than
    // a straight line: left and up give about (-0.71, -0.71).
    return d.length_squared() > 0 ? d.normalized() : Vec2{};
}

Vec2 Player::screen_to_world(Vec2 p) const {
    // The camera keeps the figure at the centre of the view.
    Vec2 zoom{1, 1};
    if (camera_) zoom = camera_->zoom;
    // With a 540 by 960 view at zoom 2, the screen point (470, 480) is 200 pixels right of the
    // centre, hence 100 world units right of the figure.
    const Vec2 from_centre = p - scene_.visible_size() * 0.5;
    return position + Vec2{from_centre.x / zoom.x, from_centre.y / zoom.y};
}

// ---- The frame

void Player::_process(double dt) {
    if (camera_) camera_->visible_size = scene_.visible_size();
    if (gm_.is_dead) {
        ships_->step(dt);  // the groups fly on
        moved_ = false;
        if (camera_) camera_->set_move_shake(false);
        return;
    }
    drain_lifesteal(dt);
    if (dash_cooldown > 0) dash_cooldown -= dt;
    // The dash must be stepped before `move`, which returns early while `dashing` is set. In the
    // frame that ends a dash the flag is already cleared, so normal movement resumes at once.
    step_dash(dt);
    move(dt);
    if (shooting_enabled) frame_->dispatch(dt);
    clones_->step(dt);
    grav_->step_clones(dt);
    ships_->step(dt);
    contact(dt);
}

void Player::drain_lifesteal(double dt) {
    if (gm_._pending_lifesteal <= 0) return;
    // Healing is spread out at no more than half the maximum health per second: with 1000 maximum
    // health and a frame of 0.02 s, at most 10 points are paid out.
    const double heal = std::min(gm_._pending_lifesteal, gm_.player_max_hp * 0.5 * dt);
    // The pending amount shrinks even at full health, so healing that finds no room is used up,
    // not saved for later.
    gm_._pending_lifesteal -= heal;
    const double before = gm_.player_current_hp;
    gm_.player_current_hp = std::min(before + heal, gm_.player_max_hp);
    if (gm_.player_current_hp != before) gm_.stats_changed.emit();
}

void Player::move(double dt) {
    moved_ = false;
    // Returning here also pauses the boss slow, since its timer is counted down below.
    if (dashing) return;
    boss_slow_timer = std::max(0.0, boss_slow_timer - dt);
    // With speed 200 and a move speed of 120 percent the figure covers 240 units per second, or
    // 120 while a boss slow is active.
    double actual = speed * gm_.move_speed_percent / 100.0;
    if (boss_slow_timer > 0) actual *= BOSS_SLOW_FACTOR;
    Vec2 dir;
    if (scripted_direction) {
        // The scripted vector is used as given, so its length scales the speed; the device sources
        // below deliver a unit direction.
        dir = *scripted_direction;
    } else if (Vec2 pad = pad_move_vector(); pad.length_squared() > 0) {
        dir = pad.normalized();
    } else if (Vec2 k = key_move_vector(); k.length_squared() > 0) {
        // The sources are tried in order and the first active one wins. With the joystick enabled,
        // touch-follow is not reached even when the stick is at rest.
        dir = k;
    } else if (use_joystick) {
        if (joystick_direction.length_squared() > 0) dir = joystick_direction.normalized();
    } else if (is_touching) {
        const Vec2 diff = screen_to_world(touch_position) - position;
        // Within 10 units of the finger the figure stands still, which keeps it from jittering
        // around the target.
        if (diff.length() > TOUCH_DEAD_DISTANCE) dir = diff.normalized();
    }
    if (dir.length_squared() > 0) {
        position += dir * (actual * dt);
        // The last heading is kept when the figure stops, so that a keyboard or pad dash from
        // standstill has a direction.
        move_direction_ = dir;
        moved_ = true;
    }
    if (camera_) camera_->set_move_shake(moved_);
}

// ---- Input

void Player::handle_input(const InputEvent& ev) {
    using T = InputEvent::Type;
    if (ev.type == T::PadButton) {
        if (gm_.is_dead || !ev.pressed) return;
        const PadInput* pad = services_.find<PadInput>();
        const Input* input = services_.find<Input>();
        if (pad && !pad->active) return;
        // A registered action decides alone; the fixed button counts only when the input has no
        // such action.
        auto is = [&](const char* action, PadButton fallback) {
            return input && input->has_action(action) ? input->event_is_action_pressed(ev, action)
                                                      : ev.pad_button == fallback;
        };
        if (is("pad_dash", PadButton::A)) {
            start_dash_pad();  // taken even when the dash cannot start
            ev.set_handled();
            return;
        }
        MetaRules* meta = services_.find<MetaRules>();
        if (!meta) return;
        auto& counters = meta->counters();
        if (is("pad_hold", PadButton::RightShoulder) && counters.is_hold_unlocked()) {
            counters.activate_hold();
            ev.set_handled();
        } else if (is("pad_freeze", PadButton::LeftShoulder) && counters.is_freeze_unlocked()) {
            counters.activate_freeze();
            ev.set_handled();
        }
        return;
    }
    // Echo events are dropped, so holding the space bar does not start a new dash after the
    // cooldown.
    if (ev.type == T::Key && ev.pressed && !ev.echo &&
        (ev.key == keys::SPACE || ev.physical == scancodes::SPACE)) {
        if (gm_.is_dead) return;
        start_dash_keyboard();
        ev.set_handled();
        return;
    }
    if (use_joystick) return;
    switch (ev.type) {
        case T::MouseButton:
            if (ev.button != MouseButton::Left) return;
            if (ev.pressed)
                press(ev.position);
            else
                release();
            break;
        case T::MouseMotion:
            if (is_touching) touch_position = ev.position;
            break;
        case T::Touch:
            // The first finger down owns the movement until it lifts; other fingers are ignored
            // meanwhile. -1 means that no finger is steering.
            if (ev.pressed && _move_finger < 0) {
                _move_finger = ev.finger;
                press(ev.position);
            } else if (!ev.pressed && ev.finger == _move_finger) {
                _move_finger = -1;
                release();
            }
            break;
        case T::TouchDrag:
            if (ev.finger == _move_finger && is_touching) touch_position = ev.position;
            break;
        default:
            break;
    }
}

void Player::press(Vec2 screen_pos) {
    is_touching = true;
    touch_position = screen_pos;
    tap_press_time = now();
    tap_handled = false;
}

void Player::release() {
    is_touching = false;
    if (tap_handled) return;
    tap_handled = true;
    // Only a press shorter than 0.25 s counts as a tap; a longer one was steering.
    if (now() - tap_press_time < MAX_TAP_DURATION) on_tap();
}

void Player::on_tap() {
    if (!save_.dash_unlocked || !save_.dash_double_tap) return;
    const double t = now();
    // The window runs from release to release. Taps at 10.00 s and 10.30 s dash toward the second
    // one; taps at 10.00 s and 10.40 s do not, and the later one becomes the first of a new pair.
    if (t - last_tap_time < DOUBLE_TAP_WINDOW && dash_cooldown <= 0 && !dashing) {
        start_dash((screen_to_world(touch_position) - position).normalized());
        // Clearing the time keeps a third quick tap from pairing with the second.
        last_tap_time = 0;
    } else {
        last_tap_time = t;
    }
}

// ---- Dash

void Player::_start_dash_joystick(Vec2 dir) {
    // The joystick dash also depends on the double-tap option, unlike the keyboard and pad dashes.
    if (!save_.dash_unlocked || !save_.dash_double_tap || dashing || dash_cooldown > 0) return;
    start_dash(dir.normalized());
}

void Player::start_dash_keyboard() {
    if (!save_.dash_unlocked || dashing || dash_cooldown > 0) return;
    const Vec2 k = key_move_vector();
    start_dash((k.length_squared() > 0 ? k : move_direction_).normalized());
}

void Player::start_dash_pad() {
    if (!save_.dash_unlocked || dashing || dash_cooldown > 0) return;
    const Vec2 p = pad_move_vector();
    start_dash((p.length_squared() > 0 ? p : move_direction_).normalized());
}

// Callers must have checked the unlock, the cooldown and `dashing`. A second start during a dash
// would save the stretched scale as the base scale.
void Player::start_dash(Vec2 dir) {
    dashing = true;
    gm_.player_invincible = true;
    dash_progress = 0;
    dash_start_pos = position;
    dash_base_scale = scale;
    scene_.audio().play_sfx("Dash", 1.0, 0.0);
    if (camera_) camera_->flash_dash();
    dash_dir = dir;
    // The cooldown starts with the dash and runs during it, so about 1.3 s of the 1.5 s remain
    // when the dash ends.
    dash_cooldown = DASH_COOLDOWN;
    gm_.advance_quest(DASH_QUEST);
    spawn_dash_particles();
}

void Player::step_dash(double dt) {
    if (!dashing) return;
    dash_progress += dt / DASH_DURATION;
    if (dash_progress >= 1) {
        // Progress is capped at 1, so a long frame still ends exactly at the full dash distance.
        dash_progress = 1;
        dashing = false;
        gm_.player_invincible = false;
        scale = dash_base_scale;
        modulate = {1, 1, 1, 1};
    } else {
        // `s` rises from 1 to 1.5 at the middle of the dash and falls back. At the peak the figure
        // is 1.5 times as tall and about 0.82 times as wide.
        const double s = 1 + 0.5 * (1 - std::abs(2 * dash_progress - 1));
        scale = {dash_base_scale.x / std::sqrt(s), dash_base_scale.y * s};
        modulate = {1, 1, 1, 0.5};
    }
    const double p = dash_progress;
    // The dash starts fast and slows down: at half time it has covered 75 percent, 90 of 120
    // units. The position is computed from the start point, so anything else that moves the figure
    // during a dash is overwritten.
    position = dash_start_pos + dash_dir * (DASH_DISTANCE * (1 - (1 - p) * (1 - p)));
}

void Player::spawn_dash_particles() {
    // The seed is drawn from the run's generator, so a dash advances that sequence by one value.
    scene_.effects().dash_trail(position, dash_dir, scene_.rng().next_u64(), 11);
}

// ---- Contact

void Player::contact(double dt) {
    damage_cooldown -= dt;
    if (damage_cooldown > 0 || dashing) return;
    // A hit that the invincibility would ignore spends no shield and shows no number.
    if (gm_.player_invincible || gm_._rescue_invincible) return;
    Enemy* touching = nullptr;
    scene_.for_each_enemy([&](Enemy& e) {
        // The first living creature found in reach is taken, not the nearest, so overlapping
        // creatures deal one hit per cooldown between them.
        if (touching || !e.is_alive) return;
        const double reach = PLAYER_RADIUS + e.get_collision_radius();
        // Squared distances avoid a square root: a creature of radius 10 gives a reach of 25 and
        // is compared against 625.
        if (e.position.distance_squared_to(position) < reach * reach) touching = &e;
    });
    if (!touching) return;
    if (gm_.has_attack(atk::barriere) && barriere_absorb_hit()) {
        // An absorbed hit starts the same cooldown as a real one; without it, lasting contact
        // would spend a shield per frame.
        damage_cooldown = CONTACT_COOLDOWN;
        return;
    }
    const double raw = touching->damage;
    // The same order as the rules' damage: resilience first, then the defence.
    double shown = raw * (1 - gm_.resilience_percent / 100.0);
    // Defence removes at most 75 percent of what resilience leaves. With raw 100, resilience 20
    // and defence 70, 80 is left, 60 is removed and 20 is shown.
    shown -= std::min(gm_.def_stat, 0.75 * shown);
    // The raw damage is passed on because `shown` serves the text alone. The floor flag below
    // describes this hit, so it must be read after the call.
    gm_.take_damage(raw);
    damage_cooldown = CONTACT_COOLDOWN;
    if (gm_._last_hit_was_floor) {
        const Tr* tr = services_.find<Tr>();
        show_damage_text(tr ? tr->t("LOW_DMG") : std::string("LOW_DMG"), 14);
    } else {
        show_damage_text(GameManager::fmt(shown), 16);
    }
    if (camera_) camera_->flash_damage();
}

void Player::show_damage_text(const std::string& text, int size) {
    scene_.floating_texts().add(text, position + Vec2{0, -25}, TEXT_COLOR, {0, 0, 0, 1}, size);
}

// ---- Drawing

void Player::_draw(Canvas& canvas) {
    sweeps_->draw_tentacles(canvas, _fx_alpha());
    zones_->draw_repulsion(canvas, 1.0);  // this node's own drawing is already at the effect opacity
    frame_->draw_layers(canvas);
}

void PlayerBodyLayer::_draw(Canvas& canvas) {
    // The discs go from radius 40 at alpha 0.06 down to radius 20 at alpha 0.30 for a radius of
    // 15; they overlap, so the glow strengthens toward the body.
    for (int i = 5; i >= 1; --i)
        canvas.draw_circle({}, radius + 5 * i, ATTACK_YELLOW.with_alpha(0.06 * (6 - i)));
    canvas.draw_circle({}, radius, ATTACK_YELLOW);
    if (save_.ascension_active && save_.ascension_entity_skin > 0) {
        // Skin 1 gives a black core with a grey rim, any higher value a white core with a gold
        // rim; 0 keeps the plain body.
        const bool first = save_.ascension_entity_skin == 1;
        canvas.draw_circle({}, 0.8 * radius, first ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
        canvas.draw_circle({}, 0.8 * radius, first ? Color{0.3, 0.3, 0.3, 1} : Color{0.95, 0.85, 0.4, 1},
                           false, 1.0, 48);
    }
}

void AttackEntitiesLayer::_draw(Canvas& canvas) {
    const Vec2 origin = global_position();
    player_.clones().draw(canvas, origin);
    player_.gravitation().draw_clones(canvas, origin);
    player_.ships().draw_groups(canvas, origin);
}

}  // namespace velk
