/*
 * Moves, draws and lands the shots that boss attacks launch. A launcher gets the scene's pool
 * through `of`, takes a slot with `spawn` and fills in direction, damage and target; from then on
 * `step` advances the live shots, `touches` decides contact and `hurt_figure` applies the hit.
 * When `step_shot` returns false, `end` puts the slot on the free list, from which `spawn` hands
 * it out again under a new id.
 */
#include "run/boss_shots.h"

#include <cmath>

#include "rules/game_manager.h"
#include "run/attack_frame.h"
#include "run/player.h"
#include "run/run_scene.h"

namespace velk {

namespace {
// An id holds the slot in its low 16 bits and a use count above them. Slot 3 is first handed out
// as 65539 (3 + 65536) and next as 131075, so an old id no longer matches in `find`. The pool must
// stay within 65536 slots, or the slot would run into the count.
constexpr uint32_t SLOT_MASK = 0xFFFFu;
constexpr uint32_t GEN_STEP = 1u << 16;
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color BLACK{0, 0, 0, 1};
}  // namespace

FigureHit hurt_figure(RunScene& scene, const CanvasItem* target, double amount) {
    Player* figure = scene.player();
    if (!figure || figure != target) return FigureHit::Ignored;
    GameManager& gm = scene.gm();
    // A hit that the invincibility would ignore must not cost a shield either.
    if (gm.player_invincible || gm._rescue_invincible) return FigureHit::Ignored;
    if (gm.has_attack(atk::barriere) && figure->barriere_absorb_hit()) return FigureHit::Shielded;
    gm.take_damage(amount);
    return FigureHit::Damaged;
}

double BossShot::hit_radius() const {
    switch (kind) {
        case BossShotKind::Nef:
            return NEF_HIT_RADIUS;
        case BossShotKind::Rebond:
            return REBOND_HIT_RADIUS;
        case BossShotKind::Vif:
            return VIF_HIT_RADIUS;
    }
    return VIF_HIT_RADIUS;
}

BossShotPool::BossShotPool(RunScene& scene) : CanvasItem(NODE_NAME), scene_(scene) {
    shots_.reserve(64);
    free_.reserve(64);
    tri_.reserve(3);
    // Over the creatures (bosses draw at 1) so that a shot leaving its launcher shows at once.
    set_z_index(2);
}

BossShotPool& BossShotPool::of(RunScene& scene) {
    if (Node* n = scene.find_child(NODE_NAME, false)) return static_cast<BossShotPool&>(*n);
    return *scene.add<BossShotPool>(scene);
}

// The returned reference lasts only until the next spawn, which may grow `shots_` and move it; a
// launcher that wants the shot later keeps its id. Until `player` is set, the shot has no target
// and cannot hit.
BossShot& BossShotPool::spawn(BossShotKind kind, Vec2 pos) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(shots_.size());
        shots_.emplace_back();
        shots_.back().id = slot;
    }
    BossShot& s = shots_[slot];
    // Taken before the reset below, which would wipe the id and with it the slot's use count.
    const uint32_t id = s.id + GEN_STEP;
    s = BossShot{};
    s.id = id;
    s.kind = kind;
    s.pos = pos;
    s.active = true;
    switch (kind) {
        case BossShotKind::Nef:
            s.speed = 160;
            s.lifetime = BossShot::NEF_LIFETIME;
            break;
        case BossShotKind::Rebond:
            s.speed = 250;
            s.lifetime = BossShot::REBOND_LIFETIME;
            break;
        case BossShotKind::Vif:
            s.speed = 300;
            s.lifetime = BossShot::VIF_LIFETIME;
            break;
    }
    ++live_;
    return s;
}

BossShot* BossShotPool::find(uint32_t id) {
    const uint32_t slot = id & SLOT_MASK;
    if (slot >= shots_.size()) return nullptr;
    BossShot& s = shots_[slot];
    return s.active && s.id == id ? &s : nullptr;
}

void BossShotPool::remove(uint32_t id) {
    if (BossShot* s = find(id)) end(*s);
}

// Must run once per life: a second call would put the slot in `free_` twice and hand it to two
// shots. `remove` and `step` both pass active shots only.
void BossShotPool::end(BossShot& s) {
    s.active = false;
    s.player.reset();
    free_.push_back(s.id & SLOT_MASK);
    --live_;
}

void BossShotPool::step(double dt) {
    if (live_ == 0) return;
    // `end` changes `free_` but not the size of `shots_`, so shots can end mid-loop; a spawn from
    // in here could reallocate the vector under the loop.
    for (BossShot& s : shots_)
        if (s.active && !step_shot(s, dt)) end(s);
}

