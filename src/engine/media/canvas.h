#pragma once
// Drawing in layout units: shapes, lines, style boxes, pictures and text, through the current
// transform and modulate. Every shape is built from triangles with a one-pixel feathered rim, so
// edges are anti-aliased at any zoom. Calls are gathered into one batch while the texture and the
// clip stay the same, and sent to the renderer when one changes and when the frame is read or
// shown: small discs are quads of a picture made once, glyphs come from atlas pages, and the
// batch's buffers are kept from frame to frame, so a warm frame allocates nothing.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/media/fonts.h"
#include "engine/media/picture_copy.h"
#include "engine/media/raster.h"
#include "engine/media/texture.h"
#include "engine/media/transform.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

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

// A line of text laid out once: its glyphs' quads from the baseline, kept until the text, the
// size, the outline or the output's scale change (a label holds one per line).
struct TextRun {
    struct Quad {
        int page;
        bool outline;
        float x, y, w, h;  // layout units from the baseline's left end
        float u0, v0, u1, v1;
    };
    std::string text;
    double size = 0;
    int px = 0, outline_px = 0;
    uint64_t generation = 0;  // the canvas's glyph atlas it was laid out on
    std::vector<Quad> quads;
};

class Canvas {
public:
    // `target`: the picture a software renderer draws into, when the canvas may fill plain
    // triangles into it itself (see raster.h); it must be 32-bit RGBA and outlive the renderer.
    Canvas(SDL_Renderer* renderer, Fonts& fonts, SDL_Surface* target = nullptr);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Fonts& fonts() { return fonts_; }
    // Moves drawing to another renderer (a resized off-screen picture). Pictures made before are
    // uploaded again from their pixels when next drawn; call it with nullptr before the old
    // renderer is destroyed.
    void reset_device(SDL_Renderer* renderer, SDL_Surface* target = nullptr);
    // Sends a picture's pixels to the device now rather than at its first draw; false when it
    // has none yet.
    bool send_to_device(const Texture& tex) { return tex.data() && upload(*tex.data()); }
    // Whether a renderer of the graphics card draws small pictures and the discs from one shared
    // page (on by default; off draws each from its own texture, to compare them).
    void set_shared_page(bool on) {
        flush();
        shared_on_ = on;
    }

    // Layout units to output pixels, set by the frame (letterbox, camera).
    void set_view(const Transform2D& view) {
        view_ = view;
        full_ = view_ * xform_;
    }
    // The drawing item's own transform, in the view's units.
    void set_transform(const Transform2D& t) {
        xform_ = t;
        full_ = view_ * xform_;
    }
    const Transform2D& transform() const { return xform_; }
    void set_modulate(Color c) { modulate_ = c; }
    Color modulate() const { return modulate_; }
    // One output pixel in the current transform's units.
    double pixel() const;
    // What of the output (or of the clip, when one is set) the current transform's units cover:
    // a bounding box, so an item may skip what nobody would see.
    Rect visible_local_rect() const;
    // Limits drawing to `r` (in the current transform's units, axis-aligned); nullopt clears it.
    void set_clip(std::optional<Rect> r);
    // The same in output pixels.
    void set_clip_pixels(std::optional<Rect> r);

    // Sends the gathered batch to the renderer; the frame does it before it reads or shows pixels.
    void flush();
    // Flushes, clears the clip and starts counting the frame's draw calls anew.
    void start_frame();
    // What the frame drew, for the benchmarks: batches sent, and the quads by kind with the
    // output pixels they cover, clamped to the output (or the clip); a quad skipped as clear is
    // not counted.
    struct FrameStats {
        int draw_calls = 0;
        int vertices = 0;
        int pictures = 0;  // textured quads: pictures and discs
        int rects = 0;     // plain filled rectangles
        int glyphs = 0;
        int triangles = 0;  // untextured triangles: strokes, polygons, arcs, box borders
        double picture_pixels = 0, rect_pixels = 0, glyph_pixels = 0, triangle_pixels = 0;
        int prepared_made = 0;  // copies made in their colour and size (software renderer)
        int cut = 0;  // triangles cut to the drawn region before they were sent (graphics card)
    };
    const FrameStats& frame_stats() const { return stats_; }

