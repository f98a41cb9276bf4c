// The boss attack kits: the kit table, the attack-id mapping, the storyteller's rotating trio,
// the off-screen jump and one handler per attack with its drawing.
#include "run/boss_kit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

#include "engine/media/particles.h"
#include "engine/scene_tree.h"
#include "rules/game_manager.h"
#include "run/attacks/cosmic.h"
#include "run/boss_shots.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

namespace {
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color BLACK{0, 0, 0, 1};
constexpr Color WELL_RIM{0.99, 0.82, 0.2, 1};

// Fills only the name and the dash distance. The attack flags keep their defaults, and the table
// sets them on its own copy before storing it.
BossKitRow row(std::string_view name, double dash) {
    BossKitRow r;
    r.name = name;
    r.dash_distance = dash;
    return r;
}

// Shortest signed angle from `b` to `a`.
double angle_diff(double a, double b) {
    // fmod leaves a value within one turn either way, so a single correction is enough. That
    // matters because the ray angle grows without ever being wrapped. With a = 3.0 and b = -3.0
    // the difference 6.0 is above PI and becomes about -0.28.
    double d = std::fmod(a - b, TAU);
    if (d > PI) d -= TAU;
    if (d < -PI) d += TAU;
    return d;
}
}  // namespace

// A fixed table, so that the first boss of a run makes none.
std::span<const BossKitRow> boss_kit_table() {
    // Built once, on the first call. Every later call views the same rows, so pointers and
    // references into the table stay valid for the rest of the program.
    static const std::array<BossKitRow, BOSS_KIT_ROWS> table = [] {
        std::array<BossKitRow, BOSS_KIT_ROWS> t{};
        size_t n = 0;
        t[n++] = row("Particule Alpha", BOSS_DASH_DISTANCE_ALPHA);
        BossKitRow adn = row("ADN", 0);
        adn.tentacle = true;
        t[n++] = adn;
        t[n++] = row("Tardigrade", BOSS_DASH_DISTANCE_TARDIGRADE);
        BossKitRow corvette = row("Corvette du Capitaine", BOSS_DASH_DISTANCE_T11);
        corvette.vif = true;
        t[n++] = corvette;
        BossKitRow tank = row("Tank du Capitaine", 0);
        tank.rebond = true;
        t[n++] = tank;
        BossKitRow carrier = row("Porte-Avions", 0);
        carrier.nef = true;
        t[n++] = carrier;
        BossKitRow titan = row("Titan Mecanique", BOSS_DASH_DISTANCE_T14);
        titan.pulse = true;
        t[n++] = titan;
        t[n++] = row("Luna", BOSS_DASH_DISTANCE);
        t[n++] = row("Terra", BOSS_DASH_DISTANCE);
        BossKitRow jupiter = row("Jupiter", BOSS_DASH_DISTANCE_T14);
        jupiter.anneau = true;
        t[n++] = jupiter;
        BossKitRow sun = row("Le Soleil", BOSS_DASH_DISTANCE_T14);
        sun.ray = true;
        t[n++] = sun;
        BossKitRow hole = row("Trou Noir", 0);
        hole.gravity = true;
        t[n++] = hole;
        BossKitRow galaxy = row("Galaxy", 0);
        galaxy.cosmic = galaxy.aura_glow = true;
        t[n++] = galaxy;
        BossKitRow aberration = row("Aberration Cosmique", 0);
        aberration.eclair = aberration.aura_glow = true;
        t[n++] = aberration;
        // These three differ in name only: they share one dash distance and the glow.
        for (std::string_view name : {"Univers", "Multivers", "Everything and Nothing Deus"}) {
            BossKitRow r = row(name, BOSS_DASH_DISTANCE_TARDIGRADE);
            r.aura_glow = true;
            t[n++] = r;
        }
        // BOSS_KIT_ROWS and the rows filled here must change together. A count set too high would
        // leave rows with an empty name at the end of the table.
        assert(n == t.size());
        return t;
    }();
    return table;
}

// Exact match on the name, in table order. An unknown name gives null; boss_kit_for turns that
// into the default kit.
const BossKitRow* find_boss_kit(std::string_view name) {
    for (const BossKitRow& r : boss_kit_table())
        if (r.name == name) return &r;
    return nullptr;
}

// Takes any name, since one without a row of its own gets DEFAULT_BOSS_KIT. The reference points
// at a long-lived row, not at a copy.
const BossKitRow& boss_kit_for(std::string_view name) {
    const BossKitRow* r = find_boss_kit(name);
    return r ? *r : DEFAULT_BOSS_KIT;
}

