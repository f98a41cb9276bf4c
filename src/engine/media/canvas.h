#pragma once
// Immediate drawing in layout units: shapes, lines, style boxes, pictures and text, through the
// current transform and modulate. Every shape is built from triangles with a one-pixel feathered
// rim, so edges are anti-aliased at any zoom.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/media/fonts.h"
#include "engine/media/texture.h"
#include "engine/media/transform.h"

struct SDL_Renderer;

namespace velk {

// A flat box: background, per-side border, per-corner radius, margins.
struct StyleBoxFlat {
    Color bg_color{0.6, 0.6, 0.6, 1.0};
    bool draw_center = true;
    Color border_color{0.8, 0.8, 0.8, 1.0};
    std::array<double, 4> border_width{0, 0, 0, 0};  // left, top, right, bottom
    std::array<double, 4> corner_radius{0, 0, 0,
                                        0};  // top-left, top-right, bottom-right, bottom-left
    std::array<double, 4> content_margin{0, 0, 0, 0};  // left, top, right, bottom: room for content
    std::array<double, 4> expand_margin{0, 0, 0,
                                        0};  // left, top, right, bottom: drawn outside the rect
    int corner_detail = 8;                   // segments per rounded corner
    bool empty = false;                      // draws nothing (an "empty" style)

    void set_border_width_all(double w) { border_width = {w, w, w, w}; }
    void set_corner_radius_all(double r) { corner_radius = {r, r, r, r}; }
    void set_content_margin_all(double m) { content_margin = {m, m, m, m}; }
    static StyleBoxFlat make_empty() {
        StyleBoxFlat s;
        s.empty = true;
        s.draw_center = false;
        return s;
    }
    Vec2 content_size() const {
        return {content_margin[0] + content_margin[2], content_margin[1] + content_margin[3]};
    }
};

struct TextStyle {
    double size = 16.0;
    Color color{1, 1, 1, 1};
    int outline_size = 0;  // in layout units
    Color outline_color{0, 0, 0, 1};
};

class Canvas {
public:
    Canvas(SDL_Renderer* renderer, Fonts& fonts);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Fonts& fonts() { return fonts_; }
    // Moves drawing to another renderer (a resized off-screen picture). Pictures made before are
    // uploaded again from their pixels when next drawn; call it with nullptr before the old
    // renderer is destroyed.
    void reset_device(SDL_Renderer* renderer);

    // Layout units to output pixels, set by the frame (letterbox, camera).
    void set_view(const Transform2D& view) { view_ = view; }
    // The drawing item's own transform, in the view's units.
    void set_transform(const Transform2D& t) { xform_ = t; }
    const Transform2D& transform() const { return xform_; }
    void set_modulate(Color c) { modulate_ = c; }
    Color modulate() const { return modulate_; }
    // Limits drawing to `r` (in the current transform's units, axis-aligned); nullopt clears it.
    void set_clip(std::optional<Rect> r);
    // The same in output pixels.
    void set_clip_pixels(std::optional<Rect> r);

    void draw_line(Vec2 a, Vec2 b, Color c, double width = 1.0, bool antialiased = true);
    void draw_polyline(const std::vector<Vec2>& points, Color c, double width = 1.0,
                       bool antialiased = true, bool closed = false);
    // A convex polygon, filled.
    void draw_polygon(const std::vector<Vec2>& points, Color c, bool antialiased = true);
    void draw_rect(const Rect& r, Color c, bool filled = true, double width = 1.0);
    // `segments` 0 picks a count from the radius on screen.
    void draw_circle(Vec2 center, double radius, Color c, bool filled = true, double width = 1.0,
                     int segments = 0);
    // From angle `start` to `end` (radians, clockwise on screen since y points down).
    void draw_arc(Vec2 center, double radius, double start, double end, int segments, Color c,
                  double width = 1.0, bool antialiased = true);
    // A full ring between two radii.
    void draw_ring(Vec2 center, double inner_radius, double outer_radius, Color c,
                   int segments = 0);
    void draw_style_box(const StyleBoxFlat& style, const Rect& r);

    void draw_texture(const Texture& tex, Vec2 pos, Color tint = {1, 1, 1, 1});
    // `src` in the picture's pixels; the whole picture when absent.
    void draw_texture_rect(const Texture& tex, const Rect& dst, Color tint = {1, 1, 1, 1},
                           std::optional<Rect> src = std::nullopt);

    // `text` from `baseline` (left end of the baseline), in the fallback chain of fonts.
    void draw_string(std::string_view text, Vec2 baseline, const TextStyle& style);

    // Textures made by the media layer go through here (glyphs, pictures).
    Texture make_texture(const PixelImage& img, const std::string& path, bool placeholder);
    size_t cached_glyphs() const { return glyphs_.size(); }

private:
    struct Vertex {
        float x, y;
        Color c;
        float u, v;
    };
    struct Glyph {
        Texture tex;
        int offset = 0;  // outline grows the picture by this much on every side
    };
    bool upload(TextureData& d);
    void submit(const std::vector<Vertex>& verts, const std::vector<int>& idx,
                TextureData* tex = nullptr);
    Transform2D full() const { return view_ * xform_; }
    double pixel() const;  // one output pixel in the current units
    void fill_convex(const std::vector<Vec2>& pts, Color c, bool aa);
    void stroke(const std::vector<Vec2>& pts, Color c, double width, bool aa, bool closed);
    void fill_between(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Color c);
    const Glyph* glyph(int face, int px, int outline_px, char32_t cp);

    SDL_Renderer* renderer_;
    Fonts& fonts_;
    Transform2D view_;
    Transform2D xform_;
    Color modulate_{1, 1, 1, 1};
    std::shared_ptr<int> device_alive_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
};

// Points of a rounded rectangle's outline, clockwise from the top-left corner.
std::vector<Vec2> rounded_rect_points(const Rect& r, const std::array<double, 4>& radius,
                                      int detail);

}  // namespace velk