    void draw_line(Vec2 a, Vec2 b, Color c, double width = 1.0, bool antialiased = true);
    void draw_polyline(std::span<const Vec2> points, Color c, double width = 1.0,
                       bool antialiased = true, bool closed = false);
    void draw_polyline(std::initializer_list<Vec2> points, Color c, double width = 1.0,
                       bool antialiased = true, bool closed = false) {
        draw_polyline(std::span<const Vec2>(points.begin(), points.size()), c, width, antialiased,
                      closed);
    }
    // A polygon that is star-shaped around its centroid (convex ones are), filled.
    void draw_polygon(std::span<const Vec2> points, Color c, bool antialiased = true);
    void draw_polygon(std::initializer_list<Vec2> points, Color c, bool antialiased = true) {
        draw_polygon(std::span<const Vec2>(points.begin(), points.size()), c, antialiased);
    }
    void draw_rect(const Rect& r, Color c, bool filled = true, double width = 1.0);
    // `segments` 0 picks a count from the radius on screen; a filled one then is a picture's quad.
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
    // The same through `run`, laid out again only when it no longer fits `text` and `style`.
    void draw_run(TextRun& run, std::string_view text, Vec2 baseline, const TextStyle& style);

    // Textures made by the media layer go through here (glyphs, pictures).
    Texture make_texture(const PixelImage& img, const std::string& path, bool placeholder);
    size_t cached_glyphs() const { return glyph_count_; }
    size_t glyph_pages() const { return pages_.size(); }
    // The atlas's bound: past this many glyphs or pages it starts over (every run is laid out
    // again when next drawn), so memory stays bounded however many texts are drawn.
    static constexpr size_t MAX_GLYPHS = 6144;
    static constexpr size_t MAX_GLYPH_PAGES = 4;
    // Pictures kept in their colour and size for the software renderer (see `Prepared`).
    size_t prepared_pictures() const { return prepared_live_.size(); }
    static constexpr size_t MAX_PREPARED = 2048;
    static constexpr int MAX_PREPARED_PER_FRAME = 32;
    static constexpr int64_t MAX_PREPARED_PIXELS = 6 << 20;  // 24 MB of copies at most

private:
    // Laid out as the renderer's own vertex (checked where it is sent).
    using Vertex = RasterVertex;
    struct Glyph {
        int page = -1;  // -1: nothing to draw (a space, a missing glyph)
        int x = 0, y = 0, w = 0, h = 0;  // in the page's pixels
        int offset = 0;  // outline grows the picture by this much on every side
    };
    // A texture of many glyphs, filled shelf by shelf; what changed is uploaded before it is drawn.
    struct GlyphPage {
        std::shared_ptr<TextureData> data;
        int shelf_x = 0, shelf_y = 0, shelf_h = 0;
        int dirty_y0 = 0, dirty_y1 = 0;  // rows written since the last upload
    };
    bool upload(TextureData& d);
    // On a renderer of the graphics card every change of texture sends the batch, and pictures
    // drawn in turn with the discs (a creature and its shadow) would each send one: small
    // pictures and the discs are copied into one shared page, bordered by their edge texels so
    // filtering reads what it read at the picture's own clamped edge. Returns the page holding
    // `d` (placing it there first), or nullptr when it is drawn from its own texture. A full
    // page starts over at most once a frame, so it stays bounded.
    TextureData* in_page(TextureData& d);
    // Fills the gathered plain batch into `target_` after what the renderer has queued; false
    // when it cannot, and the renderer is to draw it.
    bool fill_plain_batch();
    bool upload_page(GlyphPage& p);
    // On a renderer of the graphics card, a batch reaching past the output goes through the
    // driver's clipping, which costs it dearly for the whole batch: triangles the drawn region
    // does not show are left out and those crossing its edge are cut to it here instead, into
    // `cut_idx_` (new corners appended to `verts_`). False when every triangle is inside.
    bool cut_to_region();
    // Starts a piece drawn with `tex` (none: plain colour), flushing the batch when the texture
    // changes; returns the index its first vertex will have. A plain piece on a renderer that
    // samples for free joins a batch of the discs' picture through its white texel instead.
    // `may_share`: the piece reads only inside the picture, so it may be drawn from the shared
    // page (see `in_page`).
    int begin(TextureData* tex, bool may_share = true);
    // Ends a plain piece whose indices start at `first_idx`: counted for the frame.
    void end_plain(int first_idx);
    // The output pixels drawing reaches: the clip when one is set, else the whole output.
    void drawn_region(double& x0, double& y0, double& x1, double& y1) const;
    // The share of a bounding box (output pixels) that lies in the drawn region.
    double shown_part(double x0, double y0, double x1, double y1) const;
    // Counts a quad `quad` returned `drawn` for (one skipped is not counted).
    static void count(int& quads, double& pixels, double drawn);
    // A plain piece's vertex (see `begin`), and a textured one's.
    void vertex(Vec2 p, Color c);
    void vertex(Vec2 p, Color c, float u, float v);
    // The software renderer copies a picture fast only unscaled and untinted; a tinted or
    // scaled axis-aligned quad takes a kept copy of the picture in its colour and size when one
    // can be had. True when the quad was drawn so.
    bool prepared_quad(TextureData* tex, Vec2 a, Vec2 b, Color c, float u0, float v0, float u1,
                       float v1, double& pixels);
    // An axis-aligned rectangle from `a` to `b` in two triangles that the software renderer
    // recognises as a plain copy or fill.
    // Returns the output pixels it covers that the output (or the clip) shows; -1 when it is
    // skipped, being clear.
    double quad(TextureData* tex, Vec2 a, Vec2 b, Color c, float u0 = 0, float v0 = 0,
                float u1 = 0, float v1 = 0);
    void fill_convex(std::span<const Vec2> pts, Color c, bool aa);
    void stroke(std::span<const Vec2> pts, Color c, double width, bool aa, bool closed);
    void fill_between(std::span<const Vec2> outer, std::span<const Vec2> inner, Color c);
    // Points of a circle of `segs` equal steps from angle 0, radius 1; made once per count.
    const std::vector<Vec2>& unit_circle(int segs);
    void arc_into(std::vector<Vec2>& out, Vec2 c, double r, double a0, double a1, int segs);
    // A rounded rectangle's outline, clockwise from the top-left corner.
    void rounded_rect_into(std::vector<Vec2>& out, const Rect& r,
                           const std::array<double, 4>& radius, int detail);
    const Texture& discs();
    const Glyph* glyph(int face, int px, int outline_px, char32_t cp);
    // Drops every glyph and empties the pages in place, once the atlas is full.
    void start_glyphs_over();
    // The raster size and outline of `style` at the current scale; false when too small to draw.
    bool text_pixels(const TextStyle& style, int& px, int& outline_px) const;
    void lay_out(TextRun& run, std::string_view text, int px, int outline_px, double size);

