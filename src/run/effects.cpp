/*
 * Keeps, moves and draws the short effects of a run. Floating texts and death puffs live in fixed
 * arrays: `add` claims an inactive slot, `_process` ages it and gives it back, and the active
 * count moves in step with the flags. `RunEffects` instead keeps child nodes under the scene root
 * and starts an idle one again for each death or dash, so `attach` has to run first; without a
 * root both calls return and show nothing. The run camera stands apart from these pools and turns
 * its timers into a view offset and a fading rectangle.
 */
#include "run/effects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/media/particles.h"
#include "engine/scene_tree.h"
#include "run/run_rules.h"

namespace velk {

// ---- Floating texts

FloatingTexts::FloatingTexts(Random& rng) : CanvasItem("FloatingTexts"), rng_(rng) {
    set_z_index(100);
    // Each slot's text and glyphs get their room with the pool (outlined, so two quads a byte),
    // not in the frame that first shows a text in it.
    for (Text& t : texts_) {
        t.text.reserve(24);
        t.run.text.reserve(24);
        t.run.quads.reserve(48);
    }
}

FloatingTextRef FloatingTexts::add(std::string_view text, Vec2 pos, Color color, Color outline,
                                   int size, double duration, double spread) {
    // A full pool drops the new text rather than replacing an old one. The count answers this
    // without a scan, which holds only while each change of `active` also changes `active_`.
    if (active_ >= MAX_ACTIVE) return {};
    for (int i = 0; i < MAX_ACTIVE; ++i) {
        Text& t = texts_[static_cast<size_t>(i)];
        if (t.active) continue;
        t.text.assign(text);
        t.color = color;
        t.outline_color = outline;
        t.font_size = size;
        t.duration = duration;
        t.position = pos;
        t.velocity = {spread > 0 ? rng_.randf_range(-spread, spread) : 0.0, -40.0};
        t.elapsed = 0;
        t.active = true;
        // Raising the generation on each reuse makes refs to the slot's earlier text stale: `get`
        // then returns null for them instead of handing out another creature's number.
        ++t.generation;
        ++active_;
        return {i, t.generation};
    }
    return {};
}

FloatingTexts::Text* FloatingTexts::get(FloatingTextRef r) {
    if (r.slot < 0 || r.slot >= MAX_ACTIVE) return nullptr;
    Text& t = texts_[static_cast<size_t>(r.slot)];
    return t.active && t.generation == r.generation ? &t : nullptr;
}

void FloatingTexts::_process(double dt) {
    for (Text& t : texts_) {
        if (!t.active) continue;
        t.position += t.velocity * dt;
        // The damping is applied once a step and is not scaled by `dt`: after ten steps about 60 %
        // of the climbing speed is left.
        t.velocity.y *= 0.95;
        t.elapsed += dt;
        if (t.elapsed >= t.duration) {
            t.active = false;
            --active_;
        }
    }
}

void FloatingTexts::_draw(Canvas& canvas) {
    for (Text& t : texts_) {
        if (!t.active) continue;
        // Resetting `elapsed` from outside, as a repeated hit does, brings the text back to full
        // opacity. With a duration of 0.3 s it is at half opacity after 0.15 s.
        const double a = std::clamp(1.0 - t.elapsed / t.duration, 0.0, 1.0);
        TextStyle style;
        style.size = t.font_size;
        style.color = t.color.with_alpha(t.color.a * a);
        style.outline_size = 2;
        style.outline_color = t.outline_color.with_alpha(t.outline_color.a * a);
        const double w = canvas.fonts().available() ? canvas.fonts().width(t.text, style.size) : 0;
        canvas.draw_run(t.run, t.text, t.position + Vec2{-w * 0.5, style.size * 0.35}, style);
    }
}

// ---- Death puffs

bool DeathPuffs::add(Vec2 pos) {
    if (alive_ >= MAX) return false;
    for (Puff& p : puffs_) {
        if (p.active) continue;
        for (size_t i = 0; i < p.dots.size(); ++i) {
            // Five dots start 72 degrees apart. The jitter of at most 0.5 rad, about 29 degrees,
            // is below half that gap, so neighbouring dots cannot swap places.
            const double a = TAU * double(i) / 5.0 + rng_.randf_range(-0.5, 0.5);
            p.dots[i] = {pos, Vec2::from_angle(a) * rng_.randf_range(40, 100),
                         rng_.randf_range(1.5, 3.0), rng_.randf() < 0.5};
        }
        p.elapsed = 0;
        p.active = true;
        ++alive_;
        return true;
    }
    return false;
}

void DeathPuffs::_process(double dt) {
    for (Puff& p : puffs_) {
        if (!p.active) continue;
        p.elapsed += dt;
        if (p.elapsed >= LIFETIME) {
            p.active = false;
            --alive_;
            continue;
        }
        for (Dot& d : p.dots) {
            d.pos += d.vel * dt;
            d.vel *= 0.9;
        }
    }
}

void DeathPuffs::_draw(Canvas& canvas) {
    for (const Puff& p : puffs_) {
        if (!p.active) continue;
        // `_process` switches a puff off once it reaches LIFETIME, so an active one gives a factor
        // above zero and the opacity needs no clamp.
        const double a = (1.0 - p.elapsed / LIFETIME) * 0.6;
        for (const Dot& d : p.dots) {
            const double g = d.light ? 0.9 : 0.15;
            canvas.draw_circle(d.pos, d.radius, {g, g, g, a});
        }
    }
}

// ---- Pickup burst

PickupBurst::PickupBurst(Random& rng, Vec2 pos) : CanvasItem("PickupBurst") {
    position = pos;
    set_z_index(50);
    for (size_t i = 0; i < sparks_.size(); ++i) {
        const double a = TAU * double(i) / 12.0 + rng.randf_range(-0.3, 0.3);
        // Sparks start at zero because their positions are relative to the node, which itself
        // stands at `pos`.
        sparks_[i] = {{}, Vec2::from_angle(a) * rng.randf_range(80, 180), rng.randf_range(2.0, 4.5)};
    }
}

void PickupBurst::_process(double dt) {
    elapsed_ += dt;
    for (Spark& s : sparks_) {
        s.pos += s.vel * dt;
        s.vel *= 0.95;
    }
    if (elapsed_ >= 0.6) queue_free();
}

void PickupBurst::_draw(Canvas& canvas) {
    // The cap holds the end values if the last step overshoots 0.6 s. Halfway, at 0.3 s, a spark
    // has 75 % of its size and 75 % of its opacity.
    const double t = std::min(elapsed_ / 0.6, 1.0);
    for (const Spark& s : sparks_)
        canvas.draw_circle(s.pos, s.size * (1 - 0.5 * t), THEME_YELLOW.with_alpha(1 - t * t));
}

// ---- Boss death flash and bursts

namespace {
// A node outside a tree reads as frame 0, the same value the start markers begin with.
uint64_t frame_of(const Node& n) {
    const SceneTree* t = n.tree();
    return t ? t->frame_count() : 0;
}
}  // namespace

void BossDeathFlash::restart(Vec2 pos) {
    position = pos;
    elapsed_ = 0;
    running_ = true;
    started_frame_ = frame_of(*this);
}

void BossDeathFlash::_process(double dt) {
    // The frame of the restart is not counted, so the flash lasts equally long whether this node
    // is stepped before or after the code that restarted it.
    if (!running_ || frame_of(*this) == started_frame_) return;
    elapsed_ += dt;
    if (elapsed_ >= DURATION) running_ = false;
}

void BossDeathFlash::_draw(Canvas& canvas) {
    if (!running_) return;
    const double t = std::min(elapsed_ / DURATION, 1.0);
    // At 0.25 s `t` is 0.5: the disc has radius 60 and opacity 0.4, its core radius 36 and opacity
    // 0.24.
    const double r = 120 * t, a = (1 - t) * 0.8;
    canvas.draw_circle({}, r, {1, 1, 1, a});
    canvas.draw_circle({}, r * 0.6, THEME_YELLOW.with_alpha(a * 0.6));
}

// The amount and lifetime must be set before this, as they decide how much room is needed. The
// base class's `_process` is called directly because the override would skip steps taken in the
// start frame.
void KeptParticles::make_room() {
    restart();
    // The first pass ends the delays, the second the particles' lives.
    CpuParticles::_process(lifetime + 1.0);
    CpuParticles::_process(lifetime + 1.0);
}

void KeptParticles::start() {
    restart();
    started_frame_ = frame_of(*this);
}

void KeptParticles::_process(double dt) {
    if (frame_of(*this) == started_frame_) return;
    CpuParticles::_process(dt);
}

namespace {
struct BurstLook {
    int amount;
    double explosiveness, life, vmin, vmax, gravity, dmin, dmax, smin, smax;
    Color color;
};
// One row for each entry of `Burst::parts`, in the same order: `make_burst` indexes both with the
// same counter, so the two sizes must stay equal.
constexpr BurstLook DEATH_BURSTS[3] = {
    {80, 1.0, 1.2, 120, 350, 0, 80, 120, 3, 7, {0.996, 0.82, 0.196, 1}},
    {40, 1.0, 0.6, 200, 500, 0, 150, 250, 2, 4, {1, 1, 1, 1}},
    {25, 0.8, 1.8, 30, 90, 15, 20, 40, 1.5, 3.5, {0.788, 0.627, 0.125, 1}},
};

void dress_burst(KeptParticles& p, const BurstLook& s) {
    p.set_z_index(60);
    p.amount = s.amount;
    p.explosiveness = s.explosiveness;
    p.lifetime = s.life;
    p.spread_degrees = 180;
    p.velocity_min = s.vmin;
    p.velocity_max = s.vmax;
    p.gravity = {0, s.gravity};
    p.damping_min = s.dmin;
    p.damping_max = s.dmax;
    p.radius = 1.0;
    p.scale_min = s.smin;
    p.scale_max = s.smax;
    p.color = s.color;
}

void dress_trail(KeptParticles& p) {
    p.amount = 12;
    p.explosiveness = 0.8;
    p.lifetime = 0.4;
    p.spread_degrees = 30;
    p.velocity_min = 40;
    p.velocity_max = 80;
    p.damping_min = 80;
    p.damping_max = 120;
    p.scale_min = 1.5;
    p.scale_max = 3.0;
    p.radius = 1.0;
    p.color = {0.996, 0.82, 0.196, 1};
}
}  // namespace

void RunEffects::attach(Node& root) {
    root_ = &root;
    // Room for twice the kept number lets the pools grow that far without moving. `free_burst`
    // returns a reference into this vector, so it must not be held across another call that may
    // append.
    bursts_.reserve(KEPT_BURSTS * 2);
    trails_.reserve(KEPT_TRAILS * 2);
    for (int i = 0; i < KEPT_BURSTS; ++i) bursts_.push_back(make_burst());
    for (int i = 0; i < KEPT_TRAILS; ++i) make_trail();
}

RunEffects::Burst RunEffects::make_burst() {
    Burst b;
    Node* root = root_.get();
    // Without a root the refs stay empty, and `busy` reports such a set as busy, so it is not
    // handed out.
    if (!root) return b;
    for (size_t i = 0; i < b.parts.size(); ++i) {
        auto* p = root->add<KeptParticles>("DeathBurst");
        dress_burst(*p, DEATH_BURSTS[i]);
        p->make_room();
        b.parts[i] = p;
    }
    auto* flash = root->add<BossDeathFlash>();
    flash->set_z_index(61);
    b.flash = flash;
    return b;
}

// Uses the root unchecked: `attach` has just set it, and `dash_trail` tests it before asking for a
// trail.
KeptParticles& RunEffects::make_trail() {
    auto* p = root_.get()->add<KeptParticles>("DashParticles");
    dress_trail(*p);
    p->make_room();
    trails_.emplace_back(p);
    return *p;
}

// A set is taken again only as a whole, when its three particle bursts and its flash have all
// ended.
bool RunEffects::Burst::busy() const {
    for (const auto& ref : parts) {
        const KeptParticles* p = ref.get();
        if (!p || p->is_queued_for_deletion()) return true;  // gone: not to be taken again
        if (p->is_emitting()) return true;
    }
    const BossDeathFlash* f = flash.get();
    return !f || f->is_queued_for_deletion() || f->running();
}

RunEffects::Burst& RunEffects::free_burst() {
    for (Burst& b : bursts_)
        if (!b.busy()) return b;
    bursts_.push_back(make_burst());
    return bursts_.back();
}

KeptParticles& RunEffects::free_trail() {
    for (const auto& ref : trails_)
        if (KeptParticles* p = ref.get(); p && !p->is_queued_for_deletion() && !p->is_emitting())
            return *p;
    return make_trail();
}

void RunEffects::to_end(Node& n) {
    if (Node* root = root_.get()) root->move_child(&n, root->child_count());
}

void RunEffects::death_burst(Vec2 pos, uint64_t seed) {
    if (!root_.get()) return;
    Burst& b = free_burst();
    for (size_t i = 0; i < b.parts.size(); ++i) {
        KeptParticles* p = b.parts[i].get();
        if (!p) continue;
        to_end(*p);
        p->position = pos;
        // Neighbouring seeds give each part its own random sequence, while the same `seed` still
        // stands for the same three.
        p->set_seed(seed + uint64_t(i));
        p->start();
    }
    if (BossDeathFlash* f = b.flash.get()) {
        to_end(*f);
        f->restart(pos);
    }
}

void RunEffects::dash_trail(Vec2 pos, Vec2 dash_dir, uint64_t seed, int z_index) {
    if (!root_.get()) return;
    KeptParticles& p = free_trail();
    to_end(p);
    p.position = pos;
    // The z-index and direction are set on every use, since the node may last have served another
    // dash with other values.
    p.set_z_index(z_index);
    p.direction = dash_dir.length_squared() > 0 ? -dash_dir : Vec2{-1, 0};
    p.set_seed(seed);
    p.start();
}

// ---- Run camera

void RunCamera::shake(double intensity, double duration) {
    // The latest call replaces a shake still running, both its strength and its time; they do not
    // add up.
    shake_intensity_ = intensity;
    shake_timer_ = duration;
}

void RunCamera::_process(double dt) {
    if (shake_timer_ > 0) {
        shake_timer_ = std::max(0.0, shake_timer_ - dt);
        // The fade is measured against 0.15 s whatever the shake's length, so long shakes start
        // strong.
        const double a = shake_intensity_ * (shake_timer_ / 0.15);
        // `flash_death` asks for 12 over 0.8 s, so the swing starts near 12 * 0.8 / 0.15 = 64
        // units and is down to 12 when 0.15 s are left.
        offset = shake_timer_ > 0 ? Vec2{rng_.randf_range(-a, a), rng_.randf_range(-a, a)} : Vec2{};
    } else if (move_shake_ > 0) {
        // The walking jitter shows only while no timed shake runs, and it does not fade.
        offset = {rng_.randf_range(-move_shake_, move_shake_),
                  rng_.randf_range(-move_shake_, move_shake_)};
    } else {
        offset = {};
    }
    if (flash_timer_ > 0) flash_timer_ = std::max(0.0, flash_timer_ - dt);
}

void RunCamera::_draw(Canvas& canvas) {
    if (flash_timer_ <= 0) return;
    // Dividing by the zoom gives the visible area in world units: at zoom 2, 540 by 960 becomes
    // 270 by 480. The rectangle is centred on `offset` to follow the shaken view.
    const Vec2 view{visible_size.x / zoom.x, visible_size.y / zoom.y};
    // Opacity holds at 0.25 until 0.12 s are left, then falls to zero. A flash of 0.6 s thus holds
    // for 0.48 s, while one of 0.12 s fades from its start.
    canvas.draw_rect({offset - view * 0.5, view},
                     flash_color.with_alpha(std::min(flash_timer_ / 0.12, 1.0) * 0.25));
}

}  // namespace velk
