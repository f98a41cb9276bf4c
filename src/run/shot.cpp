/*
 * Keeps flying shots in one growing array of slots, moves them frame by frame, hurts the enemies
 * they come close to and paints them. `step` aims a new shot, then flies it; a hit may end it,
 * turn it toward another enemy, divide it in two or let it pass on for a short while. Spawning can
 * grow the array and move its slots, so code that crosses a spawn goes by index, not by reference.
 * Drawing runs in two passes over a small cache of star pictures, with polygons standing in when
 * no picture is to be had; top-layer shots are left to a second node.
 */
#include "run/shot.h"

#include <algorithm>
#include <cmath>
#include <span>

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
    star_shots_.reserve(256);
}

// Grows the pool to `n` slots and does nothing when it already has them. Growth may move `shots_`,
// so a `Shot&` taken before it must not be used after. A slot is either active or listed once in
// `free_`.
void ShotPool::reserve(size_t n) {
    if (n <= shots_.size()) return;
    const size_t old = shots_.size();
    shots_.resize(n);
    free_.reserve(n);
    // Pushed from the highest index down, so the lowest new slot is on top: after the first
    // reserve of 256, the first spawn gets slot 0.
    for (size_t i = n; i-- > old;) {
        shots_[i].hit_enemies.reserve(32);  // a piercing shot through a crowd
        free_.push_back(static_cast<uint32_t>(i));
    }
}

// The reference holds until the pool next grows; fill the shot in before spawning another.
// Doubling works because the constructor has already made 256 slots.
Shot& ShotPool::spawn(Vec2 pos) {
    if (free_.empty()) reserve(shots_.size() * 2);
    const uint32_t i = free_.back();
    free_.pop_back();
    Shot& s = shots_[i];
    // Resetting the slot would throw away the list's memory, so the vector is moved out, put back
    // and emptied: its capacity survives from shot to shot.
    std::vector<Enemy::Id> keep = std::move(s.hit_enemies);
    s = Shot{};
    s.hit_enemies = std::move(keep);
    s.hit_enemies.clear();
    s.pos = pos;
    s.active = true;
    ++live_;
    return s;
}

// `s` must be an element of `shots_`, since its index comes from its address. The check on
// `active` makes a second call harmless; without it the slot would be listed as free twice and
// handed to two shots.
void ShotPool::end(Shot& s) {
    if (!s.active) return;
    s.active = false;
    --live_;
    free_.push_back(static_cast<uint32_t>(&s - shots_.data()));
}

void ShotPool::clear() {
    for (Shot& s : shots_) end(s);
}

// Runs once per shot, at its first step. A direction set by the spawner wins; otherwise the shot
// aims at where its target stands now and does not follow it later. Returns false when there is
// neither a direction nor a target to be found, and `step` then ends the shot before it can hit.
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
    // Goes by index because a split inside `fly` can grow `shots_`, which would invalidate
    // iterators and references held across the call.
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