    // A picture's part in one colour at one size in output pixels, made for the software
    // renderer; least recently used ones go first. The slots, their pictures and the index are
    // made with the canvas and kept: a copy's pixels live in its device texture alone, so a new
    // copy allocates nothing (its texture is the renderer's own C allocation).
    struct Prepared {
        std::weak_ptr<TextureData> source;
        const TextureData* raw = nullptr;
        uint64_t key = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0, dw = 0, dh = 0;
        int qw = 0, qh = 0;  // the drawn size, in quarters of a pixel
        uint32_t rgba = 0;
        int32_t at = -1;  // its place in the list of live copies; -1 when it holds none
        std::shared_ptr<TextureData> data;  // the slot's for good; its texture is remade to size
        uint64_t used = 0, made = 0;  // frame numbers
    };
    static uint64_t prepared_key(const TextureData* d, int sx, int sy, int sw, int sh, int qw,
                                 int qh, uint32_t rgba);
    // The slots and their index, made for a software renderer (nothing otherwise).
    void make_prepared_slots();
    int find_prepared(uint64_t key) const;
    // Files live slot `i` under its key, and takes it out again.
    void index_prepared(int i);
    void unindex_prepared(int i);
    // Drops slot `i`'s copy and its texture.
    void release_prepared(int i);
    // Makes sure nothing gathered for the renderer still reads slot `i`'s texture, before it is
    // written over or freed.
    void unbatch_prepared(int i);