// Puts every field back to its default but keeps the memory of the three lists: they are moved out
// before the fresh state overwrites them, emptied, then moved back. Emptying them only forgets the
// shots and orbs, so when those must vanish too, remove_boss_entities has to run first, while the
// lists still name them.
void BossAttackState::reset() {
    std::vector<uint32_t> nef = std::move(_boss_nef_projectiles);
    std::vector<Vec2> chain = std::move(boss_eclair_chain);
    std::vector<NodeRef<CosmicOrb>> orbs = std::move(_boss_cosmic_orbs);
    *this = BossAttackState{};
    nef.clear();
    chain.clear();
    orbs.clear();
    _boss_nef_projectiles = std::move(nef);
    boss_eclair_chain = std::move(chain);
    _boss_cosmic_orbs = std::move(orbs);
}

// The dash counts through its distance, as it has no flag. The aura glow is left out, so a kit
// with nothing but the glow has no attack.
bool BossAttackState::any_attack() const {
    return has_tentacle || boss_dash_distance > 0 || boss_has_anneau || boss_has_rebond ||
           boss_has_pulse || boss_has_ray || boss_has_nef || boss_has_vif || boss_has_gravity ||
           boss_has_eclair || boss_has_cosmic;
}

// ---- Kits

double Enemy::attack_scale() const {
    // The size of this enemy relative to a boss of standard scale: 1 at SPRITE_SCALE *
    // BOSS_SCALE_MULT, 2 at twice that. Hit tests and drawing multiply their reach by the same
    // value, so a change here moves both together.
    const double f = base_scale / (SPRITE_SCALE * BOSS_SCALE_MULT);
    return is_last_stand_entity ? f * LAST_STAND_ATK_SCALE : f;
}

// Switches attacks on but not off: only the dash distance and the glow are overwritten, and other
// flags from an earlier kit would remain. Most timers start at a full interval, so a boss does not
// fire the moment it gets its kit.
void Enemy::assign_boss_kit(const BossKitRow& r) {
    BossAttackState& a = attacks;
    a.boss_dash_distance = r.dash_distance;
    if (r.tentacle) {
        a.has_tentacle = true;
        // Without the picture service the texture stays unset; the tentacle still sweeps and hits,
        // and draw_tentacle uses a plain shape.
        if (Images* images = scene_.images())
            a.boss_tentacle_sprite.texture = images->load(BOSS_TENTACLE_PICTURE);
        a.boss_tentacle_sprite.visible = false;
        // The first sweep comes after one second; the later ones wait BOSS_TENTACLE_PAUSE.
        a.boss_tentacle_timer = 1.0;
    }
    if (r.vif) {
        a.boss_has_vif = true;
        a.boss_vif_timer = BOSS_VIF_INTERVAL;
    }
    if (r.rebond) {
        a.boss_has_rebond = true;
        a.boss_rebond_timer = BOSS_REBOND_INTERVAL;
    }
    if (r.nef) {
        a.boss_has_nef = true;
        a.boss_nef_timer = BOSS_NEF_INTERVAL;
    }
    if (r.pulse) {
        a.boss_has_pulse = true;
        a.boss_pulse_timer = BOSS_PULSE_INTERVAL;
    }
    if (r.anneau) a.boss_has_anneau = true;
    if (r.ray) {
        a.boss_has_ray = true;
        // No warm-up for a kit boss: with both values at zero the beams test for a hit on the
        // first frame they run.
        a.boss_ray_warmup = 0;
        a.boss_ray_timer = 0;
    }
    if (r.gravity) a.boss_has_gravity = true;
    if (r.cosmic) {
        a.boss_has_cosmic = true;
        a.boss_cosmic_timer = BOSS_COSMIC_INTERVAL;
    }
    if (r.eclair) {
        a.boss_has_eclair = true;
        a.boss_eclair_timer = BOSS_ECLAIR_INTERVAL;
    }
    a.boss_has_aura_glow = r.aura_glow;
}

