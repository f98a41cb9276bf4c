// From the game's start to its first drawn frame, headless, on a data folder holding a large
// late-game profile (about 1.5 MB with its ascension twin; `data_folder_MB` tells the folder's
// size): the services, the profile's load, the first scene and its first frame (the quit's wait
// for the saves is left out). Arg 0: no saved run; arg 1: a saved run to resume; both on a
// folder written anew before each start. Arg 2: the first start on a fresh copy of a folder
// written once (as a profile brought from another device); arg 3: that folder started again, as
// the first start left it (its caps migrated and saved).
// Counters, as the first frame is drawn: `pictures_decoded_before_first_frame`, the pictures the
// main thread decoded or waited for (the ones that frame shows); `pictures_left_to_worker`, the
// ones the start asked for and left to the picture worker (its decodes run beside the start and
// are not on the main thread's time); `writes_before_first_frame` and
// `writes_handed_before_first_frame`, the profile writer's jobs done and handed by then (the
// start's own saves are held until that frame is drawn).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "bench_game.h"
#include "support/late_game_profile.h"

using namespace velk;

namespace {

void write_profile(const std::string& dir, bool saved_run) {
    bench::BenchGame g(dir);
    bench::fill_late_game(*g.save, 11);
    g.save->save_data();
    if (saved_run) g.gm->save_run_state();
    g.close();
}

// What one start did before its first frame was drawn.
struct FirstFrame {
    double seconds = 0;
    double writes_done = 0;    // profile files the writer had put on the disk
    double writes_handed = 0;  // writes handed to the writer
    double pictures_decoded = 0;    // decoded on the main thread, or waited for
    double pictures_off_frame = 0;  // left to the worker thread (done or not)
};

// One start to its first frame; returns false (with the benchmark's error set) on failure.
bool start_once(benchmark::State& state, const std::string& dir, FirstFrame* seen);

void BM_StartToFirstFrame(benchmark::State& state) {
    bench::BenchFolder folder, source;
    const int64_t mode = state.range(0);
    if (mode >= 2) write_profile(source.path, false);
    double bytes = 0, writes_done = 0, writes_handed = 0, pictures = 0, pictures_off = 0;
    bool again_ready = false;
    for (auto _ : state) {
        if (mode <= 1) {
            // Each start finds the folder as the last game left it.
            std::filesystem::remove_all(folder.path);
            std::filesystem::create_directories(folder.path);
            write_profile(folder.path, mode == 1);
        } else if (mode == 2 || !again_ready) {
            std::filesystem::remove_all(folder.path);
            std::filesystem::copy(source.path, folder.path, std::filesystem::copy_options::recursive);
            if (mode == 3) {
                // The first start, not measured: what it saves is what the next one finds.
                if (!start_once(state, folder.path, nullptr)) return;
                again_ready = true;
            }
        }
        bytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder.path))
            if (e.is_regular_file()) bytes += double(e.file_size());
        FirstFrame seen;
        if (!start_once(state, folder.path, &seen)) return;
        state.SetIterationTime(seen.seconds);
        writes_done = seen.writes_done;
        writes_handed = seen.writes_handed;
        pictures = seen.pictures_decoded;
        pictures_off = seen.pictures_off_frame;
    }
    state.counters["data_folder_MB"] = bytes / 1e6;
    state.counters["writes_before_first_frame"] = writes_done;
    state.counters["writes_handed_before_first_frame"] = writes_handed;
    state.counters["pictures_decoded_before_first_frame"] = pictures;
    state.counters["pictures_left_to_worker"] = pictures_off;
}

bool start_once(benchmark::State& state, const std::string& dir, FirstFrame* seen) {
    {
        const auto t0 = std::chrono::steady_clock::now();
        AppOptions opts;
        opts.headless = true;
        opts.frames = 1;
        opts.fixed_dt = 1.0 / 60.0;
        opts.data_dir = dir;
        std::string error;
        auto platform = make_desktop_platform(opts, VELK_SOURCE_DIR "/velk", error);
        if (!platform) {
            state.SkipWithError(error.c_str());
            return false;
        }
        platform->log->set_quiet(true);
        // As `App::run` begins: the first scene, then one frame drawn.
        App app(opts, std::move(platform));
        if (app.tree().has_scene(FIRST_SCENE)) app.tree().change_scene_now(FIRST_SCENE);
        app.frame(*opts.fixed_dt);
        if (seen) {
            seen->seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (auto* save = app.services().find<SaveManager>()) {
                const auto writes = save->writer_stats();
                seen->writes_done = double(writes.done);
                seen->writes_handed = double(writes.handed);
            }
            if (auto* images = app.services().find<Images>()) {
                const Images::Counts c = images->counts();
                seen->pictures_decoded = double(c.decoded_here + c.awaited);
                seen->pictures_off_frame = double(c.decoded_off + c.waiting);
            }
        }
        // Quitting waits for the saves the start asked for: not part of the start.
        if (auto* save = app.services().find<SaveManager>()) save->flush();
    }
    return true;
}
BENCHMARK(BM_StartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
