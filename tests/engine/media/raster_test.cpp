// The canvas's own filling of plain triangles (headless) against SDL's software renderer, which
// it stands in for: the same pixels, without seams between triangles, inside the clip.
#include "engine/media/raster.h"

#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/media/canvas.h"
#include "engine/media/fonts.h"

namespace velk {
namespace {

constexpr int W = 160, H = 120;

struct Picture {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    Picture() {
        // A background that is not black, so a blend that forgets the destination shows.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint8_t* p = px(x, y);
                p[0] = uint8_t(x), p[1] = uint8_t(y * 2), p[2] = 90, p[3] = 255;
            }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    uint8_t* px(int x, int y) {
        return static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
    }
    RasterTarget target(int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) {
        return {static_cast<uint8_t*>(surface->pixels), surface->pitch, W, H, x0, y0, x1, y1};
    }
};

// Pixels whose channels differ by more than `tol` between two pictures.
int differing(Picture& a, Picture& b, int tol) {
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a.px(x, y)[c]) - int(b.px(x, y)[c])) > tol) {
                    ++n;
                    break;
                }
    return n;
}

RasterVertex vtx(double x, double y, SDL_Color c) {
    return {float(x), float(y), c.r, c.g, c.b, c.a, 0, 0};
}

// A fan of `n` triangles around (cx, cy): a translucent disc.
void fan(std::vector<RasterVertex>& v, std::vector<int>& idx, double cx, double cy, double r,
         int n, SDL_Color c) {
    const int o = int(v.size());
    v.push_back(vtx(cx, cy, c));
    for (int i = 0; i < n; ++i)
        v.push_back(vtx(cx + r * std::cos(TAU * i / n), cy + r * std::sin(TAU * i / n), c));
    for (int i = 0; i < n; ++i)
        for (int k : {0, 1 + i, 1 + (i + 1) % n}) idx.push_back(o + k);
}

// Draws the same triangles through SDL's software renderer.
void sdl_fill(Picture& p, const std::vector<RasterVertex>& v, const std::vector<int>& idx,
              const SDL_Rect* clip = nullptr) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(p.surface);
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (clip) SDL_RenderSetClipRect(r, clip);
    SDL_RenderGeometry(r, nullptr, reinterpret_cast<const SDL_Vertex*>(v.data()), int(v.size()),
                       idx.data(), int(idx.size()));
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
}