// Switches on one attack by its id and sets its starting timer. Flags are plain booleans, so two
// ids that both fall through to the last branch give a single vif attack, not two.
void Enemy::_assign_ls_boss_attack(std::string_view id) {
    BossAttackState& a = attacks;
    if (id == "tentacle") {
        a.has_tentacle = true;
        if (Images* images = scene_.images())
            a.boss_tentacle_sprite.texture = images->load(LS_TENTACLE_PICTURE);
        a.boss_tentacle_sprite.visible = false;
        a.boss_tentacle_timer = BOSS_TENTACLE_PAUSE;
    } else if (id == "rebond") {
        a.boss_has_rebond = true;
        a.boss_rebond_timer = BOSS_REBOND_INTERVAL;
    } else if (id == "pulse") {
        a.boss_has_pulse = true;
        a.boss_pulse_timer = BOSS_PULSE_INTERVAL;
    } else if (id == "anneau") {
        a.boss_has_anneau = true;  // its timer stays: a new creature tests at once
    } else if (id == "nef") {
        a.boss_has_nef = true;
        a.boss_nef_timer = BOSS_NEF_INTERVAL;
    } else if (id == "ray") {
        a.boss_has_ray = true;
        // The ray timer needs no value here, because _handle_boss_ray zeroes it when the warm-up
        // runs out.
        a.boss_ray_warmup = BOSS_RAY_WARMUP;
    } else if (id == "gravitation") {
        a.boss_has_gravity = true;
    } else if (id == "cosmic") {
        a.boss_has_cosmic = true;
        a.boss_cosmic_timer = BOSS_COSMIC_INTERVAL;
    } else if (id == "eclair") {
        a.boss_has_eclair = true;
        a.boss_eclair_timer = BOSS_ECLAIR_INTERVAL;
    } else {
        // "vif" and every attack without a creature form of its own.
        a.boss_has_vif = true;
        a.boss_vif_timer = BOSS_VIF_INTERVAL;
    }
}

// Clears flags only. Timers keep their values, shots and orbs already launched fly on, and the
// tentacle, the dash distance and the glow are not touched.
void Enemy::_clear_boss_attacks() {
    BossAttackState& a = attacks;
    a.boss_has_rebond = a.boss_has_pulse = a.boss_has_anneau = a.boss_has_vif = false;
    a.boss_has_nef = a.boss_has_ray = a.boss_has_gravity = a.boss_has_cosmic = false;
    a.boss_has_eclair = false;
}

// Replaces the current attacks with three entries drawn from the pool. The old flags must go
// first, or each rotation would add to the last.
void Enemy::_st_assign_new_trio() {
    _clear_boss_attacks();
    std::array<std::string_view, STORYTELLER_ATTACK_POOL.size()> pool = STORYTELLER_ATTACK_POOL;
    Random& rng = scene_.rng();
    // Fisher-Yates shuffle of a local copy: each step swaps the last open place with a random one
    // at or below it. Four entries would take three draws, from 0 to 3, 0 to 2 and 0 to 1. The
    // first three places then hold different pool entries.
    for (size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[static_cast<size_t>(rng.randi_range(0, int64_t(i) - 1))]);
    for (size_t i = 0; i < 3; ++i) _assign_ls_boss_attack(pool[i]);
}

// ---- The frame

FigureHit Enemy::hurt_player(double factor) {
    // Deals a share of this enemy's damage to its target. The result says how the hit ended, which
    // the pulse needs to decide on its knockback.
    return hurt_figure(scene_, player_.get(), damage * factor);
}

// Runs every handler each frame; each returns at once when its attack is off. The order counts:
// the dash moves the boss, so the handlers after it measure from the new place.
void Enemy::run_boss_attacks(double dt) {
    const GameManager& gm = scene_.gm();
    // The freeze with its boss option stops every attack and its timers.
    if (gm.freeze_active && gm.freeze_boss_enabled) return;
    // Comes first so that a freshly drawn trio already runs in this same frame.
    _handle_storyteller_rotation(dt);
    _handle_boss_tentacle(dt);
    _handle_boss_dash(dt);
    _handle_boss_anneau(dt);
    _handle_boss_rebond(dt);
    _handle_boss_vif(dt);
    _handle_boss_pulse(dt);
    _handle_boss_nef(dt);
    _handle_boss_ray(dt);
    _handle_boss_gravity(dt);
    _handle_boss_cosmic(dt);
    _handle_boss_eclair(dt);
}

void Enemy::_handle_storyteller_rotation(double dt) {
    if (!is_storyteller_boss) return;
    attacks._st_rotate_timer -= dt;
    if (attacks._st_rotate_timer > 0) return;
    // The timer restarts from the full interval, so whatever the last frame overshot is dropped.
    attacks._st_rotate_timer = STORYTELLER_ROTATE_INTERVAL;
    _st_assign_new_trio();
}