    SDL_Renderer* renderer_;
    bool software_ = false;  // SDL's software renderer: see `prepared_quad`
    SDL_Surface* target_ = nullptr;  // its picture, when plain batches are filled by the canvas
    Fonts& fonts_;
    Transform2D view_;
    Transform2D xform_;
    Transform2D full_;
    Color modulate_{1, 1, 1, 1};
    std::shared_ptr<int> device_alive_;
    // The glyphs drawn, in a table of fixed room made with the canvas (open addressing), so that
    // a glyph drawn for the first time allocates nothing.
    struct GlyphSlot {
        uint64_t key = 0;
        Glyph glyph;
        bool used = false;
    };
    std::vector<GlyphSlot> glyph_slots_;
    size_t glyph_count_ = 0;
    std::vector<GlyphPage> pages_;
    size_t page_at_ = 0;  // the page being filled
    uint64_t generation_;  // new when the glyphs are dropped
    TextRun scratch_run_;
    Texture discs_;  // white discs of radius 2, 4, ... 128 pixels side by side, so all batch

    // The batch and its state.
    std::vector<Vertex> verts_;
    std::vector<int> idx_;
    std::vector<int> cut_idx_;         // the batch as sent when it was cut (see `cut_to_region`)
    std::vector<uint8_t> outcodes_;    // each vertex's sides outside the drawn region
    SDL_Texture* batch_tex_ = nullptr;
    std::shared_ptr<TextureData> batch_hold_;  // a picture dropped mid-batch lives until sent
    bool clip_on_ = false;
    int out_w_ = 0, out_h_ = 0;  // the output's pixels, read at the frame's start
    int clip_[4] = {0, 0, 0, 0};
    FrameStats stats_;
    // Scratch kept between calls.
    std::vector<Vec2> pts_a_, pts_b_, rim_, normals_;
    std::vector<std::vector<Vec2>> circles_;
    std::vector<Prepared> prepared_;  // MAX_PREPARED slots
    std::vector<int32_t> prepared_index_;  // open addressing by key: a slot, or -1
    std::vector<int32_t> prepared_free_;   // slots holding no copy
    std::vector<int32_t> prepared_live_;   // slots holding one, searched for room
    PictureCopier copier_;
    uint64_t frame_no_ = 0;
    int64_t prepared_pixels_ = 0;
    float white_u_ = 0, white_v_ = 0;  // a texel of the discs' picture that is opaque white
    float plain_u_ = 0, plain_v_ = 0;  // what a plain piece of the batch samples
    // The shared page (see `in_page`), filled shelf by shelf.
    struct SharedPage {
        std::shared_ptr<TextureData> data;
        uint64_t generation = 0;
        int shelf_x = 0, shelf_y = 0, shelf_h = 0;
        uint64_t started = 0;  // the frame it last started over in
        std::vector<uint8_t> bordered;  // a picture with its border, as sent
    };
    SharedPage shared_;
    bool shared_on_ = true;
    // How the piece begun last maps its picture's texture coordinates: u * su + u0.
    float map_u0_ = 0, map_v0_ = 0, map_su_ = 1, map_sv_ = 1;
};

}  // namespace velk
