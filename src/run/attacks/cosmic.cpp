/*
 * Two dispatch handlers throw orbs, and the orbs then move, hit and expire on their own as scene
 * nodes. A throw takes an orb from the pool, fills in its fields and calls `enter`, in that order;
 * `expire` later puts it back to idle instead of freeing it. The scene tree owns the nodes, while
 * the pool keeps only references that may go stale. An orb outside the pool, such as one in boss
 * mode, enters by itself when ready and is freed at the end of its life.
 */
#include "run/attacks/cosmic.h"

#include <cmath>
#include <memory>

#include "rules/game_manager.h"
#include "run/attacks/sweeps.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

namespace {
constexpr double FIGURE_RADIUS = 15;
// One scratch list for every orb's grid query: orbs step one at a time on the main thread.
std::vector<SpatialGrid::Id>& grid_scratch() {
    // Refilled by every query, so its contents must not be relied on after the caller's loop. The
    // room for 512 ids is reserved once, at first use.
    static std::vector<SpatialGrid::Id> ids = [] {
        std::vector<SpatialGrid::Id> v;
        v.reserve(512);
        return v;
    }();
    return ids;
}
}  // namespace

// ---- The orb

RunScene* CosmicOrb::find_scene() const {
    // Climbs the parents, so an orb finds its scene at whatever depth it was added; the result is
    // null while it is outside a run.
    for (Node* n = parent(); n; n = n->parent())
        if (auto* s = dynamic_cast<RunScene*>(n)) return s;
    return nullptr;
}

void CosmicOrb::_ready() {
    set_z_index(0);
    scene_ = find_scene();
    if (!pooled_) enter();  // the pool's thrower calls it once the fields are set
}

void CosmicOrb::enter() {
    display_opacity_ = 1;
    // Covers an orb that had no scene above it when it became ready.
    if (!scene_) scene_ = find_scene();
    if (is_boss_orb) return;
    RunScene* s = scene_.get();
    if (!s) return;
    DrawLook look;
    s->gm().apply_projectile_display(look);
    set_visible(look.visible);  // a hidden orb still hits
    display_opacity_ = look.opacity;
}

void CosmicOrb::expire() {
    if (pooled_) {
        idle_ = true;
        hide();
        set_process(false);
        // `take_orb` does not clear these waits, so a reused orb depends on this line to be able
        // to hit the creatures of its previous life at once.
        waits_.clear();
        return;
    }
    queue_free();
}

void CosmicOrb::_process(double dt) {
    if (idle_) return;
    // The life is checked before the move and the hit test, so an orb deals nothing in the frame
    // it runs out.
    lifetime -= dt;
    if (lifetime <= 0) {
        expire();
        return;
    }
    position += direction * (speed * dt);
    rotation += rotation_speed * dt;
    waits_.tick(dt);
    player_wait_ = std::max(0.0, player_wait_ - dt);
    if (is_boss_orb)
        _check_hit_player();
    else
        _check_hit_enemies();
}

void CosmicOrb::_check_hit_enemies() {
    RunScene* s = scene_.get();
    if (!s) return;
    GameManager& gm = s->gm();
    auto& ids = grid_scratch();
    s->enemy_grid().query_circle(position, orb_radius, ids);
    for (SpatialGrid::Id slot : ids) {
        Enemy* e = s->enemy_in_slot(slot);
        if (!e || !e->is_alive || waits_.has(e->id())) continue;
        // The grid was filled at the frame's start; the hit is on where the creature is now.
        const double reach = orb_radius + e->get_collision_radius();
        if (e->position.distance_squared_to(position) >= reach * reach) continue;
        double amount = damage;
        const bool crit = gm.is_crit();
        if (crit) amount *= gm.get_crit_multiplier();
        e->take_damage(amount, crit);
        gm.track_damage(attack_id, amount);
        // Waits are kept per orb: a creature inside several overlapping orbs takes a hit from each
        // of them.
        waits_.set(e->id(), hit_interval);
    }
}

