#include "engine/media/canvas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/media/text_layout.h"
#include "engine/media/texture_data.h"

namespace velk {

namespace {

Uint8 to8(double v) {
    return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

// Outward normals of a closed polygon's vertices, mitred and capped; `outward_sign` flips them
// for the winding.
std::vector<Vec2> vertex_normals(const std::vector<Vec2>& p, bool closed) {
    size_t n = p.size();
    std::vector<Vec2> out(n);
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
    return out;
}

double signed_area(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].cross(p[(i + 1) % p.size()]);
    return a / 2.0;
}

}  // namespace

std::vector<Vec2> rounded_rect_points(const Rect& r, const std::array<double, 4>& radius,
                                      int detail) {
    detail = std::max(1, detail);
    double maxr = std::min(r.size.x, r.size.y) / 2.0;
    std::vector<Vec2> pts;
    pts.reserve(4 * (detail + 1));
    // Corner centres and start angles, clockwise on screen from the top-left.
    const Vec2 corners[4] = {
        r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    const Vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        double rad = std::clamp(radius[k], 0.0, std::max(0.0, maxr));
        Vec2 c = corners[k] + Vec2{inward[k].x * rad, inward[k].y * rad};
        double a0 = PI + k * PI / 2.0;
        for (int s = 0; s <= detail; ++s) {
            double a = a0 + (PI / 2.0) * s / detail;
            pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * rad);
        }
    }
    return pts;
}

Canvas::Canvas(SDL_Renderer* renderer, Fonts& fonts)
    : renderer_(renderer), fonts_(fonts), device_alive_(std::make_shared<int>(0)) {
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Canvas::~Canvas() {
    glyphs_.clear();
}

void Canvas::reset_device(SDL_Renderer* renderer) {
    glyphs_.clear();
    device_alive_ = std::make_shared<int>(0);  // textures of the old renderer are its to free
    renderer_ = renderer;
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

double Canvas::pixel() const {
    double s = full().scale_factor();
    return s > 0 ? 1.0 / s : 1.0;
}

void Canvas::set_clip(std::optional<Rect> r) {
    if (!r) {
        set_clip_pixels(std::nullopt);
        return;
    }
    Transform2D t = full();
    Vec2 a = t.xform(r->position), b = t.xform(r->end());
    set_clip_pixels(
        Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}});
}

void Canvas::set_clip_pixels(std::optional<Rect> r) {
    if (!renderer_) return;
    if (!r) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    int x0 = static_cast<int>(std::floor(r->position.x)),
        y0 = static_cast<int>(std::floor(r->position.y));
    int x1 = static_cast<int>(std::ceil(r->end().x)), y1 = static_cast<int>(std::ceil(r->end().y));
    SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &rect);
}

void Canvas::submit(const std::vector<Vertex>& verts, const std::vector<int>& idx,
                    TextureData* tex) {
    if (!renderer_ || verts.empty() || idx.empty()) return;
    Transform2D t = full();
    std::vector<SDL_Vertex> out(verts.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        Vec2 p = t.xform({verts[i].x, verts[i].y});
        Color c = verts[i].c * modulate_;
        out[i].position = {static_cast<float>(p.x), static_cast<float>(p.y)};
        out[i].color = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
        out[i].tex_coord = {verts[i].u, verts[i].v};
    }
    SDL_RenderGeometry(renderer_, tex ? tex->tex : nullptr, out.data(),
                       static_cast<int>(out.size()), idx.data(), static_cast<int>(idx.size()));
}

void Canvas::fill_convex(const std::vector<Vec2>& pts, Color c, bool aa) {
    if (pts.size() < 3) return;
    std::vector<Vertex> v;
    std::vector<int> idx;
    Vec2 centre;
    for (auto& p : pts) centre += p;
    centre = centre / static_cast<double>(pts.size());
    int n = static_cast<int>(pts.size());
    v.push_back({float(centre.x), float(centre.y), c, 0, 0});
    for (auto& p : pts) v.push_back({float(p.x), float(p.y), c, 0, 0});
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    if (aa) {
        auto normals = vertex_normals(pts, true);
        double sign = signed_area(pts) > 0 ? -1.0 : 1.0;  // outward for either winding
        double f = pixel();
        Color clear = c.with_alpha(0);
        for (int i = 0; i < n; ++i) {
            Vec2 q = pts[i] + normals[i] * (sign * f);
            v.push_back({float(q.x), float(q.y), clear, 0, 0});
        }
        for (int i = 0; i < n; ++i) {
            int a = 1 + i, b = 1 + (i + 1) % n, fa = 1 + n + i, fb = 1 + n + (i + 1) % n;
            idx.insert(idx.end(), {a, b, fb, a, fb, fa});
        }
    }
    submit(v, idx);
}

