// The drawing of the late game's worst frame beside the floor the renderer sets for it.
//
// BM_DrawWorstCase: the run scene at the highest tier's creature cap, every attack family of the
// figure owned, about 2,000 live shots, damage numbers and death puffs at their caps; each frame
// steps the scene, lays the controls out and draws, without kills. Reported: the drawing's time
// (clear to present, median and 99th percentile, in ms), the allocations of the whole frame
// (C++ and the C heap's, the libraries' own included), the batches sent and what was drawn.
// Right after each of its frames the floor draws that very frame's counts (below), timed apart;
// `floor_ratio` is the median of the game's frames over the median of the floor's.
//
// The floor (also alone as BM_DrawFloor, with the counts of a warm worst-case frame): exactly
// the frame's counts and mean sizes of what it drew, in output pixels the output shows (a quad
// clamped to the output or its clip; one skipped as clear not counted), of pictures, filled
// rectangles, glyphs and untextured triangles (strokes, polygons, arcs, box borders: every
// shape that is not a picture), drawn straight through the library the cheapest correct way it
// offers, every piece wholly on the output: pictures and glyphs already in their colour and at
// their size (plain copies, no tint, no scaling), the rectangles in one call, and the
// triangles' area as rectangles of their mean area in one call of one colour (the library's
// blended triangles cost far more than their area). What it leaves out: the game's triangles
// shade their one-pixel rims from their colour to clear, which the floor's rectangles do not;
// the clip changes and the order of the pieces (the floor draws kind by kind).
//
// `/0` draws into the headless off-screen picture (the library's software renderer); `/1` into
// a window, skipped when there is no display (under Xvfb: `xvfb-run -a build/bench/velk_bench`).
// Headless, the game's plain triangles are filled by the canvas itself (engine/media/raster.h),
// row span by row span.
#include <benchmark/benchmark.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "screen_bench.h"
#include "app/app.h"
#include "engine/media/display.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "run/attack_frame.h"
#include "run/effects.h"
#include "run/enemy.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_scene.h"
#include "run/shot.h"

using namespace velk;
using velk::bench::has_display;
using velk::bench::ms_since;
using velk::bench::quantile;
using velk::bench::renderer_name;

namespace {

constexpr int SHOTS = 2000;
constexpr int WARM_FRAMES = 600;  // ten seconds: every family has fired and its tables are sized

struct LateGame : bench::ScreenGame {
    RunScene* scene = nullptr;
    Random rng{11};

    explicit LateGame(bool headless) : ScreenGame(headless, 5) {
        SaveManager& save = services->get<SaveManager>();
        GameManager& gm = services->get<GameManager>();
        save.has_played = true;
        tree.change_scene_now(RUN_SCENE_PATH);
        scene = static_cast<RunScene*>(tree.current_scene());
        scene->hud()->auto_pick = false;
        gm.player_invincible = true;
        gm.current_max_tier = LAST_TIER;
        scene->_on_tier_advanced(LAST_TIER);
        gm.projectile_count = 20;
        // Every family of the figure at once, as far as their slots allow.
        gm.unlocked_attacks = {"eclat",  "rafale",   "rapidfire", "vif",          "stars",  "etoile_filante",
                               "impact", "rebond",   "fractal",   "constellation", "cardinal", "laser",
                               "helios", "cone",     "ray",       "tentacle",     "tail",   "wings",
                               "astral", "paratonnerre", "nef_arme", "vortex",     "eclair"};
        scene->pending_spawns = 400;
    }

    // One frame without kills: the field full, the shots topped up, 40 hits (the numbers fill
    // their cap) and 20 puffs asked for.
    void step() {
        GameManager& gm = services->get<GameManager>();
        gm.tier_kill_progress = 0;
        scene->pending_spawns = std::max(scene->pending_spawns, 4);
        int hits = 0;
        scene->for_each_enemy([&](Enemy& e) {
            e.max_hp = e.current_hp = 1e15;
            if (hits < 40 && e.is_alive && !e.is_boss) {
                e.take_damage(1e-3, hits % 7 == 0, 0);
                ++hits;
            }
        });
        ShotPool& pool = scene->player()->shots();
        const Vec2 at = scene->player()->position;
        while (pool.live() < SHOTS) {
            Shot& s = pool.spawn(at + Vec2{rng.randf_range(-260, 260), rng.randf_range(-460, 460)});
            s.direction = Vec2::from_angle(rng.randf() * TAU);
            s.damage = 1;
            s.speed = 300;
            s.attack_id = &atk::projectile;
        }
        for (int i = 0; i < 20; ++i) scene->spawn_death_fx(at);
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        Gui& gui = services->get<Gui>();
        gui.set_visible_size(display().visible_size());
        gui.layout();
    }
    void draw() {
        Display& d = display();
        d.begin_frame();
        d.draw(tree.root());
        d.present();
    }
};

// The floor's frame: the counts of one of the game's frames, of their mean sizes.
struct Floor {
    SDL_Renderer* renderer;
    SDL_Texture* sprite = nullptr;
    SDL_Texture* glyph_page = nullptr;
    int sprite_side = 0, glyph_w = 0, glyph_h = 0;
    std::vector<SDL_FRect> rects;

