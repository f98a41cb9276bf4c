// Real play at the last tiers, in the game's own frame, in a window and headless.
//
// BM_PlayLateTiers: a data folder with a large late-game profile (every attack slot bought) on
// which the game's rules have played a seeded run up to tier 29 (`sim_run`, the first choice of
// every offer), leaving its checkpoint. The game then starts on a copy of that folder as it does
// for a player (`App`, the hub as first scene), the hub's Resume takes the checkpoint, and the
// run plays on in the real frame (`App::frame`: events, the scene tree's step, sound, layout,
// drawing, present) at fixed 1/60 s steps. The figure is steered in a circle (one turn in
// CIRCLE_SECONDS) so that creatures, drops, experience and effects pile up around it as in
// play; its attacks fire as in play; level-ups take their first choice at the end of the frame
// that offered them (the HUD's stand-in for the player's pick). With the third argument 1 the
// run stays at tier 29 as the game's Hold keeps it (its progress is held at naught each frame;
// the Hold's limits are left out), so no boss comes; with 0 it climbs the last tiers as in play,
// bosses included, the field filling up to a hundred creatures, until the last boss falls
// (about 18 s with the shot loadout, 36 s with the rules' one). WARM_SECONDS are played first,
// then up to PLAY_SECONDS are measured, ending when the closing cinematic starts (it is not
// play). With the fourth argument 1 a pad is plugged in and pressed at the start and the figure
// is steered with its left stick (the axes sent as the window reports them), so the game is in
// pad mode throughout.
//
// BM_PlayFirstTiers: the same late-game profile without a checkpoint; the hub's Play starts a
// new run, played as above from tier 1 (arguments: window, pad).
//
// The second argument is the loadout: 0 the attacks the rules' run picked (the first choice of
// every offer, six attacks for seed 7: projectile, wings, aura, tentacle, cone, rapidfire); 1 the
// same checkpoint with the shot families a player builds for the late game instead (stars,
// shooting stars, fractal, rapid fire, lively shots beside the base attack) and the projectile
// count at its cap, as that player's earlier picks would have left them: the heavy case of real
// play.
//
// Reported, over the measured frames: the main thread's CPU time of a frame (median, p90, p99,
// max; the renderer's own worker threads, as Mesa's llvmpipe has, are not in it), the frame's
// wall time (median, p90, p99: what the frame rate follows; the display's refresh is not waited
// for), the share of frames over 16.7 ms of wall time, what the canvas drew (median and max of
// draw calls and triangles, median pictures and glyphs), the field (mean creatures and shots),
// the tiers and the seconds measured; the main thread's C++ allocations in each measured frame
// (`allocs_mean`, `allocs_max`, `allocs_frames` the share of frames that allocate), the frames
// that handed the profile or the checkpoint to the writer and those that reached a new tier, with
// the most a frame of each allocated, and the allocations of every thread (the writer's
// serialising too). `VELK_TRACE_ALLOCS=N` prints the call stacks of the measured frames'
// allocations (bench/alloc_count.h). `VELK_PLAY_VERBOSE=1` prints a line a second;
// `VELK_PLAY_SCREENSHOT=FILE.png` keeps the last frame's picture.
//
// Left out: the pacing and the wait for the display's refresh (frames run back to back, vsync
// off), the player's own choices (the first is always taken and no menu is opened), death (the
// figure is invincible, so the run goes on), the disk's wait (the writer thread saves off the
// frame as in the game), a sound device (the sound runs into the dummy output), the rules' run
// up to tier 29 (made once, before the measure). Held at tier 29 this figure kills the creatures
// about as fast as they come: about ten are on the field at a time, against the hundred of the
// climb and of the drawing's worst case (bench/draw_bench.cpp).
//
// The first argument: `0` headless (the library's software renderer into the off-screen
// picture); `1` a window, skipped when there is no display (under Xvfb: `xvfb-run -a
// build/bench/velk_bench`).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/velk_sim.h"
#include "alloc_count.h"
#include "bench_game.h"
#include "engine/media/canvas.h"
#include "engine/media/display.h"
#include "hub/hub_screen.h"
#include "late_run.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "rules/meta_run_counters.h"
#include "run/player.h"
#include "run/run_hud.h"
#include "run/run_scene.h"
#include "run/shot.h"
#include "screen_bench.h"

