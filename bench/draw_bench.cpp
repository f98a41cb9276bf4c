// The drawing of the late game's worst frame beside the floor the renderer sets for it.
//
// BM_DrawWorstCase: the run scene at the highest tier's creature cap, every attack family of the
// figure owned, about 2,000 live shots, damage numbers and death puffs at their caps; each frame
// steps the scene, lays the controls out and draws, without kills. Reported: the drawing's time
// (clear to present, median and 99th percentile, in ms), the allocations of the whole frame
// (C++ and the C heap's, the libraries' own included), the batches sent and the quads drawn.
// `floor_ratio` is the drawing's median over that of BM_DrawFloor's frame with the same quads,
// measured in the same run.
//
// BM_DrawFloor: the same counts and sizes of textured quads, filled rectangles and glyph quads,
// drawn straight through the library with the same renderer: the least a frame of that much
// drawing costs.
//
// `/0` draws into the headless off-screen picture (the library's software renderer); `/1` into
// a window, skipped when there is no display (under Xvfb: `xvfb-run -a build/bench/velk_bench`).
#include <benchmark/benchmark.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_count.h"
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

namespace {

constexpr int SHOTS = 2000;
constexpr int WARM_FRAMES = 240;

bool has_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// The renderer's name as the library reports it ("software", "opengl", ...), shown as the
// benchmark's label.
std::string renderer_name(Display& d) {
    SDL_RendererInfo info{};
    if (!d.renderer() || SDL_GetRendererInfo(d.renderer(), &info) != 0 || !info.name) return "?";
    return info.name;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double p99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

struct LateGame {
    Platform platform = Platform::for_tests(nullptr, 5);
    SceneTree tree;
    std::unique_ptr<Services> services;
    RunScene* scene = nullptr;
    Random rng{11};

    explicit LateGame(bool headless) {
        platform.log->set_quiet(true);
        platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, headless);
        create_services(*services);
        register_scenes(tree, *services);
        tree.step(0);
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
    ~LateGame() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    Display& display() { return services->get<Display>(); }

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

// The floor's frame: as many quads of each kind, of the same mean size, straight through SDL.
struct Floor {
    SDL_Renderer* renderer;
    SDL_Texture* sprite = nullptr;
    SDL_Texture* glyphs = nullptr;
    Canvas::FrameStats want;

    Floor(Display& d, const Canvas::FrameStats& stats) : renderer(d.renderer()), want(stats) {
        // A 64-pixel picture with a soft edge and a page of glyph-like cells.
        std::vector<uint32_t> px(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double r = std::hypot(x - 31.5, y - 31.5);
                const auto a = uint32_t(std::clamp(32.0 - r, 0.0, 1.0) * 255);
                px[size_t(y) * 64 + x] = (a << 24) | 0xFFFFFF;
            }
        sprite = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
        SDL_UpdateTexture(sprite, nullptr, px.data(), 64 * 4);
        std::vector<uint32_t> page(256 * 256);
        for (size_t i = 0; i < page.size(); ++i) page[i] = ((i * 2654435761u) >> 7) % 3 == 0 ? 0xFFFFFFFF : 0;
        glyphs = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 256, 256);
        SDL_UpdateTexture(glyphs, nullptr, page.data(), 256 * 4);
        for (SDL_Texture* t : {sprite, glyphs}) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
    }
    ~Floor() {
        SDL_DestroyTexture(sprite);
        SDL_DestroyTexture(glyphs);
    }
    static float side(double pixels, int n) {
        return n > 0 ? float(std::sqrt(pixels / n)) : 0.f;
    }
    void draw(Display& d) {
        d.begin_frame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const float ps = side(want.picture_pixels, want.pictures);
        const float rs = side(want.rect_pixels, want.rects);
        const float gs = side(want.glyph_pixels, want.glyphs);
        for (int i = 0; i < want.pictures; ++i) {
            SDL_FRect r{float(i * 37 % w), float(i * 53 % h), ps, ps};
            SDL_SetTextureColorMod(sprite, 255, Uint8(i * 7), 80);
            SDL_RenderCopyF(renderer, sprite, nullptr, &r);
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        for (int i = 0; i < want.rects; ++i) {
            SDL_FRect r{float(i * 41 % w), float(i * 29 % h), rs * 4, rs / 4};
            SDL_SetRenderDrawColor(renderer, 200, Uint8(i * 3), 40, 220);
            SDL_RenderFillRectF(renderer, &r);
        }
        for (int i = 0; i < want.glyphs; ++i) {
            SDL_Rect src{(i * 12) % 240, (i * 16) % 240, 12, 16};
            SDL_FRect r{float(i * 13 % w), float(i * 31 % h), gs * 0.75f, gs * 1.25f};
            SDL_RenderCopyF(renderer, glyphs, &src, &r);
        }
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
    bench::trace_begin();  // one more warm frame, traced under VELK_TRACE_ALLOCS
    g.step();
    g.draw();
    bench::trace_end();
    std::vector<double> ms;
    uint64_t news = 0, mallocs = 0, frames = 0;
    Canvas::FrameStats stats;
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
    }
    // The floor of the same quads, in the same run and on the same renderer.
    Floor floor(g.display(), stats);
    std::vector<double> floor_ms;
    for (int i = 0; i < 120; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        floor.draw(g.display());
        if (i >= 20) floor_ms.push_back(ms_since(t0));
    }
    state.SetLabel(renderer_name(g.display()));
    state.counters["median_ms"] = median(ms);
    state.counters["p99_ms"] = p99(ms);
    state.counters["floor_ms"] = median(floor_ms);
    state.counters["floor_ratio"] = median(floor_ms) > 0 ? median(ms) / median(floor_ms) : 0;
    state.counters["allocs_per_frame"] = frames ? double(news) / double(frames) : 0;
    state.counters["mallocs_per_frame"] = frames ? double(mallocs) / double(frames) : 0;
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["vertices"] = stats.vertices;
    state.counters["pictures"] = stats.pictures;
    state.counters["rects"] = stats.rects;
    state.counters["glyphs"] = stats.glyphs;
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
    // The worst case's own counts, taken from a warm frame of it.
    for (int i = 0; i < 60; ++i) {
        g.step();
        g.draw();
    }
    Floor floor(g.display(), g.display().canvas().frame_stats());
    for (int i = 0; i < 20; ++i) floor.draw(g.display());
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        floor.draw(g.display());
        ms.push_back(ms_since(t0));
    }
    state.SetLabel(renderer_name(g.display()));
    state.counters["median_ms"] = median(ms);
    state.counters["pictures"] = floor.want.pictures;
    state.counters["rects"] = floor.want.rects;
    state.counters["glyphs"] = floor.want.glyphs;
}
BENCHMARK(BM_DrawFloor)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