void CosmicOrb::_check_hit_player() {
    RunScene* s = scene_.get();
    if (!s || player_wait_ > 0) return;
    Player* p = s->player();
    if (!p) return;
    // An orb with the default radius of 18 touches the player when their centres are less than 18
    // + 15 = 33 px apart.
    const double reach = orb_radius + FIGURE_RADIUS;
    if (p->position.distance_squared_to(position) >= reach * reach) return;
    GameManager& gm = s->gm();
    // A touch the invincibility would ignore is no hit at all: no shield spent, no wait started.
    if (gm.player_invincible || gm._rescue_invincible || gm.is_dead) return;
    // The barrier is asked first and only when its attack is owned; damage goes through if it does
    // not absorb the hit. The wait below starts in both cases, so one touch cannot drain the
    // barrier frame after frame.
    if (!(gm.has_attack(atk::barriere) && p->barriere_absorb_hit())) gm.take_damage(damage);
    player_wait_ = hit_interval;
}

void CosmicOrb::_draw(Canvas& canvas) {
    const double a = is_boss_orb ? 1.0 : cloud_alpha * display_opacity_;
    const double r = orb_radius;
    if (orb_texture.valid()) {
        canvas.draw_texture_rect(orb_texture, {-r, -r, 2 * r, 2 * r}, {1, 1, 1, a});
        return;
    }
    // Without the picture: a soft cloud of the same size.
    canvas.draw_circle({}, r, Color{0.55, 0.35, 0.95, 0.25 * a});
    canvas.draw_circle({}, 0.7 * r, Color{0.7, 0.5, 1.0, 0.35 * a});
    // The bright spot sits off centre, which makes the orb's spin visible.
    canvas.draw_circle({0.25 * r, 0}, 0.35 * r, Color{0.95, 0.9, 1.0, 0.6 * a});
}

int CosmicAttacks::live_orbs() const {
    int n = 0;
    for_each_live_orb([&](const CosmicOrb&) { ++n; });
    return n;
}

// ---- The player's throws

CosmicAttacks::CosmicAttacks(AttackFrame& frame) : f_(frame) {
    pool_.reserve(256);
    f_.bind(AttackHandler::Cosmic, [this](double dt) { _handle_cosmic(dt); });
    f_.bind(AttackHandler::Nova, [this](double dt) { _handle_nova(dt); });
}

const Texture& CosmicAttacks::orb_image() {
    if (!image_tried_) {
        // Set before the attempt, so a failed load is not repeated at every throw; the orbs then
        // draw their cloud instead.
        image_tried_ = true;
        if (Images* images = f_.scene().images()) image_ = images->load(ORB_IMAGE);
    }
    return image_;
}

CosmicOrb& CosmicAttacks::take_orb() {
    // Finding an idle orb is a linear search. A reused orb still carries the values of its last
    // throw, so the caller must set every field that matters before calling `enter`.
    for (auto& ref : pool_)
        if (CosmicOrb* o = ref.get(); o && o->idle_) {
            o->idle_ = false;
            o->player_wait_ = 0;
            o->rotation = 0;
            o->set_process(true);
            o->show();
            return *o;
        }
    // Freed handles (the scene let go of them) make room before the list grows.
    std::erase_if(pool_, [](const NodeRef<CosmicOrb>& r) { return !r.valid(); });
    auto made = std::make_unique<CosmicOrb>();
    // Must come before `add_child`: becoming ready would otherwise run `enter` on fields that the
    // thrower has not set yet.
    made->pooled_ = true;
    auto* o = static_cast<CosmicOrb*>(f_.scene().projectiles()->add_child(std::move(made)));
    pool_.push_back(o);
    return *o;
}