// One sweep value drives the whole attack. Below 0 the arm rests and the timer counts down; from 0
// to 1 it grows, from 1 to 2 it swings, from 2 to 3 it shrinks. Each stage lasts 1 /
// BOSS_TENTACLE_SWEEP_SPEED seconds.
void Enemy::_handle_boss_tentacle(double dt) {
    BossAttackState& a = attacks;
    if (!a.has_tentacle) return;
    TentacleImage& img = a.boss_tentacle_sprite;
    const Vec2 figure = player_->position;
    if (a.boss_tentacle_sweep < 0) {
        a.boss_tentacle_timer -= dt;
        if (a.boss_tentacle_timer > 0) {
            img.visible = false;
            return;
        }
        a.boss_tentacle_sweep = 0;
        a.boss_tentacle_hit = false;
        // The aim is taken once per sweep. The arc stays centred on where the player stood at this
        // moment, whatever they do afterwards.
        a.boss_tentacle_base_angle = (figure - position).angle();
    }
    a.boss_tentacle_sweep += BOSS_TENTACLE_SWEEP_SPEED * dt;
    if (a.boss_tentacle_sweep >= 3) {
        a.boss_tentacle_sweep = -1;
        a.boss_tentacle_timer = BOSS_TENTACLE_PAUSE;
        img.visible = false;
        return;
    }
    const double sweep = a.boss_tentacle_sweep, half = BOSS_TENTACLE_SWEEP_ANGLE * 0.5;
    // The starting values are full length at the far end of the arc, and each stage changes what
    // it needs. At sweep 0.5 the arm is half out at base - half, at 1.5 it is fully out at the
    // base angle, at 2.5 it is half out at base + half.
    double share = 1, angle = a.boss_tentacle_base_angle + half;
    if (sweep < 1) {
        share = sweep;
        angle = a.boss_tentacle_base_angle - half;
    } else if (sweep < 2) {
        angle = a.boss_tentacle_base_angle - half + BOSS_TENTACLE_SWEEP_ANGLE * (sweep - 1);
    } else {
        share = 1 - (sweep - 2);
    }
    const double len = BOSS_TENTACLE_LENGTH * attack_scale() * share;
    const int h = img.texture.valid() ? img.texture.height() : 0;
    // Scales the picture so that its height equals the arm's length: a length of 300 with a
    // picture 600 high gives 0.5, and 0.4 across. Without a picture the height counts as 1, which
    // fits the one-unit shape in draw_tentacle.
    const double sy = len / (h > 0 ? double(h) : 1.0);
    const Vec2 u = Vec2::from_angle(angle);
    img.scale = {0.8 * sy, sy};
    // The picture is drawn around its middle, so it sits half a length out and its near end stays
    // on the boss. The extra quarter turn lays its vertical axis along the arm.
    img.position = u * (len * 0.5);
    img.rotation = angle + PI * 0.5;
    img.visible = true;
    // Only the swing can hurt, and only once per sweep.
    if (a.boss_tentacle_hit || sweep < 1 || sweep >= 2 || len <= 5) return;
    const Vec2 rel = figure - position;
    // How far along the arm the player stands. The hit needs this to lie between the boss and the
    // tip, and the distance from the arm's line to be under the hit width. A player 100 ahead and
    // 20 aside gives t = 100 and compares 400 with the squared width.
    const double t = rel.dot(u);
    if (t > 0 && t < len &&
        rel.distance_squared_to(u * t) < BOSS_TENTACLE_HIT_WIDTH * BOSS_TENTACLE_HIT_WIDTH) {
        hurt_player(BOSS_TENTACLE_DMG_PERCENT);
        a.boss_tentacle_hit = true;
    }
}

void Enemy::_handle_boss_dash(double dt) {
    BossAttackState& a = attacks;
    // A boss with a tentacle does not dash even when a distance is set, nor does an entity that is
    // not flagged as a boss.
    if (a.has_tentacle || a.boss_dash_distance <= 0 || !is_boss) return;
    if (!a.boss_dashing) {
        a.boss_dash_timer -= dt;
        if (a.boss_dash_timer > 0) return;
        a.boss_dashing = true;
        a.boss_dash_progress = 0;
        a.boss_dash_hit = false;
        a.boss_dash_start_pos = position;
        // Start and direction are fixed here, so the dash does not follow a player who moves
        // aside. This frame only prepares; movement starts on the next one.
        a.boss_dash_dir = (player_->position - position).normalized();
        _spawn_dash_particles();
        return;
    }
    a.boss_dash_progress += dt / BOSS_DASH_DURATION;
    if (a.boss_dash_progress >= 1) {
        a.boss_dash_progress = 1;
        a.boss_dashing = false;
        a.boss_dash_timer = BOSS_DASH_PAUSE;
        // The stretch below is not computed on this last step, so the normal image scale has to be
        // restored here.
        image_scale_ = {base_scale, base_scale};
    } else {
        const double p = a.boss_dash_progress;
        // Fast start, slow end: halfway through the time the boss has covered 1 - 0.5 * 0.5 = 75 %
        // of the distance. The place is computed from the start point, so any other movement made
        // during the dash is overwritten.
        position = a.boss_dash_start_pos +
                   a.boss_dash_dir * (a.boss_dash_distance * (1 - (1 - p) * (1 - p)));
        // Rises from 1 to 1.4 at mid-dash and falls back to 1; a quarter of the way in it is 1.2.
        // The width shrinks by the square root as the height grows.
        const double stretch = 1 + 0.4 * (1 - std::abs(2 * p - 1));
        image_scale_ = {base_scale / std::sqrt(stretch), base_scale * stretch};
    }
    if (!a.boss_dash_hit && position.distance_squared_to(player_->position) <
                                BOSS_DASH_HIT_RADIUS * BOSS_DASH_HIT_RADIUS) {
        hurt_player(BOSS_DASH_DMG_PERCENT);
        a.boss_dash_hit = true;
    }
}

