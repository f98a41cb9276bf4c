#include "engine/media/canvas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "engine/media/text_layout.h"
#include "engine/media/texture_data.h"

namespace velk {

namespace {

constexpr int PAGE_SIZE = 1024;  // glyph atlas pages, in pixels
// The glyph table's room: Canvas::MAX_GLYPHS is three quarters of it.
constexpr int GLYPH_SLOTS_LOG2 = 13;
constexpr size_t GLYPH_SLOTS = size_t(1) << GLYPH_SLOTS_LOG2;
size_t glyph_home(uint64_t key) {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - GLYPH_SLOTS_LOG2));
}
constexpr int DISC_LEVELS = 7;   // disc pictures of radius 2 << level pixels
// The shared page of small pictures and the discs (see Canvas::in_page), in pixels: its side,
// the largest picture side it takes, and the border of repeated edge texels around each.
constexpr int SHARED_PAGE = 2048;
constexpr int SHARED_MAX_SIDE = 256;
constexpr int SHARED_BORDER = 2;
constexpr int MAX_CIRCLE_SEGMENTS = 4096;

// Atlas generations are unique across canvases, so a run laid out on one is never read on another.
std::atomic<uint64_t> g_generations{0};

Uint8 to8(double v) {
    return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

// Outward normals of a polygon's vertices, mitred and capped, into `out`.
void vertex_normals(std::span<const Vec2> p, bool closed, std::vector<Vec2>& out) {
    size_t n = p.size();
    out.resize(n);
    auto seg_normal = [&](size_t i, size_t j) {
        Vec2 d = (p[j] - p[i]).normalized();
        return Vec2{-d.y, d.x};
    };
    for (size_t i = 0; i < n; ++i) {
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        Vec2 n1 = has_prev ? seg_normal(ip, i) : Vec2{};
        Vec2 n2 = has_next ? seg_normal(i, in) : Vec2{};
        if (!has_prev) n1 = n2;
        if (!has_next) n2 = n1;
        Vec2 m = (n1 + n2).normalized();
        if (m.length_squared() == 0.0) m = n1;
        double dot = m.dot(n1);
        double k = dot > 0.25 ? 1.0 / dot : 4.0;
        out[i] = m * k;
    }
}

// std::lround, inline (a picture drawn tinted rounds its place and size eight times): the
// whole part is exact below 2^52, and so is the fraction left.
long round_int(double x) {
    if (!(std::abs(x) < 0x1p52)) return std::lround(x);
    const auto i = int64_t(x);  // towards zero
    const double f = x - double(i);
    return long(f >= 0.5 ? i + 1 : f <= -0.5 ? i - 1 : i);
}

double signed_area(std::span<const Vec2> p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].cross(p[(i + 1) % p.size()]);
    return a / 2.0;
}

// The most segments a circle picks for itself; the unit circles up to this count are made with
// the canvas, so a circle of a new size allocates nothing in the frame that draws it.
constexpr int AUTO_MAX_SEGMENTS = 160;

int auto_segments(double radius_px) {
    return std::clamp(static_cast<int>(std::sqrt(std::max(radius_px, 1.0)) * 6.0), 12,
                      AUTO_MAX_SEGMENTS);
}

// The disc of level `l`: radius 2 << l pixels, in a cell of 2r + 4 pixels; cells side by side.
int disc_radius(int level) {
    return 2 << level;
}
int disc_cell(int level) {
    return 2 * disc_radius(level) + 4;
}
int disc_x(int level) {
    int x = 0;
    for (int l = 0; l < level; ++l) x += disc_cell(l);
    return x;
}

bool is_software(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    return r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SDL_Surface* usable_target(SDL_Surface* s) {
    return s && s->format && s->format->format == SDL_PIXELFORMAT_RGBA32 ? s : nullptr;
}

// White discs fading to clear over one pixel past their radius, as a drawn disc's rim does.
PixelImage disc_pixels() {
    PixelImage img;
    img.width = disc_x(DISC_LEVELS);
    img.height = disc_cell(DISC_LEVELS - 1);
    img.rgba.assign(size_t(img.width) * img.height * 4, 255);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 0;
    for (int l = 0; l < DISC_LEVELS; ++l) {
        const int r = disc_radius(l), cell = disc_cell(l), x0 = disc_x(l);
        const double c = cell / 2.0;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
                img.rgba[(size_t(y) * img.width + x0 + x) * 4 + 3] = to8(r + 1.0 - d);
            }
    }
    return img;
}

// The sides of `r` (x0, y0, x1, y1) that `v` lies beyond: bit 0 left, 1 right, 2 above, 3 below.
uint8_t outcode(const RasterVertex& v, const float r[4]) {
    return uint8_t((v.x < r[0] ? 1 : 0) | (v.x > r[2] ? 2 : 0) | (v.y < r[1] ? 4 : 0) |
                   (v.y > r[3] ? 8 : 0));
}

// Whether `v` lies on the region's side of the edge `side` (0 left, 1 right, 2 top, 3 bottom).
bool inside(const RasterVertex& v, int side, const float r[4]) {
    switch (side) {
        case 0: return v.x >= r[0];
        case 1: return v.x <= r[2];
        case 2: return v.y >= r[1];
        default: return v.y <= r[3];
    }
}

// Where the segment from `a` to `b` meets the line of edge `side`, its colour and texture place
// taken in proportion. Worked out from the same end whichever way the segment is walked, so two
// triangles sharing an edge (a quad's diagonal) meet the line at the very same point.
RasterVertex meet(const RasterVertex& a, const RasterVertex& b, int side, const float r[4]) {
    const bool swap = b.x < a.x || (b.x == a.x && b.y < a.y);
    const RasterVertex& p = swap ? b : a;
    const RasterVertex& q = swap ? a : b;
    const bool vertical = side < 2;  // the line is x = at
    const float at = r[side == 0 ? 0 : side == 1 ? 2 : side == 2 ? 1 : 3];
    const double p0 = vertical ? p.x : p.y, q0 = vertical ? q.x : q.y;
    const double t = q0 != p0 ? (double(at) - p0) / (q0 - p0) : 0.0;
    auto mix = [t](double from, double to) { return from + (to - from) * t; };
    auto mix8 = [&](uint8_t from, uint8_t to) {
        return uint8_t(std::clamp(mix(from, to) + 0.5, 0.0, 255.0));
    };
    RasterVertex m;
    m.x = vertical ? at : float(mix(p.x, q.x));
    m.y = vertical ? float(mix(p.y, q.y)) : at;
    m.r = mix8(p.r, q.r);
    m.g = mix8(p.g, q.g);
    m.b = mix8(p.b, q.b);
    m.a = mix8(p.a, q.a);
    m.u = float(mix(p.u, q.u));
    m.v = float(mix(p.v, q.v));
    return m;
}

}  // namespace

static_assert(sizeof(SDL_Vertex) == 20 && offsetof(SDL_Vertex, color) == 8 &&
              offsetof(SDL_Vertex, tex_coord) == 12);

Canvas::Canvas(SDL_Renderer* renderer, Fonts& fonts, SDL_Surface* target)
    : renderer_(renderer), software_(is_software(renderer)), target_(usable_target(target)),
      fonts_(fonts),
      device_alive_(std::make_shared<int>(0)), generation_(++g_generations) {
    static_assert(MAX_GLYPHS * 4 <= GLYPH_SLOTS * 3 && (GLYPH_SLOTS & (GLYPH_SLOTS - 1)) == 0);
    glyph_slots_.resize(GLYPH_SLOTS);
    pages_.reserve(MAX_GLYPH_PAGES);
    // Room for the longest outline drawn (an arc of the most segments, closed or not), so a
    // stroke or a circle never grows its scratch in a frame.
    for (auto* v : {&pts_a_, &pts_b_, &normals_}) v->reserve(size_t(MAX_CIRCLE_SEGMENTS) + 2);
    circles_.resize(size_t(AUTO_MAX_SEGMENTS) + 1);
    for (int segs = 1; segs <= AUTO_MAX_SEGMENTS; ++segs) unit_circle(segs);
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    make_prepared_slots();
}