// One step of one shot: move, run the timers down, then test the enemies near the new position.
// The path between two positions is not tested. A shot whose time runs out in this step ends
// without hitting.
void ShotPool::fly(size_t index, double dt) {
    Shot& s = shots_[index];
    s.pos += s.direction * (s.speed * dt);
    s.lifetime -= dt;
    if (s.lifetime <= 0) return end(s);
    // The timer is zero until the first piercing hit starts it; the shot then has 0.25 seconds
    // left, about 75 units at the default speed of 300, in which it can hit others.
    if (s.pierce_timer > 0) {
        s.pierce_timer -= dt;
        if (s.pierce_timer <= 0) return end(s);
    }
    // At size scale 1 the radius is 5 and the reach 25, so the grid is asked for 41 units while
    // the live distance must be under 25 (squared, 625).
    const double hr = s.hit_radius();
    const double hr2 = hr * hr;
    scene_.enemy_grid().query_circle(s.pos, hr + GRID_SLACK, grid_ids_);
    for (uint32_t slot : grid_ids_) {
        Enemy* e = scene_.enemy_in_slot(slot);
        if (!e || !e->is_alive) continue;
        const Enemy::Id id = e->id();
        // An overlap lasts several frames, so enemies already struck are skipped; otherwise a
        // piercing shot would hurt the same one at each step.
        bool seen = false;
        for (Enemy::Id h : s.hit_enemies)
            if (h == id) seen = true;
        if (seen || e->position.distance_squared_to(s.pos) >= hr2) continue;
        const std::string& aid = s.attack_id ? *s.attack_id : atk::projectile;
        // The push goes straight into the live position, so later shots in the same step already
        // see the enemy where it has moved to.
        if (s.knockback > 0 && !e->is_boss) {
            const Vec2 away = (e->position - s.pos).normalized();
            e->position += away * s.knockback;
        }
        e->take_damage(s.damage, s.is_crit, s.is_supercrit ? 1 : 0);
        gm_.track_damage(aid, s.damage);
        // A shot without pierce deals with one enemy per step, the first in the grid's order that
        // is in reach, which need not be the nearest.
        if (s.no_pierce) {
            if (s.look == ShotLook::Fractal) {
                split(s, *e);  // may move the pool's shots
                return end(shots_[index]);
            }
            // `bounce` runs before this enemy is added to the list and leaves it out by address;
            // adding it afterwards keeps the redirected shot, still within reach, from striking it
            // again next step.
            if (bounce(s, *e)) {
                s.hit_enemies.push_back(id);
                return;
            }
            return end(s);
        }
        s.hit_enemies.push_back(id);
        // Set on the first hit alone: later hits inside the window do not lengthen it.
        if (s.pierce_timer <= 0) s.pierce_timer = Shot::PIERCE_DURATION;
    }
}

// Replaces a fractal shot by two children turned 0.55 radians to either side. Generations 0 and 1
// split and generation 2 does not, so one shot leads to at most 2 + 4 descendants, and `g + 1`
// stays inside the three-entry table. The caller ends the parent.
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
        // Scales by the ratio of neighbouring table entries; with the present equal entries the
        // ratio is 1 and a child keeps the parent's full damage.
        c.damage = damage * FRACTAL_GEN_PCT[g + 1] / FRACTAL_GEN_PCT[g];
        c.is_crit = crit;
        c.is_supercrit = super;
        c.speed = speed;
        c.top_layer = top;
        // The scale shrinks with each generation: 1, then 0.65, then 0.4225, and the hit radius
        // shrinks with it. Lifetime is not copied, so a child starts with the default 3 seconds.
        c.size_scale = size * FRACTAL_CHILD_SCALE;
        c.no_pierce = true;
        c.look = ShotLook::Fractal;
        c.fractal_generation = g + 1;
        c.attack_id = aid;
        // The child is born within reach of the enemy just hit and would strike it at once if it
        // were not listed. Earlier victims of the parent are not carried over.
        c.hit_enemies.push_back(hit_id);
    }
}

// Turns the shot toward the nearest living enemy inside the search radius that it has not hit yet.
// A bounce is spent when one is found; on false the shot is unchanged and the caller ends it.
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

namespace {

// The star of `outer` and `inner` radii (pixels) around `c`, points from the top, as the
// polygon is drawn.
void star_points(std::vector<Vec2>& pts, Vec2 c, double outer, double inner) {
    pts.clear();
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting at -90 degrees: even ones take the outer radius
        // and make the five tips, odd ones the inner radius.
        const double a = -PI / 2 + i * PI / 5;
        pts.push_back(c + Vec2::from_angle(a) * (i % 2 == 0 ? outer : inner));
    }
}