void Enemy::_spawn_dash_particles() {
    // Takes one value from the scene's random generator per dash, so adding or removing this call
    // shifts every later draw.
    scene_.effects().dash_trail(position, attacks.boss_dash_dir, scene_.rng().next_u64());
}

void Enemy::_handle_boss_anneau(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_anneau) return;
    // The flash set by a hit fades out in a quarter of a second.
    a.boss_anneau_flash = std::max(0.0, a.boss_anneau_flash - 4 * dt);
    a.boss_anneau_timer -= dt;
    if (a.boss_anneau_timer > 0) return;
    a.boss_anneau_timer = BOSS_ANNEAU_INTERVAL;
    const double f = attack_scale(), r = BOSS_ANNEAU_RADIUS * f, w = BOSS_ANNEAU_THICKNESS * f;
    const double d = position.distance_to(player_->position);
    // Tested once per interval, not continuously. Only a band around the circle hurts: a player
    // well inside it is missed just like one far outside.
    if (d >= r - w && d <= r + w) {
        hurt_player(BOSS_ANNEAU_DMG_PERCENT);
        a.boss_anneau_flash = 1;
    }
}

void Enemy::_handle_boss_rebond(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_rebond) return;
    a.boss_rebond_timer -= dt;
    if (a.boss_rebond_timer > 0) return;
    a.boss_rebond_timer = BOSS_REBOND_INTERVAL;
    _spawn_boss_rebond_projectile();
}

void Enemy::_handle_boss_vif(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_vif) return;
    a.boss_vif_timer -= dt;
    if (a.boss_vif_timer > 0) return;
    a.boss_vif_timer = BOSS_VIF_INTERVAL;
    _spawn_boss_vif_projectile();
}

void Enemy::_spawn_boss_rebond_projectile() {
    BossShot& s = BossShotPool::of(scene_).spawn(BossShotKind::Rebond, position);
    s.direction = (player_->position - position).normalized();
    s.speed = BOSS_REBOND_SPEED;
    // The damage is worked out at launch, so a later change to the boss's damage does not reach
    // shots already in the air.
    s.damage = damage * BOSS_REBOND_DMG_PERCENT;
    s.player = player_;
}

void Enemy::_spawn_boss_vif_projectile() {
    BossShot& s = BossShotPool::of(scene_).spawn(BossShotKind::Vif, position);
    s.direction = (player_->position - position).normalized();
    s.speed = BOSS_VIF_SPEED;
    s.damage = damage * BOSS_VIF_DMG_PERCENT;
    s.player = player_;
}

void Enemy::_handle_boss_pulse(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_pulse) return;
    // The wave value runs from 1 to 0 in 0.4 s and is only for drawing.
    if (a.boss_pulse_wave > 0) a.boss_pulse_wave = std::max(0.0, a.boss_pulse_wave - 2.5 * dt);
    a.boss_pulse_timer -= dt;
    if (a.boss_pulse_timer > 0) return;
    a.boss_pulse_timer = BOSS_PULSE_INTERVAL;
    CanvasItem* figure = player_.get();
    const double r = BOSS_PULSE_RADIUS * attack_scale();
    // The range check must stay first, because hurt_player deals the damage as it is evaluated. A
    // shielded hit does not push the player.
    if (position.distance_squared_to(figure->position) < r * r &&
        hurt_player(BOSS_PULSE_DMG_PERCENT) != FigureHit::Shielded)
        figure->position += (figure->position - position).normalized() * BOSS_PULSE_KNOCKBACK;
    a.boss_pulse_wave = 1;
}