Canvas::~Canvas() = default;

void Canvas::reset_device(SDL_Renderer* renderer, SDL_Surface* target) {
    flush();
    batch_hold_.reset();
    batch_tex_ = nullptr;
    clip_on_ = false;
    for (GlyphSlot& g : glyph_slots_) g.used = false;
    glyph_count_ = 0;
    pages_.clear();
    page_at_ = 0;
    generation_ = ++g_generations;
    device_alive_ = std::make_shared<int>(0);  // textures of the old renderer are its to free
    for (Prepared& e : prepared_) {
        e.at = -1;
        e.data->tex = nullptr;
    }
    std::fill(prepared_index_.begin(), prepared_index_.end(), -1);
    prepared_live_.clear();
    prepared_free_.clear();
    for (int i = int(prepared_.size()) - 1; i >= 0; --i) prepared_free_.push_back(i);
    prepared_pixels_ = 0;
    renderer_ = renderer;
    software_ = is_software(renderer);
    make_prepared_slots();
    target_ = renderer ? usable_target(target) : nullptr;
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

bool Canvas::upload(TextureData& d) {
    if (d.device.lock() == device_alive_ && d.tex) return true;
    d.tex = nullptr;
    d.device = device_alive_;
    if (!renderer_ || d.pixels.empty()) return false;
    const PixelImage& img = d.pixels;
    SDL_Surface* surf =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()), img.width,
                                           img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return false;
    d.tex = SDL_CreateTextureFromSurface(renderer_, surf);
    if (d.tex) {
        SDL_SetTextureBlendMode(d.tex, SDL_BLENDMODE_BLEND);
        // Pictures are drawn scaled (the zoom, the far backgrounds): filtered, not blocky.
        SDL_SetTextureScaleMode(d.tex, SDL_ScaleModeLinear);
    }
    SDL_FreeSurface(surf);
    return d.tex != nullptr;
}

TextureData* Canvas::in_page(TextureData& d) {
    SharedPage& sp = shared_;
    const bool fresh = sp.data && sp.data->tex && sp.data->device.lock() == device_alive_;
    if (fresh && d.page_generation == sp.generation) return sp.data.get();
    const bool is_discs = &d == discs_.data();
    if (d.pixels.empty() || d.pixels.width != d.w || d.pixels.height != d.h ||
        (!is_discs && (d.w > SHARED_MAX_SIDE || d.h > SHARED_MAX_SIDE)))
        return nullptr;
    if (!fresh) {
        // A new device (or the first use): the page is made again and filled as drawn.
        if (!sp.data) sp.data = std::make_shared<TextureData>();
        TextureData& p = *sp.data;
        p.device = device_alive_;
        p.w = p.h = SHARED_PAGE;
        p.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  SHARED_PAGE, SHARED_PAGE);
        if (!p.tex) return nullptr;
        SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(p.tex, SDL_ScaleModeLinear);
        sp.generation = ++g_generations;
        sp.shelf_x = sp.shelf_y = sp.shelf_h = 0;
    }
    constexpr int B = SHARED_BORDER;
    const int bw = d.w + 2 * B, bh = d.h + 2 * B;
    if (sp.shelf_x + bw > SHARED_PAGE) {
        sp.shelf_y += sp.shelf_h;
        sp.shelf_x = sp.shelf_h = 0;
    }
    if (sp.shelf_y + bh > SHARED_PAGE) {
        // Full. Starting over drops every place in it, so what is gathered is sent first; more
        // than once a frame would only trade places, and the rest draw from their own textures.
        if (sp.started == frame_no_) return nullptr;
        flush();
        sp.started = frame_no_;
        sp.generation = ++g_generations;
        sp.shelf_x = sp.shelf_y = sp.shelf_h = 0;
        if (bw > SHARED_PAGE || bh > SHARED_PAGE) return nullptr;
    }
    // The picture with its edge texels repeated B times around it.
    sp.bordered.resize(size_t(bw) * bh * 4);
    const uint8_t* src = d.pixels.rgba.data();
    for (int y = 0; y < bh; ++y) {
        const int sy = std::clamp(y - B, 0, d.h - 1);
        uint8_t* row = &sp.bordered[size_t(y) * bw * 4];
        const uint8_t* srow = src + size_t(sy) * d.w * 4;
        for (int x = 0; x < B; ++x) std::memcpy(row + x * 4, srow, 4);
        std::memcpy(row + B * 4, srow, size_t(d.w) * 4);
        for (int x = B + d.w; x < bw; ++x) std::memcpy(row + x * 4, srow + (d.w - 1) * 4, 4);
    }
    const SDL_Rect at{sp.shelf_x, sp.shelf_y, bw, bh};
    if (SDL_UpdateTexture(sp.data->tex, &at, sp.bordered.data(), bw * 4) != 0) return nullptr;
    d.page_generation = sp.generation;
    d.page_x = sp.shelf_x + B;
    d.page_y = sp.shelf_y + B;
    sp.shelf_x += bw;
    sp.shelf_h = std::max(sp.shelf_h, bh);
    return sp.data.get();
}

bool Canvas::upload_page(GlyphPage& p) {
    TextureData& d = *p.data;
    if (!renderer_) return false;
    if (!d.tex || d.device.lock() != device_alive_) {
        d.device = device_alive_;
        d.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  PAGE_SIZE, PAGE_SIZE);
        if (!d.tex) return false;
        SDL_SetTextureBlendMode(d.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(d.tex, SDL_ScaleModeLinear);
        p.dirty_y0 = 0;
        p.dirty_y1 = PAGE_SIZE;
    }
    if (p.dirty_y1 > p.dirty_y0) {
        // Quads already gathered use other parts of the page, so they may wait for the flush.
        SDL_Rect rows{0, p.dirty_y0, PAGE_SIZE, p.dirty_y1 - p.dirty_y0};
        SDL_UpdateTexture(d.tex, &rows, d.pixels.rgba.data() + size_t(p.dirty_y0) * PAGE_SIZE * 4,
                          PAGE_SIZE * 4);
        p.dirty_y0 = p.dirty_y1 = 0;
    }
    return true;
}

double Canvas::pixel() const {
    double s = full_.scale_factor();
    return s > 0 ? 1.0 / s : 1.0;
}

Rect Canvas::visible_local_rect() const {
    if (!renderer_ || out_w_ <= 0 || out_h_ <= 0) return {};
    const Rect out = clip_on_ ? Rect{double(clip_[0]), double(clip_[1]), double(clip_[2]),
                                     double(clip_[3])}
                              : Rect{0, 0, double(out_w_), double(out_h_)};
    const Transform2D inv = full_.inverse();
    Vec2 lo{1e300, 1e300}, hi{-1e300, -1e300};
    for (Vec2 corner : {out.position, Vec2{out.end().x, out.position.y}, out.end(),
                        Vec2{out.position.x, out.end().y}}) {
        const Vec2 p = inv.xform(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi - lo};
}

void Canvas::set_clip(std::optional<Rect> r) {
    if (!r) {
        set_clip_pixels(std::nullopt);
        return;
    }
    Vec2 a = full_.xform(r->position), b = full_.xform(r->end());
    set_clip_pixels(
        Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}});
}