// Paints the polygon `pts` (pixels, star-shaped around its centroid) into the cell at `x0` in
// `color` as the canvas draws it: a fan from the centroid, opaque, and a rim one pixel wide
// along the corners' mitred normals, fading to clear; each triangle sampled at the pixels'
// centres and laid over the others.
void paint_polygon(PixelImage& img, int x0, int side, std::span<const Vec2> pts, Color color) {
    const size_t n = pts.size();
    Vec2 centre;
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        centre += pts[i];
        area += pts[i].cross(pts[(i + 1) % n]);
    }
    centre = centre / double(n);
    // With a positive area the normals built below point into the polygon, so they are flipped;
    // with a negative one they already point out.
    const double sign = area > 0 ? -1.0 : 1.0;  // outward for either winding
    std::vector<Vec2> rim(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 d1 = (pts[i] - pts[(i + n - 1) % n]).normalized(),
                   d2 = (pts[(i + 1) % n] - pts[i]).normalized();
        const Vec2 n1{-d1.y, d1.x}, n2{-d2.y, d2.x};
        Vec2 m = (n1 + n2).normalized();
        // Opposite normals cancel where an edge doubles back on itself; one of them serves then.
        if (m.length_squared() == 0.0) m = n1;
        const double dot = m.dot(n1);
        // Dividing by the cosine keeps the rim one pixel wide measured across the edge: a
        // right-angled corner moves out by about 1.41. At sharp corners the length is capped at 4,
        // which is what the cell's margin in `get` allows for.
        rim[i] = pts[i] + m * ((dot > 0.25 ? 1.0 / dot : 4.0) * sign);
    }
    std::vector<float> alpha(size_t(side) * size_t(side), 0.0f);
    auto triangle = [&](Vec2 a, Vec2 b, Vec2 c, double aa, double ab, double ac) {
        const double det = (b - a).cross(c - a);
        // A triangle without area would divide by zero in the weights below.
        if (std::abs(det) < 1e-12) return;
        // The box is cut to the cell, so painting cannot spill into the neighbouring one.
        const int xa = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))),
                  xb = std::min(side - 1, int(std::ceil(std::max({a.x, b.x, c.x})))),
                  ya = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))),
                  yb = std::min(side - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x) {
                const Vec2 p{x + 0.5, y + 0.5};
                // Weights of the three corners at the pixel's centre. Dividing by the signed `det`
                // makes them positive inside for either winding.
                const double wb = (p - a).cross(c - a) / det, wc = (b - a).cross(p - a) / det,
                             wa = 1 - wb - wc;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                float& dst = alpha[size_t(y) * size_t(side) + size_t(x)];
                const double src = wa * aa + wb * ab + wc * ac;
                dst = float(src + dst * (1 - src));
            }
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        triangle(centre, pts[i], pts[j], 1, 1, 1);
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // Two triangles make the strip between an edge and its rim, with alpha 1 at the polygon's
        // corners and 0 at the rim's.
        triangle(pts[i], pts[j], rim[j], 1, 1, 0);
        triangle(pts[i], rim[j], rim[i], 1, 0, 0);
    }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double a = alpha[size_t(y) * size_t(side) + size_t(x)];
            if (a <= 0) continue;
            uint8_t* px = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x0 + x)) * 4];
            px[0] = uint8_t(std::lround(color.r * 255));
            px[1] = uint8_t(std::lround(color.g * 255));
            px[2] = uint8_t(std::lround(color.b * 255));
            px[3] = uint8_t(std::lround(std::min(1.0, a) * color.a * 255));
        }
}

// The outer and inner radii of a star shot's rim (`rim`) or its star, in layout units.
void star_radii(ShotLook look, bool rim, double r, double& outer, double& inner) {
    // For a radius of 5 the star is 5 by 2.25, the usual rim 7 by 3.25 and the shooting star's 8
    // by 4.25. The star itself does not depend on the look, so one fill cell serves both.
    const bool filante = look == ShotLook::EtoileFilante;
    outer = rim ? r + (filante ? 3 : 2) : r;
    inner = rim ? 0.45 * r + (filante ? 2 : 1) : 0.45 * r;
}