    explicit Floor(Display& d) : renderer(d.renderer()) {}
    ~Floor() {
        if (sprite) SDL_DestroyTexture(sprite);
        if (glyph_page) SDL_DestroyTexture(glyph_page);
    }
    static int side(double pixels, int n) {
        return n > 0 ? std::max(1, int(std::lround(std::sqrt(pixels / n)))) : 1;
    }
    // A soft-edged disc `side` pixels wide, already in its colour.
    void make_sprite(int s) {
        if (sprite && s == sprite_side) return;
        if (sprite) SDL_DestroyTexture(sprite);
        std::vector<uint32_t> px(size_t(s) * s);
        const double c = s / 2.0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const double r = std::hypot(x + 0.5 - c, y + 0.5 - c);
                const auto a = uint32_t(std::clamp(c - r, 0.0, 1.0) * 255);
                px[size_t(y) * s + x] = (a << 24) | 0xFFC850;
            }
        sprite =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, s, s);
        SDL_UpdateTexture(sprite, nullptr, px.data(), s * 4);
        SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
        sprite_side = s;
    }
    // A page of glyph-like cells in the text's colour.
    void make_glyph_page() {
        if (glyph_page) return;
        std::vector<uint32_t> page(256 * 256);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = ((i * 2654435761u) >> 7) % 3 == 0 ? 0xFFFFFFFF : 0;
        glyph_page = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, 256, 256);
        SDL_UpdateTexture(glyph_page, nullptr, page.data(), 256 * 4);
        SDL_SetTextureBlendMode(glyph_page, SDL_BLENDMODE_BLEND);
    }
    // The `i`-th place along an `extent` of a piece `size` pixels long, spread out and wholly
    // on the output, so that the floor draws every pixel it counts.
    static int place(int i, int step, int extent, int size) {
        return (i * step) % std::max(1, extent - size + 1);
    }
    void draw(Display& d, const Canvas::FrameStats& want) {
        d.begin_frame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        make_sprite(std::min({side(want.picture_pixels, want.pictures), w, h}));
        make_glyph_page();
        for (int i = 0; i < want.pictures; ++i) {
            SDL_Rect r{place(i, 37, w, sprite_side), place(i, 53, h, sprite_side), sprite_side,
                       sprite_side};
            SDL_RenderCopy(renderer, sprite, nullptr, &r);
        }
        // Rectangles of the frame's mean area, four times as wide as high as bars are, and the
        // triangles' area as rectangles of their mean area: one fill of rectangles is the
        // cheapest way the library offers to cover it (its blended triangles go through a
        // temporary picture each). Both kinds in their own colour, in one call each.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const auto fill = [&](int n, double pixels, double aspect, int sx, int sy, SDL_Color c) {
            if (n <= 0 || pixels <= 0) return;
            const double area = pixels / n;
            const float rh = float(std::sqrt(area / aspect)), rw = float(area) / rh;
            rects.clear();
            for (int i = 0; i < n; ++i)
                rects.push_back({float(place(i, sx, w, int(std::ceil(rw)))),
                                 float(place(i, sy, h, int(std::ceil(rh)))), rw, rh});
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectsF(renderer, rects.data(), int(rects.size()));
        };
        fill(want.rects, want.rect_pixels, 4, 41, 29, {200, 120, 40, 220});
        const int gs = side(want.glyph_pixels, want.glyphs);
        const int gw = std::clamp(gs * 3 / 4, 1, 255), gh = std::clamp(gs * 5 / 4, 1, 255);
        for (int i = 0; i < want.glyphs; ++i) {
            SDL_Rect src{(i * 12) % (256 - gw), (i * 16) % (256 - gh), gw, gh};
            SDL_Rect r{place(i, 13, w, gw), place(i, 31, h, gh), gw, gh};
            SDL_RenderCopy(renderer, glyph_page, &src, &r);
        }
        fill(want.triangles, want.triangle_pixels, 1, 43, 59, {90, 200, 255, 200});
        d.present();
    }
};