void Canvas::stroke(const std::vector<Vec2>& pts, Color c, double width, bool aa, bool closed) {
    if (pts.size() < 2) return;
    double f = pixel();
    double half = width / 2.0;
    // A line thinner than a pixel fades instead of vanishing.
    if (width < f) {
        c = c.with_alpha(c.a * width / f);
        half = f / 2.0;
    }
    auto normals = vertex_normals(pts, closed);
    int n = static_cast<int>(pts.size());
    std::vector<Vertex> v;
    std::vector<int> idx;
    const int lanes = aa ? 4 : 2;
    Color clear = c.with_alpha(0);
    for (int i = 0; i < n; ++i) {
        Vec2 p = pts[i], nn = normals[i];
        if (aa) {
            double core = std::max(0.0, half - f / 2.0), outer = half + f / 2.0;
            for (double off : {-outer, -core, core, outer}) {
                Vec2 q = p + nn * off;
                bool edge = off == -outer || off == outer;
                v.push_back({float(q.x), float(q.y), edge ? clear : c, 0, 0});
            }
        } else {
            for (double off : {-half, half}) {
                Vec2 q = p + nn * off;
                v.push_back({float(q.x), float(q.y), c, 0, 0});
            }
        }
    }
    int segs = closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
        int a = i * lanes, b = ((i + 1) % n) * lanes;
        for (int l = 0; l + 1 < lanes; ++l)
            idx.insert(idx.end(), {a + l, a + l + 1, b + l + 1, a + l, b + l + 1, b + l});
    }
    submit(v, idx);
}

