/*
 * Keeps a looping picture backdrop behind the run and changes its picture, zoom and tint as the
 * tier rises. A layer clones one sprite into mirrored tiles around a target, and each step drifts
 * the layer, aims the visible rectangle and moves far tiles to the other side, so a few sprites
 * cover endless ground. The manager picks the far picture and the zoom from the tier, applies them
 * in setup, then reacts to the tier signal. Three tweens divide the work: zoom writes the scale,
 * fade swaps the far picture, tint handles events and the within phase. Without a scene tree, the
 * same changes are applied at once.
 */
#include "run/backgrounds.h"

#include <algorithm>
#include <cmath>

#include "engine/media/canvas.h"
#include "engine/media/display.h"
#include "engine/media/texture.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/tween.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

// The zoom is geometric, so every tier of a phase multiplies the scale by the same ratio. The
// first tier gives SCALE_START, the last gives SCALE_END, and a tier halfway gives SCALE_START *
// sqrt(SCALE_END / SCALE_START). A tier that no phase contains is measured against the last phase.
double dezoom_factor(int64_t tier) {
    TierPhase ph = BG_PHASES.back();
    for (const TierPhase& p : BG_PHASES)
        if (tier >= p.first && tier <= p.last) {
            ph = p;
            break;
        }
    // A phase of a single tier has no span to divide by, so it stays at the starting scale.
    if (ph.last <= ph.first) return SCALE_START;
    const double t = double(tier - ph.first) / double(ph.last - ph.first);
    return SCALE_START * std::pow(SCALE_END / SCALE_START, t);
}

// Tests run from the highest tier down, so the first match wins: tier 21 with sims 0 falls through
// to BG_ESPACE, and tier 8 gives an empty string. Callers take the empty string to mean that the
// layer keeps the picture it already has.
std::string far_picture_for(int64_t tier, int64_t path, int64_t sims) {
    if (tier >= 21 && sims >= 1) return BG_POST_SUN;
    if (tier >= 15) return BG_ESPACE;
    if (tier >= 9) return path == static_cast<int64_t>(Path::TERRE) ? BG_TERRE : BG_MER;
    return "";
}

// ---- Fog sprite and layer

