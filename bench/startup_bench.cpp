// From the game's start to its first drawn frame, headless, on a data folder holding a large
// late-game profile (about 1.5 MB with its ascension twin; `data_folder_MB` tells the folder's
// size): the services, the profile's load, the first scene and its first frame (the quit's wait
// for the saves is left out). Arg 0: no saved run; arg 1: a saved run to resume.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "bench_game.h"
#include "late_game_profile.h"

using namespace velk;

namespace {

void write_profile(const std::string& dir, bool saved_run) {
    Platform platform = Platform::for_tests();
    platform.log->set_quiet(true);
    platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
    SceneTree tree;
    Services services{platform, &tree};
    SaveManager save(services);
    services.add_ref<SaveManager>(save);
    {
        GameManager gm(services);
        bench::fill_late_game(save, 11);
        save.save_data();
        if (saved_run) gm.save_run_state();
    }
    save.flush();
}

void BM_StartToFirstFrame(benchmark::State& state) {
    bench::BenchFolder folder;
    double bytes = 0;
    for (auto _ : state) {
        // Each start finds the folder as the last game left it.
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directories(folder.path);
        write_profile(folder.path, state.range(0) == 1);
        bytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder.path))
            if (e.is_regular_file()) bytes += double(e.file_size());
        const auto t0 = std::chrono::steady_clock::now();
        AppOptions opts;
        opts.headless = true;
        opts.frames = 1;
        opts.fixed_dt = 1.0 / 60.0;
        opts.data_dir = folder.path;
        std::string error;
        auto platform = make_desktop_platform(opts, VELK_SOURCE_DIR "/velk", error);
        if (!platform) {
            state.SkipWithError(error.c_str());
            return;
        }
        platform->log->set_quiet(true);
        // As `App::run` begins: the first scene, then one frame drawn.
        App app(opts, std::move(platform));
        if (app.tree().has_scene(FIRST_SCENE)) app.tree().change_scene_now(FIRST_SCENE);
        app.frame(*opts.fixed_dt);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // Quitting waits for the saves the start asked for: not part of the start.
        if (auto* save = app.services().find<SaveManager>()) save->flush();
    }
    state.counters["data_folder_MB"] = bytes / 1e6;
}
BENCHMARK(BM_StartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