void Canvas::fill_between(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Color c) {
    size_t n = std::min(outer.size(), inner.size());
    if (n < 2) return;
    std::vector<Vertex> v;
    std::vector<int> idx;
    for (size_t i = 0; i < n; ++i) {
        v.push_back({float(outer[i].x), float(outer[i].y), c, 0, 0});
        v.push_back({float(inner[i].x), float(inner[i].y), c, 0, 0});
    }
    for (size_t i = 0; i < n; ++i) {
        int a = int(i * 2), b = int(((i + 1) % n) * 2);
        idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
    submit(v, idx);
}

void Canvas::draw_line(Vec2 a, Vec2 b, Color c, double width, bool antialiased) {
    stroke({a, b}, c, width, antialiased, false);
}

void Canvas::draw_polyline(const std::vector<Vec2>& points, Color c, double width, bool antialiased,
                           bool closed) {
    stroke(points, c, width, antialiased, closed);
}

void Canvas::draw_polygon(const std::vector<Vec2>& points, Color c, bool antialiased) {
    fill_convex(points, c, antialiased);
}

void Canvas::draw_rect(const Rect& r, Color c, bool filled, double width) {
    std::vector<Vec2> pts{
        r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    if (filled)
        fill_convex(pts, c, false);  // axis-aligned fills stay crisp
    else
        stroke(pts, c, width, true, true);
}

namespace {
int auto_segments(double radius_px) {
    return std::clamp(static_cast<int>(std::sqrt(std::max(radius_px, 1.0)) * 6.0), 12, 160);
}
std::vector<Vec2> arc_points(Vec2 c, double r, double a0, double a1, int segs) {
    std::vector<Vec2> pts;
    pts.reserve(segs + 1);
    for (int i = 0; i <= segs; ++i)
        pts.push_back(c + Vec2::from_angle(a0 + (a1 - a0) * i / segs) * r);
    return pts;
}
}  // namespace

void Canvas::draw_circle(Vec2 center, double radius, Color c, bool filled, double width,
                         int segments) {
    if (radius <= 0) return;
    if (segments <= 0) segments = auto_segments(radius / pixel());
    auto pts = arc_points(center, radius, 0, TAU, segments);
    pts.pop_back();
    if (filled)
        fill_convex(pts, c, true);
    else
        stroke(pts, c, width, true, true);
}

void Canvas::draw_arc(Vec2 center, double radius, double start, double end, int segments, Color c,
                      double width, bool antialiased) {
    if (radius <= 0 || start == end) return;
    if (segments <= 0) segments = auto_segments(radius / pixel());
    bool full_turn = std::abs(end - start) >= TAU - 1e-9;
    auto pts = arc_points(center, radius, start, end, segments);
    if (full_turn) pts.pop_back();
    stroke(pts, c, width, antialiased, full_turn);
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
    auto outer = rounded_rect_points(r, s.corner_radius, s.corner_detail);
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
    auto inner = rounded_rect_points(in, inner_r, s.corner_detail);
    if (s.draw_center && in.size.x > 0 && in.size.y > 0) fill_convex(inner, s.bg_color, false);
    fill_between(outer, inner, s.border_color);
    // Feather only the outside rim.
    auto normals = vertex_normals(outer, true);
    std::vector<Vec2> rim(outer.size());
    double f = pixel();
    for (size_t i = 0; i < outer.size(); ++i) rim[i] = outer[i] - normals[i] * f;
    std::vector<Vertex> v;
    std::vector<int> idx;
    int n = static_cast<int>(outer.size());
    for (int i = 0; i < n; ++i) {
        v.push_back({float(outer[i].x), float(outer[i].y), s.border_color, 0, 0});
        v.push_back({float(rim[i].x), float(rim[i].y), s.border_color.with_alpha(0), 0, 0});
    }
    for (int i = 0; i < n; ++i) {
        int a = i * 2, b = ((i + 1) % n) * 2;
        idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
    submit(v, idx);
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
    float u0 = float(s.position.x / d->w), v0 = float(s.position.y / d->h);
    float u1 = float(s.end().x / d->w), v1 = float(s.end().y / d->h);
    Vec2 a = dst.position, b = dst.end();
    std::vector<Vertex> v{{float(a.x), float(a.y), tint, u0, v0},
                          {float(b.x), float(a.y), tint, u1, v0},
                          {float(b.x), float(b.y), tint, u1, v1},
                          {float(a.x), float(b.y), tint, u0, v1}};
    submit(v, {0, 1, 2, 0, 2, 3}, d);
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
    uint64_t key = (uint64_t(face & 0xFF) << 56) | (uint64_t(outline_px & 0xFF) << 48) |
                   (uint64_t(px & 0xFFFF) << 32) | uint64_t(cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return it->second.tex.valid() ? &it->second : nullptr;
    Glyph g;
    auto* font = static_cast<TTF_Font*>(fonts_.handle(face, px));
    if (font) {
        TTF_SetFontOutline(font, outline_px);
        SDL_Surface* surf = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        TTF_SetFontOutline(font, 0);
        if (surf) {
            g.tex = make_texture(pixels_of(surf), "", false);
            g.tex.data()->pixels = {};  // glyphs need no outline looks
            g.offset = outline_px;
            SDL_FreeSurface(surf);
        }
    }
    auto& slot = glyphs_[key] = std::move(g);
    return slot.tex.valid() ? &slot : nullptr;
}

void Canvas::draw_string(std::string_view text, Vec2 baseline, const TextStyle& style) {
    if (!fonts_.available() || text.empty() || style.size <= 0) return;
    double s = full().scale_factor();
    int px = static_cast<int>(std::lround(style.size * s));
    if (px < 1) return;
    double unit = style.size / px;  // layout units per raster pixel at this size
    int outline_px = style.outline_size > 0
                         ? std::max(1, static_cast<int>(std::lround(style.outline_size * s)))
                         : 0;
    auto cps = utf8_decode(text);
    for (int pass = outline_px > 0 ? 0 : 1; pass < 2; ++pass) {
        Color c = pass == 0 ? style.outline_color : style.color;
        int o = pass == 0 ? outline_px : 0;
        double pen = baseline.x;
        for (char32_t cp : cps) {
            int face = fonts_.face_for(cp);
            if (face < 0) face = 0;
            auto* font = static_cast<TTF_Font*>(fonts_.handle(face, px));
            if (!font) continue;
            if (const Glyph* g = glyph(face, px, o, cp)) {
                Vec2 pos{pen - g->offset * unit,
                         baseline.y - (TTF_FontAscent(font) + g->offset) * unit};
                draw_texture_rect(
                    g->tex, {pos, Vec2{double(g->tex.width()), double(g->tex.height())} * unit}, c);
            }
            pen += fonts_.advance(face, px, cp) * unit;
        }
    }
}

}  // namespace velk