// Only the part of the tile inside the camera's view is drawn: a zoomed-in tile is many times
// the screen, and the rest of it would still be filled pixel by pixel by a software renderer.
void FogSprite::_draw(Canvas& canvas) {
    if (!texture.valid() || texture.is_placeholder() || size.x <= 0 || size.y <= 0) return;
    const Rect whole{size * -0.5, size};
    auto* layer = dynamic_cast<FogLayer*>(parent());
    const Rect& view = layer ? layer->visible_world() : Rect{};
    Vec2 lo{1e300, 1e300}, hi{-1e300, -1e300};
    if (view.size.x > 0 && view.size.y > 0) {
        // The view is in world space and the tile is drawn in its own space. Bounding all four
        // transformed corners keeps the box right even when a mirrored axis swaps left and right.
        const Transform2D inv = global_transform().inverse();
        for (Vec2 corner : {view.position, Vec2{view.end().x, view.position.y}, view.end(),
                            Vec2{view.position.x, view.end().y}}) {
            const Vec2 p = inv.xform(corner);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    } else {
        // Before the layer's first step (a run's first frame) the output itself bounds the
        // tile: a whole picture many screens large is not drawn for nothing.
        const Rect out = canvas.visible_local_rect();
        // With no bounds known from either source, the whole tile is drawn, which costs more but
        // leaves no gap.
        if (out.size.x <= 0 || out.size.y <= 0) {
            canvas.draw_texture_rect(texture, whole);
            return;
        }
        lo = out.position;
        hi = out.end();
    }
    // Clipping to the tile keeps the source rectangle inside the texture; a tile wholly out of
    // view ends up with hi <= lo and is dropped.
    lo = {std::max(lo.x, whole.position.x), std::max(lo.y, whole.position.y)};
    hi = {std::min(hi.x, whole.end().x), std::min(hi.y, whole.end().y)};
    if (hi.x <= lo.x || hi.y <= lo.y) return;
    // k converts tile units to texels. With a tile 200 wide and a texture 100 wide, k.x is 0.5, so
    // a visible part starting at x = -50 lies 50 units from the left edge and reads from texel 25.
    const Vec2 k{texture.width() / size.x, texture.height() / size.y};
    const Vec2 from = lo - whole.position;
    canvas.draw_texture_rect(
        texture, {lo, hi - lo}, {1, 1, 1, 1},
        Rect{from.x * k.x, from.y * k.y, (hi.x - lo.x) * k.x, (hi.y - lo.y) * k.y});
}

// Recording the target's position here makes the first step see only the movement since setup, not
// a jump from the origin. With a null target, step() leaves the layer where it is.
void FogLayer::setup(CanvasItem* p_target) {
    target_ = p_target;
    if (!p_target) return;
    position = p_target->global_position();
    _last_target_pos = position;
}

// Builds the grid once from the first child, which becomes the centre tile. A child without a
// usable size marks the layer broken, and step() then does nothing, because tile sizes of zero
// would make the looping meaningless.
void FogLayer::_ready() {
    if (built_ || broken_) return;
    auto* centre = child_count() ? dynamic_cast<FogSprite*>(child(0)) : nullptr;
    if (!centre || centre->size.x <= 0 || centre->size.y <= 0) {
        log_.error("FogLoop", name() + " needs a Sprite2D child with a texture");
        broken_ = true;
        return;
    }
    built_ = true;
    // The tile size is in the layer's own coordinates and leaves out the layer's scale, so the
    // grid stays valid while the manager zooms the layer.
    tile_width_ = centre->size.x * centre->abs_scale_x();
    tile_height_ = centre->size.y * centre->abs_scale_y();
    centre->position = {};
    centre->mirror_x = centre->mirror_y = false;
    centre->apply_mirror();
    // Without vertical looping only row 1 is filled and the other rows stay null, which is why
    // other methods test tiles before using them.
    const int r0 = enable_vertical_loop ? 0 : 1, r1 = enable_vertical_loop ? 2 : 1;
    for (int r = r0; r <= r1; ++r)
        for (int c = 0; c < 3; ++c) {
            FogSprite* t = centre;
            if (r != 1 || c != 1) {
                t = add<FogSprite>(centre->name() + "_" + std::to_string(r) + "_" +
                                   std::to_string(c));
                t->texture = centre->texture;
                t->picture = centre->picture;
                t->size = centre->size;
                t->scale = {centre->abs_scale_x(), centre->abs_scale_y()};
                t->modulate = centre->modulate;
                // Neighbours are mirrored against each other so that touching edges show the same
                // pixels and the seam disappears, even for a picture not made to tile.
                t->mirror_x = c != 1;
                t->mirror_y = r != 1;
                t->apply_mirror();
            }
            // Row numbers run against y: row 0 sits one tile below the centre and row 2 one tile
            // above. shift_rows relies on this order.
            t->position = {(c - 1) * tile_width_, -(r - 1) * tile_height_};
            tiles_[size_t(r)][size_t(c)] = t;
        }
}

int FogLayer::tile_count() const {
    int n = 0;
    for (const auto& row : tiles_)
        for (FogSprite* t : row) n += t != nullptr;
    return n;
}

// Before the grid exists only the centre child is changed, and _ready later copies it and measures
// the grid from it. Afterwards each tile's size is recomputed to fit the grid: a tile width of
// 3000 at scale 2 gives a size of 1500, whatever the new picture measures.
void FogLayer::set_picture(const Texture& tex, const std::string& pic, Vec2 size) {
    auto apply = [&](FogSprite* t) {
        t->texture = tex;
        t->picture = pic;
        t->size = size;
    };
    if (!built_) {
        if (auto* centre = child_count() ? dynamic_cast<FogSprite*>(child(0)) : nullptr)
            apply(centre);
        return;
    }
    for (auto& row : tiles_)
        for (FogSprite* t : row)
            if (t) apply(t);
    // The tile grid keeps its spacing: pictures of another size are stretched to it.
    for (auto& row : tiles_)
        for (FogSprite* t : row)
            if (t) t->size = {tile_width_ / t->abs_scale_x(), tile_height_ / t->abs_scale_y()};
}

// Returns a reference, so the empty case needs a static string that outlives the call.
const std::string& FogLayer::picture() const {
    static const std::string none;
    if (FogSprite* c = tiles_[1][1]) return c->picture;
    if (auto* s = child_count() ? dynamic_cast<FogSprite*>(child(0)) : nullptr) return s->picture;
    return none;
}

// Going through the inverse transform takes the layer's position and zoom into account, so the
// result can be compared directly with tile positions and tile sizes.
Vec2 FogLayer::target_in_layer() const {
    CanvasItem* t = target_.get();
    if (!t) return {};
    return global_transform().inverse().xform(t->global_position());
}

// The layer must move before the target is measured against the centre tile, or the shifts would
// be decided on last step's position.
void FogLayer::step(double dt) {
    if (!built_ || broken_) return;
    CanvasItem* t = target_.get();
    if (!t) return;
    position -= wind_speed * dt;
    const Vec2 at = t->global_position();
    // The layer follows a share of the target's movement: a factor of 1 keeps pace with it, so the
    // backdrop seems infinitely far, while 0 leaves the layer fixed in the world.
    position += (at - _last_target_pos) * parallax_factor;
    _last_target_pos = at;
    aim_view();

    const Vec2 local = target_in_layer();
    double dx = local.x - tiles_[1][1]->position.x;
    // Shifting starts past half a tile, so the target stays over the centre column. With a width
    // of 1000 and dx = 1600, two shifts bring dx to 600 and then -400, where it stops.
    // FOG_MAX_SHIFTS bounds the work after a long jump; the rest is picked up by later steps,
    // since dx is computed anew from positions.
    for (int i = 0; i < FOG_MAX_SHIFTS && dx > tile_width_ * 0.5; ++i, dx -= tile_width_)
        shift_columns(+1);
    for (int i = 0; i < FOG_MAX_SHIFTS && dx < -tile_width_ * 0.5; ++i, dx += tile_width_)
        shift_columns(-1);
    // This return also protects shift_rows, which uses rows 0 and 2 without a null test.
    if (!enable_vertical_loop) return;
    double dy = local.y - tiles_[1][1]->position.y;
    for (int i = 0; i < FOG_MAX_SHIFTS && dy > tile_height_ * 0.5; ++i, dy -= tile_height_)
        shift_rows(+1);
    for (int i = 0; i < FOG_MAX_SHIFTS && dy < -tile_height_ * 0.5; ++i, dy += tile_height_)
        shift_rows(-1);
}

// dir +1: the target went right, the left column moves to the right end; -1 the other way.
void FogLayer::aim_view() {
    // The rectangle is in world space and centred on the target. An empty one, when the target or
    // view size is missing, sends FogSprite::_draw to the canvas bounds instead.
    CanvasItem* t = target_.get();
    // A margin for the camera's shake and the player's move after this step.
    if (t && view_size.x > 0 && view_size.y > 0)
        visible_ = Rect{t->global_position() - view_size * 0.5, view_size}.grow(96);
    else
        visible_ = {};
}

// Rotates the pointers in each row, then places the moved tile beside the new centre, so no sprite
// is created or freed. With a width of 1000, columns at -1000, 0 and 1000 become 0, 1000 and 2000.
void FogLayer::shift_columns(int dir) {
    for (auto& row : tiles_) {
        if (!row[1]) continue;
        if (dir > 0) {
            FogSprite* moved = row[0];
            row[0] = row[1], row[1] = row[2], row[2] = moved;
            moved->position.x = row[1]->position.x + tile_width_;
            // Taking the opposite of the new neighbour keeps the alternation going after any
            // number of shifts; a fixed value per column would break the seams.
            moved->mirror_x = !row[1]->mirror_x;
            moved->apply_mirror();
        } else {
            FogSprite* moved = row[2];
            row[2] = row[1], row[1] = row[0], row[0] = moved;
            moved->position.x = row[1]->position.x - tile_width_;
            moved->mirror_x = !row[1]->mirror_x;
            moved->apply_mirror();
        }
    }
}

// dir +1: the target went down (y grows), the top row (2) moves below; -1 the other way.
void FogLayer::shift_rows(int dir) {
    // Two swaps of whole rows make the rotation. With a height of 500, rows 0, 1 and 2 at y = 500,
    // 0 and -500 end at 1000, 500 and 0, so row 0 is still the lowest.
    if (dir > 0) {
        std::swap(tiles_[2], tiles_[1]);  // rows: 0, 2->1 ... rotate so that new 1 = old 0
        std::swap(tiles_[1], tiles_[0]);
        // now tiles_[0] = old 2 (the moved row), tiles_[1] = old 0, tiles_[2] = old 1
        for (int c = 0; c < 3; ++c) {
            FogSprite* moved = tiles_[0][size_t(c)];
            FogSprite* next = tiles_[1][size_t(c)];
            moved->position.y = next->position.y + tile_height_;
            moved->mirror_y = !next->mirror_y;
            moved->apply_mirror();
        }
    } else {
        std::swap(tiles_[0], tiles_[1]);
        std::swap(tiles_[1], tiles_[2]);
        // now tiles_[2] = old 0 (the moved row), tiles_[1] = old 2, tiles_[0] = old 1
        for (int c = 0; c < 3; ++c) {
            FogSprite* moved = tiles_[2][size_t(c)];
            FogSprite* next = tiles_[1][size_t(c)];
            moved->position.y = next->position.y - tile_height_;
            moved->mirror_y = !next->mirror_y;
            moved->apply_mirror();
        }
    }
}

// ---- Background manager

BackgroundManager::BackgroundManager(Services& services)
    : Node("BackgroundManager"),
      services_(services),
      gm_(services.get<GameManager>()),
      save_(services.get<SaveManager>()),
      log_(services.log()) {}

BackgroundManager::~BackgroundManager() = default;

void BackgroundManager::_exit_tree() {
    // The next scene starts from the clear colour it found.
    if (display_clear_before_)
        if (Display* d = services_.find<Display>()) d->set_clear_color(*display_clear_before_);
}

// The earlier colour is stored only if none is held yet; otherwise a second call would save this
// class's own colour and _exit_tree would restore the wrong one.
void BackgroundManager::set_clear(Color c) {
    clear_color = c;
    clear_color_set = true;
    if (Display* d = services_.find<Display>()) {
        if (!display_clear_before_) display_clear_before_ = d->clear_color();
        d->set_clear_color(c);
    }
}

// In the last stand the layers rest at their base scale, whatever the tier.
double BackgroundManager::target_factor() const {
    return gm_.in_last_stand ? 1.0 : dezoom_factor(_current_tier);
}

// A killed tween is still held for reuse, so a non-null pointer alone does not mean that a zoom is
// under way.
bool BackgroundManager::zoom_running() const {
    return _dezoom_tween && _dezoom_tween->is_running();
}
bool BackgroundManager::fade_running() const {
    return _fade_tween && _fade_tween->is_running();
}

// The fallback size serves when there is no image service or the load yields a placeholder, so the
// layer still gets usable dimensions.
void show_picture(Services& services, FogLayer& layer, const std::string& picture,
                  Vec2 fallback_size) {
    Texture tex;
    Vec2 size = fallback_size;
    if (Images* images = services.find<Images>()) {
        tex = images->load("resources/" + picture + ".png");
        if (tex.valid() && !tex.is_placeholder()) size = tex.size();
    }
    layer.set_picture(tex, picture, size);
}

// Asks ahead for the pictures a new or resumed run is likely to need. The far one is chosen from
// the saved tier and path, with tier 1 and path 0 standing for absent values.
void prefetch_run_pictures(Services& services) {
    Images* images = services.find<Images>();
    SaveManager* save = services.find<SaveManager>();
    if (!images || !save) return;
    auto ask = [images](const std::string& picture) {
        if (!picture.empty()) images->prefetch("resources/" + picture + ".png");
    };
    ask(BG_FIRST);
    ask(BG_FOG_NEAR);
    if (!save->has_run_save()) return;
    const Json run = save->load_run();
    if (json_bool(run, "in_last_stand", false))
        ask(BG_POST_SUN);
    else
        ask(far_picture_for(json_int(run, "current_max_tier", 1), json_int(run, "chosen_path", 0),
                            save->simulations_completed));
}

void BackgroundManager::setup(FogLayer* layer_proche, FogLayer* layer_lointain) {
    fog_layer_proche = layer_proche;
    fog_layer_lointain = layer_lointain;
    // Whatever this run does to the clear colour (and the final cinematic's black), the next
    // scene gets back the one found here.
    if (Display* d = services_.find<Display>()) display_clear_before_ = d->clear_color();
    // The plain backdrop hides both layers and returns before the tier signal is connected, so
    // nothing zooms or fades later. The last stand ignores this preference and keeps its layers.
    if (save_.black_background && !gm_.in_last_stand) {
        black_background = true;
        if (layer_proche) layer_proche->hide();
        if (layer_lointain) layer_lointain->hide();
        set_clear(PLAIN_BACKDROP);
        return;
    }
    set_up_ = true;
    // The base scales must be read before any zoom is applied, because every later scale is this
    // base times a factor.
    if (layer_proche) _base_scale_proche = layer_proche->scale;
    if (layer_lointain) _base_scale_lointain = layer_lointain->scale;
    _current_tier = gm_.current_max_tier;
    const std::string pic = far_picture_for(_current_tier, static_cast<int64_t>(gm_.chosen_path),
                                            save_.simulations_completed);
    if (!pic.empty() && layer_lointain)
        show_picture(services_, *layer_lointain, pic, FAR_PICTURE_SIZE);
    set_dezoom_scale(target_factor());
    // The zoom tween is made now, stopped, so that the run's first tier change makes none.
    if (tree()) {
        zoom_step();
        _dezoom_tween->kill();
    }
    gm_.tier_advanced.connect(life_, [this](int64_t t) { _on_tier_advanced(t); });
}

// Multiplies the stored base, not the current scale, so repeated calls do not add up. A layer with
// enable_dezoom off keeps its own scale.
void BackgroundManager::set_dezoom_scale(double factor) {
    if (FogLayer* l = fog_layer_proche.get(); l && l->enable_dezoom)
        l->scale = _base_scale_proche * factor;
    if (FogLayer* l = fog_layer_lointain.get(); l && l->enable_dezoom)
        l->scale = _base_scale_lointain * factor;
}

// Repeated or lower tiers are ignored. The picture changes on exactly 9, 15 and 21, and there
// fade_to also takes care of the zoom; tier 21 with no completed simulation just zooms on.
void BackgroundManager::_on_tier_advanced(int64_t new_tier) {
    if (black_background || !set_up_ || new_tier <= _current_tier) return;
    _current_tier = new_tier;
    const int64_t sims = save_.simulations_completed;
    if (new_tier == 9) {
        const auto path = static_cast<int64_t>(gm_.chosen_path);
        log_.info("[BG] T9 path=" + std::to_string(path));
        fade_to(far_picture_for(9, path, sims));
    } else if (new_tier == 15) {
        fade_to(BG_ESPACE);
    } else if (new_tier == 21 && sims >= 1) {
        fade_to(BG_POST_SUN);
    } else {
        zoom_step();
    }
}

void BackgroundManager::zoom_step() {
    if (_dezoom_tween) _dezoom_tween->kill();
    SceneTree* t = tree();
    if (!t) {
        set_dezoom_scale(target_factor());
        return;
    }
    const double f = target_factor();
    FogLayer* near = fog_layer_proche.get();
    FogLayer* far = fog_layer_lointain.get();
    const bool with_near = near && near->enable_dezoom, with_far = far && far->enable_dezoom;
    // One tween is kept for every zoom of the run and restarted with its new end, so that a
    // tier change allocates nothing; it is made again only if the layers it moves changed.
    if (_dezoom_tween && with_near == (_zoom_near != nullptr) && with_far == (_zoom_far != nullptr)) {
        // Only the end values change: a base scale of 2 and a factor of 0.8 give a new end of 1.6.
        if (_zoom_near) _zoom_near->set_final_value(_base_scale_proche * f);
        if (_zoom_far) _zoom_far->set_final_value(_base_scale_lointain * f);
        t->restart_tween(_dezoom_tween, this);
        return;
    }
    // These pointers refer to steps owned by the old tween, so they are cleared before it is
    // replaced.
    _zoom_near = _zoom_far = nullptr;
    _dezoom_tween = t->create_tween(this);
    _dezoom_tween->set_parallel(true).set_trans(Trans::Quad).set_ease(Ease::Out);
    // The callbacks hold a NodeRef and look the layer up each time, so a layer that goes away
    // during the zoom is skipped.
    auto add_layer = [&](const NodeRef<FogLayer>& ref, Vec2 base) {
        return &_dezoom_tween->tween_property<Vec2>(
            [ref] {
                return ref.get() ? ref.get()->scale : Vec2{1, 1};
            },
            [ref](Vec2 v) {
                if (FogLayer* x = ref.get()) x->scale = v;
            },
            base * f, DEZOOM_DURATION);
    };
    if (with_near) _zoom_near = add_layer(fog_layer_proche, _base_scale_proche);
    if (with_far) _zoom_far = add_layer(fog_layer_lointain, _base_scale_lointain);
}

// Fades the far layer out, swaps the picture while it is invisible, fades back to the former alpha
// and then resumes zooming. Each half takes half of CROSSFADE_DURATION.
void BackgroundManager::fade_to(const std::string& picture) {
    FogLayer* far = fog_layer_lointain.get();
    SceneTree* t = tree();
    if (!far) return;
    // Stopping an unfinished fade also drops its pending swap, which could otherwise put an older
    // picture back over this one.
    if (_fade_tween) _fade_tween->kill();
    // The picture is read now, at the phase change, so that the swap itself waits on nothing.
    Texture tex;
    Vec2 size = FAR_PICTURE_SIZE;
    if (Images* images = services_.find<Images>()) {
        tex = images->load("resources/" + picture + ".png");
        if (tex.valid() && !tex.is_placeholder()) size = tex.size();
    }
    NodeRef<FogLayer> ref = fog_layer_lointain;
    // Everything is captured by value because the swap runs long after this method has returned.
    auto swap = [this, ref, tex, picture, size] {
        if (FogLayer* l = ref.get()) l->set_picture(tex, picture, size);
        // A zoom still running would overwrite the starting scale on its next update, so it is
        // stopped first.
        if (_dezoom_tween) _dezoom_tween->kill();
        set_dezoom_scale(SCALE_START);
    };
    if (!t) {
        swap();
        zoom_step();
        return;
    }
    const double alpha = far->modulate.a;
    auto get_a = [ref] { return ref.get() ? ref.get()->modulate.a : 0.0; };
    auto set_a = [ref](double a) {
        if (FogLayer* l = ref.get()) l->modulate.a = a;
    };
    _fade_tween = t->create_tween(this);
    _fade_tween->set_trans(Trans::Sine).set_ease(Ease::InOut);
    _fade_tween->tween_property<double>(get_a, set_a, 0.0, CROSSFADE_DURATION * 0.5);
    _fade_tween->tween_callback(swap);
    _fade_tween->tween_property<double>(get_a, set_a, alpha, CROSSFADE_DURATION * 0.5);
    // A tier gained during the fade-out may have begun a zoom that the swap then stopped; this
    // call heads for the factor of whatever tier is current by now.
    _fade_tween->tween_callback([this] { zoom_step(); });
}

// Saves both tints before fading, since exit_special_event restores exactly these values. Only
// alpha goes to 0; the colour channels are left alone.
void BackgroundManager::enter_special_event() {
    if (black_background) return;
    FogLayer* near = fog_layer_proche.get();
    FogLayer* far = fog_layer_lointain.get();
    if (near) saved_proche_ = near->modulate;
    if (far) saved_lointain_ = far->modulate;
    SceneTree* t = tree();
    if (_tint_tween) _tint_tween->kill();
    if (!t) {
        if (near) near->modulate.a = 0;
        if (far) far->modulate.a = 0;
        return;
    }
    _tint_tween = t->create_tween(this);
    _tint_tween->set_parallel(true).set_trans(Trans::Sine).set_ease(Ease::InOut);
    for (const NodeRef<FogLayer>& ref : {fog_layer_proche, fog_layer_lointain}) {
        if (!ref.get()) continue;
        _tint_tween->tween_property<double>(
            [ref] { return ref.get() ? ref.get()->modulate.a : 0.0; },
            [ref](double a) {
                if (FogLayer* l = ref.get()) l->modulate.a = a;
            },
            0.0, EVENT_FADE_DURATION);
    }
}

namespace {
// Blends the whole colour, alpha included, so it can undo both a tint and a fade. A missing layer
// adds nothing to the tween.
void tween_colour(Tween& tw, const NodeRef<FogLayer>& ref, Color to, double duration) {
    if (!ref.get()) return;
    tw.tween_property<Color>(
        [ref] {
            return ref.get() ? ref.get()->modulate : Color{1, 1, 1, 1};
        },
        [ref](Color c) {
            if (FogLayer* l = ref.get()) l->modulate = c;
        },
        to, duration);
}
}  // namespace

void BackgroundManager::exit_special_event() {
    if (black_background) return;
    SceneTree* t = tree();
    // The event and within-phase methods share this tween, so the latest call wins and two of them
    // do not pull the same tint in different directions.
    if (_tint_tween) _tint_tween->kill();
    if (!t) {
        if (FogLayer* l = fog_layer_proche.get()) l->modulate = saved_proche_;
        if (FogLayer* l = fog_layer_lointain.get()) l->modulate = saved_lointain_;
        return;
    }
    _tint_tween = t->create_tween(this);
    _tint_tween->set_parallel(true).set_trans(Trans::Sine).set_ease(Ease::InOut);
    tween_colour(*_tint_tween, fog_layer_proche, saved_proche_, EVENT_FADE_DURATION);
    tween_colour(*_tint_tween, fog_layer_lointain, saved_lointain_, EVENT_FADE_DURATION);
}

// The clear colour switches at once while the layers blend over WITHIN_TINT_DURATION. No tint is
// saved here, as this phase has no matching exit; _exit_tree puts the clear colour back.
void BackgroundManager::enter_within_phase() {
    if (black_background) return;
    set_clear(WITHIN_CLEAR);
    SceneTree* t = tree();
    if (_tint_tween) _tint_tween->kill();
    if (!t) {
        if (FogLayer* l = fog_layer_proche.get()) l->modulate = WITHIN_TINT;
        if (FogLayer* l = fog_layer_lointain.get()) l->modulate = WITHIN_TINT;
        return;
    }
    _tint_tween = t->create_tween(this);
    _tint_tween->set_parallel(true).set_trans(Trans::Sine).set_ease(Ease::InOut);
    tween_colour(*_tint_tween, fog_layer_proche, WITHIN_TINT, WITHIN_TINT_DURATION);
    tween_colour(*_tint_tween, fog_layer_lointain, WITHIN_TINT, WITHIN_TINT_DURATION);
}

}  // namespace velk