void Canvas::set_clip_pixels(std::optional<Rect> r) {
    if (!renderer_) return;
    if (!r) {
        if (!clip_on_) return;
        flush();
        clip_on_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    int x0 = static_cast<int>(std::floor(r->position.x)),
        y0 = static_cast<int>(std::floor(r->position.y));
    int x1 = static_cast<int>(std::ceil(r->end().x)), y1 = static_cast<int>(std::ceil(r->end().y));
    const int want[4] = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (clip_on_ && std::equal(want, want + 4, clip_)) return;
    flush();
    clip_on_ = true;
    std::copy(want, want + 4, clip_);
    SDL_Rect rect{want[0], want[1], want[2], want[3]};
    SDL_RenderSetClipRect(renderer_, &rect);
}

bool Canvas::fill_plain_batch() {
    if (!target_ || batch_tex_) return false;
    // What the renderer holds queued lies under this batch.
    if (SDL_RenderFlush(renderer_) != 0) return false;
    if (SDL_MUSTLOCK(target_) && SDL_LockSurface(target_) != 0) return false;
    RasterTarget t{static_cast<uint8_t*>(target_->pixels), target_->pitch, target_->w, target_->h};
    if (clip_on_) {
        t.clip_x0 = clip_[0], t.clip_y0 = clip_[1];
        t.clip_x1 = clip_[0] + clip_[2], t.clip_y1 = clip_[1] + clip_[3];
    } else {
        t.clip_x1 = t.w, t.clip_y1 = t.h;
    }
    const bool ok = fill_triangles(t, verts_, idx_);
    if (SDL_MUSTLOCK(target_)) SDL_UnlockSurface(target_);
    return ok;
}

bool Canvas::cut_to_region() {
    if (out_w_ <= 0 || out_h_ <= 0) return false;
    double x0, y0, x1, y1;
    drawn_region(x0, y0, x1, y1);
    // A quarter of a pixel inside the region: no pixel centre lies between, so what is covered
    // stays the same, and a corner on the line is well inside the driver's view.
    const float r[4] = {float(std::max(x0, 0.0) + 0.25), float(std::max(y0, 0.0) + 0.25),
                        float(std::min(x1, double(out_w_)) - 0.25),
                        float(std::min(y1, double(out_h_)) - 0.25)};
    const size_t nv = verts_.size();
    // A larger batch than any before takes twice its room at once, so that the batches of the
    // next frames, a little larger again, find theirs (a warm frame allocates nothing).
    auto room = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(2 * n);
    };
    room(outcodes_, nv);
    outcodes_.resize(nv);
    uint8_t any = 0;
    for (size_t i = 0; i < nv; ++i) any |= outcodes_[i] = outcode(verts_[i], r);
    if (!any) return false;
    cut_idx_.clear();
    if (r[0] > r[2] || r[1] > r[3]) return true;  // nothing of the output is drawn
    const size_t ni = idx_.size() - idx_.size() % 3;
    room(cut_idx_, ni + 3 * 256);
    room(verts_, nv + 7 * 64);
    for (size_t i = 0; i < ni; i += 3) {
        const int i0 = idx_[i], i1 = idx_[i + 1], i2 = idx_[i + 2];
        const uint8_t c0 = outcodes_[size_t(i0)], c1 = outcodes_[size_t(i1)],
                      c2 = outcodes_[size_t(i2)];
        if ((c0 | c1 | c2) == 0) {
            cut_idx_.insert(cut_idx_.end(), {i0, i1, i2});
            continue;
        }
        if (c0 & c1 & c2) continue;  // wholly beyond one side: nothing of it is seen
        // The triangle cut side by side: each cut adds a corner at most (seven in all), unless
        // rounding bends a sliver; one that would outgrow its room is sent whole instead.
        constexpr int ROOM = 16;
        std::array<Vertex, ROOM> poly_a, poly_b;
        poly_a[0] = verts_[size_t(i0)];
        poly_a[1] = verts_[size_t(i1)];
        poly_a[2] = verts_[size_t(i2)];
        Vertex* in = poly_a.data();
        Vertex* out = poly_b.data();
        int n = 3;
        bool fits = true;
        const uint8_t crossed = c0 | c1 | c2;
        for (int side = 0; side < 4 && n >= 3 && fits; ++side) {
            if (!(crossed & (1 << side))) continue;
            int m = 0;
            for (int k = 0; k < n && fits; ++k) {
                const Vertex& a = in[k];
                const Vertex& b = in[(k + 1) % n];
                const bool a_in = inside(a, side, r), b_in = inside(b, side, r);
                fits = m + 2 <= ROOM;
                if (!fits) break;
                if (a_in) out[m++] = a;
                if (a_in != b_in) out[m++] = meet(a, b, side, r);
            }
            std::swap(in, out);
            n = m;
        }
        if (!fits) {
            cut_idx_.insert(cut_idx_.end(), {i0, i1, i2});
            continue;
        }
        ++stats_.cut;
        if (n < 3) continue;
        const int base = int(verts_.size());
        verts_.insert(verts_.end(), in, in + n);
        for (int k = 1; k + 1 < n; ++k)
            cut_idx_.insert(cut_idx_.end(), {base, base + k, base + k + 1});
    }
    return true;
}

void Canvas::flush() {
    if (renderer_ && !idx_.empty()) {
        const int made = static_cast<int>(verts_.size());
        if (!fill_plain_batch()) {
            const std::vector<int>& idx = !software_ && cut_to_region() ? cut_idx_ : idx_;
            if (!idx.empty())
                SDL_RenderGeometry(renderer_, batch_tex_,
                                   reinterpret_cast<const SDL_Vertex*>(verts_.data()),
                                   static_cast<int>(verts_.size()), idx.data(),
                                   static_cast<int>(idx.size()));
        }
        ++stats_.draw_calls;
        stats_.vertices += made;
    }
    verts_.clear();
    idx_.clear();
}

void Canvas::start_frame() {
    flush();
    if (renderer_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_GetRendererOutputSize(renderer_, &out_w_, &out_h_);
    }
    clip_on_ = false;
    stats_ = {};
    ++frame_no_;
}

int Canvas::begin(TextureData* tex, bool may_share) {
    plain_u_ = plain_v_ = 0;
    map_u0_ = map_v0_ = 0;
    map_su_ = map_sv_ = 1;
    if (!tex && !software_ && renderer_) {
        // Sampling costs a renderer of the graphics card nothing, while every change of
        // texture sends the batch: plain pieces share the discs' batch through its white texel.
        TextureData* d = discs().data();
        if (d && upload(*d)) {
            tex = d;
            plain_u_ = white_u_;
            plain_v_ = white_v_;
        }
    }
    if (tex && may_share && !software_ && renderer_ && shared_on_) {
        if (TextureData* page = in_page(*tex)) {
            map_su_ = float(tex->w) / float(SHARED_PAGE);
            map_sv_ = float(tex->h) / float(SHARED_PAGE);
            map_u0_ = float(tex->page_x) / float(SHARED_PAGE);
            map_v0_ = float(tex->page_y) / float(SHARED_PAGE);
            plain_u_ = map_u0_ + plain_u_ * map_su_;
            plain_v_ = map_v0_ + plain_v_ * map_sv_;
            tex = page;
        }
    }
    SDL_Texture* t = tex ? tex->tex : nullptr;
    if (t != batch_tex_) {
        flush();
        batch_tex_ = t;
        if (tex)
            batch_hold_ = tex->shared_from_this();
        else
            batch_hold_.reset();
    }
    return static_cast<int>(verts_.size());
}

