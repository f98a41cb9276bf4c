// The frames around a run's start, in the game's own frame, in a window and headless.
//
// BM_RunStartFrames: the game starts as it does for a player (`App`, the hub as first scene) on
// a copy of a late player's folder; once the hub has stood for a second and is ready the player presses
// Resume (the folder holds the rules' run to tier 29, bench/late_run.h) or Play (the same
// profile without a saved run), and the real frame (`App::frame`: events, the scene tree's step,
// sound, layout, drawing, present) runs at fixed 1/60 s steps from the press until the run has
// played for RUN_SECONDS. The figure is what a player sees as a hitch: the longest frame of
// that stretch, in wall time and in the main thread's CPU time, the frame of the switch itself,
// and the run's first frame (each the most of three starts).
//
// Left out: the pacing and the wait for the display's refresh (vsync off), a sound device (the
// dummy output), the rules' run to tier 29 (made once, before the measure). The disk is the
// system's temporary folder, as a phone's own storage would be.
//
// Arguments: the first `0` headless, `1` a window (skipped without a display: `xvfb-run -a`);
// the second `0` Resume, `1` Play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/media/display.h"
#include "hub/hub_screen.h"
#include "late_run.h"
#include "run/run_scene.h"
#include "screen_bench.h"

using namespace velk;
using velk::bench::quantile;
using velk::bench::thread_cpu_ms;

namespace {

constexpr double STEP = 1.0 / 60.0;
constexpr double HUB_SECONDS = 1;
constexpr double RUN_SECONDS = 2;
constexpr int64_t TIER = 29;
constexpr uint64_t SEED = 7;

// A late player's folder without a saved run, for Play.
bool write_late_profile(const std::string& dir) {
    bench::BenchGame g(dir);
    bench::fill_late_game(*g.save);
    g.save->player_name = "Bench";
    g.save->attack_slots_unlocked = 5;
    g.save->save_data();
    g.close();
    return true;
}

void BM_RunStartFrames(benchmark::State& state) {
    const bool window = state.range(0) == 1;
    const bool play = state.range(1) == 1;
    if (window && !bench::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    bench::BenchFolder source, folder;
    std::string error;
    if (play ? !write_late_profile(source.path)
             : !bench::write_late_run(source.path, TIER, SEED, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> wall, cpu;
    double switch_wall = 0, switch_cpu = 0, first_wall = 0, first_cpu = 0;
    std::string renderer;
    for (auto _ : state) {
        std::unique_ptr<App> game =
            bench::start_game_on_copy(source.path, folder.path, window, STEP, SEED, error);
        if (!game) {
            state.SkipWithError(error.c_str());
            return;
        }
        App& app = *game;
        Display& display = app.services().get<Display>();
        renderer = bench::renderer_name(display);
        app.tree().change_scene_now(FIRST_SCENE);
        for (double t = 0; t < HUB_SECONDS; t += STEP) app.frame(STEP);
        auto* hub = dynamic_cast<HubScreen*>(app.tree().current_scene());
        if (!hub) {
            state.SkipWithError("the hub did not start");
            return;
        }
        // The player presses once the hub is ready: not under its wait for the online profile,
        // which holds the press (no backend here: the wait runs out).
        for (int i = 0; i < 900 && hub->connection_overlay_up(); ++i) app.frame(STEP);
        if (play) hub->_on_play();
        else hub->_on_resume_run();
        // From the press: every frame until the run has played its seconds.
        double run_t = -1;
        bool seen_switch = false;
        for (int i = 0; i < 600 && run_t < RUN_SECONDS; ++i) {
            const bool before = dynamic_cast<RunScene*>(app.tree().current_scene()) != nullptr;
            const auto w0 = std::chrono::steady_clock::now();
            const double c0 = thread_cpu_ms();
            app.frame(STEP);
            const double c = thread_cpu_ms() - c0, w = bench::ms_since(w0);
            wall.push_back(w);
            cpu.push_back(c);
            const bool after = dynamic_cast<RunScene*>(app.tree().current_scene()) != nullptr;
            if (!before && after) {
                switch_wall = std::max(switch_wall, w);
                switch_cpu = std::max(switch_cpu, c);
                seen_switch = true;
            } else if (before && run_t < 0) {
                first_wall = std::max(first_wall, w);
                first_cpu = std::max(first_cpu, c);
                run_t = 0;
            }
            if (run_t >= 0) run_t += STEP;
        }
        if (!seen_switch || run_t < RUN_SECONDS) {
            state.SkipWithError("the run did not start");
            return;
        }
    }
    state.SetLabel(renderer);
    state.counters["wall_max_ms"] = quantile(wall, 1.0);
    state.counters["cpu_max_ms"] = quantile(cpu, 1.0);
    state.counters["wall_median_ms"] = quantile(wall, 0.5);
    state.counters["switch_wall_ms"] = switch_wall;
    state.counters["switch_cpu_ms"] = switch_cpu;
    state.counters["first_run_frame_wall_ms"] = first_wall;
    state.counters["first_run_frame_cpu_ms"] = first_cpu;
    state.counters["frames"] = double(wall.size());
}
BENCHMARK(BM_RunStartFrames)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