void CosmicAttacks::_handle_cosmic(double dt) {
    _cosmic_timer -= dt;
    if (!timer_due(_cosmic_timer)) return;
    const Enemy* target = f_.nearest(f_.player().position);
    // The timer is left due, so the cloud leaves in the first frame a creature exists. After a
    // throw the wait is a flat second, not shortened by attack speed.
    if (!target) return;  // asked again next frame
    _fire_cosmic_cloud(*target);
    _cosmic_timer = COSMIC_COOLDOWN;
}

void CosmicAttacks::_fire_cosmic_cloud(const Enemy& target) {
    GameManager& gm = f_.gm();
    Random& rng = f_.scene().rng();
    const Vec2 from = f_.player().position;
    Vec2 aim = target.position - from;
    // A creature exactly on the player gives a zero vector with no direction to normalize, so the
    // heading falls back to the player's movement.
    aim = aim.length_squared() > 0 ? aim.normalized() : f_.player().move_direction();
    const double amount = f_.attack_damage() * COSMIC_DAMAGE_PERCENT;
    const Texture& img = orb_image();
    for (int i = 0; i < COSMIC_CLOUD_COUNT; ++i) {
        CosmicOrb& o = take_orb();
        o.position =
            from + Vec2{rng.randf_range(-COSMIC_CLOUD_POS_SPREAD, COSMIC_CLOUD_POS_SPREAD),
                        rng.randf_range(-COSMIC_CLOUD_POS_SPREAD, COSMIC_CLOUD_POS_SPREAD)};
        o.direction = aim.rotated(rng.randf_range(-COSMIC_CLOUD_SPREAD, COSMIC_CLOUD_SPREAD));
        o.speed = COSMIC_SPEED * rng.randf_range(0.7, 1.3);
        // At size 1 the radii run from 28 * 0.6 = 16.8 to 28 * 1.2 = 33.6 px. Each orb draws its
        // own speed, size and life, so the cloud loosens as it flies.
        o.orb_radius = COSMIC_RADIUS * gm.projectile_size * rng.randf_range(0.6, 1.2);
        o.lifetime = COSMIC_LIFETIME + rng.randf_range(-0.5, 0.5);
        o.rotation_speed = rng.randf_range(1.5, 5.0);
        o.cloud_alpha = rng.randf_range(0.6, 1.0);
        o.damage = amount;
        o.hit_interval = COSMIC_HIT_INTERVAL;
        o.orb_texture = img;
        o.is_boss_orb = false;
        o.attack_id = f_.current_id();
        o.enter();
    }
}

void CosmicAttacks::_handle_nova(double dt) {
    // Set ahead of the timer check so that it also holds in the frames when no nova fires.
    f_.player().sweeps().tentacles_hidden = true;  // the absorbed tentacles stay out of sight
    if (!f_.timer_fires(nova_timer, dt, NOVA_INTERVAL)) return;
    GameManager& gm = f_.gm();
    Random& rng = f_.scene().rng();
    const int n = static_cast<int>(std::max<int64_t>(gm.projectile_count, 0));
    const double amount = f_.attack_damage() * NOVA_DAMAGE_PERCENT;
    const Texture& img = orb_image();
    const Vec2 from = f_.player().position;
    for (int i = 0; i < n; ++i) {
        CosmicOrb& o = take_orb();
        o.position = from;
        // The orbs share the full turn evenly: with n = 4 they leave at 0, 90, 180 and 270
        // degrees. With n = 0 the loop never reaches this division.
        o.direction = Vec2::from_angle(TAU * i / n);
        o.speed = NOVA_ORB_SPEED;
        o.orb_radius = COSMIC_RADIUS * gm.projectile_size * 0.8;
        o.lifetime = NOVA_ORB_LIFETIME;
        o.rotation_speed = rng.randf_range(2.0, 4.0);
        o.cloud_alpha = 0.8;
        o.damage = amount;
        o.hit_interval = COSMIC_HIT_INTERVAL;
        o.orb_texture = img;
        o.is_boss_orb = false;
        o.attack_id = f_.current_id();
        o.enter();
    }
}

}  // namespace velk