void Canvas::drawn_region(double& x0, double& y0, double& x1, double& y1) const {
    if (clip_on_) {
        x0 = clip_[0], y0 = clip_[1], x1 = clip_[0] + clip_[2], y1 = clip_[1] + clip_[3];
    } else {
        x0 = y0 = 0, x1 = out_w_, y1 = out_h_;
    }
}

double Canvas::shown_part(double bx0, double by0, double bx1, double by1) const {
    const double w = bx1 - bx0, h = by1 - by0;
    if (w <= 0 || h <= 0) return 0;
    double x0, y0, x1, y1;
    drawn_region(x0, y0, x1, y1);
    const double sw = std::min(bx1, x1) - std::max(bx0, x0),
                 sh = std::min(by1, y1) - std::max(by0, y0);
    return sw > 0 && sh > 0 ? std::min(1.0, sw * sh / (w * h)) : 0;
}

void Canvas::end_plain(int first_idx) {
    const size_t n = idx_.size();
    stats_.triangles += int(n - size_t(first_idx)) / 3;
    double area = 0;
    for (size_t i = size_t(first_idx); i + 2 < n; i += 3) {
        const Vertex &a = verts_[size_t(idx_[i])], &b = verts_[size_t(idx_[i + 1])],
                     &c = verts_[size_t(idx_[i + 2])];
        const double whole = std::abs(double(b.x - a.x) * double(c.y - a.y) -
                                      double(c.x - a.x) * double(b.y - a.y));
        // What of it the output (or the clip) shows, by its bounding box.
        area += whole * shown_part(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                                   std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}));
    }
    stats_.triangle_pixels += area / 2;
}

void Canvas::count(int& quads, double& pixels, double drawn) {
    if (drawn < 0) return;  // skipped: nothing to see
    ++quads;
    pixels += drawn;
}

void Canvas::vertex(Vec2 p, Color c) {
    vertex(p, c, plain_u_, plain_v_);
}

void Canvas::vertex(Vec2 p, Color c, float u, float v) {
    const Vec2 q = full_.xform(p);
    const Color m = c * modulate_;
    verts_.push_back(
        {float(q.x), float(q.y), to8(m.r), to8(m.g), to8(m.b), to8(m.a), u, v});
}

double Canvas::quad(TextureData* tex, Vec2 a, Vec2 b, Color c, float u0, float v0, float u1,
                    float v1) {
    if (to8((c * modulate_).a) == 0) return -1;  // blended at alpha 0: nothing to see
    double pixels = 0;
    if (tex && software_ && prepared_quad(tex, a, b, c, u0, v0, u1, v1, pixels)) return pixels;
    // Read past its edges, a picture repeats its edge texels; in the page it would read its
    // neighbours.
    const bool within = std::min({u0, v0, u1, v1}) >= 0 && std::max({u0, v0, u1, v1}) <= 1;
    const int o = begin(tex, within);
    if (!tex) {
        u0 = u1 = plain_u_;
        v0 = v1 = plain_v_;
    } else {
        u0 = map_u0_ + u0 * map_su_, u1 = map_u0_ + u1 * map_su_;
        v0 = map_v0_ + v0 * map_sv_, v1 = map_v0_ + v1 * map_sv_;
    }
    vertex(a, c, u0, v0);
    vertex({b.x, a.y}, c, u1, v0);
    vertex(b, c, u1, v1);
    vertex({a.x, b.y}, c, u0, v1);
    for (int k : {0, 1, 2, 0, 2, 3}) idx_.push_back(o + k);
    const Vertex* v = &verts_[size_t(o)];
    const double whole = std::abs(double(v[2].x - v[0].x) * double(v[2].y - v[0].y));
    return whole * shown_part(std::min({v[0].x, v[1].x, v[2].x, v[3].x}),
                              std::min({v[0].y, v[1].y, v[2].y, v[3].y}),
                              std::max({v[0].x, v[1].x, v[2].x, v[3].x}),
                              std::max({v[0].y, v[1].y, v[2].y, v[3].y}));
}

void Canvas::fill_convex(std::span<const Vec2> pts, Color c, bool aa) {
    if (pts.size() < 3) return;
    const int o = begin(nullptr);
    const int i0 = int(idx_.size());
    Vec2 centre;
    for (auto& p : pts) centre += p;
    centre = centre / static_cast<double>(pts.size());
    int n = static_cast<int>(pts.size());
    vertex(centre, c);
    for (auto& p : pts) vertex(p, c);
    for (int i = 0; i < n; ++i)
        for (int k : {0, 1 + i, 1 + (i + 1) % n}) idx_.push_back(o + k);
    if (aa) {
        vertex_normals(pts, true, normals_);
        double sign = signed_area(pts) > 0 ? -1.0 : 1.0;  // outward for either winding
        double f = pixel();
        Color clear = c.with_alpha(0);
        for (int i = 0; i < n; ++i) vertex(pts[i] + normals_[i] * (sign * f), clear);
        for (int i = 0; i < n; ++i) {
            int a = 1 + i, b = 1 + (i + 1) % n, fa = 1 + n + i, fb = 1 + n + (i + 1) % n;
            for (int k : {a, b, fb, a, fb, fa}) idx_.push_back(o + k);
        }
    }
    end_plain(i0);
}

void Canvas::stroke(std::span<const Vec2> pts, Color c, double width, bool aa, bool closed) {
    if (pts.size() < 2) return;
    double f = pixel();
    double half = width / 2.0;
    // A line thinner than a pixel fades instead of vanishing.
    if (width < f) {
        c = c.with_alpha(c.a * width / f);
        half = f / 2.0;
    }
    vertex_normals(pts, closed, normals_);
    int n = static_cast<int>(pts.size());
    const int o = begin(nullptr);
    const int i0 = int(idx_.size());
    const int lanes = aa ? 4 : 2;
    Color clear = c.with_alpha(0);
    const double core = std::max(0.0, half - f / 2.0), outer = half + f / 2.0;
    for (int i = 0; i < n; ++i) {
        Vec2 p = pts[i], nn = normals_[i];
        if (aa) {
            vertex(p - nn * outer, clear);
            vertex(p - nn * core, c);
            vertex(p + nn * core, c);
            vertex(p + nn * outer, clear);
        } else {
            vertex(p - nn * half, c);
            vertex(p + nn * half, c);
        }
    }
    int segs = closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
        int a = o + i * lanes, b = o + ((i + 1) % n) * lanes;
        for (int l = 0; l + 1 < lanes; ++l)
            for (int k : {a + l, a + l + 1, b + l + 1, a + l, b + l + 1, b + l}) idx_.push_back(k);
    }
    end_plain(i0);
}

void Canvas::fill_between(std::span<const Vec2> outer, std::span<const Vec2> inner, Color c) {
    size_t n = std::min(outer.size(), inner.size());
    if (n < 2) return;
    const int o = begin(nullptr);
    const int i0 = int(idx_.size());
    for (size_t i = 0; i < n; ++i) {
        vertex(outer[i], c);
        vertex(inner[i], c);
    }
    for (size_t i = 0; i < n; ++i) {
        int a = o + int(i * 2), b = o + int(((i + 1) % n) * 2);
        for (int k : {a, a + 1, b + 1, a, b + 1, b}) idx_.push_back(k);
    }
    end_plain(i0);
}