// A star shot's rim and star as polygons.
void draw_star_polygons(Canvas& canvas, Vec2 at, const Shot& s, std::vector<Vec2>& pts) {
    const double op = s.display.opacity;
    const Color rim_color = s.look == ShotLook::EtoileFilante ? Color{0, 0, 0, op} : Color{1, 1, 1, op};
    double outer = 0, inner = 0;
    // Rim first, so that the smaller star covers its middle.
    for (bool rim : {true, false}) {
        star_radii(s.look, rim, s.radius(), outer, inner);
        star_points(pts, at, outer, inner);
        canvas.draw_polygon(pts, rim ? rim_color : ATTACK_YELLOW.with_alpha(op));
    }
}

}  // namespace

// The pointer leads into `kept_`, and a later call that drops an entry shifts the others, so use
// it before calling again. Each lookup that finds a picture renews its stamp.
const Texture* StarPictures::get(Canvas& canvas, double radius, double pixel) {
    if (radius <= 0 || pixel <= 0) return nullptr;
    ++uses_;
    // Sizes are compared with a relative tolerance, so rounding in the scale does not make a
    // second picture of the same size.
    for (Entry& e : kept_)
        if (std::abs(e.radius - radius) <= 1e-6 * radius && std::abs(e.pixel - pixel) <= 1e-6 * pixel) {
            e.used = uses_;
            return &e.tex;
        }
    if (made_this_frame_ >= MADE_PER_FRAME) return nullptr;
    // Counted before the work, so a texture that fails to be made also uses up the frame's
    // allowance.
    ++made_this_frame_;
    // The widest rim (the shooting star's) and its fading edge, mitred up to four pixels past
    // a tip, with a clear pixel around.
    double outer = 0, inner = 0;
    star_radii(ShotLook::EtoileFilante, true, radius, outer, inner);
    // For radius 5 at one unit a pixel the widest rim is 8, giving a side of 2 * 13 = 26 and an
    // image 78 wide. The side is even, so the centre falls on a pixel corner.
    const int side = 2 * int(std::ceil(outer / pixel + 5));
    PixelImage& img = img_;
    img.width = 3 * side;
    img.height = side;
    img.rgba.assign(size_t(img.width) * size_t(img.height) * 4, 0);
    const Vec2 c{side / 2.0, side / 2.0};
    std::vector<Vec2>& pts = pts_;
    const struct {
        Cell cell;
        ShotLook look;
        bool rim;
        Color color;
    } cells[] = {{STARS_RIM, ShotLook::Stars, true, {1, 1, 1, 1}},
                 {FILANTE_RIM, ShotLook::EtoileFilante, true, {0, 0, 0, 1}},
                 {FILL, ShotLook::Stars, false, ATTACK_YELLOW}};
    for (const auto& k : cells) {
        star_radii(k.look, k.rim, radius, outer, inner);
        star_points(pts, c, outer / pixel, inner / pixel);
        paint_polygon(img, int(k.cell) * side, side, pts, k.color);
    }
    Texture tex = canvas.make_texture(img, "", false);
    if (!tex.valid()) return nullptr;
    // The least recently used picture gives way, and not before the new texture is known to be
    // valid. Staying within `KEPT` also keeps `push_back` inside the reserved room.
    if (kept_.size() >= KEPT)
        kept_.erase(std::min_element(kept_.begin(), kept_.end(),
                                     [](const Entry& a, const Entry& b) { return a.used < b.used; }));
    kept_.push_back({radius, pixel, side, uses_, std::move(tex)});
    return &kept_.back().tex;
}

bool StarPictures::draw(Canvas& canvas, Vec2 at, ShotLook look, double radius, double opacity) {
    const double pixel = canvas.pixel();
    const Texture* tex = get(canvas, radius, pixel);
    if (!tex) return false;
    // The cells are square and stand in one row, so the texture's height is a cell's side. Drawn
    // at `side * pixel` units, one texel covers one pixel.
    const int side = tex->height();
    const double half = side / 2.0 * pixel;
    const Rect dst{at - Vec2{half, half}, Vec2{2 * half, 2 * half}};
    // Pictures are painted at full opacity and faded here, so one picture serves shots of
    // differing opacity.
    const Color tint{1, 1, 1, opacity};
    const Cell rim = look == ShotLook::EtoileFilante ? FILANTE_RIM : STARS_RIM;
    canvas.draw_texture_rect(*tex, dst, tint, Rect{double(rim * side), 0, double(side), double(side)});
    canvas.draw_texture_rect(*tex, dst, tint, Rect{double(FILL * side), 0, double(side), double(side)});
    return true;
}