void BM_DrawWorstCase(benchmark::State& state) {
    const bool window = state.range(0) == 1;
    if (window && !has_display()) {
        state.SkipWithError("no display");
        return;
    }
    LateGame g(!window);
    if (!g.display().ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    for (int i = 0; i < WARM_FRAMES; ++i) {
        g.step();
        g.draw();
    }
    bench::trace_begin();  // five seconds more of warm frames, traced under VELK_TRACE_ALLOCS
    for (int i = 0; i < (std::getenv("VELK_TRACE_ALLOCS") ? 300 : 1); ++i) {
        g.step();
        g.draw();
    }
    bench::trace_end();
    std::vector<double> ms, floor_ms;
    uint64_t news = 0, mallocs = 0, frames = 0, made = 0;
    Canvas::FrameStats stats;
    Floor floor(g.display());
    for (int i = 0; i < 20; ++i) floor.draw(g.display(), g.display().canvas().frame_stats());
    for (auto _ : state) {
        const uint64_t n0 = bench::new_count(), m0 = bench::malloc_count();
        g.step();
        const auto t0 = std::chrono::steady_clock::now();
        g.draw();
        ms.push_back(ms_since(t0));
        news += bench::new_count() - n0;
        mallocs += bench::malloc_count() - m0;
        ++frames;
        stats = g.display().canvas().frame_stats();
        made += uint64_t(stats.prepared_made);
        // The floor of this very frame, on the same renderer.
        const auto t1 = std::chrono::steady_clock::now();
        floor.draw(g.display(), stats);
        floor_ms.push_back(ms_since(t1));
    }
    state.SetLabel(renderer_name(g.display()));
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
    state.counters["floor_ms"] = quantile(floor_ms, 0.5);
    state.counters["floor_ratio"] = quantile(floor_ms, 0.5) > 0 ? quantile(ms, 0.5) / quantile(floor_ms, 0.5) : 0;
    state.counters["allocs_per_frame"] = frames ? double(news) / double(frames) : 0;
    state.counters["mallocs_per_frame"] = frames ? double(mallocs) / double(frames) : 0;
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["vertices"] = stats.vertices;
    state.counters["pictures"] = stats.pictures;
    state.counters["rects"] = stats.rects;
    state.counters["glyphs"] = stats.glyphs;
    state.counters["triangles"] = stats.triangles;
    // The output pixels the floor draws of each kind, in millions.
    state.counters["picture_mpx"] = stats.picture_pixels / 1e6;
    state.counters["glyph_mpx"] = stats.glyph_pixels / 1e6;
    state.counters["rect_mpx"] = stats.rect_pixels / 1e6;
    state.counters["triangle_mpx"] = stats.triangle_pixels / 1e6;
    // Pictures made in their colour and size in a frame, and kept (the software renderer's).
    state.counters["prepared_made"] = frames ? double(made) / double(frames) : 0;
    state.counters["prepared_kept"] = double(g.display().canvas().prepared_pictures());
    state.counters["shots"] = g.scene->player()->shots().live();
    state.counters["creatures"] = g.scene->live_enemy_count();
    state.counters["numbers"] = g.scene->floating_texts().active_count();
    state.counters["puffs"] = g.scene->death_puffs().alive();
}
BENCHMARK(BM_DrawWorstCase)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_DrawFloor(benchmark::State& state) {
    const bool window = state.range(0) == 1;
    if (window && !has_display()) {
        state.SkipWithError("no display");
        return;
    }
    LateGame g(!window);
    if (!g.display().ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    // The counts of a warm worst-case frame, warmed as BM_DrawWorstCase warms it.
    for (int i = 0; i < WARM_FRAMES; ++i) {
        g.step();
        g.draw();
    }
    const Canvas::FrameStats want = g.display().canvas().frame_stats();
    Floor floor(g.display());
    for (int i = 0; i < 20; ++i) floor.draw(g.display(), want);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        floor.draw(g.display(), want);
        ms.push_back(ms_since(t0));
    }
    state.SetLabel(renderer_name(g.display()));
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["pictures"] = want.pictures;
    state.counters["rects"] = want.rects;
    state.counters["glyphs"] = want.glyphs;
    state.counters["triangles"] = want.triangles;
    state.counters["picture_mpx"] = want.picture_pixels / 1e6;
    state.counters["triangle_mpx"] = want.triangle_pixels / 1e6;
}
BENCHMARK(BM_DrawFloor)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