const std::vector<Vec2>& Canvas::unit_circle(int segs) {
    segs = std::clamp(segs, 1, MAX_CIRCLE_SEGMENTS);
    if (circles_.size() <= size_t(segs)) circles_.resize(size_t(segs) + 1);
    auto& pts = circles_[size_t(segs)];
    if (pts.empty()) {
        pts.reserve(size_t(segs));
        for (int i = 0; i < segs; ++i) pts.push_back(Vec2::from_angle(TAU * i / segs));
    }
    return pts;
}

void Canvas::arc_into(std::vector<Vec2>& out, Vec2 c, double r, double a0, double a1, int segs) {
    out.clear();
    // One rotation per step: the arc costs two angles, not two per point.
    const Vec2 step = Vec2::from_angle((a1 - a0) / segs);
    Vec2 d = Vec2::from_angle(a0);
    for (int i = 0; i <= segs; ++i) {
        out.push_back(c + d * r);
        d = {d.x * step.x - d.y * step.y, d.x * step.y + d.y * step.x};
    }
}

void Canvas::rounded_rect_into(std::vector<Vec2>& out, const Rect& r,
                               const std::array<double, 4>& radius, int detail) {
    detail = std::max(1, detail);
    const auto& unit = unit_circle(4 * detail);
    double maxr = std::min(r.size.x, r.size.y) / 2.0;
    out.clear();
    // Corner centres and start angles, clockwise on screen from the top-left.
    const Vec2 corners[4] = {
        r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    const Vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        double rad = std::clamp(radius[k], 0.0, std::max(0.0, maxr));
        Vec2 c = corners[k] + Vec2{inward[k].x * rad, inward[k].y * rad};
        // Corner k starts at half a turn plus k quarter turns.
        for (int s = 0; s <= detail; ++s)
            out.push_back(c + unit[size_t((2 * detail + k * detail + s) % (4 * detail))] * rad);
    }
}

void Canvas::draw_line(Vec2 a, Vec2 b, Color c, double width, bool antialiased) {
    const Vec2 pts[2] = {a, b};
    stroke(pts, c, width, antialiased, false);
}

void Canvas::draw_polyline(std::span<const Vec2> points, Color c, double width, bool antialiased,
                           bool closed) {
    stroke(points, c, width, antialiased, closed);
}

void Canvas::draw_polygon(std::span<const Vec2> points, Color c, bool antialiased) {
    fill_convex(points, c, antialiased);
}