TEST(Raster, FillsWhatTheSoftwareRendererFills) {
    // SDL drops the fractions of a vertex's place; on whole pixels the two must agree.
    struct Case {
        const char* what;
        std::function<void(std::vector<RasterVertex>&, std::vector<int>&)> make;
    };
    const SDL_Color amber{255, 180, 40, 160}, clear_amber{255, 180, 40, 0};
    const Case cases[] = {
        {"an opaque triangle",
         [](auto& v, auto& i) {
             v = {vtx(10, 8, {20, 200, 90, 255}), vtx(140, 30, {20, 200, 90, 255}),
                  vtx(60, 110, {20, 200, 90, 255})};
             i = {0, 1, 2};
         }},
        {"a translucent disc of 48 triangles",
         [&](auto& v, auto& i) {
             fan(v, i, 80, 60, 50, 48, amber);
             for (RasterVertex& p : v) p.x = std::floor(p.x), p.y = std::floor(p.y);
         }},
        {"a rim fading to clear, long and thin",
         [&](auto& v, auto& i) {
             v = {vtx(5, 20, amber), vtx(155, 100, amber), vtx(156, 98, clear_amber),
                  vtx(6, 18, clear_amber)};
             i = {0, 1, 2, 0, 2, 3};
         }},
        {"colours changing from corner to corner",
         [](auto& v, auto& i) {
             v = {vtx(0, 0, {255, 0, 0, 255}), vtx(160, 0, {0, 255, 0, 128}),
                  vtx(0, 120, {0, 0, 255, 40})};
             i = {0, 1, 2};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RasterVertex> v;
        std::vector<int> idx;
        c.make(v, idx);
        Picture ours, sdl, blank;
        ASSERT_TRUE(fill_triangles(ours.target(), v, idx));
        sdl_fill(sdl, v, idx);
        const int drawn = differing(ours, blank, 3);
        EXPECT_GT(drawn, 300) << "nothing drawn";
        // Inside, the two agree to rounding; only pixels along the edges may round apart.
        EXPECT_LE(differing(ours, sdl, 3), drawn / 50);
    }
}

TEST(Raster, TrianglesSharingEdgesCoverEachPixelOnce) {
    // A translucent disc of many triangles and a square of two: any pixel covered twice would
    // come out lighter than its neighbours.
    std::vector<RasterVertex> v;
    std::vector<int> idx;
    fan(v, idx, 50.5, 60.25, 40, 64, {255, 255, 255, 128});
    const SDL_Color c{255, 255, 255, 128};
    const int o = int(v.size());
    for (auto [x, y] : {std::pair{100.0, 20.0}, {150.0, 20.0}, {150.0, 100.0}, {100.0, 100.0}})
        v.push_back(vtx(x, y, c));
    for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(o + k);
    Picture p;
    for (int y = 0; y < H; ++y)  // one flat background: every covered pixel must come out equal
        for (int x = 0; x < W; ++x) {
            uint8_t* q = p.px(x, y);
            q[0] = q[1] = q[2] = 0, q[3] = 255;
        }
    ASSERT_TRUE(fill_triangles(p.target(), v, idx));
    int covered = 0, other = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t g = p.px(x, y)[0];
            if (g == 128)
                ++covered;
            else if (g != 0)
                ++other;
        }
    EXPECT_EQ(other, 0) << "a pixel covered twice, or blended wrongly";
    EXPECT_NEAR(covered, 3.14159 * 40 * 40 + 50 * 80, 60);
}

TEST(Raster, DrawsOnlyInsideTheClip) {
    std::vector<RasterVertex> v;
    std::vector<int> idx;
    fan(v, idx, 80, 60, 70, 32, {250, 40, 40, 200});
    Picture ours, sdl, before;
    const SDL_Rect clip{30, 20, 50, 40};
    ASSERT_TRUE(fill_triangles(ours.target(30, 20, 80, 60), v, idx));
    sdl_fill(sdl, v, idx, &clip);
    EXPECT_LE(differing(ours, sdl, 3), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < 30 || x >= 80 || y < 20 || y >= 60) {
                ASSERT_EQ(std::memcmp(ours.px(x, y), before.px(x, y), 4), 0) << x << "," << y;
            }
}

TEST(Raster, RefusesWhatItCannotFillAndDrawsNothingThen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SDL_Color c{255, 0, 0, 255};
    struct Case {
        const char* what;
        std::vector<RasterVertex> v;
        std::vector<int> idx;
    };
    const Case cases[] = {
        {"a vertex not a number", {vtx(1, 1, c), vtx(100, 1, c), {nan, 50, 255, 0, 0, 255, 0, 0}},
         {0, 1, 2}},
        {"a vertex far away", {vtx(1, 1, c), vtx(100, 1, c), vtx(5e8, 50, c)}, {0, 1, 2}},
        {"an index past the vertices", {vtx(1, 1, c), vtx(100, 1, c), vtx(50, 90, c)}, {0, 1, 99}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A whole good triangle comes first: nothing of the batch may be drawn.
        std::vector<RasterVertex> v = k.v;
        std::vector<int> idx = {int(v.size()), int(v.size()) + 1, int(v.size()) + 2};
        for (auto [x, y] : {std::pair{0.0, 0.0}, {160.0, 0.0}, {0.0, 120.0}})
            v.push_back(vtx(x, y, c));
        idx.insert(idx.end(), k.idx.begin(), k.idx.end());
        Picture p, before;
        EXPECT_FALSE(fill_triangles(p.target(), v, idx));
        EXPECT_EQ(differing(p, before, 0), 0);
    }
}

// Which pixels a triangle owns, worked out pixel by pixel from its edge functions (centres in
// sixteenths of a pixel, the top-left rule on the edges), as the filling must find row by row.
bool owns(const RasterVertex* t, int x, int y) {
    int64_t p[3][2];
    for (int i = 0; i < 3; ++i) p[i][0] = std::lround(t[i].x * 16), p[i][1] = std::lround(t[i].y * 16);
    const int64_t area =
        (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    if (area == 0) return false;
    const int o[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};  // wound so inside is positive
    const int64_t px = x * 16 + 8, py = y * 16 + 8;
    for (int e = 0; e < 3; ++e) {
        const int64_t* a = p[o[e]];
        const int64_t* b = p[o[(e + 1) % 3]];
        const int64_t dx = b[0] - a[0], dy = b[1] - a[1];
        const int64_t f = dx * (py - a[1]) - dy * (px - a[0]);
        const int64_t least = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
        if (f < least) return false;
    }
    return true;
}

TEST(Raster, EachRowHoldsThePixelsItsEdgesAdmit) {
    // The limits of a row are carried from row to row; a slip shows as a pixel won or lost at
    // an edge, soonest on long, steep and far-reaching edges and at vertices on pixel centres.
    struct Case {
        const char* what;
        RasterVertex v[3];
    };
    const SDL_Color c{255, 255, 255, 255};
    std::vector<Case> cases = {
        {"a sliver a pixel wide, nearly upright", {vtx(40.3, -5, c), vtx(41.1, 130, c), vtx(40.9, -5, c)}},
        {"a sliver nearly level", {vtx(-3, 50.2, c), vtx(170, 51.4, c), vtx(-3, 50.9, c)}},
        {"vertices on pixel centres", {vtx(10.5, 10.5, c), vtx(150.5, 60.5, c), vtx(30.5, 110.5, c)}},
        {"a level top and bottom", {vtx(20, 10, c), vtx(140, 10, c), vtx(80, 100, c)}},
        {"edges in sixteenths", {vtx(7.0625, 3.9375, c), vtx(151.4375, 77.5625, c), vtx(2.8125, 118.1875, c)}},
        {"reaching far past the picture", {vtx(-4e6, -3e6, c), vtx(5e6, 61.3, c), vtx(70.7, 7e6, c)}},
        {"a steep edge from far above", {vtx(80.25, -6e6, c), vtx(81.75, 119, c), vtx(20, 119, c)}},
    };
    uint32_t seed = 12345;
    auto rnd = [&](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 200; ++i)  // and triangles anywhere about the picture, of any shape
        cases.push_back({"a random triangle",
                         {vtx(rnd(-40, 200), rnd(-40, 160), c), vtx(rnd(-40, 200), rnd(-40, 160), c),
                          vtx(rnd(-40, 200), rnd(-40, 160), c)}});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Picture p;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) std::memset(p.px(x, y), 0, 4);
        ASSERT_TRUE(fill_triangles(p.target(), k.v, std::vector<int>{0, 1, 2}));
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if ((p.px(x, y)[0] == 255) != owns(k.v, x, y)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

// The weights of a triangle's vertices at pixel (x, y)'s centre, its vertices snapped as the
// filling snaps them: the colour there is the weights' sum of the vertices' colours.
void weights_at(const RasterVertex* t, int x, int y, double w[3]) {
    int64_t p[3][2];
    for (int i = 0; i < 3; ++i)
        p[i][0] = std::lround(t[i].x * 16), p[i][1] = std::lround(t[i].y * 16);
    const int64_t px = x * 16 + 8, py = y * 16 + 8;
    const auto cross = [&](int a, int b) {
        return (p[a][0] - px) * (p[b][1] - py) - (p[a][1] - py) * (p[b][0] - px);
    };
    const double area = double(cross(1, 2) + cross(2, 0) + cross(0, 1));
    w[0] = double(cross(1, 2)) / area;
    w[1] = double(cross(2, 0)) / area;
    w[2] = double(cross(0, 1)) / area;
}

TEST(Raster, EveryKindOfTriangleFillsWhatItsEdgesAdmitInItsColour) {
    // Each kind of triangle the canvas sends, whole or cut by a clip: the pixels its edges admit
    // (worked out pixel by pixel), each blended in the colour its place on the triangle gives,
    // and no other pixel touched. A row is narrowed by different edges above, through and
    // below the middle vertex, so the shapes put vertices and level edges on pixel centres.
    struct Shape {
        const char* what;
        double x[3], y[3];
    };
    std::vector<Shape> shapes = {
        {"a level top through pixel centres", {20.5, 100.5, 60.5}, {30.5, 30.5, 90.5}},
        {"a level bottom through pixel centres", {20.5, 100.5, 60.5}, {90.5, 90.5, 30.5}},
        {"the middle vertex on a pixel centre, left", {80.5, 20.5, 120.5}, {5.5, 60.5, 115.5}},
        {"the middle vertex on a pixel centre, right", {40.5, 140.5, 20.5}, {5.5, 60.5, 115.5}},
        {"the middle vertex just above a row's centre", {60, 10.5, 150}, {10, 60.4375, 110}},
        {"the middle vertex just below a row's centre", {60, 150.5, 10}, {10, 60.5625, 110}},
        {"a rim's sliver, steep", {50, 51, 71}, {10, 10.3, 110}},
        {"a rim's sliver, nearly level", {5, 150, 151}, {40, 47, 48.1}},
        {"a sliver a pixel wide, nearly upright", {40.3, 41.1, 40.9}, {-5, 130, -5}},
        {"reaching far past the picture", {-4e6, 5e6, 70.7}, {-3e6, 61.3, 7e6}},
        {"a steep edge from far above", {80.25, 81.75, 20}, {-6e6, 119, 119}},
    };
    uint32_t seed = 777;
    auto rnd = [&](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 60; ++i) {  // anywhere, and on the grid of pixel corners and centres
        const bool grid = i % 2 == 1;
        Shape s{grid ? "a random triangle on the half-pixel grid" : "a random triangle", {}, {}};
        for (int k = 0; k < 3; ++k) {
            s.x[k] = rnd(-30, 190), s.y[k] = rnd(-30, 150);
            if (grid) s.x[k] = std::round(s.x[k] * 2) / 2, s.y[k] = std::round(s.y[k] * 2) / 2;
        }
        shapes.push_back(s);
    }
    struct Paint {
        const char* what;
        SDL_Color c[3];
    };
    constexpr uint8_t R = 250, G = 180, B = 40;
    const Paint paints[] = {
        {"opaque", {{30, 200, 90, 255}, {30, 200, 90, 255}, {30, 200, 90, 255}}},
        {"see-through", {{30, 200, 90, 140}, {30, 200, 90, 140}, {30, 200, 90, 140}}},
        {"a rim clear at two vertices", {{R, G, B, 0}, {R, G, B, 0}, {R, G, B, 230}}},
        {"a rim clear at one vertex", {{R, G, B, 200}, {R, G, B, 0}, {R, G, B, 255}}},
        {"a fade between three", {{R, G, B, 60}, {R, G, B, 255}, {R, G, B, 140}}},
        {"colours changing", {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 40}}},
    };
    const SDL_Rect clips[] = {{0, 0, W, H}, {23, 17, 108, 80}};
    for (const Shape& s : shapes)
        for (const Paint& k : paints)
            for (const SDL_Rect& clip : clips) {
                SCOPED_TRACE(std::string(s.what) + ", " + k.what + (clip.w < W ? ", clipped" : ""));
                RasterVertex v[3];
                for (int i = 0; i < 3; ++i) v[i] = vtx(s.x[i], s.y[i], k.c[i]);
                Picture p, before;
                const RasterTarget target =
                    p.target(clip.x, clip.y, clip.x + clip.w, clip.y + clip.h);
                ASSERT_TRUE(fill_triangles(target, v, std::vector<int>{0, 1, 2}));
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const uint8_t* got = p.px(x, y);
                        const uint8_t* bg = before.px(x, y);
                        const bool in = x >= clip.x && x < clip.x + clip.w && y >= clip.y &&
                                        y < clip.y + clip.h && owns(v, x, y);
                        if (!in) {
                            wrong += std::memcmp(got, bg, 4) != 0;
                            continue;
                        }
                        // The colour there, and either rounding of it when it lies on a half.
                        double w[3], val[4];
                        weights_at(v, x, y, w);
                        int lo[4], hi[4];
                        for (int c = 0; c < 4; ++c) {
                            const auto ch = [&](int i) {
                                const SDL_Color& q = k.c[i];
                                return double(c == 0 ? q.r : c == 1 ? q.g : c == 2 ? q.b : q.a);
                            };
                            val[c] = w[0] * ch(0) + w[1] * ch(1) + w[2] * ch(2);
                            lo[c] = std::clamp(int(std::floor(val[c] + 0.5 - 1e-6)), 0, 255);
                            hi[c] = std::clamp(int(std::floor(val[c] + 0.5 + 1e-6)), 0, 255);
                        }
                        bool ok = got[3] == 255;
                        for (int c = 0; c < 3; ++c) {
                            int least = 255, most = 0;
                            for (int col : {lo[c], hi[c]})
                                for (int a : {lo[3], hi[3]}) {
                                    const int want =
                                        int(std::lround((col * a + bg[c] * (255 - a)) / 255.0));
                                    least = std::min(least, want), most = std::max(most, want);
                                }
                            ok = ok && got[c] >= least && got[c] <= most;
                        }
                        wrong += !ok;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

// The canvas headless fills its shapes itself; what it draws must be what SDL drew for it.
TEST(Raster, TheCanvasDrawsItsShapesAsTheRendererWould) {
    Logger log;
    log.set_quiet(true);
    Fonts fonts(log, {});
    Picture ours_pic, sdl_pic;
    SDL_Renderer* ours_r = SDL_CreateSoftwareRenderer(ours_pic.surface);
    SDL_Renderer* sdl_r = SDL_CreateSoftwareRenderer(sdl_pic.surface);
    ASSERT_TRUE(ours_r && sdl_r);
    {
        Canvas ours(ours_r, fonts, ours_pic.surface), sdl(sdl_r, fonts);
        for (Canvas* c : {&ours, &sdl}) {
            c->start_frame();
            c->draw_circle({40, 40}, 30, {0.2, 0.8, 1.0, 0.6}, false, 3);
            c->draw_polygon({{90, 10}, {150, 30}, {130, 90}, {80, 70}}, {1, 0.5, 0.1, 0.7});
            c->draw_circle({60, 80}, 20, {1, 1, 1, 0.5});  // a picture between plain shapes
            c->draw_polyline({{5, 110}, {60, 95}, {150, 115}}, {0.9, 0.9, 0.2, 1}, 2);
            c->set_clip_pixels(Rect{{100, 60}, {50, 50}});
            c->draw_rect({{90, 50}, {70, 70}}, {0.1, 1, 0.3, 0.5});
            c->set_clip_pixels(std::nullopt);
            StyleBoxFlat box;
            box.bg_color = {0.3, 0.2, 0.6, 0.8};
            box.border_color = {1, 1, 1, 0.9};
            box.set_border_width_all(2);
            box.set_corner_radius_all(8);
            c->draw_style_box(box, {{20, 60}, {50, 30}});
            c->flush();
        }
        SDL_RenderFlush(ours_r);
        SDL_RenderFlush(sdl_r);
        // SDL drops the fractions of every vertex's place, so its edges sit up to a pixel up
        // and left of the canvas's own: compared cell by cell, each shape brings as much colour.
        Picture blank;
        EXPECT_GT(differing(ours_pic, blank, 4), 3000) << "nothing drawn";
        for (int cy = 0; cy < H; cy += 40)
            for (int cx = 0; cx < W; cx += 40) {
                double ours_sum[3] = {0, 0, 0}, sdl_sum[3] = {0, 0, 0};
                for (int y = cy; y < cy + 40; ++y)
                    for (int x = cx; x < cx + 40; ++x)
                        for (int c = 0; c < 3; ++c) {
                            ours_sum[c] += std::abs(ours_pic.px(x, y)[c] - blank.px(x, y)[c]);
                            sdl_sum[c] += std::abs(sdl_pic.px(x, y)[c] - blank.px(x, y)[c]);
                        }
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(ours_sum[c], sdl_sum[c], 0.04 * sdl_sum[c] + 8 * 255)
                        << "cell " << cx << "," << cy << " channel " << c;
            }
        EXPECT_GT(ours.frame_stats().triangles, 0);
    }
    SDL_DestroyRenderer(ours_r);
    SDL_DestroyRenderer(sdl_r);
}

}  // namespace
}  // namespace velk