using namespace velk;
using velk::bench::quantile;
using velk::bench::thread_cpu_ms;

namespace {

constexpr int64_t START_TIER = 29;
constexpr double WARM_SECONDS = 10;
constexpr double PLAY_SECONDS = 60;
constexpr double CIRCLE_SECONDS = 6;
constexpr double STEP = 1.0 / 60.0;
constexpr uint64_t SEED = 7;

RunScene* run_scene(App& app) { return dynamic_cast<RunScene*>(app.tree().current_scene()); }

// One measured play: the scene, how it is steered and what is counted.
struct PlayCase {
    bool window = false;
    bool held = false;  // the tier held at its start, as the Hold keeps it
    bool pad = false;   // steered with a pad's left stick instead of the scripted direction
    bool resume = true;  // the hub's Resume; else its Play (a new run)
};

// Plays the game on `dir` as the top says and fills `state`'s counters.
void play_game(benchmark::State& state, const std::string& source, const PlayCase& pc) {
    bench::BenchFolder folder;
    std::string error;
    std::vector<double> cpu, wall, calls, tris, pics, glyphs, allocs;
    double creatures = 0, shots = 0, frames = 0;
    double handover_frames = 0, handover_allocs_max = 0, tier_frames = 0, tier_allocs_max = 0;
    double all_thread_allocs = 0;
    int64_t tier_start = 0, tier_end = 0, kills = 0, attacks = 0;
    std::string renderer;
    for (auto _ : state) {
        // The frame's own cost, not the display's refresh: no wait for it at present.
        std::unique_ptr<App> game =
            bench::start_game_on_copy(source, folder.path, pc.window, STEP, SEED, error);
        if (!game) {
            state.SkipWithError(error.c_str());
            return;
        }
        App& app = *game;
        Display& display = app.services().get<Display>();
        renderer = bench::renderer_name(display);
        Input& input = app.services().get<Input>();
        // A pad plugged in and pushed once: the game is in pad mode from the hub on.
        if (pc.pad) {
            input.pad_connected({0, "Xbox Controller", "Xbox Controller", 0});
            input.dispatch(InputEvent::pad_button_event(0, PadButton::A, true));
            input.dispatch(InputEvent::pad_button_event(0, PadButton::A, false));
        }
        // As `App::run` begins; then the hub's Resume or Play, as the player presses it.
        app.tree().change_scene_now(FIRST_SCENE);
        for (int i = 0; i < 30; ++i) app.frame(STEP);
        auto* hub = dynamic_cast<HubScreen*>(app.tree().current_scene());
        if (!hub) {
            state.SkipWithError("the hub did not start");
            return;
        }
        if (pc.resume)
            hub->_on_resume_run();
        else
            hub->_on_play();
        // A press under the hub's wait for the online profile is taken when the wait ends.
        for (int i = 0; i < 600 && !run_scene(app); ++i) app.frame(STEP);
        RunScene* scene = run_scene(app);
        if (!scene) {
            state.SkipWithError("the hub did not start the run");
            return;
        }
        GameManager& gm = app.services().get<GameManager>();
        SaveManager& save = app.services().get<SaveManager>();
        tier_start = gm.current_max_tier;
        gm.player_invincible = true;
        scene->hud()->auto_pick = true;
        const int64_t kills0 = gm.total_kills;
        bool game_end = false;
        Lifetime life;
        gm.deus_cinematic_started.connect(life, [&] { game_end = true; });
        const bool verbose = std::getenv("VELK_PLAY_VERBOSE") != nullptr;
        double t = 0;
        Vec2 stick;
        auto play = [&](double seconds, bool measured) {
            for (double end = t + seconds; t < end && !game_end; t += STEP) {
                // A new run scene after an end or a switch is not this run.
                if (run_scene(app) != scene) return false;
                const Vec2 dir = Vec2::from_angle(TAU * t / CIRCLE_SECONDS);
                if (pc.pad) {
                    // The stick's axes as the window's pump reports them: on a change.
                    if (dir.x != stick.x)
                        input.dispatch(InputEvent::pad_axis_event(0, PadAxis::LeftX, dir.x));
                    if (dir.y != stick.y)
                        input.dispatch(InputEvent::pad_axis_event(0, PadAxis::LeftY, dir.y));
                    stick = dir;
                } else if (Player* p = scene->player()) {
                    p->scripted_direction = dir;
                }
                gm.player_invincible = true;  // a dash's end clears it
                if (pc.held) gm.tier_kill_progress = 0;  // the tier held, as the Hold keeps it
                const int64_t handed0 = save.writer_stats().handed;
                const int64_t tier0 = gm.current_max_tier;
                const auto w0 = std::chrono::steady_clock::now();
                const double c0 = thread_cpu_ms();
                const uint64_t a0 = bench::new_count(), all0 = bench::new_count_all_threads();
                app.frame(STEP);
                const double a = double(bench::new_count() - a0);
                if (!measured) continue;
                cpu.push_back(thread_cpu_ms() - c0);
                wall.push_back(bench::ms_since(w0));
                allocs.push_back(a);
                all_thread_allocs += double(bench::new_count_all_threads() - all0);
                if (save.writer_stats().handed != handed0) {
                    ++handover_frames;
                    handover_allocs_max = std::max(handover_allocs_max, a);
                }
                if (gm.current_max_tier != tier0) {
                    ++tier_frames;
                    tier_allocs_max = std::max(tier_allocs_max, a);
                }
                const Canvas::FrameStats& s = display.canvas().frame_stats();
                calls.push_back(s.draw_calls);
                tris.push_back(s.triangles);
                pics.push_back(s.pictures);
                glyphs.push_back(s.glyphs);
                creatures += scene->live_enemy_count();
                if (Player* p = scene->player()) shots += p->shots().live();
                ++frames;
                if (verbose && int(frames) % 60 == 0)
                    std::fprintf(stderr,
                                 "t=%.0f s tier=%lld creatures=%d shots=%d triangles=%d "
                                 "pictures=%d glyphs=%d draw_calls=%d wall=%.1f ms cpu=%.1f ms\n",
                                 t, static_cast<long long>(gm.current_max_tier),
                                 scene->live_enemy_count(), scene->player()->shots().live(),
                                 s.triangles, s.pictures, s.glyphs, s.draw_calls, wall.back(),
                                 cpu.back());
            }
            return true;
        };
        if (!play(WARM_SECONDS, false) || game_end) {
            state.SkipWithError("the run ended before the measure began");
            return;
        }
        // Room for every measured frame, so that only the game's allocations are traced.
        for (auto* v : {&cpu, &wall, &calls, &tris, &pics, &glyphs, &allocs})
            v->reserve(v->size() + size_t(PLAY_SECONDS / STEP) + 2);
        // `VELK_TRACE_ALLOCS=N`: the call stacks of the measured frames' allocations.
        bench::trace_begin();
        const bool played = play(PLAY_SECONDS, true);
        bench::trace_end();
        if (!played) {
            state.SkipWithError("the run ended before the measure did");
            return;
        }
        // `VELK_PLAY_SCREENSHOT=FILE.png` keeps the last frame, to look at what was measured.
        if (const char* shot = std::getenv("VELK_PLAY_SCREENSHOT")) {
            display.begin_frame();
            display.draw(app.tree().root());
            display.save_png(shot);
        }
        tier_end = gm.current_max_tier;
        kills = gm.total_kills - kills0;
        attacks = int64_t(gm.unlocked_attacks.size());
    }
    auto over = [&](double ms) {
        return wall.empty() ? 0.0
                            : double(std::count_if(wall.begin(), wall.end(),
                                                   [ms](double w) { return w > ms; })) /
                                  double(wall.size());
    };
    double alloc_sum = 0, alloc_frames = 0;
    for (double a : allocs) {
        alloc_sum += a;
        if (a > 0) ++alloc_frames;
    }
    state.SetLabel(renderer);
    state.counters["cpu_median_ms"] = quantile(cpu, 0.5);
    state.counters["cpu_p90_ms"] = quantile(cpu, 0.9);
    state.counters["cpu_p99_ms"] = quantile(cpu, 0.99);
    state.counters["cpu_max_ms"] = quantile(cpu, 1.0);
    state.counters["wall_median_ms"] = quantile(wall, 0.5);
    state.counters["wall_p90_ms"] = quantile(wall, 0.9);
    state.counters["wall_p99_ms"] = quantile(wall, 0.99);
    state.counters["over_16_7ms"] = over(1000.0 / 60.0);
    state.counters["draw_calls"] = quantile(calls, 0.5);
    state.counters["draw_calls_max"] = quantile(calls, 1.0);
    state.counters["triangles"] = quantile(tris, 0.5);
    state.counters["triangles_max"] = quantile(tris, 1.0);
    state.counters["pictures"] = quantile(pics, 0.5);
    state.counters["glyphs"] = quantile(glyphs, 0.5);
    state.counters["creatures"] = frames ? creatures / frames : 0;
    state.counters["shots"] = frames ? shots / frames : 0;
    state.counters["allocs_mean"] = frames ? alloc_sum / frames : 0;
    state.counters["allocs_max"] = quantile(allocs, 1.0);
    state.counters["allocs_frames"] = frames ? alloc_frames / frames : 0;
    state.counters["allocs_all_threads"] = frames ? all_thread_allocs / frames : 0;
    state.counters["handover_frames"] = handover_frames;
    state.counters["handover_allocs_max"] = handover_allocs_max;
    state.counters["tier_frames"] = tier_frames;
    state.counters["tier_allocs_max"] = tier_allocs_max;
    state.counters["tier_start"] = double(tier_start);
    state.counters["tier_end"] = double(tier_end);
    state.counters["kills"] = double(kills);
    state.counters["attacks"] = double(attacks);
    state.counters["seconds"] = frames * STEP;
}

bool skip_without_display(benchmark::State& state, bool window) {
    if (window && !bench::has_display()) {
        state.SkipWithError("no display");
        return true;
    }
    return false;
}

void BM_PlayLateTiers(benchmark::State& state) {
    PlayCase pc;
    pc.window = state.range(0) == 1;
    const bool shot_loadout = state.range(1) == 1;
    pc.held = state.range(2) == 1;
    pc.pad = state.range(3) == 1;
    if (skip_without_display(state, pc.window)) return;
    bench::BenchFolder source;
    std::string error;
    if (!bench::write_late_run(source.path, START_TIER, SEED, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (shot_loadout) bench::give_shot_loadout(source.path);
    play_game(state, source.path, pc);
}
BENCHMARK(BM_PlayLateTiers)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}, {0}})
    ->Args({0, 0, 0, 1})
    ->Args({1, 1, 1, 1})
    ->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayFirstTiers(benchmark::State& state) {
    PlayCase pc;
    pc.window = state.range(0) == 1;
    pc.pad = state.range(1) == 1;
    pc.resume = false;
    if (skip_without_display(state, pc.window)) return;
    bench::BenchFolder source;
    {
        bench::BenchGame g(source.path);
        bench::fill_late_game(*g.save);
        g.save->player_name = "Bench";
        g.save->save_data();
        g.close();
    }
    play_game(state, source.path, pc);
}
BENCHMARK(BM_PlayFirstTiers)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