void Canvas::draw_rect(const Rect& r, Color c, bool filled, double width) {
    if (filled) {
        count(stats_.rects, stats_.rect_pixels,
              quad(nullptr, r.position, r.end(), c));  // axis-aligned: crisp
        return;
    }
    const Vec2 pts[4] = {
        r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    stroke(pts, c, width, true, true);
}

const Texture& Canvas::discs() {
    if (!discs_.valid()) {
        discs_ = make_texture(disc_pixels(), "", false);
        // The middle of the largest disc: opaque white however the texels are filtered.
        const int l = DISC_LEVELS - 1;
        white_u_ = float(disc_x(l) + disc_cell(l) / 2.0) / float(discs_.width());
        white_v_ = float(disc_cell(l) / 2.0) / float(discs_.height());
    }
    return discs_;
}

uint64_t Canvas::prepared_key(const TextureData* d, int sx, int sy, int sw, int sh, int qw,
                              int qh, uint32_t rgba) {
    // A word at a time, multiplied and folded: the look-up is on every tinted picture drawn,
    // and a collision is caught by comparing the fields.
    uint64_t h = 0x243F6A8885A308D3ull;
    auto mix = [&](uint64_t v) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    mix(reinterpret_cast<uintptr_t>(d));
    mix((uint64_t(uint32_t(sx)) << 32) | uint32_t(sy));
    mix((uint64_t(uint32_t(sw)) << 32) | uint32_t(sh));
    mix((uint64_t(uint32_t(qw)) << 32) | uint32_t(qh));
    mix(rgba);
    return h;
}

void Canvas::make_prepared_slots() {
    if (!software_ || !prepared_.empty()) return;
    prepared_.resize(MAX_PREPARED);
    for (Prepared& e : prepared_) e.data = std::make_shared<TextureData>();
    prepared_index_.assign(2 * MAX_PREPARED, -1);  // a power of two, at most half full
    prepared_live_.reserve(MAX_PREPARED);
    prepared_free_.reserve(MAX_PREPARED);
    for (int i = int(MAX_PREPARED) - 1; i >= 0; --i) prepared_free_.push_back(i);
}

int Canvas::find_prepared(uint64_t key) const {
    const size_t mask = prepared_index_.size() - 1;
    for (size_t h = key & mask;; h = (h + 1) & mask) {
        const int32_t i = prepared_index_[h];
        if (i < 0 || prepared_[size_t(i)].key == key) return i;
    }
}

void Canvas::index_prepared(int i) {
    const size_t mask = prepared_index_.size() - 1;
    size_t h = prepared_[size_t(i)].key & mask;
    while (prepared_index_[h] >= 0) h = (h + 1) & mask;
    prepared_index_[h] = i;
}

void Canvas::unindex_prepared(int i) {
    const size_t mask = prepared_index_.size() - 1;
    size_t hole = prepared_[size_t(i)].key & mask;
    while (prepared_index_[hole] != i) hole = (hole + 1) & mask;
    // Later entries of the probe run move back into the hole when their home allows it, so
    // a search still meets no gap before its key.
    for (size_t j = (hole + 1) & mask; prepared_index_[j] >= 0; j = (j + 1) & mask) {
        const size_t home = prepared_[size_t(prepared_index_[j])].key & mask;
        if (((j - home) & mask) >= ((j - hole) & mask)) {
            prepared_index_[hole] = prepared_index_[j];
            hole = j;
        }
    }
    prepared_index_[hole] = -1;
}

void Canvas::unbatch_prepared(int i) {
    SDL_Texture* t = prepared_[size_t(i)].data->tex;
    if (!t || t != batch_tex_) return;
    flush();
    batch_tex_ = nullptr;
    batch_hold_.reset();
}

void Canvas::release_prepared(int i) {
    Prepared& e = prepared_[size_t(i)];
    if (e.at < 0) return;
    unindex_prepared(i);
    // Out of the live list: the last one takes its place.
    const int32_t last = prepared_live_.back();
    prepared_live_[size_t(e.at)] = last;
    prepared_[size_t(last)].at = e.at;
    prepared_live_.pop_back();
    e.at = -1;
    prepared_pixels_ -= int64_t(e.dw) * e.dh;
    unbatch_prepared(i);
    TextureData& d = *e.data;
    if (d.tex && d.device.lock() == device_alive_) SDL_DestroyTexture(d.tex);
    d.tex = nullptr;
    e.source.reset();
    e.raw = nullptr;
    prepared_free_.push_back(i);
}

bool Canvas::prepared_quad(TextureData* tex, Vec2 a, Vec2 b, Color c, float u0, float v0,
                           float u1, float v1, double& pixels) {
    constexpr int SMALL_AREA = 256 * 256;  // shots, glows, glyphs, icons
    constexpr int MAX_AREA = 2048 * 2048;  // a background layer
    if (prepared_.empty()) return false;
    const PixelImage& src = tex->pixels;
    if (src.empty() || src.width != tex->w || src.height != tex->h) return false;
    if (u1 <= u0 || v1 <= v0) return false;
    // Only a quad that stays axis-aligned on the output is a plain copy.
    const Vec2 p0 = full_.xform(a), p1 = full_.xform({b.x, a.y}), p2 = full_.xform(b),
               p3 = full_.xform({a.x, b.y});
    if (std::abs(p0.y - p1.y) > 1e-3 || std::abs(p0.x - p3.x) > 1e-3 ||
        std::abs(p2.y - p3.y) > 1e-3 || std::abs(p2.x - p1.x) > 1e-3)
        return false;
    if (p2.x < p0.x || p2.y < p0.y) return false;  // mirrored
    // The copy keeps the quad's size (to a quarter of a pixel) inside whole pixels, so a disc
    // covers what it would drawn scaled; only its place snaps to the pixel grid.
    const int qw = int(round_int((p2.x - p0.x) * 4)), qh = int(round_int((p2.y - p0.y) * 4));
    const double fw = qw / 4.0, fh = qh / 4.0;
    const int dw = int(std::ceil(fw - 1e-6)), dh = int(std::ceil(fh - 1e-6));
    const int x0 = int(round_int((p0.x + p2.x - dw) / 2));
    const int y0 = int(round_int((p0.y + p2.y - dh) / 2));
    const int x1 = x0 + dw, y1 = y0 + dh;
    const int sx = int(round_int(u0 * tex->w)), sy = int(round_int(v0 * tex->h));
    const int sw = int(round_int(u1 * tex->w)) - sx, sh = int(round_int(v1 * tex->h)) - sy;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || sx < 0 || sy < 0 || sx + sw > tex->w ||
        sy + sh > tex->h)
        return false;
    const int64_t area = int64_t(dw) * dh;
    if (area > MAX_AREA || int64_t(sw) * sh > MAX_AREA) return false;
    const bool big = area > SMALL_AREA || int64_t(sw) * sh > SMALL_AREA;
    const Color m = c * modulate_;
    Uint8 r8 = to8(m.r), g8 = to8(m.g), b8 = to8(m.b), a8 = to8(m.a);
    if (a8 == 0) {
        pixels = -1;  // nothing to see
        return true;
    }
    // Fades step by eight levels of alpha, so a fading picture keeps a few copies, not one a frame.
    if (a8 < 255) a8 = Uint8(std::min(255, (a8 + 4) / 8 * 8));
    const bool plain = r8 == 255 && g8 == 255 && b8 == 255 && a8 == 255;
    if (plain && qw == sw * 4 && qh == sh * 4) return false;  // already the library's fast copy
    const uint32_t rgba = (uint32_t(r8) << 24) | (uint32_t(g8) << 16) | (uint32_t(b8) << 8) | a8;
    const uint64_t key = prepared_key(tex, sx, sy, sw, sh, qw, qh, rgba);
    int slot = find_prepared(key);
    if (slot >= 0) {
        const Prepared& e = prepared_[size_t(slot)];
        if (e.raw != tex || e.source.expired() || e.sx != sx || e.sy != sy || e.sw != sw ||
            e.sh != sh || e.qw != qw || e.qh != qh || e.rgba != rgba) {
            release_prepared(slot);
            slot = -1;
        }
    }
    if (slot < 0) {
        // Making copies costs the frame; past a few a frame the picture is drawn as before.
        if (stats_.prepared_made >= MAX_PREPARED_PER_FRAME) return false;
        if (big) {
            // A large picture whose size keeps changing (a zoom) is drawn as before rather
            // than copied again every frame: one copy of it per second at most.
            for (int32_t i : prepared_live_) {
                const Prepared& e = prepared_[size_t(i)];
                if (e.raw == tex && e.sx == sx && e.sy == sy && e.sw == sw && e.sh == sh &&
                    e.made + 60 > frame_no_)
                    return false;
            }
        }
        // A copy unused for two seconds gives its slot (one of the same size first, whose
        // texture serves as it is), and so does the least recently used one once the slots or
        // the pixels run out (one not drawn in this frame first).
        int same = -1, stale = -1, lru = -1, oldest = -1;
        for (int32_t i : prepared_live_) {
            const Prepared& e = prepared_[size_t(i)];
            if (oldest < 0 || e.used < prepared_[size_t(oldest)].used) oldest = i;
            if (e.used < frame_no_ && (lru < 0 || e.used < prepared_[size_t(lru)].used)) lru = i;
            if (e.used + 120 >= frame_no_) continue;
            if (e.dw == dw && e.dh == dh) {
                same = i;
                break;
            }
            if (stale < 0) stale = i;
        }
        int victim = same >= 0 ? same : stale;
        if (victim < 0 && (prepared_free_.empty() || prepared_pixels_ + area > MAX_PREPARED_PIXELS))
            victim = lru >= 0 ? lru : oldest;
        if (victim >= 0) {
            // Taken over as it is: out of the index and the count, its texture kept.
            Prepared& e = prepared_[size_t(victim)];
            unindex_prepared(victim);
            prepared_pixels_ -= int64_t(e.dw) * e.dh;
            e.dw = e.dh = 0;
            slot = victim;
        }
        while (!prepared_live_.empty() && prepared_pixels_ + area > MAX_PREPARED_PIXELS) {
            int j = -1;
            for (int32_t i : prepared_live_)
                if (i != slot && (j < 0 || prepared_[size_t(i)].used < prepared_[size_t(j)].used))
                    j = i;
            if (j < 0) break;
            release_prepared(j);
        }
        if (slot < 0) {
            if (prepared_free_.empty()) return false;
            slot = prepared_free_.back();
            prepared_free_.pop_back();
            Prepared& e = prepared_[size_t(slot)];
            e.at = int32_t(prepared_live_.size());
            prepared_live_.push_back(slot);
        }
        Prepared& e = prepared_[size_t(slot)];
        TextureData& d = *e.data;
        // Written in place: nothing gathered may still read the old copy.
        unbatch_prepared(slot);
        const bool alive = d.tex && d.device.lock() == device_alive_;
        if (!alive || d.w != dw || d.h != dh) {
            if (alive) SDL_DestroyTexture(d.tex);
            d.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                      SDL_TEXTUREACCESS_STREAMING, dw, dh);
            d.device = device_alive_;
            d.w = dw;
            d.h = dh;
            if (d.tex) {
                SDL_SetTextureBlendMode(d.tex, SDL_BLENDMODE_BLEND);
                // Unscaled: no filtering wanted.
                SDL_SetTextureScaleMode(d.tex, SDL_ScaleModeNearest);
            }
        }
        void* out = nullptr;
        int pitch = 0;
        if (!d.tex || SDL_LockTexture(d.tex, nullptr, &out, &pitch) != 0) {
            e.dw = e.dh = 0;  // counted out already
            e.key = key;
            index_prepared(slot);
            release_prepared(slot);
            return false;
        }
        copier_.copy(src, CopyPart{sx, sy, sw, sh, fw, fh, dw, dh, r8, g8, b8, a8},
                     static_cast<uint8_t*>(out), pitch);
        SDL_UnlockTexture(d.tex);
        e.source = tex->weak_from_this();
        e.raw = tex;
        e.key = key;
        e.sx = sx, e.sy = sy, e.sw = sw, e.sh = sh, e.dw = dw, e.dh = dh, e.rgba = rgba;
        e.qw = qw, e.qh = qh;
        e.made = frame_no_;
        index_prepared(slot);
        prepared_pixels_ += area;
        ++stats_.prepared_made;
    }
    Prepared& e = prepared_[size_t(slot)];
    e.used = frame_no_;
    const int o = begin(e.data.get());
    const float fx0 = float(x0), fy0 = float(y0), fx1 = float(x1), fy1 = float(y1);
    verts_.push_back({fx0, fy0, 255, 255, 255, 255, 0, 0});
    verts_.push_back({fx1, fy0, 255, 255, 255, 255, 1, 0});
    verts_.push_back({fx1, fy1, 255, 255, 255, 255, 1, 1});
    verts_.push_back({fx0, fy1, 255, 255, 255, 255, 0, 1});
    for (int k : {0, 1, 2, 0, 2, 3}) idx_.push_back(o + k);
    pixels = double(dw) * dh * shown_part(x0, y0, x1, y1);
    return true;
}