void Enemy::_handle_boss_nef(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_nef) return;
    a.boss_nef_timer -= dt;
    if (a.boss_nef_timer > 0) return;
    a.boss_nef_timer = BOSS_NEF_INTERVAL;
    BossShotPool& pool = BossShotPool::of(scene_);
    // Forget the groups that have ended, so the list stays as short as what still flies.
    std::erase_if(a._boss_nef_projectiles, [&](uint32_t id) { return !pool.find(id); });
    const Vec2 aim = (player_->position - position).normalized();
    for (int i = 0; i < BOSS_NEF_COUNT; ++i) {
        BossShot& s = pool.spawn(BossShotKind::Nef, position);
        // For i = 0, 1, 2 the factor is -1, 0 and 1, so the second shot flies straight at the
        // player with one on either side.
        s.direction = aim.rotated(BOSS_NEF_SPREAD * (i - 1));
        s.speed = BOSS_NEF_SPEED;
        s.damage = damage * BOSS_NEF_DMG_PERCENT;
        s.player = player_;
        // Kept by id, so that remove_boss_entities can take these shots out of the pool later.
        a._boss_nef_projectiles.push_back(s.id);
    }
}

void Enemy::_handle_boss_ray(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_ray) return;
    // The beams keep turning during the warm-up, so the drawn warning moves as the real attack
    // will.
    a.boss_ray_angle += BOSS_RAY_ROTATION_SPEED * dt;
    if (a.boss_ray_warmup > 0) {
        a.boss_ray_warmup -= dt;
        if (a.boss_ray_warmup <= 0) a.boss_ray_timer = 0;
        return;
    }
    a.boss_ray_timer -= dt;
    if (a.boss_ray_timer > 0) return;
    a.boss_ray_timer = BOSS_RAY_INTERVAL;
    const Vec2 to = player_->position - position;
    const double range = BOSS_RAY_RANGE * attack_scale();
    if (to.length_squared() > range * range) return;
    const double aim = to.angle();
    // Four beams a quarter turn apart. With the ray angle at 0 and the player at 1.6 rad, beam 1
    // at 1.571 is only 0.029 away. The return after a hit limits each test to one.
    for (int k = 0; k < 4; ++k) {
        if (std::abs(angle_diff(aim, a.boss_ray_angle + k * PI * 0.5)) < BOSS_RAY_HALF_ANGLE) {
            hurt_player(BOSS_RAY_DMG_PERCENT);
            return;
        }
    }
}

void Enemy::_handle_boss_gravity(double dt) {
    if (!attacks.boss_has_gravity) return;
    CanvasItem* figure = player_.get();
    const Vec2 to = position - figure->position;
    const double d = to.length();
    // The pull has the same strength at any distance inside the radius. Stopping within 5 units
    // avoids dividing by a zero distance and dragging the player back and forth across the centre.
    if (d > 5 && d < BOSS_GRAVITY_RADIUS * attack_scale())
        figure->position += to / d * (BOSS_GRAVITY_PULL * dt);
}

void Enemy::_handle_boss_cosmic(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_cosmic) return;
    a.boss_cosmic_timer -= dt;
    if (a.boss_cosmic_timer > 0) return;
    a.boss_cosmic_timer = BOSS_COSMIC_INTERVAL;
    // Drops references to orbs that are gone, so the list does not grow over a long fight.
    std::erase_if(a._boss_cosmic_orbs, [](const NodeRef<CosmicOrb>& r) { return !r.valid(); });
    auto orb = std::make_unique<CosmicOrb>();
    orb->position = position;
    orb->direction = (player_->position - position).normalized();
    orb->speed = BOSS_COSMIC_SPEED;
    orb->damage = damage * BOSS_COSMIC_DMG_PERCENT;
    orb->orb_radius = BOSS_COSMIC_ORB_RADIUS * (is_last_stand_entity ? 1.0 : 2.0);
    orb->hit_interval = BOSS_COSMIC_HIT_INTERVAL;
    orb->lifetime = BOSS_COSMIC_LIFETIME;
    if (Images* images = scene_.images()) orb->orb_texture = images->load(BOSS_ORB_PICTURE);
    orb->is_boss_orb = true;
    // The scene owns the orb from here on; the list only refers to it, for remove_boss_entities.
    auto* added = static_cast<CosmicOrb*>(scene_.add_child(std::move(orb)));
    a._boss_cosmic_orbs.emplace_back(added);
}

void Enemy::_handle_boss_eclair(double dt) {
    BossAttackState& a = attacks;
    if (!a.boss_has_eclair) return;
    a.boss_eclair_visual_timer = std::max(0.0, a.boss_eclair_visual_timer - dt);
    a.boss_eclair_timer -= dt;
    if (a.boss_eclair_timer > 0) return;
    a.boss_eclair_timer = BOSS_ECLAIR_INTERVAL;
    a.boss_eclair_chain.clear();
    a.boss_eclair_chain.push_back(position);
    a.boss_eclair_chain.push_back(player_->position);
    // The bolt does no damage here: it slows. A target other than the scene's own player gets the
    // visual only.
    if (Player* p = scene_.player(); p && p == player_.get()) p->apply_boss_slow();
    a.boss_eclair_visual_timer = BOSS_ECLAIR_VISUAL_DURATION;
}