bool shot_may_show(const Rect& visible, Vec2 at, const Shot& s) {
    // The widest look: a fractal's hexagon (twice the radius) or a crit halo (five past it),
    // with its outline and fading pixel.
    const double r = s.radius();
    // For a radius of 5 this is max(10, 10) + 4 = 14 units. The test uses a square around the shot
    // and may let through a shot that is just out of sight, which costs one needless draw.
    const double reach = std::max(2 * r, r + 5) + 4;
    return at.x + reach >= visible.position.x && at.x - reach <= visible.end().x &&
           at.y + reach >= visible.position.y && at.y - reach <= visible.end().y;
}

bool draw_shot_look(Canvas& canvas, Vec2 at, const Shot& s, std::vector<Vec2>& pts,
                    StarPictures* stars) {
    const double r = s.radius();
    const double op = s.display.opacity;
    const Color fill = ATTACK_YELLOW.with_alpha(op);
    const Color halo{1, 1, 1, 0.4 * op};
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
            // Asked for here so that the picture is made, or its lack known, before the second
            // pass; the polygons are drawn at once when there is none.
            if (stars && stars->get(canvas, r, canvas.pixel())) return true;
            draw_star_polygons(canvas, at, s, pts);
            break;
        }
        case ShotLook::Fractal:
            pts.clear();
            for (int i = 0; i < 6; ++i) pts.push_back(at + Vec2::from_angle(i * PI / 3) * (2 * r));
            canvas.draw_polygon(pts, {1, 1, 1, 0.6 * op});
            // The first corner is repeated to close the outline, which the polyline does not do
            // for the fill's six points.
            pts.push_back(pts.front());
            canvas.draw_polyline(pts, ATTACK_YELLOW.with_alpha(0.9 * op), 2);
            break;
    }
    return false;
}

void ShotPool::_draw(Canvas& canvas) {
    // Shots hold global positions while the canvas draws in the node's own space, hence the
    // subtraction.
    const Vec2 origin = global_position();
    const Rect visible = canvas.visible_local_rect();
    stars_.start_frame();
    // Discs and shapes first, then every star picture in one batch over them (a star's halo
    // stays under its star; pictures and discs alternating shot by shot would each send the
    // batch).
    star_shots_.clear();
    // A shot not yet started is skipped because its display settings are applied in `start`.
    for (const Shot& s : shots_)
        if (s.active && s.started && s.display.visible && !s.top_layer &&
            shot_may_show(visible, s.pos - origin, s) &&
            draw_shot_look(canvas, s.pos - origin, s, poly_, &stars_))
            star_shots_.push_back(uint32_t(&s - shots_.data()));
    for (uint32_t i : star_shots_) {
        const Shot& s = shots_[i];
        // A picture let go for another size since: the polygons, as before.
        if (!stars_.draw(canvas, s.pos - origin, s.look, s.radius(), s.display.opacity))
            draw_star_polygons(canvas, s.pos - origin, s, poly_);
    }
}

// Takes the shots that the pool's own drawing leaves out. No picture cache is passed, so a star
// look here is drawn as polygons in full.
void ShotTopLayer::_draw(Canvas& canvas) {
    const Vec2 origin = global_position();
    const Rect visible = canvas.visible_local_rect();
    pool_.for_each_live([&](const Shot& s) {
        if (s.started && s.display.visible && s.top_layer && shot_may_show(visible, s.pos - origin, s))
            draw_shot_look(canvas, s.pos - origin, s, poly_);
    });
}

}  // namespace velk