void Canvas::draw_circle(Vec2 center, double radius, Color c, bool filled, double width,
                         int segments) {
    if (radius <= 0) return;
    const double r_px = radius / pixel();
    if (filled && segments <= 0) {
        // A drawn disc's rim is half a pixel past its radius on average: the picture's rim
        // (half a texel past its radius) is scaled to land there. The smallest picture at least
        // as large is used, shrunk by at most half.
        const double rim_px = r_px + 0.5;
        int level = 0;
        while (level < DISC_LEVELS && disc_radius(level) + 0.5 < rim_px) ++level;
        TextureData* d = level < DISC_LEVELS ? discs().data() : nullptr;
        if (d && upload(*d)) {
            const int cell = disc_cell(level), x0 = disc_x(level);
            const double half = (cell / 2.0) * (rim_px / (disc_radius(level) + 0.5)) * pixel();
            count(stats_.pictures, stats_.picture_pixels,
                  quad(d, center - Vec2{half, half}, center + Vec2{half, half}, c,
                       float(x0) / d->w, 0, float(x0 + cell) / d->w, float(cell) / d->h));
            return;
        }
    }
    if (segments <= 0) segments = auto_segments(r_px);
    const auto& unit = unit_circle(segments);
    pts_a_.clear();
    for (const Vec2& u : unit) pts_a_.push_back(center + u * radius);
    if (filled)
        fill_convex(pts_a_, c, true);
    else
        stroke(pts_a_, c, width, true, true);
}

void Canvas::draw_arc(Vec2 center, double radius, double start, double end, int segments, Color c,
                      double width, bool antialiased) {
    if (radius <= 0 || start == end) return;
    if (segments <= 0) segments = auto_segments(radius / pixel());
    segments = std::min(segments, MAX_CIRCLE_SEGMENTS);
    bool full_turn = std::abs(end - start) >= TAU - 1e-9;
    arc_into(pts_a_, center, radius, start, end, segments);
    if (full_turn) pts_a_.pop_back();
    stroke(pts_a_, c, width, antialiased, full_turn);
}

void Canvas::draw_ring(Vec2 center, double inner_radius, double outer_radius, Color c,
                       int segments) {
    if (outer_radius <= inner_radius) return;
    draw_arc(center, (inner_radius + outer_radius) / 2.0, 0, TAU, segments, c,
             outer_radius - inner_radius);
}

void Canvas::draw_style_box(const StyleBoxFlat& s, const Rect& rect) {
    if (s.empty) return;
    Rect r{rect.position - Vec2{s.expand_margin[0], s.expand_margin[1]},
           rect.size + Vec2{s.expand_margin[0] + s.expand_margin[2],
                            s.expand_margin[1] + s.expand_margin[3]}};
    if (r.size.x <= 0 || r.size.y <= 0) return;
    const auto& bw = s.border_width;
    bool has_border = bw[0] > 0 || bw[1] > 0 || bw[2] > 0 || bw[3] > 0;
    auto& outer = pts_a_;
    rounded_rect_into(outer, r, s.corner_radius, s.corner_detail);
    if (!has_border) {
        if (s.draw_center) fill_convex(outer, s.bg_color, true);
        return;
    }
    Rect in{r.position + Vec2{bw[0], bw[1]}, r.size - Vec2{bw[0] + bw[2], bw[1] + bw[3]}};
    in.size = {std::max(0.0, in.size.x), std::max(0.0, in.size.y)};
    // Inner radii shrink by the wider of the two borders meeting at the corner.
    std::array<double, 4> inner_r{std::max(0.0, s.corner_radius[0] - std::max(bw[0], bw[1])),
                                  std::max(0.0, s.corner_radius[1] - std::max(bw[2], bw[1])),
                                  std::max(0.0, s.corner_radius[2] - std::max(bw[2], bw[3])),
                                  std::max(0.0, s.corner_radius[3] - std::max(bw[0], bw[3]))};
    auto& inner = pts_b_;
    rounded_rect_into(inner, in, inner_r, s.corner_detail);
    if (s.draw_center && in.size.x > 0 && in.size.y > 0) fill_convex(inner, s.bg_color, false);
    fill_between(outer, inner, s.border_color);
    // Feather only the outside rim.
    vertex_normals(outer, true, normals_);
    double f = pixel();
    rim_.resize(outer.size());
    for (size_t i = 0; i < outer.size(); ++i) rim_[i] = outer[i] - normals_[i] * f;
    const int o = begin(nullptr);
    const int i0 = int(idx_.size());
    int n = static_cast<int>(outer.size());
    for (int i = 0; i < n; ++i) {
        vertex(outer[i], s.border_color);
        vertex(rim_[i], s.border_color.with_alpha(0));
    }
    for (int i = 0; i < n; ++i) {
        int a = o + i * 2, b = o + ((i + 1) % n) * 2;
        for (int k : {a, a + 1, b + 1, a, b + 1, b}) idx_.push_back(k);
    }
    end_plain(i0);
}

void Canvas::draw_texture(const Texture& tex, Vec2 pos, Color tint) {
    if (!tex.valid()) return;
    draw_texture_rect(tex, {pos, tex.size()}, tint);
}

void Canvas::draw_texture_rect(const Texture& tex, const Rect& dst, Color tint,
                               std::optional<Rect> src) {
    TextureData* d = tex.data();
    if (!d || d->w <= 0 || d->h <= 0 || !upload(*d)) return;
    Rect s = src.value_or(Rect{0, 0, double(d->w), double(d->h)});
    count(stats_.pictures, stats_.picture_pixels,
          quad(d, dst.position, dst.end(), tint, float(s.position.x / d->w),
               float(s.position.y / d->h), float(s.end().x / d->w), float(s.end().y / d->h)));
}

Texture Canvas::make_texture(const PixelImage& img, const std::string& path, bool placeholder) {
    auto d = std::make_shared<TextureData>();
    d->w = img.width;
    d->h = img.height;
    d->path = path;
    d->placeholder = placeholder;
    d->pixels = img;
    upload(*d);
    return Texture(d);
}