// ---- Off-screen jump and death

bool Enemy::_handle_boss_teleport(double dt) {
    // Phase 0 waits, phase 1 fades the boss out and moves it, and the last phase fades it back in.
    // The result is true for as long as a jump is under way, including the frame that starts it.
    BossAttackState& a = attacks;
    if (a.boss_tp_cooldown > 0) a.boss_tp_cooldown -= dt;
    switch (a.boss_tp_phase) {
        case 0: {
            if (a.boss_tp_cooldown > 0) return false;
            const Vec2 view = scene_.view_size();
            const Vec2 d = position - player_->position;
            // The view is taken as centred on the player, so half its size is the edge. Being out
            // of view is not enough: the distance must also exceed the trigger.
            const bool off_screen = std::abs(d.x) > view.x * 0.5 || std::abs(d.y) > view.y * 0.5;
            const double far = BOSS_TP_TRIGGER_SCREENS * view.x;
            if (!off_screen || d.length_squared() <= far * far) return false;
            a.boss_tp_phase = 1;
            a.boss_tp_timer = BOSS_TP_FADE_DURATION;
            return true;
        }
        case 1:
            a.boss_tp_timer -= dt;
            sprite_alpha_ = std::clamp(a.boss_tp_timer / BOSS_TP_FADE_DURATION, 0.0, 1.0);
            a.boss_tentacle_sprite.visible = false;
            if (a.boss_tp_timer <= 0) {
                // The move happens only once the alpha has reached 0, so the boss is not seen to
                // jump.
                _boss_reposition_near_player();
                a.boss_tp_phase = 2;
                a.boss_tp_timer = BOSS_TP_FADE_DURATION;
            }
            return true;
        default:
            a.boss_tp_timer -= dt;
            sprite_alpha_ = 1 - std::clamp(a.boss_tp_timer / BOSS_TP_FADE_DURATION, 0.0, 1.0);
            if (a.boss_tp_timer <= 0) {
                sprite_alpha_ = 1;
                a.boss_tp_phase = 0;
                a.boss_tp_cooldown = BOSS_TP_COOLDOWN;
            }
            return true;
    }
}

// Places the boss one view width from the player in a random direction, then cancels what it was
// doing. A dash left running would put it back on the path from its old start point, and a sweep
// would keep an angle aimed from the old place.
void Enemy::_boss_reposition_near_player() {
    BossAttackState& a = attacks;
    const double w = scene_.view_size().x;
    position = player_->position + Vec2::from_angle(scene_.rng().randf_range(0.0, TAU)) * w;
    a.boss_tentacle_sweep = -1;
    a.boss_tentacle_timer = BOSS_TENTACLE_PAUSE;
    a.boss_tentacle_hit = false;
    a.boss_tentacle_sprite.visible = false;
    a.boss_dashing = false;
    a.boss_dash_timer = BOSS_DASH_PAUSE;
    a.boss_dash_hit = false;
    image_scale_ = {base_scale, base_scale};
}

// Removes what the boss still has in play. Only orbs and nef shots are recorded, so rebond and vif
// shots fly on. The id list may hold groups that already ended, as it is pruned only when a new
// volley fires.
void Enemy::remove_boss_entities() {
    BossAttackState& a = attacks;
    for (NodeRef<CosmicOrb>& r : a._boss_cosmic_orbs)
        if (CosmicOrb* orb = r.get()) orb->queue_free();
    a._boss_cosmic_orbs.clear();
    if (!a._boss_nef_projectiles.empty()) {
        BossShotPool& pool = BossShotPool::of(scene_);
        for (uint32_t id : a._boss_nef_projectiles) pool.remove(id);
    }
    a._boss_nef_projectiles.clear();
    a.boss_tentacle_sprite.visible = false;
}

// ---- Drawing

void Enemy::draw_tentacle(Canvas& canvas) const {
    const TentacleImage& img = attacks.boss_tentacle_sprite;
    if (!attacks.has_tentacle || !img.visible) return;
    // Restored at the end, or everything drawn after the tentacle would inherit its place, turn
    // and scale.
    const Transform2D saved = canvas.transform();
    canvas.set_transform(saved * Transform2D::make(img.position, img.rotation, img.scale));
    if (img.texture.valid() && !img.texture.is_placeholder()) {
        const Vec2 sz = img.texture.size();
        canvas.draw_texture_rect(img.texture, {sz * -0.5, sz});
    } else {
        // Without its picture: a dark tapered arm of the same length (one unit tall here).
        canvas.draw_polygon({{-0.12, 0.5}, {0.12, 0.5}, {0.03, -0.5}, {-0.03, -0.5}},
                            {0.1, 0.05, 0.15, 0.9});
    }
    canvas.set_transform(saved);
}