// The alcove test, then the contact rule; true when the shot is spent.
bool BossShotPool::touches(BossShot& s, Vec2 figure) {
    GameManager& gm = scene_.gm();
    if (Player* p = scene_.player(); p && p == s.player.get()) {
        const PlayerPose pose{p->position, p->move_direction()};
        if (gm.is_blocked_by_alcoves(s.pos, &pose)) return true;
    }
    const double r = s.hit_radius();
    // With the Nef radius of 20, a distance of 19 hits (361 < 400) and exactly 20 does not.
    if (s.pos.distance_squared_to(figure) >= r * r) return false;
    // The result is not looked at: the shot is spent even when the hit was ignored or shielded.
    hurt_figure(scene_, s.player.get(), s.damage);
    return true;
}

bool BossShotPool::step_shot(BossShot& s, double dt) {
    CanvasItem* target = s.player.get();
    switch (s.kind) {
        case BossShotKind::Nef:
            s.lifetime -= dt;
            if (s.lifetime <= 0) return false;
            // Without its target the group waits where it is until its time is up.
            if (!target) return true;
            // Re-aims fully each frame, so the turn rate has no limit. Right on top of the target
            // there is no direction to normalize and the old one stays.
            if (Vec2 to = target->position - s.pos; to.length_squared() > 0)
                s.direction = to.normalized();
            s.pos += s.direction * (s.speed * dt);
            return !touches(s, target->position);
        case BossShotKind::Rebond: {
            s.pos += s.direction * (s.speed * dt);
            s.lifetime -= dt;
            if (s.lifetime <= 0) return false;
            if (!target) return true;
            // The screen's box around the figure, without the camera's zoom.
            const Vec2 half = scene_.visible_size() * 0.5;
            const Vec2 c = target->position;
            if (s.pos.x < c.x - half.x || s.pos.x > c.x + half.x) s.direction.x = -s.direction.x;
            if (s.pos.y < c.y - half.y || s.pos.y > c.y + half.y) s.direction.y = -s.direction.y;
            return !touches(s, c);
        }
        case BossShotKind::Vif:
            s.pos += s.direction * (s.speed * dt);
            s.lifetime -= dt;
            if (s.lifetime <= 0) return false;
            if (!target) return true;
            // At the default speed, 3 s of life cover 900 px, so this cut at 800 px from the
            // target can end a shot before its time does.
            if (s.pos.distance_squared_to(target->position) >
                BossShot::VIF_MAX_DISTANCE * BossShot::VIF_MAX_DISTANCE)
                return false;
            return !touches(s, target->position);
    }
    return false;
}

void BossShotPool::_draw(Canvas& canvas) {
    if (live_ == 0) return;
    // Shots are kept in world coordinates; the pool sits at the scene's origin.
    const Vec2 origin = global_position();
    for (const BossShot& s : shots_) {
        if (!s.active) continue;
        const Vec2 p = s.pos - origin;
        switch (s.kind) {
            case BossShotKind::Rebond:
                canvas.draw_circle(p, BossShot::REBOND_BASE_RADIUS + 3, BLACK);
                canvas.draw_circle(p, BossShot::REBOND_BASE_RADIUS, WHITE);
                break;
            case BossShotKind::Vif:
                canvas.draw_circle(p, BossShot::VIF_BASE_RADIUS + 2, BLACK);
                canvas.draw_circle(p, BossShot::VIF_BASE_RADIUS, WHITE);
                break;
            case BossShotKind::Nef: {
                const double theta = s.direction.angle();
                // A V of three triangles with its point forward.
                static constexpr Vec2 CENTRES[3] = {
                    {BossShot::TRI_SPACING * 0.5, 0},
                    {BossShot::TRI_SPACING * -0.4, BossShot::TRI_SPACING * -0.55},
                    {BossShot::TRI_SPACING * -0.4, BossShot::TRI_SPACING * 0.55}};
                static constexpr Vec2 CORNERS[3] = {{BossShot::TRI_SIZE, 0}, {-7, -6}, {-7, 6}};
                for (const Vec2& c : CENTRES) {
                    const Vec2 centre = p + c.rotated(theta);
                    Vec2 centroid;
                    for (const Vec2& k : CORNERS) centroid += k;
                    // The corners average to (-4/3, 0), not the origin. Growing by 1.3 around that
                    // point moves the tip from 10 to 13.4 and the rear from -7 to -8.7, so the
                    // white pass shows as a rim on all sides of the black one.
                    centroid = centroid / 3.0;
                    for (int pass = 0; pass < 2; ++pass) {
                        const double grow = pass == 0 ? 1.3 : 1.0;
                        tri_.clear();
                        for (const Vec2& k : CORNERS)
                            tri_.push_back(centre +
                                           (centroid + (k - centroid) * grow).rotated(theta));
                        canvas.draw_polygon(tri_, pass == 0 ? WHITE : BLACK);
                    }
                }
                break;
            }
        }
    }
}

}  // namespace velk