const Canvas::Glyph* Canvas::glyph(int face, int px, int outline_px, char32_t cp) {
    const uint64_t key = (uint64_t(face & 0xFF) << 56) | (uint64_t(outline_px & 0xFF) << 48) |
                         (uint64_t(px & 0xFFFF) << 32) | uint64_t(cp);
    const size_t mask = glyph_slots_.size() - 1;
    size_t at = glyph_home(key);
    for (;; at = (at + 1) & mask) {
        const GlyphSlot& s = glyph_slots_[at];
        if (!s.used) break;
        if (s.key == key) return s.glyph.page >= 0 ? &s.glyph : nullptr;
    }
    // Past its bound the atlas starts over; the glyph then goes where the table has it now.
    auto start_over = [&] {
        start_glyphs_over();
        for (at = glyph_home(key); glyph_slots_[at].used;) at = (at + 1) & mask;
    };
    if (glyph_count_ >= MAX_GLYPHS) start_over();
    Glyph g;
    auto* font = static_cast<TTF_Font*>(fonts_.handle(face, px));
    SDL_Surface* surf = nullptr;
    if (font) {
        TTF_SetFontOutline(font, outline_px);
        surf = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        TTF_SetFontOutline(font, 0);
    }
    // A clear pixel around each glyph keeps the filtering from reading its neighbours.
    const int gw = surf ? surf->w : 0, gh = surf ? surf->h : 0;
    const int w = gw + 2, h = gh + 2;
    if (gw > 0 && gh > 0 && w <= PAGE_SIZE && h <= PAGE_SIZE) {
        GlyphPage* page = pages_.empty() ? nullptr : &pages_[page_at_];
        if (page && page->shelf_x + w > PAGE_SIZE) {
            page->shelf_y += page->shelf_h;
            page->shelf_x = page->shelf_h = 0;
        }
        if (!page || page->shelf_y + h > PAGE_SIZE) {
            if (page && page_at_ + 1 < pages_.size()) {
                page = &pages_[++page_at_];  // emptied when the atlas started over
            } else if (pages_.size() < MAX_GLYPH_PAGES) {
                GlyphPage fresh;
                fresh.data = std::make_shared<TextureData>();
                fresh.data->w = fresh.data->h = PAGE_SIZE;
                fresh.data->pixels.width = fresh.data->pixels.height = PAGE_SIZE;
                fresh.data->pixels.rgba.assign(size_t(PAGE_SIZE) * PAGE_SIZE * 4, 0);
                pages_.push_back(std::move(fresh));
                page_at_ = pages_.size() - 1;
                page = &pages_.back();
            } else {
                start_over();
                page = &pages_[page_at_];
            }
        }
        const int x = page->shelf_x + 1, y = page->shelf_y + 1;
        auto& rgba = page->data->pixels.rgba;
        // Straight into the page in its byte order, as `pixels_of` converts a picture.
        if (SDL_ConvertPixels(gw, gh, surf->format->format, surf->pixels, surf->pitch,
                              SDL_PIXELFORMAT_RGBA32, &rgba[(size_t(y) * PAGE_SIZE + x) * 4],
                              PAGE_SIZE * 4) == 0) {
            if (page->dirty_y1 <= page->dirty_y0) {
                page->dirty_y0 = y;
                page->dirty_y1 = y + gh;
            } else {
                page->dirty_y0 = std::min(page->dirty_y0, y);
                page->dirty_y1 = std::max(page->dirty_y1, y + gh);
            }
            page->shelf_x += w;
            page->shelf_h = std::max(page->shelf_h, h);
            g = {int(page - pages_.data()), x, y, gw, gh, outline_px};
        }
    }
    if (surf) SDL_FreeSurface(surf);
    GlyphSlot& slot = glyph_slots_[at];
    slot = {key, g, true};
    ++glyph_count_;
    return slot.glyph.page >= 0 ? &slot.glyph : nullptr;
}

void Canvas::start_glyphs_over() {
    // What is gathered still reads the pages as they are.
    flush();
    batch_tex_ = nullptr;
    batch_hold_.reset();
    for (GlyphSlot& g : glyph_slots_) g.used = false;
    glyph_count_ = 0;
    for (GlyphPage& p : pages_) {
        // A page under a new identity: the software renderer's copies of the old glyphs are
        // keyed by the page they came from, and must not be taken for the new ones.
        auto fresh = std::make_shared<TextureData>();
        TextureData& old = *p.data;
        fresh->w = old.w;
        fresh->h = old.h;
        fresh->pixels = std::move(old.pixels);
        fresh->tex = old.tex;
        fresh->device = old.device;
        old.tex = nullptr;
        const int used = std::min(PAGE_SIZE, p.shelf_y + p.shelf_h + 1);
        std::memset(fresh->pixels.rgba.data(), 0, size_t(used) * PAGE_SIZE * 4);
        p.data = std::move(fresh);
        p.shelf_x = p.shelf_y = p.shelf_h = 0;
        p.dirty_y0 = 0;
        p.dirty_y1 = used;
    }
    // Filled from the first page again; the runs laid out on the old glyphs are laid out anew.
    page_at_ = 0;
    generation_ = ++g_generations;
}

bool Canvas::text_pixels(const TextStyle& style, int& px, int& outline_px) const {
    if (!fonts_.available() || style.size <= 0) return false;
    const double s = full_.scale_factor();
    px = static_cast<int>(std::lround(style.size * s));
    outline_px = style.outline_size > 0
                     ? std::max(1, static_cast<int>(std::lround(style.outline_size * s)))
                     : 0;
    return px >= 1;
}

void Canvas::lay_out(TextRun& run, std::string_view text, int px, int outline_px, double size) {
    // A text past the string's own room gets room to grow by half again, as the quads below do.
    if (run.text.capacity() < text.size())
        run.text.reserve(std::max<size_t>(text.size() + text.size() / 2, 31));
    run.text.assign(text);
    run.size = size;
    run.px = px;
    run.outline_px = outline_px;
    // A glyph at most per byte and pass, with room for the text to grow: a kept run laid out
    // again for a changing text (a counter, a damage number) allocates once, not as it grows.
    const size_t most = text.size() * (outline_px > 0 ? 2 : 1);
    if (run.quads.capacity() < most) run.quads.reserve(std::max<size_t>(most + most / 2, 32));
    const double unit = size / px;  // layout units per raster pixel at this size
    const float k = 1.0f / PAGE_SIZE;
    // The atlas may start over while the text is laid out, and the glyphs placed before are
    // then gone: it is laid out again on the fresh atlas (a text fills no atlas on its own).
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint64_t generation = generation_;
        run.generation = generation;
        run.quads.clear();
        for (int pass = outline_px > 0 ? 0 : 1; pass < 2; ++pass) {
            const int o = pass == 0 ? outline_px : 0;
            double pen = 0;
            for (size_t i = 0; i < text.size();) {
                const char32_t cp = utf8_next(text, i);
                int face = fonts_.face_for(cp);
                if (face < 0) face = 0;
                auto* font = static_cast<TTF_Font*>(fonts_.handle(face, px));
                if (!font) continue;
                if (const Glyph* g = glyph(face, px, o, cp))
                    run.quads.push_back({g->page, pass == 0, float(pen - g->offset * unit),
                                         float(-(TTF_FontAscent(font) + g->offset) * unit),
                                         float(g->w * unit), float(g->h * unit), g->x * k,
                                         g->y * k, (g->x + g->w) * k, (g->y + g->h) * k});
                pen += fonts_.advance(face, px, cp) * unit;
            }
        }
        if (generation_ == generation) return;
    }
    // Still not whole: drawn as nothing, and laid out again when next drawn.
    run.quads.clear();
    run.generation = 0;
}

void Canvas::draw_run(TextRun& run, std::string_view text, Vec2 baseline, const TextStyle& style) {
    int px = 0, outline_px = 0;
    if (text.empty() || !text_pixels(style, px, outline_px)) return;
    if (run.generation != generation_ || run.px != px || run.outline_px != outline_px ||
        run.size != style.size || run.text != text)
        lay_out(run, text, px, outline_px, style.size);
    for (const TextRun::Quad& q : run.quads) {
        if (size_t(q.page) >= pages_.size()) continue;
        GlyphPage& page = pages_[size_t(q.page)];
        if (!upload_page(page)) continue;
        const Vec2 a = baseline + Vec2{q.x, q.y};
        count(stats_.glyphs, stats_.glyph_pixels,
              quad(page.data.get(), a, a + Vec2{q.w, q.h},
                   q.outline ? style.outline_color : style.color, q.u0, q.v0, q.u1, q.v1));
    }
}

void Canvas::draw_string(std::string_view text, Vec2 baseline, const TextStyle& style) {
    // One run kept for the calls without their own: the buffers stay, so the text is laid out
    // again but nothing is allocated once warm.
    draw_run(scratch_run_, text, baseline, style);
}

}  // namespace velk