// Draws around the boss at the origin and changes no attack state, as the timers belong to the
// handlers. Later shapes cover earlier ones.
void Enemy::draw_boss_attacks(Canvas& canvas) {
    const BossAttackState& a = attacks;
    if (!is_boss && !is_last_stand_entity) return;
    const double f = attack_scale();
    if (a.boss_has_gravity) {
        const double r = BOSS_GRAVITY_RADIUS * f;
        canvas.draw_circle({}, r, BLACK.with_alpha(0.35));
        canvas.draw_circle({}, r, WELL_RIM.with_alpha(0.6), false, 3, 64);
        canvas.draw_circle({}, r * 0.5, BLACK.with_alpha(0.5), false, 2, 32);
    }
    if (a.boss_has_anneau)
        canvas.draw_circle({}, BOSS_ANNEAU_RADIUS * f,
                           WHITE.with_alpha(0.4 + 0.4 * a.boss_anneau_flash), false,
                           BOSS_ANNEAU_THICKNESS * f, 64);
    if (a.boss_has_pulse && a.boss_pulse_wave > 0) {
        // The ring widens as the wave value falls: at 0.25 it has reached 75 % of the radius and
        // its outer line is down to an alpha of 0.225.
        const double w = a.boss_pulse_wave, r = BOSS_PULSE_RADIUS * f * (1 - w);
        canvas.draw_circle({}, r, BLACK.with_alpha(0.9 * w), false, 6, 64);
        canvas.draw_circle({}, 0.85 * r, BLACK.with_alpha(0.45 * w), false, 4, 64);
    }
    if (a.boss_has_ray) {
        const bool warm = a.boss_ray_warmup > 0;
        const double range = BOSS_RAY_RANGE * f;
        for (int k = 0; k < 4; ++k) {
            const double dir = a.boss_ray_angle + k * PI * 0.5;
            const double from = dir - BOSS_RAY_HALF_ANGLE, to = dir + BOSS_RAY_HALF_ANGLE;
            // One list is reused for all four beams. Each fan is the centre plus 13 points along
            // the arc, in order.
            fan_.clear();
            fan_.push_back({});
            for (int i = 0; i <= 12; ++i)
                fan_.push_back(Vec2::from_angle(lerp(from, to, i / 12.0)) * range);
            canvas.draw_polygon(fan_, WHITE.with_alpha(warm ? 0.06 : 0.25));
            canvas.draw_arc({}, range, from, to, 12, WHITE.with_alpha(warm ? 0.12 : 0.40), 3);
        }
    }
    if (a.boss_has_eclair && a.boss_eclair_visual_timer > 0 && a.boss_eclair_chain.size() >= 2) {
        const double al = a.boss_eclair_visual_timer / BOSS_ECLAIR_VISUAL_DURATION;
        // The chain is in world points: the bolt stays where it struck while the boss moves on.
        const Vec2 origin = global_position();
        for (size_t s = 0; s + 1 < a.boss_eclair_chain.size(); ++s) {
            const Vec2 p0 = a.boss_eclair_chain[s] - origin,
                       p1 = a.boss_eclair_chain[s + 1] - origin;
            const Vec2 seg = p1 - p0;
            const double len = seg.length();
            // Skips a bolt with almost no length, which the normal below would divide by.
            if (len < 1) continue;
            // Pieces of roughly 16 units, at least two so that there is a bend: a length of 100
            // gives 6 pieces.
            const int n = std::max(2, static_cast<int>(len / 16));
            const Vec2 normal = Vec2{seg.y, -seg.x} / len;
            // The ends stay exactly on the chain's points, while the points between step 8 units
            // to alternate sides, which makes the zigzag.
            auto point = [&](int i) {
                if (i == 0) return p0;
                if (i == n) return p1;
                return p0 + seg * (double(i) / n) + normal * (i % 2 == 0 ? 8.0 : -8.0);
            };
            for (int i = 0; i < n; ++i) {
                const Vec2 q0 = point(i), q1 = point(i + 1);
                // Three strokes, wide to narrow, leave a white edge, a black body and a thin white
                // core.
                canvas.draw_line(q0, q1, WHITE.with_alpha(0.9 * al), 6);
                canvas.draw_line(q0, q1, BLACK.with_alpha(al), 3.5);
                canvas.draw_line(q0, q1, WHITE.with_alpha(0.6 * al), 1);
            }
        }
    }
}

}  // namespace velk
